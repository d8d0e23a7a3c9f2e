// The welcome page, its HTML panel and help.
#include "mainwindow/TfrmMain.h"

#include "mainwindow/WelcomePage.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>

namespace kalmora {

void TfrmMain::LoadHtmlPage(const QString& path) { welcome_->LoadHtmlPage(path); }
void TfrmMain::htmWelcomeHotClick(const QUrl& link) { welcome_->htmWelcomeHotClick(link); }
QVariant TfrmMain::HTMLGetImageX(const QString& name) const { return welcome_->HTMLGetImageX(name); }
QString TfrmMain::welcomeDocumentSource() const { return welcome_->documentSource(); }
void TfrmMain::setUrlOpener(std::function<bool(const QUrl&)> opener) { welcome_->setUrlOpener(std::move(opener)); }

// Prefers a help file named after the program in the program folder, handed to the welcome page's
// URL opener; otherwise the HTML page is shown in the window.
void TfrmMain::actHelpContentsExecute()
{
    // completeBaseName drops only the last suffix, so "viewer.2.exe" leads to "viewer.2.chm".
    const QString compiled =
        programFolder() + "/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".chm";
    if (QFileInfo::exists(compiled)) {
        welcome_->urlOpener()(QUrl::fromLocalFile(compiled));
        return;
    }
    showMainPage(0);
    LoadHtmlPage(helpFolder() + "/Welcome.html");
}

void TfrmMain::btnMainClick() { showMainPage(1); }

void TfrmMain::btnNewFileClick()
{
    // The page is switched before the action is triggered, so whatever the action shows comes up
    // over the main page and not the welcome page.
    showMainPage(1);
    action(ActionId::actFileNew)->trigger();
}

void TfrmMain::btnOpenFileClick()
{
    showMainPage(1);
    action(ActionId::actFileOpen)->trigger();
}

void TfrmMain::btnOpenFile1Click()
{
    // The menu opens at the mouse pointer and does not block, so the next line runs before an
    // entry is chosen.
    popMRU_->popup(QCursor::pos());
    showMainPage(1);
}

} // namespace kalmora
