/*
 * Drives the collection's Verify command from its start to the report, with a fake context in
 * place of the main window. The fixture writes a collection to disk and then damages it, so that
 * one picture is intact, one is gone and one holds other bytes. The check runs as a job on a
 * shared pool, so the tests wait for verifyFinished or for idle jobs before they look at status
 * lines, file list or dialogs. A scripted answer has to be in place before the command that raises
 * its dialog.
 */
#include "../CollectionTestSupport.h"
#include "support/FakeMainContext.h"
#include "collection/ui/CollectionCommands.h"
#include "collection/ui/TfrmDLGScanner.h"
#include "collection/ui/TfrmDLGVerifyReport.h"
#include "collection/ui/VerifyJob.h"
#include "workspace/JobRunner.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

namespace kalmora::test {
namespace {

// Verify runs on while the window takes events: start it and wait for its end.
bool verify(CollectionCommands& cmds)
{
    // The spy has to listen before the command starts, or an early signal would be missed.
    QSignalSpy done(&cmds, &CollectionCommands::verifyFinished);
    cmds.actCollectionVerifyExecute();
    // wait() sees only signals that come after it begins. A command that ended inside the call is
    // therefore told by busy(), or the wait would run its ten seconds and fail.
    return !cmds.busy() || done.wait(10000);
}

// Beach {ok, gone}, Town {edited}.
class VerifyCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = tmp.path("c.Kalmora");
        CollectionFile c(file, fixedEnvironment());
        c.writeCategories({"Beach", "Town"});
        c.addToCategory("Beach", tmp.write("pics/ok.jpg", "fine"), false);
        c.addToCategory("Beach", tmp.write("pics/gone.jpg", "gone"), true);
        c.addToCategory("Town", tmp.write("pics/edited.jpg", "bytes"), false);
        // The damage comes after the entries are added, so the collection still describes the
        // files as they were.
        std::filesystem::remove(tmp.path("pics/gone.jpg"));
        // Same length, other bytes: a comparison of sizes alone would not notice this change.
        tmp.write("pics/edited.jpg", "BYTES");
        cmds.setEnvironment(fixedEnvironment());
        cmds.OpenCollection(file);
    }
    TempFolder tmp;
    std::string file;
    FakeMainContext main;
    // Holds on to main, so it is declared after it and destroyed before it.
    CollectionCommands cmds{main};
};

TEST_F(VerifyCommandTest, ReportCountsPerCategoryAndSelectsTheProblemsThatExist)
{
    main.script().answerDialog([&](QDialog& d) -> int {
        auto& r = dynamic_cast<TfrmDLGVerifyReport&>(d);
        EXPECT_EQ(r.windowTitle(), "Verify Collection");
        // A row reads name, OK, missing, changed. Beach has ok.jpg intact and gone.jpg missing,
        // hence 1 1 0; Town has just the edited picture, hence 0 0 1.
        EXPECT_EQ(r.countRows(), (QStringList{"Beach 1 1 0", "Town 0 0 1"}));
        const QStringList problems = r.problemLines();
        EXPECT_EQ(problems.size(), 2);
        // The lines below index the list. ASSERT cannot be used here, because it returns without a
        // value and this lambda has to give a dialog result.
        if (problems.size() != 2)
            return QDialog::Rejected;
        EXPECT_EQ(problems[0].toStdString(), "[Beach] MISSING " + tmp.path("pics/gone.jpg"));
        EXPECT_EQ(problems[1].toStdString(), "[Town] CHANGED " + tmp.path("pics/edited.jpg") + " (CRC differs)");
        EXPECT_TRUE(r.offersFindMissing());
        return int(TfrmDLGVerifyReport::SelectInList);
    });
    ASSERT_TRUE(verify(cmds));
    EXPECT_TRUE(main.script().allAnswered());
    EXPECT_EQ(main.statusLines.last(), "Verify Collection: 1 OK, 1 missing, 1 changed");
    // Two problems but one row: gone.jpg has no file to show, so just the changed picture is
    // listed.
    ASSERT_EQ(main.fileList().count(), 1);
    EXPECT_EQ(main.fileList().fullPath(0), tmp.path("pics/edited.jpg"));
}

TEST_F(VerifyCommandTest, FindMissingOpensTheScanDialogOnTheCollection)
{
    // Answering the report with FindMissing makes the command raise the scan dialog, which the
    // second answer checks and then rejects.
    main.script().answerDialog([](QDialog&) { return int(TfrmDLGVerifyReport::FindMissing); });
    main.script().answerValues<TfrmDLGScanner>(
        [&](TfrmDLGScanner::Values shown) {
            EXPECT_EQ(shown.collectionFile.toStdString(), file);
            return shown;
        },
        QDialog::Rejected);
    ASSERT_TRUE(verify(cmds));
    EXPECT_TRUE(main.script().allAnswered());
}

TEST_F(VerifyCommandTest, OpeningAPartlyMissingCategorySaysSo)
{
    cmds.selectCategory(0);
    cmds.actCatViewExecute();
    // The entries are counted off the window's thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main.jobs().anyRunning(); }, 10000));
    // Beach has two entries and one file on disk, hence 1 of the 2.
    EXPECT_EQ(main.statusLines.last(),
              "1 of the 2 pictures of \"Beach\" are missing: Verify Collection finds out which.");
    cmds.selectCategory(1);
    // Without this the line about Beach would still be there and fail the loop below.
    main.statusLines.clear();
    cmds.actCatViewExecute();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main.jobs().anyRunning(); }, 10000));
    // The file of Town exists, and opening a category says nothing of changed bytes.
    for (const QString& line : main.statusLines)
        EXPECT_FALSE(line.contains("missing")) << line.toStdString();
}

// Holds the job pool's only worker, so that the check waits in the queue meanwhile.
class HeldPool {
public:
    // threads_ takes the old limit before the body lowers it to one; the destructor puts it back.
    HeldPool() : threads_(pool().maxThreadCount())
    {
        pool().setMaxThreadCount(1);
        // The wait gives up after ten seconds, so a test that never releases the worker cannot
        // hang the pool.
        pool().start([held = held_.get_future().share()] { held.wait_for(std::chrono::seconds(10)); });
    }
    ~HeldPool()
    {
        release();
        pool().setMaxThreadCount(threads_);
    }
    void release()
    {
        // Both a test and the destructor call this, and a second set_value() would throw.
        if (!released_)
            held_.set_value();
        released_ = true;
    }

private:
    static QThreadPool& pool() { return JobRunner::pool(); }
    std::promise<void> held_;
    bool released_ = false;
    int threads_;
};

// While the check waits for a worker the window runs on, the other collection commands
// (a second Verify among them) do nothing, and Stop ends it with a report that says so.
TEST_F(VerifyCommandTest, TheWindowRunsOnWhileTheCheckWaitsAndStopEndsIt)
{
    // Has to come before the command, so that the check finds the single worker taken and stays
    // queued.
    HeldPool held;
    QSignalSpy done(&cmds, &CollectionCommands::verifyFinished);
    const std::string before = readFile(file);
    cmds.actCollectionVerifyExecute();
    ASSERT_TRUE(cmds.busy());
    bool timerFired = false;
    // Fires only when the event loop turns, which shows that the waiting check does not block the
    // window.
    QTimer::singleShot(0, [&] { timerFired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return timerFired; }, 10000));
    EXPECT_TRUE(main.progressVisible);
    EXPECT_TRUE(main.statusLines.last().startsWith("Verifying \""));

    // No dialog may be asked by these: the scripted dialogs fail the test on one.
    VerifyJob* job = cmds.verifyJob();
    cmds.actCollectionVerifyExecute();
    cmds.actCollectionScanExecute();
    cmds.actFileNewExecute();
    cmds.actCollectionAddCatExecute();
    // The same job as before: the second Verify neither replaced nor restarted it.
    EXPECT_EQ(cmds.verifyJob(), job);
    EXPECT_EQ(done.count(), 0);

    ASSERT_NE(job, nullptr);
    QProgressDialog* progress = job->progressDialog();
    ASSERT_NE(progress, nullptr);
    auto* stop = progress->findChild<QPushButton*>();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->text(), "Stop");
    // Scripted only now, so that a dialog raised by the commands above would have found no answer.
    main.script().answerDialog([](QDialog& d) {
        auto& r = dynamic_cast<TfrmDLGVerifyReport&>(d);
        EXPECT_FALSE(r.offersFindMissing());
        return int(QDialog::Rejected);
    });
    // Stop comes before the worker is free, so the check has looked at no picture when it ends.
    // That is why the counts below are 0, 0, 0.
    QTest::mouseClick(stop, Qt::LeftButton);
    held.release();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(main.script().allAnswered());
    EXPECT_FALSE(cmds.busy());
    EXPECT_FALSE(main.progressVisible);
    EXPECT_EQ(main.statusLines.last(), "Verify Collection: 0 OK, 0 missing, 0 changed (stopped)");
    EXPECT_EQ(readFile(file), before);
}

TEST_F(VerifyCommandTest, ClosingTheCollectionEndsTheCheckWithoutAReport)
{
    HeldPool held;
    QSignalSpy done(&cmds, &CollectionCommands::verifyFinished);
    cmds.actCollectionVerifyExecute();
    ASSERT_TRUE(cmds.busy());
    cmds.closeCollection();
    // Counted without turning the event loop: closing sends the signal within the call itself.
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(cmds.busy());
    EXPECT_FALSE(main.progressVisible);
    EXPECT_EQ(cmds.verifyJob(), nullptr);

    // The worker ends later on its own; nobody is left to show a report.
    held.release();
    // First the worker has to end, then its queued events have to be delivered; a late second
    // signal or report would show up only after both.
    JobRunner::pool().waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(main.script().allAnswered());
}

// Uses no fixture, because the fixture opens a collection in SetUp.
TEST(VerifyCommand, WithoutACollectionSaysWhatToDo)
{
    FakeMainContext main;
    CollectionCommands cmds(main);
    main.script().expectMessage("Open a collection first");
    cmds.actCollectionVerifyExecute();
    EXPECT_TRUE(main.script().allAnswered());
}

} // namespace
} // namespace kalmora::test
