// The browser panel (drives and folder tree), the welcome page, its HTML panel and help.
#include "mainwindow/TfrmMain.h"

#include "foundation/FileUtils.h"
#include "mainwindow/WelcomePage.h"
#include "mainwindow/workspace/FileListBuild.h"
#include "mainwindow/workspace/FileTypes.h"
#include "platform/ui/Dialogs.h"
#include "platform/Platform.h"
#include "platform/QtBridge.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QImage>
#include <QMenu>
#include <QTextBrowser>
#include <QTreeView>

namespace kalmora {

namespace {


// The model names folders without a trailing separator, except the root.
QString modelPath(const std::string& folder)
{
    std::string p = folder;
    // Stops at one character, so "/" survives while "/media/disk/" becomes "/media/disk".
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return pathToQ(p);
}

// "<mount point>/ - <kind>": the root is what comes before the kind text.
std::string driveRootOf(const QString& entry)
{
    // The last separator counts, so a mount point that itself contains one stays whole: "/media/a
    // - b/ - USB" gives "/media/a - b/". An entry without a kind text is taken as it is.
    const qsizetype dash = entry.lastIndexOf(" - ");
    return pathFromQ(dash < 0 ? entry : entry.left(dash));
}

} // namespace

// ----- browser tree -----

void TfrmMain::setBrowserRootAndPath(const std::string& root, const std::string& path)
{
    // Both paths end in a delimiter so that the prefix test below compares whole folder names:
    // "/media/a/" is no prefix of "/media/ab/", though "/media/a" would be.
    std::string r = IncludeTrailingDelimiter(root.empty() ? std::string("/") : root);
    std::string p = IncludeTrailingDelimiter(path.empty() ? r : path);
    if (!IsFolder(r))
        r = "/";
    // The tree shows only folders below its root; a path elsewhere takes its own drive.
    if (p.rfind(r, 0) != 0)
        r = DriveOfPath(p);
    // Both fields must be set before applyBrowserTree reads them. The folder's pictures are not
    // listed here: callers follow up with tvBrowserClick, which takes the folder from
    // browserPath_.
    browserRoot_ = r;
    browserPath_ = p;
    applyBrowserTree();
}

void TfrmMain::applyBrowserTree()
{
    const QString root = modelPath(browserRoot_);
    fsModel_->setRootPath(root);
    tvBrowser_->setRootIndex(fsModel_->index(root));
    // At the root itself no folder row is selected. A path for which the model gives no index
    // leaves the selection as it was.
    if (browserPath_ != browserRoot_) {
        const QModelIndex index = fsModel_->index(modelPath(browserPath_));
        if (index.isValid()) {
            tvBrowser_->setCurrentIndex(index);
            tvBrowser_->scrollTo(index);
        }
    } else {
        tvBrowser_->clearSelection();
    }
    // The drive list names the tree's root.
    int found = -1;
    for (int i = 0; i < cboDrives_->count(); ++i)
        if (driveRootOf(cboDrives_->itemText(i)) == browserRoot_)
            found = i;
    // The drive list may be out of date, so it is filled afresh once and searched again.
    if (found < 0) {
        cboDrivesDropDown();
        for (int i = 0; i < cboDrives_->count(); ++i)
            if (driveRootOf(cboDrives_->itemText(i)) == browserRoot_)
                found = i;
    }
    // A root that is still not listed gets an entry of its own, without a kind text; driveRootOf
    // reads such an entry whole, so the next search finds it.
    if (found < 0) {
        cboDrives_->addItem(pathToQ(browserRoot_));
        found = cboDrives_->count() - 1;
    }
    cboDrives_->setCurrentIndex(found);
}

// Lists the folder in browserPath_ unless it was the last one listed. Clearing FLastBrowsedPath
// beforehand is how other code forces a new listing of the same folder.
void TfrmMain::tvBrowserClick()
{
    if (building_)
        return;  // the panel is disabled meanwhile; other callers must not start a second build
    if (browserPath_.empty())
        browserPath_ = browserRoot_;
    if (browserPath_ == state_.FLastBrowsedPath)
        return;
    state_.FLastBrowsedPath = browserPath_;
    pumpMessages();
    const std::string folder = IncludeTrailingDelimiter(browserPath_);
    std::vector<std::string> files;
    std::string error;
    // A failed read does not return early: the build below still runs on what files holds, so the
    // previous folder's rows do not stay in the list.
    if (!listFolderPictures(folder, files, &error)) {
        state_.FLastBrowsedPath.clear();  // a later click tries again
        dialogs_->showMessage(QString("Kalmora could not read the folder %1\n\n%2")
                                  .arg(pathToQ(folder), QString::fromLocal8Bit(error.c_str())));
    }
    setStatus("Filtering and Building List...");
    // BuildFileList copies the paths into its job, so the local vector may go out of scope while
    // the build is still running.
    BuildFileList(&files, 0, false);
}

void TfrmMain::tvBrowserDblClick()
{
    // Forgetting the last folder gets past the same-folder check in tvBrowserClick, so a double
    // click reads the folder again.
    state_.FThumbsDirty = true;
    state_.FLastBrowsedPath.clear();
    tvBrowserClick();
}

void TfrmMain::cboDrivesDropDown()
{
    std::vector<std::string> drives;
    ListDrives(drives);
    // Clearing the box loses its choice, so the text is kept and looked up again among the new
    // entries.
    const QString current = cboDrives_->currentText();
    cboDrives_->clear();
    for (const std::string& d : drives)
        cboDrives_->addItem(pathToQ(d));
    const int at = cboDrives_->findText(current);
    if (at >= 0)
        cboDrives_->setCurrentIndex(at);
}

void TfrmMain::cboDrivesClick(int index)
{
    if (index < 0 || index >= cboDrives_->count())
        return;
    const std::string root = IncludeTrailingDelimiter(driveRootOf(cboDrives_->itemText(index)));
    // A volume that went away meanwhile leaves the tree as it was.
    if (!IsFolder(root))
        return;
    // Root and path are the same, so the tree has no selection and the pictures directly in the
    // drive's root are listed.
    setBrowserRootAndPath(root, root);
    tvBrowserClick();
}

void TfrmMain::NavigateToPath(const std::string& folder)
{
    if (folder.empty())
        return;
    if (IsFolder(folder)) {
        setBrowserRootAndPath(DriveOfPath(folder), folder);
    } else {
        dialogs_->showMessage("Path invalid, going to default!");
        // The home folder is opened under "/", which is a prefix of any absolute path, so the root
        // is kept.
        setBrowserRootAndPath("/", HomeFolder());
    }
    showBrowserTab(BrowserTab::tsBrowser);
    // tvBrowserClick builds without switching the view, so the list page is chosen here and the
    // view buttons are matched to it below.
    showViewPage(ViewPage::List);
    tvBrowserClick();
    SyncViewStyleButtons();
    pumpMessages();
}

// ----- welcome page and help -----

void TfrmMain::LoadHtmlPage(const QString& path) { welcome_->LoadHtmlPage(path); }
void TfrmMain::htmWelcomeHotClick(const QUrl& link) { welcome_->htmWelcomeHotClick(link); }
QVariant TfrmMain::HTMLGetImageX(const QString& name) const { return welcome_->HTMLGetImageX(name); }
QString TfrmMain::welcomeDocumentSource() const { return welcome_->documentSource(); }
void TfrmMain::setUrlOpener(std::function<bool(const QUrl&)> opener) { welcome_->setUrlOpener(std::move(opener)); }

void TfrmMain::actHelpContentsExecute()
{
    // Only the last suffix of the program's name is replaced: "viewer.exe" looks for "viewer.chm"
    // in the program folder.
    const QString compiled =
        programFolder() + "/" + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".chm";
    if (QFileInfo::exists(compiled)) {
        welcome_->urlOpener()(QUrl::fromLocalFile(compiled));
        return;
    }
    // Without a compiled help file, the HTML page is loaded into the welcome panel, so that page
    // is brought up first.
    showMainPage(0);
    LoadHtmlPage(helpFolder() + "/Welcome.html");
}

void TfrmMain::btnMainClick() { showMainPage(1); }

void TfrmMain::btnNewFileClick()
{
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
    // popup returns at once, unlike exec, so the page changes while the menu is open.
    popMRU_->popup(QCursor::pos());
    showMainPage(1);
}

} // namespace kalmora
