#include "mainwindow/GalleryPage.h"
#include "mainwindow/TfrmViewer.h"

#include "support/ExifJpeg.h"
#include "support/FakeMainContext.h"
#include "support/StallMount.h"
#include "support/TempFiles.h"
#include "support/WindowProbe.h"
#include "pictures/ThumbLayout.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalmora;
using kalmora::test::FakeMainContext;

namespace {

class GalleryPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::string> paths;
        for (const auto& [name, size] : std::vector<std::pair<QString, QSize>>{
                 {"wide.png", {1000, 600}}, {"odd.png", {333, 101}}, {"small.jpg", {200, 100}}}) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            ASSERT_TRUE(image.save(dir.filePath(name)));
            paths.push_back(dir.filePath(name).toStdString());
        }
        QFile bad(dir.filePath("broken.png"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
        bad.close();
        brokenPath = dir.filePath("broken.png").toStdString();
        main.setFiles(paths);
        main.action(ActionId::actGalleryStretch)->setCheckable(true);
        main.action(ActionId::actGalleryStretch)->setChecked(true);
        page = std::make_unique<GalleryPage>(main);
        page->resize(800, 600);
    }

    void show(int index)
    {
        main.state().FCurrentIndex = index;
        page->DisplayPicture(index);
        settle();
    }
    // The picture is read on a worker: wait for it as the eye does.
    void settle(GalleryPage* p = nullptr)
    {
        GalleryPage* which = p ? p : page.get();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !which->decoding(); }, 10000));
    }

    QTemporaryDir dir;
    std::string brokenPath;
    FakeMainContext main;
    std::unique_ptr<GalleryPage> page;
};

} // namespace

TEST_F(GalleryPageTest, NextAndBackWrapAround)
{
    show(2);
    page->btnNextClick();
    settle();
    EXPECT_EQ(main.state().FCurrentIndex, 0);
    EXPECT_EQ(page->positionLabel(), "Image (1 of 3)");
    EXPECT_EQ(page->header(), "wide.png (1000 x 600) pixels");
    EXPECT_EQ(main.selectedRows(), std::vector<int>{0});

    page->btnBackClick();
    settle();
    EXPECT_EQ(main.state().FCurrentIndex, 2);
    EXPECT_EQ(page->positionLabel(), "Image (3 of 3)");
    EXPECT_EQ(page->header(), "small.jpg (200 x 100) pixels");
    EXPECT_EQ(main.selectedRows(), std::vector<int>{2});
}

TEST_F(GalleryPageTest, EmptyListShowsNothing)
{
    main.setFiles({});
    main.state().FCurrentIndex = 0;
    page->btnBackClick();
    EXPECT_EQ(main.state().FCurrentIndex, -1);
    page->btnNextClick();
    EXPECT_EQ(main.state().FCurrentIndex, 0);
    EXPECT_EQ(page->positionLabel(), "");
    EXPECT_TRUE(page->pictureSize().isEmpty());
}

TEST_F(GalleryPageTest, FailedLoadKeepsThePreviousPicture)
{
    show(0);
    main.setFiles({main.fileList().fullPath(0), brokenPath, dir.filePath("gone.png").toStdString()});
    show(1);
    EXPECT_EQ(page->pictureSize(), QSize(1000, 600));
    EXPECT_EQ(page->positionLabel(), "Image (2 of 3)");
    EXPECT_EQ(page->header(), "broken.png (1000 x 600) pixels");
    EXPECT_EQ(main.selectedRows(), std::vector<int>{1});
    show(2);
    EXPECT_EQ(page->header(), "gone.png (1000 x 600) pixels");

    // Nothing was ever loaded: the held picture is empty.
    GalleryPage fresh(main);
    fresh.DisplayPicture(1);
    settle(&fresh);
    EXPECT_EQ(fresh.header(), "broken.png (0 x 0) pixels");

    page->DisplayPicture(7);   // outside the list: nothing changes
    EXPECT_EQ(page->positionLabel(), "Image (3 of 3)");
}

TEST_F(GalleryPageTest, ZoomSizesThePictureFromItsOwnSize)
{
    struct Case { int index, tag; QSize expected; };
    const Case cases[] = {
        {0, 1, {500, 300}}, {0, 2, {250, 150}}, {0, 0, {1000, 600}},
        {0, 3, {2000, 1200}}, {0, 4, {3000, 1800}}, {1, 2, {83, 25}},
    };
    for (const Case& c : cases) {
        main.state().FCurrentIndex = c.index;
        main.action(ActionId::actGalleryStretch)->setChecked(true);
        page->mnuGalleryZoomClick(c.tag);
        settle();
        EXPECT_EQ(page->imgGallery()->size(), c.expected) << c.index << " tag " << c.tag;
        EXPECT_FALSE(main.action(ActionId::actGalleryStretch)->isChecked());
        for (QAction* a : page->popGalleryZoom()->actions()) {
            if (!a->isSeparator()) {
                EXPECT_EQ(a->isChecked(), a->data().toInt() == c.tag) << a->text().toStdString();
            }
        }
    }
    // The zoom stays for later pictures, each by its own size.
    main.state().FCurrentIndex = 0;
    page->mnuGalleryZoomClick(1);
    page->btnNextClick();
    settle();
    EXPECT_EQ(page->imgGallery()->size(), QSize(166, 50));

    // Stretch ends the zoom: the picture fills the page again.
    page->actGalleryStretchExecute();
    settle();
    EXPECT_TRUE(main.action(ActionId::actGalleryStretch)->isChecked());
    EXPECT_EQ(page->zoomTag(), -1);
    EXPECT_EQ(page->popGalleryZoom()->actions().size(), 7);
    for (QAction* a : page->popGalleryZoom()->actions())
        EXPECT_FALSE(a->isChecked());
}

TEST_F(GalleryPageTest, StretchFlipsTheActionAndRedisplays)
{
    show(1);
    main.setRowSelected(1, false);
    EXPECT_EQ(page->imgGallery()->minimumSize(), QSize(0, 0));   // fits the page
    page->actGalleryStretchExecute();
    settle();
    EXPECT_FALSE(main.action(ActionId::actGalleryStretch)->isChecked());
    EXPECT_EQ(main.selectedRows(), std::vector<int>{1});   // DisplayPicture ran again
    EXPECT_EQ(page->imgGallery()->minimumSize(), QSize(333, 101));   // real size, scrolled if larger
    page->actGalleryStretchExecute();
    settle();
    EXPECT_TRUE(main.action(ActionId::actGalleryStretch)->isChecked());
    EXPECT_EQ(page->imgGallery()->minimumSize(), QSize(0, 0));
}

TEST_F(GalleryPageTest, ClickOpensTheViewerAndEscapeClosesIt)
{
    page->show();
    show(0);
    const QString title = [&] {
        QString seen;
        main.script().answerDialog([&](QDialog& dialog) {
            auto* viewer = dynamic_cast<TfrmViewer*>(&dialog);
            EXPECT_NE(viewer, nullptr);
            seen = dialog.windowTitle();
            EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
            EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(199, 216, 237));
            // Fitted to the screen, never enlarged; Ctrl with plus/equals shows the real size.
            const QSize box = TfrmViewer::pictureBox(main.window());
            const QSize fitted = FitWithin(1000, 600, std::min(1000, box.width()), std::min(600, box.height()));
            EXPECT_EQ(viewer->imgViewer()->pixmap().size(), fitted);
            EXPECT_TRUE(viewer->btnClose()->isDefault());
            dialog.show();
            viewer->toggleRealSize();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer->decoding(); }, 5000));
            EXPECT_EQ(viewer->imgViewer()->pixmap().size(), QSize(1000, 600));
            QTest::keyClick(&dialog, Qt::Key_Escape);
            EXPECT_FALSE(dialog.isVisible());
            return dialog.result();
        });
        QTest::mouseClick(page->imgGallery(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return main.script().allAnswered(); }, 5000));
        return seen;
    }();
    EXPECT_EQ(title, "Kalmora Image Viewer");
    EXPECT_TRUE(main.script().allAnswered());
    EXPECT_EQ(page->header(), "wide.png (1000 x 600) pixels");   // the gallery still shows it

    // A double click on the picture closes it too.
    main.script().answerDialog([](QDialog& dialog) {
        dialog.show();
        QTest::mouseDClick(static_cast<TfrmViewer&>(dialog).imgViewer(), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        return dialog.result();
    });
    page->imgGalleryDblClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.script().allAnswered(); }, 5000));

    // No selected row, or a missing file: no viewer (an unexpected dialog fails the test).
    main.ClearSelection();
    page->imgGalleryDblClick();
    EXPECT_FALSE(page->openingViewer());
    main.setFiles({dir.filePath("gone.png").toStdString()});
    main.selectRow(0, true);
    page->imgGalleryDblClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !page->openingViewer(); }, 5000));
}

TEST_F(GalleryPageTest, PortraitPhotosShowUprightInTheGalleryAndTheViewer)
{
    // Stored sideways (80 x 40, red left), tagged to be turned a quarter clockwise.
    const QString path = dir.filePath("portrait.jpg");
    ASSERT_TRUE(test::saveJpegWithOrientation(test::halvesPicture({80, 40}), path, 6));
    main.setFiles({path.toStdString()});
    page->show();
    show(0);
    EXPECT_EQ(page->header(), "portrait.jpg (40 x 80) pixels");
    EXPECT_EQ(page->pictureSize(), QSize(40, 80));
    const QImage shown = page->imgGallery()->grab().toImage();
    const QPoint centre = shown.rect().center();
    // The left side was turned to the top: red above the middle, blue below.
    EXPECT_GT(shown.pixelColor(centre - QPoint(0, 20)).red(), 200);
    EXPECT_GT(shown.pixelColor(centre + QPoint(0, 20)).blue(), 200);

    main.script().answerDialog([](QDialog& dialog) {
        const QImage viewed = static_cast<TfrmViewer&>(dialog).imgViewer()->pixmap().toImage();
        EXPECT_EQ(viewed.size(), QSize(40, 80));
        EXPECT_GT(viewed.pixelColor(20, 10).red(), 200);
        EXPECT_GT(viewed.pixelColor(20, 70).blue(), 200);
        return int(QDialog::Accepted);
    });
    page->imgGalleryDblClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.script().allAnswered(); }, 5000));
}

// A picture on a drive that does not answer: the one before stays on show and the window
// runs on; when the drive answers, the picture comes as it would have at once.
TEST_F(GalleryPageTest, APictureOnASilentDriveLeavesThePreviousOneUntilItComes)
{
    test::TempFolder src;
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString(src.path("far.png"))));
    }
    test::StallMount mount(src.path());
    KALMORA_NEED_MOUNT(mount);
    main.setFiles({main.fileList().fullPath(0), mount.path("far.png")});
    show(0);
    // Its read ahead done first: one that looked at the file before the drive fell silent
    // may well show what it read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->prefetch().busy(); }, 10000));
    // Nothing answered: the picture may have been decoded ahead, but whether the file is still
    // the same is asked of the drive.
    mount.fs().hold(test::StallFs::Op::Stat);
    mount.fs().hold(test::StallFs::Op::Open);
    test::WindowProbe probe;
    page->DisplayPicture(1);
    EXPECT_EQ(page->positionLabel(), "Image (2 of 2)");
    QTest::qWait(300);
    EXPECT_TRUE(page->decoding());
    EXPECT_EQ(page->pictureSize(), QSize(1000, 600));
    EXPECT_LT(probe.longestGapMs(), test::kLongestTurnMs);
    mount.fs().release();
    settle();
    EXPECT_EQ(page->pictureSize(), QSize(64, 48));
    EXPECT_EQ(page->header(), "far.png (64 x 48) pixels");

    // The viewer of it, while the drive is silent again: nothing opens and the window runs on;
    // answering, the viewer comes with the picture.
    mount.fs().hold(test::StallFs::Op::Stat);
    mount.fs().hold(test::StallFs::Op::Open);
    QSize viewed;
    main.script().answerDialog([&](QDialog& dialog) {
        viewed = static_cast<TfrmViewer&>(dialog).imgViewer()->pixmap().size();
        return int(QDialog::Accepted);
    });
    test::WindowProbe viewerProbe;
    page->imgGalleryDblClick();
    const auto asked = [&] {
        return mount.fs().waiting(test::StallFs::Op::Stat) + mount.fs().waiting(test::StallFs::Op::Open) > 0;
    };
    ASSERT_TRUE(QTest::qWaitFor(asked, 5000));
    QTest::qWait(200);
    EXPECT_TRUE(page->openingViewer());
    EXPECT_FALSE(main.script().allAnswered());
    EXPECT_LT(viewerProbe.longestGapMs(), test::kLongestTurnMs);
    mount.fs().release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.script().allAnswered(); }, 5000));
    EXPECT_EQ(viewed, QSize(64, 48));
}

namespace {

// Pictures larger than the page, so that what is decoded ahead is smaller than the picture.
class GalleryPrefetchTest : public GalleryPageTest {
protected:
    void SetUp() override
    {
        GalleryPageTest::SetUp();
        std::vector<std::string> paths;
        for (int i = 0; i < 4; ++i) {
            QImage image(1600, 1200, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 80, 255, 200));
            const QString path = dir.filePath(QStringLiteral("big%1.jpg").arg(i));
            ASSERT_TRUE(image.save(path));
            paths.push_back(path.toStdString());
        }
        main.setFiles(paths);
        page->show();
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    }
    QString path(int i) { return QString::fromStdString(main.fileList().fullPath(i)); }
    void waitAhead(QSize box, std::initializer_list<int> indices)
    {
        for (int i : indices)
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->prefetch().holds(path(i), box); }, 10000)) << i;
    }
    void press(QWidget* target, Qt::Key key)
    {
        target->setFocus();
        QTest::keyClick(target, key);
    }
};

} // namespace

TEST_F(GalleryPrefetchTest, AKeyShowsThePictureDecodedAheadAndZoomReadsTheWholeOnce)
{
    show(0);
    const QSize box = page->pictureBox();
    EXPECT_EQ(page->pictureSize(), QSize(1600, 1200));
    EXPECT_LE(page->decodedSize().width(), box.width());
    EXPECT_LE(page->decodedSize().height(), box.height());
    waitAhead(box, {1, 2, 3});

    // Stepping on: the picture comes from the cache, no decode; the window re-aims ahead.
    int decodes = page->prefetch().decodesStarted();
    press(page->imgGallery(), Qt::Key_Right);
    settle();
    EXPECT_EQ(page->shownIndex(), 1);
    EXPECT_EQ(page->header(), "big1.jpg (1600 x 1200) pixels");
    EXPECT_EQ(page->prefetch().decodesStarted(), decodes);
    // Turning back: 0 is ahead now, and was kept as the one behind.
    press(page->imgGallery(), Qt::Key_Left);
    settle();
    EXPECT_EQ(page->shownIndex(), 0);
    EXPECT_EQ(page->prefetch().decodesStarted(), decodes);

    // Real size needs the whole picture (and its neighbours whole, for the next key): read
    // once, kept while on show.
    page->mnuGalleryZoomClick(0);
    settle();
    EXPECT_EQ(page->decodedSize(), QSize(1600, 1200));
    EXPECT_EQ(page->imgGallery()->size(), QSize(1600, 1200));
    EXPECT_TRUE(page->prefetch().holds(path(0), {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->prefetch().busy(); }, 10000));
    decodes = page->prefetch().decodesStarted();
    page->mnuGalleryZoomClick(0);
    settle();
    EXPECT_EQ(page->prefetch().decodesStarted(), decodes);
}

TEST_F(GalleryPrefetchTest, KeysPressedWhileReadingSkipAheadAndAFailureDoesNotStall)
{
    QFile bad(dir.filePath("broken.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    main.setFiles({path(0).toStdString(), bad.fileName().toStdString(), path(2).toStdString(), path(3).toStdString()});
    show(0);
    // Three presses at once: the last one wins, the picture before stays until it is there.
    for (int i = 0; i < 3; ++i)
        press(page->imgGallery(), Qt::Key_Right);
    EXPECT_EQ(page->shownIndex(), 0);
    settle();
    EXPECT_EQ(page->shownIndex(), 3);
    EXPECT_EQ(page->positionLabel(), "Image (4 of 4)");

    // The broken picture: its caption with the picture before kept, and the next key goes on.
    show(0);
    press(page->imgGallery(), Qt::Key_Right);
    settle();
    EXPECT_EQ(page->header(), "broken.jpg (1600 x 1200) pixels");
    EXPECT_EQ(page->shownIndex(), 0);
    press(page->imgGallery(), Qt::Key_Right);
    settle();
    EXPECT_EQ(page->shownIndex(), 2);
    EXPECT_EQ(page->header(), "big2.jpg (1600 x 1200) pixels");
}

TEST_F(GalleryPrefetchTest, TheViewerSharesTheGallerysCache)
{
    show(0);
    const QSize viewerBox = TfrmViewer::pictureBox(main.window());
    int decodes = 0;
    bool stepped = false;
    main.script().answerDialog([&](QDialog& dialog) {
        auto& viewer = static_cast<TfrmViewer&>(dialog);
        dialog.show();
        // The viewer decodes its neighbours into the gallery's cache, and steps onto them.
        waitAhead(viewerBox, {1, 2, 3});
        decodes = page->prefetch().decodesStarted();
        press(&viewer, Qt::Key_Right);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !viewer.decoding(); }, 5000));
        EXPECT_EQ(viewer.shownIndex(), 1);
        EXPECT_EQ(page->prefetch().decodesStarted(), decodes);
        stepped = true;
        return int(QDialog::Accepted);
    });
    page->imgGalleryDblClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.script().allAnswered(); }, 10000));
    EXPECT_TRUE(stepped);
    // Closed, the viewer leaves the gallery on the picture it was showing.
    settle();
    EXPECT_EQ(page->shownIndex(), 1);
    EXPECT_EQ(page->positionLabel(), "Image (2 of 4)");
    EXPECT_EQ(main.selectedRows(), std::vector<int>{1});

    // The gallery aims at its own size again, but the picture the viewer was on is kept for
    // opening it there again; the viewer's neighbours go once it is closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->prefetch().busy(); }, 10000));
    EXPECT_TRUE(page->prefetch().holds(path(1), viewerBox));
    main.script().answerDialog([](QDialog&) { return int(QDialog::Accepted); });
    page->imgGalleryDblClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.script().allAnswered(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->prefetch().busy(); }, 10000));
    for (int i : {1, 2, 3, 0})
        EXPECT_EQ(page->prefetch().holds(path(i), viewerBox), i == 1) << i;
}
