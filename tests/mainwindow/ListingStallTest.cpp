// Listing folders on a drive that stalls: the window runs on, names the silent folder, and a
// click elsewhere supersedes the listing without a row of it reaching the list.

#include "mainwindow/MainWindowFixture.h"
#include "mainwindow/TfrmMain.h"
#include "platform/QtBridge.h"
#include "workspace/JobRunner.h"
#include "support/StallMount.h"
#include "support/TempFiles.h"
#include "support/WindowProbe.h"
#include "workspace/FileListBuild.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kalmora::test {
namespace {

using Op = StallFs::Op;

// A window's thread waiting on a held call stalls for as long as the call is held (here a few
// hundred milliseconds at least); these bounds catch that on a loaded machine and under the
// sanitizers. The figures themselves (50 ms, 1 s) are measured by the stall benchmark.
constexpr qint64 kLongestGapMs = kLongestTurnMs;
constexpr qint64 kStartUpMs = 3000;

class ListingStallTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        for (const char* name : {"slow/a.png", "slow/b.png", "slow/c.png"})
            makePicture(pathToQ(remote.path(name)), 4, 3);
        makePicture(pic("here.png"), 2, 2);
    }
    void browse(TfrmMain& w, const std::string& folder)
    {
        w.browserPanel()->setRootAndPath("/", folder);
        w.tvBrowserClick();
    }
    TempFolder remote;
};

TEST_F(ListingStallTest, ASilentFolderIsNamedAndAClickElsewhereSupersedesItsListing)
{
    StallMount mount(remote.path());
    KALMORA_NEED_MOUNT(mount);
    TfrmMain& w = start();
    w.jobs().setSilenceLimit(200);
    WindowProbe probe;
    const std::string slow = mount.path("slow");

    mount.fs().hold(Op::Readdir, "slow");
    browse(w, slow + "/");
    ASSERT_TRUE(waitFor([&] { return w.statusText() == QString::fromStdString(slow + " is not responding"); }));
    EXPECT_TRUE(w.isListing());
    EXPECT_TRUE(w.stopJobButton()->isVisible() || !w.isVisible());
    EXPECT_TRUE(w.fileList().isEmpty());

    // Another folder meanwhile: listed at once; the silent one's rows never come.
    browse(w, picsFolder());
    EXPECT_EQ(names(), QStringList{"here.png"});
    mount.fs().release();
    QTest::qWait(300);
    EXPECT_EQ(names(), QStringList{"here.png"});
    EXPECT_LT(probe.longestGapMs(), kLongestGapMs);

    // Answering again, the folder lists as it would have at once.
    browse(w, slow + "/");
    EXPECT_EQ(names().size(), 3);
    EXPECT_EQ(w.statusText(), "Completed Collation");
}

// A long folder comes in batches: the first rows and the first picture are there while the
// rest is still being read, and the list ends as the folder's listing order has it.
TEST_F(ListingStallTest, ALongFolderShowsItsFirstRowsBeforeTheRestAndEndsWhole)
{
    const QString many = pic("many");
    QDir().mkpath(many);
    makePicture(many + "/first.png", 3, 2);
    for (int i = 0; i < 4000; ++i)
        writeFile(many + QString("/p%1.jpg").arg(i), "");
    TfrmMain& w = start();
    int firstBatch = -1;
    bool listingAtFirstBatch = false;
    QObject::connect(&w.fileList(), &QAbstractItemModel::rowsInserted, &w, [&](const QModelIndex&, int, int last) {
        if (firstBatch < 0) {
            firstBatch = last + 1;
            listingAtFirstBatch = w.isListing();
        }
    });
    browse(w, pathFromQ(many) + "/");
    EXPECT_EQ(names().size(), 4001);
    EXPECT_GT(firstBatch, 0);
    EXPECT_LT(firstBatch, 4001);
    EXPECT_TRUE(listingAtFirstBatch);
    EXPECT_EQ(w.selectedRow(), 0);
    const Result<std::vector<std::string>> listed = listFolderPictures(pathFromQ(many) + "/");
    ASSERT_TRUE(listed.ok()) << listed.outcome().text();
    const std::vector<std::string>& expected = listed.value();
    ASSERT_EQ(expected.size(), 4001u);
    for (int i = 0; i < 4001; ++i)
        ASSERT_EQ(w.fileList().fullPath(i), expected[size_t(i)]) << i;
}

// Closing while a drive does not answer: the settings are written and the window goes at
// once, the stuck worker left to end on its own.
TEST_F(ListingStallTest, ClosingWhileADriveIsStuckWritesTheSettingsAndWaitsForNothing)
{
    StallMount mount(remote.path());
    KALMORA_NEED_MOUNT(mount);
    TfrmMain& w = start();
    mount.fs().hold(Op::Readdir, "slow");
    browse(w, mount.path("slow") + "/");
    ASSERT_TRUE(waitFor([&] { return mount.fs().waiting(Op::Readdir) > 0; }));
    QFile::remove(settingsPath());
    QElapsedTimer clock;
    clock.start();
    w.close();
    win.reset();
    EXPECT_LT(clock.elapsed(), kStartUpMs);
    EXPECT_TRUE(QFile::exists(settingsPath()));
    EXPECT_GT(JobRunner::liveWorkers(), 0);  // still stuck in the kernel, and nobody waits
    mount.fs().release();
    EXPECT_TRUE(waitFor([] { return JobRunner::liveWorkers() == 0; }));
}

// Start-up with the saved folder on a drive that does not answer: the window is up and runs,
// the folder is named; when the drive answers it is listed, and Stop goes to the home folder.
TEST_F(ListingStallTest, StartUpNeverWaitsForTheSavedFolder)
{
    makePicture(home.path() + "/h.png", 2, 2);
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "released");
        StallMount mount(remote.path());
        KALMORA_NEED_MOUNT(mount);
        const std::string slow = mount.path("slow");
        writeFile(settingsPath(), "[Browser]\r\nRoot=/\r\nPath=" + QByteArray::fromStdString(slow) + "/\r\n");
        mount.fs().hold(Op::Stat);  // the drive's own mount point too, which the drive list looks at
        QElapsedTimer clock;
        clock.start();
        win = std::make_unique<TfrmMain>(QStringList{"Kalmora"}, &dialogs);
        win->jobs().setSilenceLimit(200);
        win->show();
        QCoreApplication::processEvents();
        EXPECT_LT(clock.elapsed(), kStartUpMs);
        WindowProbe probe;  // from the window shown on; making it is no wait for a drive
        ASSERT_TRUE(waitFor([&] {
            return win->statusText().startsWith(QString::fromStdString(mount.path()))
                   && win->statusText().endsWith(" is not responding");
        }));
        EXPECT_FALSE(win->isStartedUp());
        EXPECT_LT(probe.longestGapMs(), kLongestGapMs);
        if (stop) {
            ASSERT_TRUE(win->stopJobButton()->isVisibleTo(win.get()));
            win->stopJobButton()->click();
        } else {
            mount.fs().release();
        }
        ASSERT_TRUE(waitFor([&] { return win->isStartedUp(); }));
        QStringList listed = names();
        listed.sort();
        EXPECT_EQ(listed, (stop ? QStringList{"h.png"} : QStringList{"a.png", "b.png", "c.png"}));
        win.reset();
        mount.fs().release();
    }
}

// A folder given on the command line is listed while the saved folder's drive is silent.
TEST_F(ListingStallTest, TheCommandLineFolderDoesNotWaitForTheSavedOne)
{
    StallMount mount(remote.path());
    KALMORA_NEED_MOUNT(mount);
    writeFile(settingsPath(), "[Browser]\r\nRoot=/\r\nPath=" + QByteArray::fromStdString(mount.path("slow")) + "/\r\n");
    mount.fs().hold(Op::Stat, "slow");
    QElapsedTimer clock;
    clock.start();
    TfrmMain& w = start({pics.path()});
    EXPECT_LT(clock.elapsed(), kStartUpMs);
    EXPECT_EQ(w.browserPanel()->path(), picsFolder());
    EXPECT_EQ(names(), QStringList{"here.png"});
}

// A list built from files of a silent drive: the window runs on and names the file; once it
// answers the list is the unstalled one, and Stop ends a build at once with the list empty.
TEST_F(ListingStallTest, AListBuildWaitsOnAWorkerAndStopEndsIt)
{
    StallMount mount(remote.path());
    KALMORA_NEED_MOUNT(mount);
    TfrmMain& w = start();
    w.jobs().setSilenceLimit(200);
    const std::vector<std::string> paths = {mount.path("slow/a.png"), mount.path("slow/b.png"), mount.path("slow/c.png")};
    const QString silent = QString::fromStdString(mount.path("slow/b.png") + " is not responding");
    int built = 0;
    WindowProbe probe;
    mount.fs().hold(Op::Stat, "slow/b.png");
    w.BuildFileList(&paths, 0, true, [&] { ++built; });
    ASSERT_TRUE(waitFor([&] { return w.statusText() == silent; }));
    EXPECT_TRUE(w.fileList().isEmpty());
    EXPECT_LT(probe.longestGapMs(), kLongestGapMs);
    mount.fs().release();
    ASSERT_TRUE(waitFor([&] { return built == 1; }));
    EXPECT_EQ(names(), (QStringList{"a.png", "b.png", "c.png"}));
    EXPECT_EQ(w.statusText(), "Completed Collation");

    mount.fs().hold(Op::Stat, "slow/b.png");
    w.BuildFileList(&paths, 0, true, [&] { ++built; });
    ASSERT_TRUE(waitFor([&] { return w.statusText() == silent; }));
    ASSERT_TRUE(w.stopJobButton()->isVisibleTo(&w));
    w.stopJobButton()->click();
    EXPECT_FALSE(w.isBuildingList());
    EXPECT_TRUE(w.fileList().isEmpty());
    EXPECT_TRUE(w.statusText().startsWith("Stopped after"));
    mount.fs().release();
    EXPECT_TRUE(waitFor([] { return JobRunner::liveWorkers() == 0; }));
    EXPECT_TRUE(w.fileList().isEmpty());
    EXPECT_EQ(built, 1);
}

// Stop on a copy stuck on a file that is not responding gives the window back at once: another
// folder lists while the worker still waits, and what the worker does later changes nothing
// on show. A move waits for its file, since its end closes the journal the worker writes to.
TEST_F(ListingStallTest, StopLetsGoOfACopyStuckOnASilentFileButAMoveFinishesItsFile)
{
    StallMount mount(remote.path());
    KALMORA_NEED_MOUNT(mount);
    TfrmMain& w = start();
    w.jobs().setSilenceLimit(200);
    struct Case {
        ActionId action;
        bool asks;
        bool waitsForFile;
        std::string before, after;  // the files worked on before the stalled b.png, and not
        QStringList left;           // the rows once the worker ended
    } cases[] = {
        {ActionId::actListViewCopyTo, false, false, "a.png", "c.png", {"here.png"}},
        // Moves go from the last row up.
        {ActionId::actListViewMoveTo, true, true, "c.png", "a.png", {"a.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action));
        TempFolder target;
        const std::vector<std::string> paths = {mount.path("slow/a.png"), mount.path("slow/b.png"),
                                                mount.path("slow/c.png")};
        w.BuildFileList(&paths, 0, true);
        ASSERT_TRUE(waitFor([&] { return names().size() == 3 && !w.jobs().busy(); }));
        for (int row = 0; row < 3; ++row)
            w.setRowSelected(row, true);
        dialogs.answerFolder(pathToQ(target.path()));
        if (c.asks)
            dialogs.answerQuestion(true);
        mount.fs().hold(Op::Open, "slow/b.png");
        w.action(c.action)->trigger();
        WindowProbe probe;
        ASSERT_TRUE(waitFor([&] { return w.jobs().notResponding() == mount.path("slow/b.png"); }));
        EXPECT_FALSE(w.browserPanel()->isEnabled());
        w.stopJobButton()->click();
        if (c.waitsForFile) {
            QTest::qWait(300);
            EXPECT_TRUE(w.jobs().busy());
            mount.fs().release();
            ASSERT_TRUE(waitFor([&] { return !w.jobs().busy(); }));
        } else {
            // Let go on the window's next turn, the worker still stuck.
            ASSERT_TRUE(waitFor([&] { return !w.jobs().busy(); }));
            EXPECT_GT(JobRunner::liveWorkers(), 0);
            EXPECT_TRUE(w.browserPanel()->isEnabled());
            EXPECT_EQ(w.statusText(), "Copy operation stopped");
            browse(w, picsFolder());
            EXPECT_EQ(names(), QStringList{"here.png"});
            mount.fs().release();
        }
        ASSERT_TRUE(waitFor([] { return JobRunner::liveWorkers() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(names(), c.left);
        // The file before the stall is done, the stalled one whole, the one after untouched.
        EXPECT_TRUE(QFile::exists(pathToQ(target.path(c.before))));
        EXPECT_EQ(QImage(pathToQ(target.path("b.png"))).size(), QSize(4, 3));
        EXPECT_FALSE(QFile::exists(pathToQ(target.path(c.after))));
        EXPECT_LT(probe.longestGapMs(), kLongestGapMs);
        for (const char* name : {"a.png", "b.png", "c.png"})
            if (!QFile::exists(pathToQ(remote.path(std::string("slow/") + name))))
                makePicture(pathToQ(remote.path(std::string("slow/") + name)), 4, 3);
    }
}

// The list view's picture size: a click on a silent file is superseded by the next click,
// whose size shows; the first one's answer, when it comes, is dropped.
TEST_F(ListingStallTest, AClickedRowsSizeComesFromAWorkerAndTheLatestClickWins)
{
    StallMount mount(remote.path());
    KALMORA_NEED_MOUNT(mount);
    TfrmMain& w = start();
    const std::vector<std::string> paths = {mount.path("slow/a.png"), mount.path("slow/b.png")};
    w.BuildFileList(&paths, 0, true);
    ASSERT_EQ(names(), (QStringList{"a.png", "b.png"}));
    WindowProbe probe;
    mount.fs().hold(Op::Open, "slow/a.png");
    w.selectRow(0, true);
    w.lvListViewClick();
    ASSERT_TRUE(waitFor([&] { return mount.fs().waiting(Op::Open) > 0; }));
    w.selectRow(1, true);
    w.lvListViewClick();
    ASSERT_TRUE(waitFor([&] { return w.listHeaderText() == "b.png (4 x 3)"; }));
    mount.fs().release();
    ASSERT_TRUE(waitFor([] { return JobRunner::liveWorkers() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.listHeaderText(), "b.png (4 x 3)");
    EXPECT_EQ(w.state().FLastInfoIndex, 1);
    EXPECT_LT(probe.longestGapMs(), kLongestGapMs);
}

} // namespace
} // namespace kalmora::test
