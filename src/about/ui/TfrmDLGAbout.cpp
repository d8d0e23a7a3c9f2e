/*
 * Builds the About dialog in code: a tree of entries on the left chooses a page of the stack on
 * the right. The constructor creates the widgets and pages first, then connects the signals, and
 * last calls FormCreate, which fills the details table from TVersionInfo and the system and
 * selects the first entry. The table itself holds the values, so setValue, value and details all
 * work on its cells. The pages_ map ties the number stored in a tree item to its page, and
 * tvAboutClick follows it.
 */
#include "about/ui/TfrmDLGAbout.h"

#include "about/TVersionInfo.h"
#include "about/ui/TLinkLabel.h"
#include "foundation/FileUtils.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Ribbon.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kalmora {
namespace {

// These captions are also the keys by which setValue and value find a row, so a changed caption
// must be changed in FormCreate too. Their order is the order of the table.
const char* const kRows[] = {"Version",         "Product Version",   "Description",
                             "Comments",        "Copyright",         "Current Username",
                             "Computer Name",   "Windows Directory", "System Directory",
                             "Temp Directory"};

const QString kTitle = QStringLiteral("About Kalmora");

// The fixed size keeps the space even if the pixmap comes out smaller or empty.
QLabel* iconLabel(const char* icon, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(ThemeIcon(icon).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Texts are read as UTF-8. An empty note still gets its label in the second column.
struct Link {
    const char* text;
    const char* address;
    const char* note;
};

// Acknowledgements: the libraries the program is built on.
const Link kThanks[] = {
    {"Qt", "https://www.qt.io/", "Windows, widgets, picture readers and the desktop services."},
    {"zlib", "https://zlib.net/", "The CRC-32 that identifies every picture in a collection."},
    {"Intel ISA-L", "https://github.com/intel/isa-l", "Fast CRC-32 over large pictures."},
    {"GoogleTest", "https://github.com/google/googletest", "The tests that keep the program honest."},
    {"freedesktop.org icon themes", "https://specifications.freedesktop.org/icon-theme-spec/",
     "The icons, taken from the desktop's own theme."},
};

// The picture formats the program reads.
const Link kLinks[] = {
    {"JPEG", "https://jpeg.org/jpeg/", ""},
    {"PNG", "https://www.w3.org/TR/png/", ""},
    {"GIF", "https://www.w3.org/Graphics/GIF/spec-gif89a.txt", ""},
    {"BMP", "https://en.wikipedia.org/wiki/BMP_file_format", ""},
};

} // namespace

TfrmDLGAbout::TfrmDLGAbout(QWidget* owner, const std::string& programFile)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setFixedSize(658, 413);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    // Top band: program icon and the title.
    auto* band = new QHBoxLayout;
    auto* programIcon = new QLabel(this);
    // An application without a window icon of its own gets one from the theme.
    const QIcon appIcon = QApplication::windowIcon().isNull() ? ThemeIcon("emblem-photos") : QApplication::windowIcon();
    programIcon->setPixmap(appIcon.pixmap(48, 48));
    programIcon->setFixedSize(48, 48);
    auto* title = new QLabel(kTitle, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont serif(QStringLiteral("Serif"));
    // The hint lets the font matching choose another serif face where no family is called "Serif".
    serif.setStyleHint(QFont::Serif);
    serif.setPointSize(20);
    serif.setBold(true);
    title->setFont(serif);
    title->setAlignment(Qt::AlignCenter);
    band->addWidget(programIcon);
    band->addWidget(title, 1);
    auto* bandWidget = new QWidget(this);
    bandWidget->setFixedHeight(48);
    bandWidget->setLayout(band);
    // The band is exactly as high as the icon, 48 pixels, so the layout's default margins would
    // leave too little room for it.
    band->setContentsMargins(0, 0, 0, 0);

    tvAbout_ = new QTreeWidget(this);
    tvAbout_->setObjectName(QStringLiteral("tvAbout"));
    tvAbout_->setFixedWidth(168);
    tvAbout_->setHeaderHidden(true);
    tvAbout_->setRootIsDecorated(false);
    tvAbout_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvAbout_->setCursor(Qt::PointingHandCursor);
    tvAbout_->setMouseTracking(true);  // hot tracking
    tvAbout_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvAbout_->setAllColumnsShowFocus(true);
    tvAbout_->setIconSize(QSize(32, 32));
    nbAbout_ = new QStackedWidget(this);
    nbAbout_->setObjectName(QStringLiteral("nbAbout"));

    // The page number is a key and not a position in the stack. Links has number 4 but is the
    // fourth page added, which puts it at stack index 3.
    const struct {
        const char* text;
        const char* icon;
        int page;
    } entries[] = {{"About", "help-about", 0},
                   {"Application Details", "preferences-system", 1},
                   {"With Thanks", "emblem-favorite", 2},
                   {"Links", "applications-internet", 4}};
    for (const auto& e : entries) {
        auto* item = new QTreeWidgetItem(tvAbout_, {QString::fromLatin1(e.text)});
        item->setIcon(0, ThemeIcon(e.icon));
        // tvAboutClick reads this number back to find the page.
        item->setData(0, Qt::UserRole, e.page);
    }

    // Page 0: what the program is.
    QWidget* about = titledPage(QStringLiteral("   About Kalmora"), "help-about", 0);
    auto* text = new QPlainTextEdit(about);
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    // Taking the widget's own font as the start changes nothing but the slant.
    QFont italic = text->font();
    italic.setItalic(true);
    text->setFont(italic);
    text->setPlainText(QStringLiteral(
        "Kalmora browses the picture files on your drives and keeps them in collections: plain text documents "
        "with named categories, each listing its pictures with their CRC-32 and size.\n\n"
        "Pictures can be seen as a list, one at a time in the gallery or as pages of thumbnails; they can be "
        "tagged, copied, moved, renamed, searched for duplicates and set as the desktop wallpaper.\n\n"
        "Categories can be exported as Sorvane sets with a set library, and Sorvane sets and BrowseAdd files "
        "can be brought back in."));
    about->layout()->addWidget(text);

    // Page 1: the version block and the machine.
    QWidget* details = titledPage(QStringLiteral("   Application Details"), "preferences-system", 1);
    // One row for each caption, with the count taken from kRows, so a new caption needs no change
    // here.
    vlApp_ = new QTableWidget(int(std::size(kRows)), 2, details);
    vlApp_->setObjectName(QStringLiteral("vlApp"));
    vlApp_->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    vlApp_->verticalHeader()->hide();
    vlApp_->setFrameShape(QFrame::NoFrame);
    vlApp_->setShowGrid(false);
    vlApp_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    vlApp_->setSelectionBehavior(QAbstractItemView::SelectRows);
    vlApp_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vlApp_->horizontalHeader()->resizeSection(0, 128);
    vlApp_->horizontalHeader()->setStretchLastSection(true);
    // Long values (Description, Comments, paths) wrap onto more lines instead of ending in "...".
    vlApp_->setWordWrap(true);
    // An elided text would be cut at the cell's width, so this goes together with the word wrap.
    vlApp_->setTextElideMode(Qt::ElideNone);
    // Row heights depend on how the text wraps at the current column width. The queued connection
    // puts off measuring until control returns to the event loop, after the resize has been dealt
    // with.
    connect(vlApp_->horizontalHeader(), &QHeaderView::sectionResized, vlApp_, &QTableView::resizeRowsToContents,
            Qt::QueuedConnection);
    // Both cells are created here because item() returns null for a cell never set, and setValue,
    // value and details use the result unchecked.
    for (int r = 0; r < int(std::size(kRows)); ++r) {
        vlApp_->setItem(r, 0, new QTableWidgetItem(QString::fromLatin1(kRows[r])));
        vlApp_->setItem(r, 1, new QTableWidgetItem);
    }
    details->layout()->addWidget(vlApp_);
    auto* note = new QLabel(
        QStringLiteral("On Linux: Current Username is the login name, Computer Name the host name, Windows Directory "
                       "/usr, System Directory /usr/lib and Temp Directory $TMPDIR (else /tmp)."),
        details);
    note->setObjectName(QStringLiteral("lblLinuxNote"));
    note->setWordWrap(true);
    details->layout()->addWidget(note);

    // Fills a page with one row per link, the label in column 0 and its note beside it. The cast
    // below relies on titledPage giving its pages a QVBoxLayout.
    const auto linkPage = [&](QWidget* page, const Link* links, size_t count) {
        auto* grid = new QGridLayout;
        for (size_t i = 0; i < count; ++i) {
            auto* label = new TLinkLabel(QString::fromUtf8(links[i].text), QUrl(QString::fromUtf8(links[i].address)), page);
            grid->addWidget(label, int(i), 0, Qt::AlignTop);
            auto* beside = new QLabel(QString::fromUtf8(links[i].note), page);
            beside->setWordWrap(true);
            // Lets the user select and copy the note.
            beside->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(beside, int(i), 1);
        }
        // The notes take the spare width, while the link labels keep to what they need.
        grid->setColumnStretch(1, 1);
        // The empty row after the last link takes the spare height, which keeps the links together
        // at the top.
        grid->setRowStretch(int(count), 1);
        static_cast<QVBoxLayout*>(page->layout())->addLayout(grid, 1);
    };
    linkPage(titledPage(QStringLiteral("   With Thanks"), "emblem-favorite", 2), kThanks, std::size(kThanks));
    linkPage(titledPage(QStringLiteral("   Links"), "applications-internet", 4), kLinks, std::size(kLinks));

    auto* middle = new QHBoxLayout;
    middle->addWidget(tvAbout_);
    middle->addWidget(nbAbout_, 1);
    auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Giving the layout this dialog as parent installs it as the dialog's layout; the nested
    // layouts are taken over when added.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bandWidget);
    layout->addLayout(middle, 1);
    layout->addWidget(ok);

    connect(ok, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Reacts to the selection and not to clicks, so moving through the tree with the keyboard
    // changes the page as well.
    connect(tvAbout_, &QTreeWidget::itemSelectionChanged, this, &TfrmDLGAbout::tvAboutClick);
    // Must stay last: it writes into the table and shows a page, so the rows, the pages and the
    // tree items have to exist. An empty programFile stands for the running program.
    FormCreate(programFile.empty() ? TVersionInfo::ProgramFile() : programFile);
}

// Creates a page with a 32-pixel heading band, adds it to the stack and records it in pages_ under
// number. Callers append their content to the returned page's layout, so it lands below the band.
// A number used twice would replace the earlier page in the map but leave it in the stack.
QWidget* TfrmDLGAbout::titledPage(const QString& title, const char* icon, int number)
{
    auto* page = new QWidget(nbAbout_);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 0, 0, 0);
    auto* band = new QHBoxLayout;
    band->addWidget(iconLabel(icon, 32, page));
    auto* heading = new QLabel(title, page);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    heading->setStyleSheet(QStringLiteral("QLabel { color: navy; }"));
    band->addWidget(heading, 1);
    auto* bandWidget = new QWidget(page);
    bandWidget->setFixedHeight(32);
    band->setContentsMargins(0, 0, 0, 0);
    bandWidget->setLayout(band);
    layout->addWidget(bandWidget);
    // The stack becomes the page's owner and shows the first page added until another is chosen.
    nbAbout_->addWidget(page);
    pages_.insert(number, page);
    return page;
}

void TfrmDLGAbout::FormCreate(const std::string& programFile)
{
    const TVersionInfo info(programFile);
    const std::string version = info.FileVersionText();
    setValue(QStringLiteral("Version"), version);
    setWindowTitle(kTitle + QStringLiteral(" Version ") + toQ(version));
    // No index is passed, so this and the three look-ups after it use translation 0, the first in
    // the file's table.
    setValue(QStringLiteral("Product Version"), info.StringValue("ProductVersion"));
    setValue(QStringLiteral("Description"), info.StringValue("FileDescription"));
    setValue(QStringLiteral("Comments"), info.StringValue("Comments"));
    setValue(QStringLiteral("Copyright"), info.StringValue("LegalCopyright"));
    setValue(QStringLiteral("Current Username"), GetCurrentUserName(), QStringLiteral("The login name"));
    setValue(QStringLiteral("Computer Name"), GetLocalComputerName(), QStringLiteral("The host name"));
    setValue(QStringLiteral("Windows Directory"), GetWindowsDir(), QStringLiteral("Linux stand-in: /usr"));
    setValue(QStringLiteral("System Directory"), GetSystemDir(), QStringLiteral("Linux stand-in: /usr/lib"));
    setValue(QStringLiteral("Temp Directory"), GetTempDir(), QStringLiteral("$TMPDIR, else /tmp"));
    tvAbout_->setCurrentItem(tvAbout_->topLevelItem(0));
    // The page is shown even if the line above changed no selection and so sent no signal. Running
    // it twice just shows the same page again.
    tvAboutClick();
}

// Finds the row by its caption; a key that matches none changes nothing. An empty note leaves
// existing tool tips in place, while any other goes on both cells so that it shows over the whole
// row.
void TfrmDLGAbout::setValue(const QString& key, const std::string& value, const QString& note)
{
    for (int r = 0; r < vlApp_->rowCount(); ++r) {
        if (vlApp_->item(r, 0)->text() != key)
            continue;
        vlApp_->item(r, 1)->setText(pathToQ(value));
        if (!note.isEmpty()) {
            vlApp_->item(r, 0)->setToolTip(note);
            vlApp_->item(r, 1)->setToolTip(note);
        }
    }
}

// The result is empty both for an unknown key and for a row whose value is blank, so it cannot
// tell the two apart.
QString TfrmDLGAbout::value(const QString& key) const
{
    for (int r = 0; r < vlApp_->rowCount(); ++r)
        if (vlApp_->item(r, 0)->text() == key)
            return vlApp_->item(r, 1)->text();
    return {};
}

// Copies the rows in table order as caption and value, so the result stays as it is if the table
// changes later.
std::vector<TfrmDLGAbout::Detail> TfrmDLGAbout::details() const
{
    std::vector<Detail> out;
    for (int r = 0; r < vlApp_->rowCount(); ++r)
        out.push_back({vlApp_->item(r, 0)->text(), vlApp_->item(r, 1)->text()});
    return out;
}

// The captions of the tree from top to bottom; a position in this list is the index showEntry
// takes.
QStringList TfrmDLGAbout::entries() const
{
    QStringList out;
    for (int i = 0; i < tvAbout_->topLevelItemCount(); ++i)
        out << tvAbout_->topLevelItem(i)->text(0);
    return out;
}

// Takes the position in the tree, not the page number: showEntry(3) selects Links, after which
// currentPage() gives 4. The page changes through the selection signal.
void TfrmDLGAbout::showEntry(int entry) { tvAbout_->setCurrentItem(tvAbout_->topLevelItem(entry)); }

// Searches the map backwards from the visible widget to its number; -1 means that widget is not in
// the map.
int TfrmDLGAbout::currentPage() const { return pages_.key(nbAbout_->currentWidget(), -1); }

void TfrmDLGAbout::tvAboutClick()
{
    const QTreeWidgetItem* item = tvAbout_->currentItem();
    // With no current item the page on view stays.
    if (!item)
        return;
    // A number missing from the map gives a null pointer, and the stack is then left alone.
    if (QWidget* page = pages_.value(item->data(0, Qt::UserRole).toInt())) {
        nbAbout_->setCurrentWidget(page);
        // Rows measured while the page was hidden took a narrower column.
        if (page->isAncestorOf(vlApp_))
            vlApp_->resizeRowsToContents();
    }
}

// The dialog lives only as long as this call, so nothing may keep a pointer to it after exec
// returns.
void TfrmDLGAbout::actHelpAboutExecute(Dialogs& dialogs, QWidget* owner)
{
    TfrmDLGAbout dialog(owner);
    dialogs.exec(dialog);
}

} // namespace kalmora
