/*
 * Builds the welcome screen: a fixed column of buttons beside an HTML panel, and decides what
 * happens when a link in that panel is clicked. A page is read from disk by LoadHtmlPage and
 * handed to the panel as text; while laying it out, the panel asks back through a callback for
 * pictures and style sheets, which are looked up in the help folder. Clicked links go to the
 * desktop's opener, to an anchor in the current page, or back into LoadHtmlPage. The help folder
 * is asked for anew at each lookup, so a change of folder takes effect without rebuilding the
 * widget.
 */
#include "mainwindow/WelcomePage.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Ribbon.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kalmora {

namespace {

const char* const kLinkBreak = "\n\r";  // line feed, then carriage return, as the messages have it

// The HTML panel asks its page for the pictures (and style sheets) its documents name.
class HtmlPanel : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // Takes the resource type and the name as the document wrote it. Until it is set, each request
    // is answered with an invalid QVariant.
    std::function<QVariant(int, const QUrl&)> resource;
    QVariant loadResource(int type, const QUrl& name) override
    {
        return resource ? resource(type, name) : QVariant();
    }
};

} // namespace

WelcomePage::WelcomePage(Dialogs& dialogs, std::function<QString()> helpFolder, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs), helpFolder_(std::move(helpFolder))
{
    // The default opener; setUrlOpener can replace it, and htmWelcomeHotClick calls whichever is
    // set at the time of the click.
    urlOpener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setObjectName("pgWelcome");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* column = new QFrame(this);
    column->setObjectName("welcomeButtons");
    column->setFixedWidth(250);
    column->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    column->setStyleSheet(
        "QFrame#welcomeButtons { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #2f5a92, stop:1 #4a78b3); }"
        " QPushButton { text-align: left; color: white; font-size: 11pt; padding: 10px 6px; border: 1px solid transparent;"
        " border-radius: 4px; background: transparent; }"
        " QPushButton:hover { background: rgba(255,255,255,40); border-color: rgba(255,255,255,90); }"
        " QLabel { color: white; }");
    auto* buttons = new QVBoxLayout(column);
    buttons->setContentsMargins(8, 12, 8, 12);
    // Appends to the layout as well as creating the button, so the order of the calls below is the
    // order on screen from top to bottom.
    auto add = [column, buttons](const char* name, const QString& text, const char* icon) {
        auto* b = new QPushButton(ThemeIcon(icon), text, column);
        b->setObjectName(name);
        b->setIconSize(QSize(32, 32));
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
        return b;
    };
    auto* logo = new QLabel("<span style='font-size:22pt; font-weight:bold'>Kalmora</span><br>"
                            "<span style='font-size:10pt'>pictures and collections</span>", column);
    logo->setAlignment(Qt::AlignCenter);
    buttons->addWidget(logo);
    buttons->addSpacing(16);
    btnMain = add("btnMain", "     Main Interface", "image-x-generic");
    buttons->addSpacing(24);
    buttons->addStretch(1);  // the wide gap between the first button and the collection buttons
    btnNewFile = add("btnNewFile", "     New Collection File", "document-new");
    btnOpenFile = add("btnOpenFile", "     Open Collection File", "document-open");
    // The longest caption does not fit the column on one line.
    btnOpenFile1 = add("btnOpenFile1", "Previously Opened\nCollection File", "document-open-recent");
    // The visible caption holds a line feed; assistive tools get the same words on one line.
    btnOpenFile1->setAccessibleName("Previously Opened Collection File");
    buttons->addStretch(1);
    btnExit = add("btnExit", "     Exit", "system-log-out");

    auto* html = new HtmlPanel(this);
    html->setObjectName("htmWelcome");
    // The panel must not follow links by itself: with this off it only emits anchorClicked, and
    // htmWelcomeHotClick does the routing.
    html->setOpenLinks(false);
    html->setOpenExternalLinks(false);
    html->setFrameShape(QFrame::NoFrame);
    QFont font = html->font();
    font.setPointSize(12);
    html->setFont(font);
    // A default style sheet applies to HTML that is set afterwards, so this has to come before the
    // first LoadHtmlPage.
    html->document()->setDefaultStyleSheet("a { color: rgb(199,216,237); } pre, code { font-family: 'Courier New', monospace; }");
    // The lambda holds this page's pointer; the panel is a child of the page and so does not
    // outlive it as a widget.
    html->resource = [this](int type, const QUrl& url) { return resource(type, url); };
    connect(html, &QTextBrowser::anchorClicked, this, &WelcomePage::htmWelcomeHotClick);
    htmWelcome_ = html;

    row->addWidget(column);
    row->addWidget(html, 1);
}

// Answers the panel's requests. Pictures always get a valid image, style sheets get their text,
// and an unreadable style sheet or another type gets an invalid QVariant.
QVariant WelcomePage::resource(int type, const QUrl& url) const
{
    if (type == QTextDocument::ImageResource) {
        const QVariant image = HTMLGetImageX(url.toString());
        if (image.isValid())
            return image;
        // Left out: an empty picture, or the panel would draw its broken-image sign.
        QImage none(1, 1, QImage::Format_ARGB32);
        none.fill(Qt::transparent);
        return none;
    }
    if (type == QTextDocument::StyleSheetResource) {
        QFile css(helpFolder_() + "/" + url.toString());
        if (css.open(QIODevice::ReadOnly))
            return QString::fromUtf8(css.readAll());
    }
    return {};
}

// Replaces the shown page only once the file is open. On either failure the user gets a message,
// and both the old page and htmlPage_ stay as they were, so documentSource still names what is on
// screen.
void WelcomePage::LoadHtmlPage(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        dialogs_.showMessage("Missing " + path + kLinkBreak + "For Loading into HTML Viewer");
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The first literal is wrapped in QString because two plain character pointers cannot be
        // added.
        dialogs_.showMessage(QString("Unable to open HTML File") + kLinkBreak + QFileInfo(path).fileName());
        return;
    }
    htmWelcome_->setHtml(QString::fromUtf8(file.readAll()));
    htmlPage_ = path;
}

// The name is taken relative to the help folder, whatever folder the page itself was loaded from.
// An invalid result tells resource to use its transparent picture.
QVariant WelcomePage::HTMLGetImageX(const QString& name) const
{
    const QString file = helpFolder_() + "/" + name;
    if (!QFileInfo::exists(file))
        return {};
    QImage image;
    if (!image.load(file))
        return {};  // an unreadable picture is left out of the page
    return image;
}

// Tries three cases in order: a web or mail scheme, an anchor in the current page, then a page
// file. The scheme is compared in upper case, so the spelling of the link does not matter.
void WelcomePage::htmWelcomeHotClick(const QUrl& link)
{
    const QString target = link.toString();
    // Only the link's own scheme counts: "http:" elsewhere in a file link must not send
    // that file to the desktop's opener.
    const QString scheme = link.scheme().toUpper();
    if (scheme == "HTTP" || scheme == "HTTPS" || scheme == "MAILTO") {
        urlOpener_(link);
        return;
    }
    if (target.startsWith('#')) {
        // The anchor is passed without its hash sign: "#top" scrolls to "top".
        htmWelcome_->scrollToAnchor(target.mid(1));
        return;
    }
    // A bare name such as "help.html" is looked for in the help folder; a target containing a
    // slash is used as it stands.
    QString page = target;
    if (!page.contains('/'))
        page = helpFolder_() + "/" + page;
    if (QFileInfo::exists(page))
        LoadHtmlPage(page);
    else
        dialogs_.showMessage("File Missing" + QString(kLinkBreak) + page);
}

} // namespace kalmora
