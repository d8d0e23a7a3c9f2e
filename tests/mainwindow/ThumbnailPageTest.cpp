/*
 * Drives a real ThumbnailPage against a fake main window and checks what a user would see:
 * placing, page labels, selection, tooltips and painted colours. Each test lists pictures written
 * to a temporary directory, starts a build, and lets the event loop run until the page stops
 * building, because thumbnails arrive asynchronously. The fake window passes build requests on to
 * the page and records the page's state at each progress step, so conditions that hold only during
 * a build can be checked afterwards. List, selection and settings live in the fake window's state,
 * which page and tests both read and write.
 */
#include "mainwindow/ThumbImage.h"
#include "mainwindow/ThumbnailPage.h"

#include "pictures/ThumbnailCache.h"
#include "support/ExifJpeg.h"
#include "support/FakeMainContext.h"
#include "support/ScopedEnv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <functional>
#include <gtest/gtest.h>

using namespace kalmora;

namespace {

// The fake window, wired to the page the way the main window is.
class PageMain : public test::FakeMainContext {
public:
    // Not owned. It is null until the fixture sets it, and must be set back to null before the
    // page is destroyed, since the overrides below call through it.
    ThumbnailPage* page = nullptr;
    // Runs inside the page's own build, at every progress step, so a test can interrupt a build at
    // a chosen thumbnail.
    std::function<void()> onStep;
    std::function<void()> onBrowserClick;
    QStringList labelsAtSteps;
    // Goes up by one for a step at which the browser, the view buttons or the toolbar was enabled,
    // so 0 means all three stayed disabled at every recorded step.
    int stepsWhileControlsEnabled = 0;

    // Each thumbnail placed steps the progress bar: what the page shows meanwhile.
    void progressStep(int value) override
    {
        FakeMainContext::progressStep(value);
        if (page && page->isBuilding()) {
            labelsAtSteps << page->pageLabel();
            stepsWhileControlsEnabled += browserEnabled || viewButtonsEnabled || page->tbThumbs()->isEnabled();
        }
        // Called last, after the label and control states are recorded, because the hook may start
        // another build and change them.
        if (onStep)
            onStep();
    }
    void BuildThumbnailPage() override
    {
        // The base call does the counting that the tests read as thumbBuilds. Tests that call the
        // page directly bypass this and leave the count alone.
        FakeMainContext::BuildThumbnailPage();
        if (page)
            page->BuildThumbnailPage();
    }
    void tvBrowserClick() override
    {
        FakeMainContext::tvBrowserClick();
        if (onBrowserClick)
            onBrowserClick();
    }
};

class ThumbnailPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The page works on main from its constructor on, and main needs the page's address to
        // forward builds, so the two are linked in this order before anything is shown.
        page = std::make_unique<ThumbnailPage>(main);
        main.page = page.get();
        main.showViewPage(ViewPage::Thumbs);
        page->resize(1000, 700);
        // A page box of 955 x 578 beside the vertical scroll bar.
        const int bar = page->sbThumbs()->verticalScrollBar()->sizeHint().width();
        // The bar's width depends on the platform style, so it is added on top. That leaves the
        // same 955 x 578 for thumbnails everywhere, on which the positions and page sizes in the
        // tests rest.
        page->sbThumbs()->setFixedSize(955 + bar, 578);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        ASSERT_EQ(page->pageBox(), QSize(955, 578));
    }

    // Writes count PNG files, each one pixel wider than the one before, so a size identifies its
    // picture: p03.png is 67 x 48. The two-digit number keeps name order equal to index order up
    // to 100 files. Sets that share the directory need different prefixes, or the later one
    // overwrites the earlier.
    std::vector<std::string> pictures(int count, const QString& prefix = "p", QSize size = {64, 48})
    {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            QImage image(size + QSize(i, 0), QImage::Format_RGB32);
            image.fill(QColor(40 + i, 90, 160));
            const QString path = dir.filePath(QStringLiteral("%1%2.png").arg(prefix).arg(i, 2, 10, QLatin1Char('0')));
            // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
            // that returns void.
            EXPECT_TRUE(image.save(path));
            paths.push_back(path.toStdString());
        }
        return paths;
    }

    // The page fills in as results arrive; wait for the last.
    void waitBuilt()
    {
        // A timeout here leaves only this helper, not the calling test, which carries on with its
        // own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->isBuilding(); }, 20000));
    }
    void build()
    {
        page->BuildThumbnailPage();
        waitBuilt();
    }

    // Sorted, so that comparisons do not depend on the order in which the page holds its
    // thumbnails.
    QList<int> shownIndexes() const
    {
        QList<int> indexes;
        for (ThumbImage* t : page->thumbnails())
            indexes << t->index();
        std::sort(indexes.begin(), indexes.end());
        return indexes;
    }

    // Gives null for an index that is not on the page. Callers that use the result directly must
    // know the index is shown.
    ThumbImage* thumb(int index) const
    {
        for (ThumbImage* t : page->thumbnails())
            if (t->index() == index)
                return t;
        return nullptr;
    }

    // A tooltip as the user reads it: Qt shows text that might be markup as rich text.
    static QString shownText(const QString& toolTip)
    {
        if (!Qt::mightBeRichText(toolTip))
            return toolTip;
        QTextDocument doc;
        doc.setHtml(toolTip);
        return doc.toPlainText();
    }

    // Renders the widget and reads one pixel just inside the corner, where the tests expect the
    // square's background and not the picture.
    static QColor squareColour(ThumbImage* t) { return t->grab().toImage().pixelColor(1, 1); }

    // Members are destroyed in reverse order: the page goes first, while the main it refers to and
    // the directory with its pictures still exist.
    QTemporaryDir dir;
    PageMain main;
    std::unique_ptr<ThumbnailPage> page;
};

// Both ends are included: range(0, 17) has 18 entries. It is empty when from is greater than to.
QList<int> range(int from, int to)
{
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r << i;
    return r;
}

} // namespace

TEST_F(ThumbnailPageTest, FortyPicturesInPagesOfEighteen)
{
    main.setFiles(pictures(40));
    // A selection other than the first row, to show that the build replaces it with row 0.
    main.selectRow(5, true);
    build();

    EXPECT_EQ(page->pageCapacity(), 18);
    EXPECT_EQ(shownIndexes(), range(0, 17));
    // Squares of 150 with gaps of 5 repeat every 155 pixels. The sixth starts at 5 + 5 * 155 =
    // 780, index 6 opens the second row at y = 160, and index 17 is the sixth in the third row, at
    // y = 5 + 2 * 155 = 315.
    EXPECT_EQ(thumb(0)->pos(), QPoint(5, 5));
    EXPECT_EQ(thumb(5)->pos(), QPoint(780, 5));
    EXPECT_EQ(thumb(6)->pos(), QPoint(5, 160));
    EXPECT_EQ(thumb(17)->pos(), QPoint(780, 315));
    EXPECT_EQ(thumb(3)->size(), QSize(150, 150));
    EXPECT_EQ(page->pnlThumbs()->size(), QSize(955, 625));
    // The picture is fitted into 148 x 148, two less than the square, and small ones are enlarged:
    // 64 x 48 becomes 148 wide and 148 * 48 / 64 = 111 high.
    EXPECT_EQ(thumb(0)->bitmap().size(), QSize(148, 111));
    EXPECT_EQ(page->pageLabel(), "Image (1 to 18) of 40 Images");
    EXPECT_EQ(main.selectedRows(), std::vector<int>{0});
    EXPECT_EQ(main.state().FCurrentIndex, 0);
    EXPECT_FALSE(main.state().FThumbsDirty);
    EXPECT_TRUE(main.browserEnabled && main.viewButtonsEnabled && page->tbThumbs()->isEnabled());
    EXPECT_FALSE(main.progressVisible);
    EXPECT_EQ(main.progressMax, 17);
    // While it filled in: the working label alternated and the controls stayed disabled.
    EXPECT_TRUE(main.labelsAtSteps.contains("Working...."));
    EXPECT_TRUE(main.labelsAtSteps.contains("Working......"));
    // One label for each of the 18 thumbnails, so the page still counts as building when the last
    // one is placed.
    EXPECT_EQ(main.labelsAtSteps.size(), 18);
    EXPECT_EQ(main.stepsWhileControlsEnabled, 0);

    // Neighbouring pages share one picture: the next page starts at the last index of this one, 0
    // + 18 - 1 = 17, and the one after at 17 + 17 = 34.
    page->btnThumbsNextClick();
    waitBuilt();
    EXPECT_EQ(page->pageLabel(), "Image (18 to 35) of 40 Images");
    EXPECT_EQ(shownIndexes(), range(17, 34));
    page->btnThumbsNextClick();
    waitBuilt();
    EXPECT_EQ(page->pageLabel(), "Image (35 to 40) of 40 Images");
    EXPECT_EQ(shownIndexes(), range(34, 39));
    EXPECT_EQ(page->pnlThumbs()->height(), 583);   // one row: the box height + 5
    page->btnThumbsBackClick();                     // 34 - 19 = 15: the first page
    waitBuilt();
    EXPECT_EQ(page->pageLabel(), "Image (1 to 18) of 40 Images");
    page->btnThumbsNextClick();
    waitBuilt();
    page->btnThumbsNextClick();
    waitBuilt();
    page->btnThumbsNextClick();                     // past the last page: the first again
    waitBuilt();
    EXPECT_EQ(main.state().FThumbPageStart, 0);
    EXPECT_EQ(shownIndexes(), range(0, 17));
}

TEST_F(ThumbnailPageTest, NextPagesByThePageOnShow)
{
    main.setFiles(pictures(40));
    build();
    // The box shrinks after the page was made (a progress bar, a resize): no picture is skipped.
    page->sbThumbs()->setFixedHeight(320);
    // The new height takes effect through events, so wait for it. Two rows of six now fit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->pageCapacity() == 12; }, 5000));
    page->btnThumbsNextClick();
    waitBuilt();
    // The step comes from the 18 thumbnails on show, giving start index 17. Only the new page's
    // length uses the new capacity of 12, so it ends at picture 29.
    EXPECT_EQ(page->pageLabel(), "Image (18 to 29) of 40 Images");
}

TEST_F(ThumbnailPageTest, APageMadeWhileHiddenIsMadeAgainWhenShown)
{
    main.setFiles(pictures(40));
    page->hide();
    const QSize shown = page->sbThumbs()->size();
    page->sbThumbs()->setFixedSize(shown.width() - 655, 200);   // 300 x 200 beside the bar
    build();
    EXPECT_EQ(page->pageLabel(), "Image (1 to 2) of 40 Images");
    page->sbThumbs()->setFixedSize(shown);
    page->show();
    // Waits for the label rather than for isBuilding(), which may still be false if the rebuild
    // has not begun. The label reads "Working" during a build, so the numbers appear only once it
    // is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->pageLabel() == "Image (1 to 18) of 40 Images"; }, 20000));
    EXPECT_EQ(page->thumbnails().size(), 18);

    // Shown and built at once (a view switch with a new list): built once only.
    page->hide();
    page->sbThumbs()->setFixedSize(shown.width() - 655, 200);
    build();
    page->sbThumbs()->setFixedSize(shown);
    page->show();
    // No events run between show() and this build, so a rebuild prompted by showing the page is
    // still outstanding when the explicit one is made.
    main.setFiles({});
    build();
    EXPECT_EQ(page->pageLabel(), "Image (1 to 0) of 0 Images");
    const QWidget* panel = page->pnlThumbs();
    QCoreApplication::processEvents();
    // A second pass, for work that the first one queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->pnlThumbs(), panel);   // no second page was made

    main.setFiles(pictures(5, "new"));
    build();
    main.selectRow(3, true);

    // Resizing a page made on show does not rebuild it (a build would select row 0 again).
    page->sbThumbs()->setFixedHeight(320);
    QCoreApplication::processEvents();   // runs anything queued by the resize
    QCoreApplication::processEvents();
    EXPECT_EQ(main.selectedRows(), std::vector<int>{3});
}

TEST_F(ThumbnailPageTest, MissingAndBrokenPicturesTakeNoPlace)
{
    std::vector<std::string> files = pictures(5);
    files[1] = dir.filePath("gone.png").toStdString();
    QFile broken(dir.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The name has a picture's extension, so the file fails only when its content is decoded.
    broken.write("no jpeg here");
    broken.close();
    files[2] = broken.fileName().toStdString();
    main.setFiles(files);
    build();
    // A thumbnail keeps its row number from the list even when earlier rows yield nothing. Index 3
    // therefore takes the second place, at x = 5 + 155 = 160, while the label still counts all
    // five rows.
    EXPECT_EQ(shownIndexes(), (QList<int>{0, 3, 4}));
    EXPECT_EQ(thumb(3)->pos(), QPoint(160, 5));
    EXPECT_EQ(page->pageLabel(), "Image (1 to 5) of 5 Images");
    const FileRow& row = main.fileList().row(3);
    EXPECT_EQ(shownText(thumb(3)->toolTip()).toStdString(), row.folder + row.fileName + "\n(67 x 48)");
    EXPECT_EQ(thumb(3)->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ThumbnailPageTest, EmptyPagesAndOddSizes)
{
    build();
    EXPECT_TRUE(page->thumbnails().isEmpty());
    EXPECT_EQ(page->pageLabel(), "Image (1 to 0) of 0 Images");
    EXPECT_EQ(main.selectedRow(), -1);

    main.setFiles(pictures(3));
    main.state().FThumbSize = 600;   // taller than the box: nothing fits
    build();
    EXPECT_TRUE(page->thumbnails().isEmpty());
    EXPECT_EQ(page->pageLabel(), "Image (1 to 0) of 3 Images");

    main.state().FThumbSize = 0;     // a stored size of 0 or below counts as the default
    build();
    // The default is also written back to the state, not just used for this build.
    EXPECT_EQ(main.state().FThumbSize, 150);
    EXPECT_EQ(shownIndexes(), range(0, 2));
}

TEST_F(ThumbnailPageTest, CtrlClickAddsAndAPlainClickSelectsOneAfterTheWait)
{
    main.setFiles(pictures(6));
    build();
    const QColor selected(237, 242, 248), plain(199, 216, 237);

    QTest::mouseClick(thumb(1), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(thumb(3), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(main.selectedRows(), (std::vector<int>{0, 1, 3}));   // row 0 from the build stays
    EXPECT_EQ(squareColour(thumb(1)), selected);
    EXPECT_EQ(squareColour(thumb(3)), selected);
    EXPECT_EQ(squareColour(thumb(2)), plain);

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(thumb(4), Qt::LeftButton);
    EXPECT_LT(clock.elapsed(), ThumbnailPage::ClickWaitMs);   // the wait does not block
    // A plain click clears the selection and the last shown index at once. The new row is selected
    // only after the wait, so in between nothing is selected.
    EXPECT_TRUE(main.selectedRows().empty());
    EXPECT_EQ(main.state().FLastInfoIndex, -1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.selectedRows() == std::vector<int>{4}; }, 5000));
    // The margin of 50 ms allows for timers that fire slightly early.
    EXPECT_GE(clock.elapsed(), ThumbnailPage::ClickWaitMs - 50);
    // The size is read on a worker and shown when it comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.state().FLastInfoIndex == 4; }, 5000));
    EXPECT_EQ(main.state().FCurrentIndex, 4);
    EXPECT_EQ(page->header(), "p04.png (68 x 48) pixels");
    EXPECT_EQ(squareColour(thumb(1)), plain);
    EXPECT_EQ(squareColour(thumb(4)), selected);

    // The size already shown: nothing happens.
    main.selectRow(2, true);
    QTest::mouseClick(thumb(4), Qt::LeftButton);
    EXPECT_EQ(main.selectedRows(), std::vector<int>{2});

    // Squares are painted only while the thumbnail page is the shown one.
    main.showViewPage(ViewPage::List);
    EXPECT_FALSE(page->imgDummyPaintBackground(2).has_value());
}

TEST_F(ThumbnailPageTest, DoubleClickOpensTheGalleryAfterTheClick)
{
    main.setFiles(pictures(4));
    build();
    // What the window system sends: press, release, then the double click.
    QTest::mouseClick(thumb(2), Qt::LeftButton);
    // Sent without running the wait out, so the first click is still pending when the double click
    // arrives and has to be completed by it.
    QTest::mouseDClick(thumb(2), Qt::LeftButton);
    EXPECT_EQ(main.viewPage(), ViewPage::Gallery);
    EXPECT_EQ(main.state().FCurrentIndex, 2);
    EXPECT_EQ(main.displayed.last(), 2);
    // The first press's click completed before the gallery opened; its size follows.
    EXPECT_EQ(main.selectedRows(), std::vector<int>{2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.state().FLastInfoIndex == 2; }, 5000));
    EXPECT_EQ(page->header(), "p02.png (66 x 48) pixels");
}

TEST_F(ThumbnailPageTest, SizeMenuSavesAndRebuildsFromTheBrowserFolder)
{
    QStringList sizes;
    // Each size action carries its pixel size as data, which is also how the checked entry is read
    // below.
    for (QAction* a : page->popThumbSize()->actions())
        sizes << (a->isSeparator() ? QStringLiteral("-") : a->data().toString());
    EXPECT_EQ(sizes, (QStringList{"32", "48", "64", "96", "128", "-", "150", "-", "256", "384", "-", "512"}));
    const auto checked = [&] {
        for (QAction* a : page->popThumbSize()->actions())
            if (a->isChecked())
                return a->data().toInt();
        return 0;
    };
    EXPECT_EQ(checked(), 150);

    // A search result is shown; the browser folder holds other pictures.
    main.setFiles(pictures(3, "found"));
    main.state().FLastBrowsedPath = "/somewhere/";
    // A start beyond the first page. The label expected after the rebuild begins at 1, so the size
    // change has to go back to the start.
    main.state().FThumbPageStart = 17;
    const std::vector<std::string> folder = pictures(25, "folder", {300, 200});
    // Plays the main window's part in a browser click: list the folder again, then build only if
    // the thumbnail page is shown. That build runs inside mnuThumbSizeClick, which is why
    // waitBuilt() can follow directly.
    main.onBrowserClick = [&] {
        main.BuildFileList(&folder, 0, false);
        if (main.viewPage() == ViewPage::Thumbs)
            main.BuildThumbnailPage();
    };
    page->mnuThumbSizeClick(64);
    waitBuilt();
    EXPECT_EQ(main.state().FThumbSize, 64);
    EXPECT_EQ(checked(), 64);
    EXPECT_EQ(main.settingsSaves, 1);
    EXPECT_EQ(main.state().FLastBrowsedPath, "");
    EXPECT_EQ(main.fileList().row(0).fileName, "folder00.png");
    // 955 x 578 at 64 px: 9 rows of 14.
    EXPECT_EQ(page->pageLabel(), "Image (1 to 25) of 25 Images");
    EXPECT_EQ(thumb(0)->size(), QSize(64, 64));
    // The room inside a 64 square is 62. 62 / 300 is 20.666...%, and in single precision 300 times
    // that falls just short of 62 and is cut to 61. The height, 41.33, is cut to 41.
    EXPECT_EQ(thumb(0)->bitmap().size(), QSize(61, 41));   // 20.666...% in single precision
    EXPECT_EQ(thumb(1)->pos(), QPoint(74, 5));

    // Not on the thumbnail page: saved, no rebuild.
    main.showViewPage(ViewPage::List);
    page->mnuThumbSizeClick(96);
    EXPECT_EQ(main.settingsSaves, 2);
    // Still the one click from the first size change.
    EXPECT_EQ(main.browserClicks, 1);
}

TEST_F(ThumbnailPageTest, ANewRequestDuringABuildStartsOver)
{
    main.setFiles(pictures(30));
    const std::vector<std::string> other = pictures(4, "other");
    main.onStep = [&] {
        // A new list arrives while the first page is filling in, a few thumbnails in.
        if (page->thumbnails().size() != 3 || main.fileList().count() != 30)
            return;
        main.setFiles(other);
        main.state().FThumbPageStart = 0;
        // Called from within the running build's own progress step, so the page must abandon that
        // build on returning to it.
        main.BuildThumbnailPage();
    };
    build();
    EXPECT_FALSE(page->isBuilding());
    EXPECT_EQ(shownIndexes(), range(0, 3));
    EXPECT_EQ(page->pageLabel(), "Image (1 to 4) of 4 Images");
    EXPECT_TRUE(main.browserEnabled && main.viewButtonsEnabled && page->tbThumbs()->isEnabled());
    EXPECT_FALSE(main.state().FThumbsDirty);
    // Only the request from the hook goes through main. build() calls the page directly and is not
    // counted.
    EXPECT_EQ(main.thumbBuilds, 1);
}

TEST_F(ThumbnailPageTest, RefreshListsTheBrowserFolderAgain)
{
    main.state().FLastBrowsedPath = "/pictures/";
    main.state().FThumbPageStart = 9;
    main.state().FThumbsDirty = false;
    page->actThumbsRefreshExecute();
    EXPECT_EQ(main.state().FThumbPageStart, 0);
    // No browser hook is set here, so nothing rebuilds the page and the mark stays. A finished
    // build would clear it.
    EXPECT_TRUE(main.state().FThumbsDirty);
    EXPECT_EQ(main.state().FLastBrowsedPath, "");
    EXPECT_EQ(main.browserClicks, 1);
}

TEST_F(ThumbnailPageTest, HintsShowFileNamesAsWritten)
{
    // A folder "<i>trip<" holding "i>.png" makes the path end in "<i>trip</i>.png".
    ASSERT_TRUE(QDir(dir.path()).mkdir("<i>trip<"));
    std::vector<std::string> files;
    // The first two names could be taken for markup. The third holds a literal "&amp;" that must
    // not turn into "&". The slash in the second one separates the folder made above from the file
    // "i>.png".
    for (const QString& name : {QStringLiteral("<b>x.png"), QStringLiteral("<i>trip</i>.png"), QStringLiteral("a&amp;b.png")}) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        ASSERT_TRUE(image.save(dir.filePath(name), "PNG"));
        files.push_back(dir.filePath(name).toStdString());
    }
    main.setFiles(files);
    build();
    ASSERT_EQ(shownIndexes(), range(0, 2));
    for (int i = 0; i < 3; ++i) {
        // The expected text comes from the row itself, so the check does not depend on the order
        // of the list.
        const FileRow& row = main.fileList().row(i);
        EXPECT_EQ(shownText(thumb(i)->toolTip()).toStdString(), row.folder + row.fileName + "\n(40 x 30)");
    }
}

TEST_F(ThumbnailPageTest, APageClosedWhileFillingInStopsQuietly)
{
    // Large pictures take longer to decode, so work is still outstanding when the page goes.
    main.setFiles(pictures(8, "big", {1200, 900}));
    page->BuildThumbnailPage();
    ASSERT_TRUE(page->isBuilding());
    const int steps = main.progressValue;
    // Cleared before the page is destroyed, so that a late progress step could not reach a deleted
    // page.
    main.page = nullptr;
    page.reset();   // decodes still running in the pool are dropped, none is delivered
    // Gives any result still queued the chance to arrive. A delivered one would move the progress
    // value.
    QCoreApplication::processEvents();
    EXPECT_EQ(main.progressValue, steps);
}

TEST_F(ThumbnailPageTest, PortraitPhotosShowUpright)
{
    const QString path = dir.filePath("portrait.jpg");
    // Orientation 6 means a quarter turn clockwise for display. The stored 800 x 400 is shown as
    // 400 x 800, which fits into 148 as 74 x 148.
    ASSERT_TRUE(test::saveJpegWithOrientation(test::halvesPicture({800, 400}), path, 6));
    main.setFiles({path.toStdString()});
    build();
    ASSERT_NE(thumb(0), nullptr);
    const QImage bitmap = thumb(0)->bitmap().toImage();
    EXPECT_EQ(bitmap.size(), QSize(74, 148));
    // Sampled in the middle column, 20 pixels from the top and from the bottom, well away from the
    // border between the halves. Thresholds are used because JPEG does not keep colours exactly.
    EXPECT_GT(QColor(bitmap.pixel(37, 20)).red(), 200);    // the left side turned to the top
    EXPECT_GT(QColor(bitmap.pixel(37, 128)).blue(), 200);
    EXPECT_TRUE(shownText(thumb(0)->toolTip()).endsWith("\n(400 x 800)"));

    QTest::mouseClick(thumb(0), Qt::LeftButton);
    // The click has just cleared the selection, so the row is selected again before the double
    // click handler runs.
    main.selectRow(0, true);
    page->imgDummyDblClick(0);   // completes the click at once
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->header() == "portrait.jpg (400 x 800) pixels"; }, 5000));
}

TEST_F(ThumbnailPageTest, TheSharedCacheIsReadAndFilledUnlessSwitchedOff)
{
    // Set before the cache object and the builds, so everything below uses a cache inside the
    // temporary directory and not the user's own.
    const test::ScopedEnv cacheHome("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")).toStdString());
    const std::vector<std::string> files = pictures(2, "c", {800, 600});
    // A thumbnail of another colour than its picture: it shows only when read from the cache.
    QImage red(256, 192, QImage::Format_RGB32);
    red.fill(Qt::red);
    const ThumbnailCache cache;
    ASSERT_EQ(cache.root(), dir.filePath("cache/thumbnails"));
    // Only the first file gets an entry, so the first shows reading and the second shows writing.
    // 256 x 192 is 800 x 600 reduced to a width of 256.
    ASSERT_TRUE(cache.store(files[0], ThumbnailCache::stampOf(files[0]), red, {800, 600}, 256));
    main.setFiles(files);
    const auto centre = [&](int index) {
        const QImage bitmap = thumb(index)->bitmap().toImage();
        return bitmap.pixelColor(bitmap.width() / 2, bitmap.height() / 2);
    };

    // The switched-off build has to come first, because the other one stores an entry for the
    // second file.
    main.state().FUseSharedCache = false;
    build();
    ASSERT_EQ(shownIndexes(), (QList<int>{0, 1}));
    EXPECT_NE(centre(0), QColor(Qt::red));
    EXPECT_TRUE(cache.lookup(files[1], ThumbnailCache::stampOf(files[1]), 148).isNull());

    main.state().FUseSharedCache = true;
    build();
    ASSERT_EQ(shownIndexes(), (QList<int>{0, 1}));
    EXPECT_EQ(centre(0), QColor(Qt::red));
    // The tooltip gives the picture's size as stored with the entry, not the 256 x 192 of the
    // cached image.
    EXPECT_TRUE(shownText(thumb(0)->toolTip()).endsWith("\n(800 x 600)"));
    // The lookup asks for at least 148 but gets the 256 wide image that the build stored.
    EXPECT_EQ(cache.lookup(files[1], ThumbnailCache::stampOf(files[1]), 148).width(), 256);
}
