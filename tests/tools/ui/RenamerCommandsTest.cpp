/*
 * Runs the batch rename command against a fake main window and real files in a temporary folder.
 * Each test queues its answers on the script before the command starts, because the dialog is
 * opened, worked and closed inside the command's own call. The queued handler clicks Go and Undo
 * as a user would and waits for the jobs. Afterwards the test compares four things that can part
 * ways: the files on disk, the working list, the saved mask and the dialog's log.
 */
#include "tools/ui/RenamerCommands.h"
#include "tools/ui/TfrmDLGRenamer.h"

#include "foundation/BigIniFile.h"
#include "support/FakeMainContext.h"
#include "support/ScopedEnv.h"
#include "support/SharedThumbnails.h"
#include "support/StallMount.h"
#include "support/HeldWindow.h"
#include "tools/ToolsTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalmora;
using test::contents;
using test::exists;
using test::FakeMainContext;
using test::ToolFolder;

namespace {

class RenamerCommandsTest : public ::testing::Test {
protected:
    // The command finds its settings through this path, so it has to be the same file that setMask
    // and savedMask open.
    void SetUp() override { main.state().FSettingsFile = dir.file("Settings.cfg"); }

    void setMask(const std::string& mask)
    {
        TBigIniFile ini(main.state().FSettingsFile);
        ini.WriteString("Settings", "Renamer_Mask", mask);
    }
    std::string savedMask()
    {
        TBigIniFile ini(main.state().FSettingsFile);
        // The fallback text tells a key that was never written from a mask saved as empty.
        return ini.ReadString("Settings", "Renamer_Mask", "(none)");
    }
    void selectAll(const std::vector<std::string>& files)
    {
        // The list must be filled before rows are selected, since a row number means nothing until
        // its file is there.
        main.setFiles(files);
        for (int i = 0; i < int(files.size()); ++i)
            main.setRowSelected(i, true);
    }
    std::vector<std::string> listed()
    {
        std::vector<std::string> paths;
        for (int i = 0; i < main.fileList().count(); ++i)
            paths.push_back(main.fileList().fullPath(i));
        return paths;
    }
    // The preview is worked out off the window's thread once typing pauses.
    static void settlePreview(TfrmDLGRenamer& d)
    {
        // A fatal assertion leaves only this helper, so after a timeout the calling test records
        // the failure and still goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.previewing(); }, 10000));
    }
    // Go runs as a job: click it and wait for its end, questions and all.
    static void go(TfrmDLGRenamer& d)
    {
        // Questions come up between this click and the end of the job, so a test must queue its
        // answers before calling go.
        d.BitBtn1Click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d.running(); }, 10000));
    }
    // Runs the command; the handler works the dialog and returns its result.
    void runRenamer(std::function<int(TfrmDLGRenamer&)> handler)
    {
        // The cast is unchecked and holds because the renamer is the dialog this command opens.
        // Capturing the handler by reference works because it is called before this function
        // returns.
        main.script().answerDialog([&](QDialog& d) { return handler(static_cast<TfrmDLGRenamer&>(d)); });
        RenamerCommands(main).actToolsRenamerExecute();
        // Without this a command that never opened the dialog would pass, as the checks inside the
        // handler would simply not run.
        EXPECT_TRUE(main.script().allAnswered());
    }

    ToolFolder dir;
    // Declared after dir, whose folder it needs. The undo record is kept below this directory, so
    // pointing it into the temporary folder keeps one test's renames out of another's undo.
    test::ScopedEnv state{"XDG_STATE_HOME", dir.folder("state")};
    FakeMainContext main;
};

} // namespace

TEST_F(RenamerCommandsTest, NothingSelectedAsksForASelection)
{
    // The list has a file but no selected row, so the message is about the selection and not about
    // an empty list.
    main.setFiles({dir.picture("a.png")});
    main.script().expectMessage("Please select some files first!");
    RenamerCommands(main).actToolsRenamerExecute();
    EXPECT_TRUE(main.script().allAnswered());
}

TEST_F(RenamerCommandsTest, OkMakesTheRenamedFilesTheWorkingList)
{
    const std::string a = dir.picture("a.JPG", 1024, 768), b = dir.picture("b.png", 800, 600);
    const std::string other = dir.picture("other.png");
    main.setFiles({a, other, b});
    main.setRowSelected(0, true);
    // Row 1, other.png, stays unselected. It must be gone from the list at the end, which shows
    // that the list is replaced and not merely updated.
    main.setRowSelected(2, true);
    // For a.JPG, the first file at 1024 by 768, this gives Holiday_001_1024x768. The extension is
    // not part of the mask: it is taken over from the old name with its case unchanged.
    setMask("Holiday_%Lead100%_%width%x%height%");

    runRenamer([&](TfrmDLGRenamer& d) {
        EXPECT_EQ(d.windowTitle(), "Batch file renamer for [2] files");
        EXPECT_EQ(d.values().mask, "Holiday_%Lead100%_%width%x%height%");
        EXPECT_EQ(d.helpText().split('\n'),
                  (QStringList{"%width% - Image Width", "%height% - Image Height",
                               "%LeadZero% - File count + Leading zero <10",
                               "%Lead100% - File count - Leading Zero's <100", "%Size% - File size in bytes"}));
        EXPECT_EQ(d.goCaption(), "&Go");
        // The preview names every file before anything is renamed.
        settlePreview(d);
        EXPECT_TRUE(d.logLines().contains("a.JPG -> Holiday_001_1024x768.JPG")) << d.logLines().join('\n').toStdString();
        EXPECT_TRUE(exists(a));
        go(d);
        // The whole log is compared, so the preview lines must have been cleared when the job
        // started.
        EXPECT_EQ(d.logLines(), (QStringList{"Starting rename job for 2 files.", "a.JPG - Renamed to Holiday_001_1024x768.JPG",
                                             "b.png - Renamed to Holiday_002_800x600.png", "Renaming job complete"}));
        EXPECT_EQ(d.selectedLogLine(), 3);  // the newest line is the selected one
        // The mask is changed after the files were renamed, to show that the one saved is what the
        // dialog holds when accepted, not the one Go used.
        d.setValues({"Trip_%Lead100%"});
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(listed(), (std::vector<std::string>{dir.file("Holiday_001_1024x768.JPG"), dir.file("Holiday_002_800x600.png")}));
    // The cancel test expects this to stay empty, so a value here goes with the list having been
    // replaced.
    EXPECT_EQ(main.lastBuildIcons, std::vector<int>{0});
    EXPECT_EQ(savedMask(), "Trip_%Lead100%");
}

TEST_F(RenamerCommandsTest, CancelAfterGoKeepsTheOldListAndMask)
{
    const std::vector<std::string> files = {dir.picture("a.png"), dir.picture("b.png")};
    selectAll(files);
    setMask("old");
    runRenamer([&](TfrmDLGRenamer& d) {
        // %LeadZero% pads to two digits, so the two files become new01 and new02, where %Lead100%
        // would give 001 and 002.
        d.setValues({"new%LeadZero%"});
        go(d);
        return int(QDialog::Rejected);
    });
    // Cancel does not take the renames back: the files have their new names on disk while the list
    // still holds the old paths.
    EXPECT_TRUE(exists(dir.file("new01.png")));
    EXPECT_TRUE(exists(dir.file("new02.png")));
    EXPECT_EQ(listed(), files);
    EXPECT_TRUE(main.lastBuildIcons.empty());
    EXPECT_EQ(savedMask(), "old");
}

TEST_F(RenamerCommandsTest, CollisionStopsGoUntilTheUserAgreesToSkip)
{
    const std::string a = dir.text("a.jpg", "a"), b = dir.text("b.jpg", "b"), c = dir.text("c.jpg", "c");
    dir.text("taken03.jpg", "someone else's");
    selectAll({a, b, c});
    // A mask without a counter gives all three files one name. The first takes it and the other
    // two collide, hence the count of 2 in the preview.
    setMask("same");
    runRenamer([&](TfrmDLGRenamer& d) {
        settlePreview(d);
        EXPECT_EQ(d.markedLogLines(), (QStringList{"2 of the new names collide; Go asks before skipping those files",
                                       "COLLISION: b.jpg -> same.jpg (a.jpg gets this name first)",
                                       "COLLISION: c.jpg -> same.jpg (a.jpg gets this name first)"}));
        // As the mask is edited the preview follows it.
        d.setValues({"taken%Lead100%"});
        settlePreview(d);
        EXPECT_TRUE(d.logLines().contains("a.jpg -> taken001.jpg"));
        d.setValues({"taken%LeadZero%"});
        settlePreview(d);
        EXPECT_TRUE(d.logLines().contains("COLLISION: c.jpg -> taken03.jpg (a file of this name exists)"));
        // The preview for this mask is not waited for, so Go has to find the collision whether or
        // not the preview is done.
        d.setValues({"same"});

        // Refusing stops the whole job: even a.jpg, which has no collision of its own, keeps its
        // name.
        main.script().answerQuestion(false);
        go(d);
        EXPECT_TRUE(exists(a) && exists(b) && exists(c));

        main.script().answerQuestion(true);
        go(d);
        EXPECT_EQ(d.logLines(), (QStringList{"Starting rename job for 3 files.", "a.jpg - Renamed to same.jpg",
                                             "Faild to rename! - " + QString::fromStdString(b),
                                             "Faild to rename! - " + QString::fromStdString(c), "Renaming job complete"}));
        return int(QDialog::Accepted);
    });
    // The content proves that neither b.jpg nor c.jpg was moved over the file that got the name
    // first.
    EXPECT_EQ(contents(dir.file("same.jpg")), "a");
    // Skipped files stay in the list under their old paths and in their old places.
    EXPECT_EQ(listed(), (std::vector<std::string>{dir.file("same.jpg"), b, c}));
}

TEST_F(RenamerCommandsTest, UndoInTheDialogAndOnTheToolsTab)
{
    const std::vector<std::string> files = {dir.text("a.jpg", "a"), dir.text("b.jpg", "b")};
    selectAll(files);
    setMask("n%Lead100%");
    runRenamer([&](TfrmDLGRenamer& d) {
        go(d);
        d.btnUndoClick();
        EXPECT_EQ(d.files(), files);
        EXPECT_EQ(d.logLines().back(), "Undo complete: 2 renamed back, 0 not");
        // The first undo used up the record of the rename, so a second one has nothing left to
        // work on.
        d.btnUndoClick();
        EXPECT_EQ(d.logLines(), QStringList{"Nothing to undo"});
        // Renames once more so that a record outlives the dialog for the Tools tab to undo.
        go(d);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(listed(), (std::vector<std::string>{dir.file("n001.jpg"), dir.file("n002.jpg")}));

    // From the Tools tab: the rows follow the files back to their old names.
    dir.text("b.jpg", "in the way");
    // Only a.jpg can go back, as b.jpg now exists again with other content. The message counts the
    // one that worked and must name n002.jpg once as left behind.
    main.script().expectMessage("1 file renamed back to its old name.");
    RenamerCommands(main).actToolsUndoRenameExecute();
    EXPECT_EQ(main.script().shown().back().count(QString::fromStdString(dir.file("n002.jpg"))), 1)
        << main.script().shown().back().toStdString();
    EXPECT_EQ(listed(), (std::vector<std::string>{files[0], dir.file("n002.jpg")}));
    EXPECT_EQ(contents(files[1]), "in the way");

    // With the obstacle gone a second undo finishes the job, so the file that failed must have
    // stayed in the record. The third call then finds the record empty.
    QFile::remove(QString::fromStdString(files[1]));
    main.script().expectMessage("1 file renamed back to its old name.");
    RenamerCommands(main).actToolsUndoRenameExecute();
    main.script().expectMessage("There is no rename to undo.");
    RenamerCommands(main).actToolsUndoRenameExecute();
    EXPECT_EQ(listed(), files);
    EXPECT_TRUE(main.script().allAnswered());
}

TEST_F(RenamerCommandsTest, ThumbnailsFollowARenameAndItsUndo)
{
    const std::vector<std::string> files = {dir.picture("a.png"), dir.picture("b.png")};
    const std::vector<std::string> renamed = {dir.file("n001.png"), dir.file("n002.png")};
    // The thumbnails must exist before the rename, otherwise there would be nothing to carry
    // along.
    for (const std::string& file : files)
        ASSERT_TRUE(test::cacheThumbnail(file));
    // Valid thumbnails (keys rewritten) under the names in use, none under the others.
    const auto thumbnailsAt = [&](const std::vector<std::string>& current, const std::vector<std::string>& former) {
        // Thumbnails are looked at only after pending file changes have been handled. The loop
        // pairs current[i] with former[i], so both lists need the same length and order.
        main.waitForFileChanges();
        for (size_t i = 0; i < current.size(); ++i) {
            EXPECT_TRUE(test::hasValidThumbnail(current[i])) << current[i];
            EXPECT_FALSE(test::hasThumbnailFile(former[i])) << former[i];
        }
    };
    selectAll(files);
    setMask("n%Lead100%");
    runRenamer([&](TfrmDLGRenamer& d) {
        go(d);
        thumbnailsAt(renamed, files);
        d.btnUndoClick();
        thumbnailsAt(files, renamed);
        go(d);
        return int(QDialog::Accepted);
    });
    thumbnailsAt(renamed, files);
    main.script().expectMessage("2 files renamed back");
    RenamerCommands(main).actToolsUndoRenameExecute();
    thumbnailsAt(files, renamed);
}

TEST_F(RenamerCommandsTest, NoJournalNoRenameUnlessTheUserAgrees)
{
    const std::string a = dir.text("a.jpg", "a");
    dir.text("blocked", "a file where the state folder should be");
    // The state directory now names a plain file, so no folder can be made below it and the undo
    // record cannot be written. This overrides the fixture's setting for the rest of the test.
    test::ScopedEnv blocked("XDG_STATE_HOME", dir.file("blocked"));
    selectAll({a});
    setMask("b");
    runRenamer([&](TfrmDLGRenamer& d) {
        main.script().answerQuestion(false);
        go(d);
        EXPECT_TRUE(exists(a));
        // The question has to name the path that failed, so the user can see why undo would not be
        // possible.
        EXPECT_NE(main.script().shown().back().indexOf("blocked"), -1) << main.script().shown().back().toStdString();
        main.script().answerQuestion(true);
        go(d);
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(listed(), std::vector<std::string>{dir.file("b.jpg")});
}

// Files on a drive that stops answering: the preview and Go's plan leave the window running
// and the dialog names the drive; Stop ends Go with no file touched, and once the drive
// answers the preview shows what an unstalled one does.
TEST_F(RenamerCommandsTest, ASilentDriveNeverHoldsTheWindow)
{
    dir.folder("far");
    dir.text("far/a.jpg", "a");
    dir.text("far/b.jpg", "b");
    test::StallMount mount(dir.file("far"));
    KALMORA_NEED_MOUNT(mount);
    const std::vector<std::string> files = {mount.path("a.jpg"), mount.path("b.jpg")};
    selectAll(files);
    setMask("n%Lead100%");
    using Op = test::StallFs::Op;
    runRenamer([&](TfrmDLGRenamer& d) -> int {
        settlePreview(d);
        // The log with the drive answering is kept as the yardstick for the run that is held up
        // later.
        const QStringList unstalled = d.logLines();
        EXPECT_TRUE(unstalled.contains("a.jpg -> n001.jpg")) << unstalled.join('\n').toStdString();

        mount.fs().hold(Op::Stat);
        test::WindowProbe probe;
        // Two masks are set while the drive is silent. The result must be that of the second, so a
        // late preview for the first one may not overwrite it.
        d.setValues({"m%Lead100%"});
        d.setValues({"n%Lead100%"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.silenceText().isEmpty(); }, 10000));
        EXPECT_EQ(d.silenceText().toStdString(), mount.path() + " is not responding");
        EXPECT_LT(probe.longestGapMs(), test::kLongestWindowGapMs);
        mount.fs().release();
        settlePreview(d);
        EXPECT_EQ(d.logLines(), unstalled);
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.silenceText().isEmpty(); }, 5000));

        mount.fs().hold(Op::Stat);
        // Clicked directly and not through go, which would wait for an end that cannot come while
        // the drive is held.
        d.BitBtn1Click();
        EXPECT_EQ(d.goCaption(), "&Stop");
        // Waits until the job is really stuck in a file query, so that Stop meets it in the middle
        // of planning and not before it began.
        EXPECT_TRUE(QTest::qWaitFor([&] { return mount.fs().waiting(Op::Stat) > 0; }, 5000));
        // The same button now stops the job. The drive is released only afterwards, so the job
        // wakes up already stopped and must not rename anything.
        d.BitBtn1Click();
        mount.fs().release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d.running(); }, 10000));
        EXPECT_EQ(d.goCaption(), "&Go");
        EXPECT_EQ(d.files(), files);
        EXPECT_EQ(contents(files[0]), "a");
        EXPECT_EQ(contents(files[1]), "b");
        return int(QDialog::Rejected);
    });
}
