#pragma once
// The welcome page: a column of buttons and the HTML panel that shows the welcome and
// help pages, with the routing of their links.

#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>

class QPushButton;
class QTextBrowser;

namespace kalmora {

class Dialogs;

class WelcomePage : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;
    // helpFolder gives the folder of the help pages at the time they are asked for.
    WelcomePage(Dialogs& dialogs, std::function<QString()> helpFolder, QWidget* parent = nullptr);

    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }
    const UrlOpener& urlOpener() const { return urlOpener_; }

    void LoadHtmlPage(const QString& path);
    void htmWelcomeHotClick(const QUrl& link);
    QVariant HTMLGetImageX(const QString& name) const;
    QString documentSource() const { return htmlPage_; }

    QPushButton* btnMain = nullptr;
    QPushButton* btnNewFile = nullptr;
    QPushButton* btnOpenFile = nullptr;
    QPushButton* btnOpenFile1 = nullptr;
    QPushButton* btnExit = nullptr;

private:
    QVariant resource(int type, const QUrl& url) const;

    Dialogs& dialogs_;
    std::function<QString()> helpFolder_;
    UrlOpener urlOpener_;
    QTextBrowser* htmWelcome_ = nullptr;
    QString htmlPage_;
};

} // namespace kalmora
