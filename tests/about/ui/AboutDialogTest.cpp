/*
 * Drives the About dialog and compares what it shows with the version block, the machine and the
 * expected look. Details are checked through the dialog's own accessors, and the grid widget is
 * examined for headers and row heights. Most checks send events straight to unshown widgets; the
 * wrapping test has to show the dialog, since row heights depend on a real layout.
 */
#include "about/TVersionInfo.h"
#include "about/ui/TLinkLabel.h"
#include "about/ui/TfrmDLGAbout.h"
#include "foundation/FileUtils.h"

#include <QEnterEvent>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace kalmora {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The dialog's own look is checked through its grid, found by name.
QTableWidget& grid(const TfrmDLGAbout& about) { return *about.findChild<QTableWidget*>("vlApp"); }


// The expected texts come from the running program's version block and from the system functions,
// so nothing specific to one machine is written down here.
TEST(AboutDialog, ShowsTheEmbeddedVersionAndTheMachine)
{
    const TfrmDLGAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Kalmora Version ") + KALMORA_BUILD_FILE_VERSION);
    EXPECT_EQ(about.size(), QSize(658, 413));
    EXPECT_EQ(grid(about).horizontalHeaderItem(0)->text(), "Property");
    EXPECT_EQ(grid(about).horizontalHeaderItem(1)->text(), "Value");
    EXPECT_EQ(grid(about).columnWidth(0), 128);
    QStringList keys;
    for (const TfrmDLGAbout::Detail& detail : about.details())
        keys << detail.key;
    EXPECT_EQ(keys, (QStringList{"Version", "Product Version", "Description", "Comments", "Copyright",
                                 "Current Username", "Computer Name", "Windows Directory", "System Directory",
                                 "Temp Directory"}));
    const TVersionInfo self(TVersionInfo::ProgramFile());
    EXPECT_EQ(about.value("Version"), KALMORA_BUILD_FILE_VERSION);
    EXPECT_EQ(about.value("Product Version"), KALMORA_BUILD_PRODUCT_VERSION);
    EXPECT_EQ(about.value("Description"), q(self.StringValue("FileDescription")));
    EXPECT_EQ(about.value("Comments"), q(self.StringValue("Comments")));
    EXPECT_EQ(about.value("Copyright"), q(self.StringValue("LegalCopyright")));
    EXPECT_FALSE(about.value("Description").isEmpty());
    EXPECT_EQ(about.value("Current Username"), q(GetCurrentUserName()));
    EXPECT_EQ(about.value("Computer Name"), q(GetLocalComputerName()));
    EXPECT_EQ(about.value("Windows Directory"), q(GetWindowsDir()));
    EXPECT_EQ(about.value("System Directory"), q(GetSystemDir()));
    EXPECT_EQ(about.value("Temp Directory"), q(GetTempDir()));
}

// Values wider than their column wrap onto more lines: all of each can be read.
TEST(AboutDialog, LongValuesWrapInsteadOfBeingCut)
{
    TfrmDLGAbout about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Entry 1 is Application Details, the page with the grid; until it is open the columns have no
    // final width.
    about.showEntry(1);
    QTableWidget& table = grid(about);
    // Layout runs in the event loop, so wait for the value column's real width; measuring earlier
    // could use one about to change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table.isVisible() && table.columnWidth(1) > 50; }));
    EXPECT_EQ(table.textElideMode(), Qt::ElideNone);
    const QFontMetrics metrics(table.font());
    const int lineHeight = metrics.height();
    for (int r = 0; r < table.rowCount(); ++r) {
        const QString text = table.item(r, 1)->text();
        // Text has less room than the column: a margin is taken off on both sides, and two more
        // pixels.
        const int width = table.columnWidth(1) - 2 * table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 2;
        const QRect needed = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
        SCOPED_TRACE(table.item(r, 0)->text().toStdString());
        EXPECT_GE(table.rowHeight(r), needed.height());
        if (needed.height() > lineHeight) {  // a wrapped value: no empty lines below it
            // With lines of 16 pixels a text of two lines needs 32, and the row may be 32 to 47
            // high.
            EXPECT_LT(table.rowHeight(r), needed.height() + lineHeight);
        }
        // Makes sure that wrapping really takes place in at least one row; short values alone
        // would pass the checks above without it.
        if (table.item(r, 0)->text() == "Description") {
            EXPECT_GT(metrics.horizontalAdvance(text), width);  // the fixture is long enough to need it
            EXPECT_GE(table.rowHeight(r), 2 * lineHeight);
        }
    }
}

TEST(AboutDialog, AProgramWithoutAVersionBlockShowsZeros)
{
    const TfrmDLGAbout about(nullptr, "/bin/ls");
    EXPECT_EQ(about.windowTitle(), "About Kalmora Version 0.0.0.0");
    EXPECT_EQ(about.value("Version"), "0.0.0.0");
    for (const char* key : {"Product Version", "Description", "Comments", "Copyright"})
        EXPECT_TRUE(about.value(key).isEmpty()) << key;
    EXPECT_EQ(about.value("Computer Name"), q(GetLocalComputerName()));
}

TEST(AboutDialog, TreeEntriesOpenTheirPages)
{
    TfrmDLGAbout about;
    EXPECT_EQ(about.entries(), (QStringList{"About", "Application Details", "With Thanks", "Links"}));
    EXPECT_EQ(about.currentPage(), 0);
    // Links opens page 4, not 3: an entry's index is not always its page's. Going backwards means
    // that entry 0 has to bring page 0 back, not just find it there at the start.
    const int pages[] = {0, 1, 2, 4};
    for (int i = 3; i >= 0; --i) {
        about.showEntry(i);
        EXPECT_EQ(about.currentPage(), pages[i]) << about.entries().value(i).toStdString();
    }
}

TEST(AboutDialog, LinkLabelsAreBlueUnderlinedBoldItalicWhileHoveredAndOpenTheirAddress)
{
    // Inside a window whose own palette paints text black, as the main window's does.
    QWidget owner;
    QPalette black = owner.palette();
    black.setColor(QPalette::WindowText, Qt::black);
    owner.setPalette(black);
    TfrmDLGAbout about(&owner);
    const QList<TLinkLabel*> links = about.findChildren<TLinkLabel*>();
    ASSERT_FALSE(links.empty());
    std::vector<QUrl> opened;
    for (TLinkLabel* link : links) {
        SCOPED_TRACE(link->text().toStdString());
        // The dialog is not shown, so the style has to be applied by hand before palette and font
        // are read.
        link->ensurePolished();
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_TRUE(link->font().underline());
        EXPECT_FALSE(link->font().bold() || link->font().italic());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(link->address().scheme(), "https");
        // Recording the address here instead of opening it keeps the test from starting a browser.
        link->setOpener([&](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        // Hovering is simulated by sending the events directly, so no real pointer is needed.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(link, &enter);
        EXPECT_TRUE(link->font().bold() && link->font().italic() && link->font().underline());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(link, &leave);
        EXPECT_FALSE(link->font().bold() || link->font().italic());
        // Gives the unshown label a known size, so that the click at 5, 5 falls inside it.
        link->resize(100, 20);
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5));
        ASSERT_FALSE(opened.empty());
        EXPECT_EQ(opened.back(), link->address());
    }
    // One opening per click: a label that opened twice would push the total above the number of
    // links.
    EXPECT_EQ(qsizetype(opened.size()), links.size());
}

} // namespace
} // namespace kalmora
