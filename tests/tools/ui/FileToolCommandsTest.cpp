/*
 * Runs the copy, move, delete and trash commands of the list view and the gallery on real files in
 * a source and a target folder, with a fake main window around them. A test lists files, selects
 * rows, scripts the replies to folder pickers, questions and dialogs, starts a command, waits for
 * its job with settle() and then compares the disk, the rows, the selection and the status lines.
 * Replies have to be scripted before the command starts, and one left over fails the test. Some
 * tests replace the rename, remove, trash or tag function to force an error or to record the order
 * of calls.
 */
#include "tools/ui/FileToolCommands.h"
#include "tools/ui/TfrmDLGFileExists.h"

#include "support/FakeMainContext.h"
#include "support/ScopedEnv.h"
#include "support/SharedThumbnails.h"
#include "support/StallRuns.h"

#include <QAbstractButton>
#include <QLabel>
#include "tools/ToolsTestSupport.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kalmora;
using namespace kalmora::test;
namespace fs = std::filesystem;

namespace {

// The folder names src_ and dst_ are joined to file names by plain string addition, so both have
// to end in a slash.
class FileToolCommandsTest : public SourceAndTargetTest {
protected:
    // A reply nobody asked for means that a command put fewer questions than the test expected, so
    // it counts as a failure even when the files came out right.
    void TearDown() override { EXPECT_TRUE(main_.script().allAnswered()); }

    // Files f0..f(n-1) in src, listed in that order.
    std::vector<std::string> listFiles(int n)
    {
        // Each file holds its own number as text, for example "content 2" in f2.jpg, so a test can
        // tell which source ended up at a target.
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i) {
            paths.push_back(src_ + "f" + std::to_string(i) + ".jpg");
            std::ofstream(paths.back()) << "content " << i;
        }
        // Row i stands for paths[i] from here on; the tests rely on that until a command removes
        // rows.
        main_.setFiles(paths);
        return paths;
    }
    void select(std::initializer_list<int> rows)
    {
        // Clearing first makes the selection exactly the given rows, whatever an earlier step in
        // the same test left selected.
        main_.ClearSelection();
        for (int row : rows)
            main_.setRowSelected(row, true);
    }
    std::vector<std::string> rowPaths()
    {
        // The paths come back in row order, so comparing them with a list checks the order and the
        // number of rows together.
        std::vector<std::string> paths;
        for (int i = 0; i < main_.fileList().count(); ++i)
            paths.push_back(main_.fileList().fullPath(i));
        return paths;
    }
    QString dstFolder() const { return QString::fromStdString(dst_); }
    // Each command works as a job: wait for its end, questions and all.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !commands_.running(); }, 10000)); }

    // The order of these two fields matters: commands_ is built from main_, so main_ has to be
    // constructed first and destroyed last.
    FakeMainContext main_;
    FileToolCommands commands_{main_};
};

// Answers the replace question by pressing the named button.
std::function<int(QDialog&)> press(const char* button)
{
    // The click runs the dialog's own handler, and the result it sets becomes the scripted reply.
    // The name has to be that of a button in the dialog, because findChild returns null for an
    // unknown one and the click would go through that pointer.
    return [button](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "TfrmDLGFileExists");
        dialog.findChild<QAbstractButton*>(button)->click();
        return dialog.result();
    };
}

} // namespace

TEST_F(FileToolCommandsTest, CopySelectedCopiesEachFileAndKeepsTheRows)
{
    const auto paths = listFiles(3);
    // Row 1 is left out on purpose, so that a command which copies every row instead of the
    // selected ones is caught below.
    select({0, 2});
    main_.script().answerFolder(dstFolder());
    commands_.actListViewCopyToExecute();
    settle();

    EXPECT_EQ(readBytes(dst_ + "f0.jpg"), "content 0");
    EXPECT_EQ(readBytes(dst_ + "f2.jpg"), "content 2");
    EXPECT_FALSE(fs::exists(dst_ + "f1.jpg"));
    EXPECT_EQ(rowPaths(), paths);
    // The whole list is compared: one line for each copied file in row order, then the closing
    // line, and nothing between or after them.
    EXPECT_EQ(main_.statusLines,
              (QStringList{"Copied " + QString::fromStdString(paths[0] + " to " + dst_ + "f0.jpg"),
                           "Copied " + QString::fromStdString(paths[2] + " to " + dst_ + "f2.jpg"),
                           "Copy operation complete"}));
    // Two files give a maximum of 1, one less than their number, and the progress display is
    // hidden again once the run is over.
    EXPECT_EQ(main_.progressMax, 1);
    EXPECT_FALSE(main_.progressVisible);
}

TEST_F(FileToolCommandsTest, CopyIntoTheFilesOwnFolderLeavesItIntact)
{
    const auto paths = listFiles(1);
    select({0});
    // Source and target are the same path here. Opening the target for writing before noticing
    // that would empty the only copy of the file.
    main_.script().answerFolder(QString::fromStdString(src_));
    commands_.actListViewCopyToExecute();
    settle();
    EXPECT_EQ(readBytes(paths[0]), "content 0");
    EXPECT_EQ(fs::directory_iterator(src_)->path().filename(), "f0.jpg");
    // One entry in the folder means that no second copy under another name and no temporary file
    // stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(src_), fs::directory_iterator()), 1);
    EXPECT_EQ(main_.statusLines.last(), "Copy operation complete");
}

TEST_F(FileToolCommandsTest, CopyOverADifferentFileAsksOnceForEachAnswer)
{
    // The buttons that answer for all files cut the questions from two to one, yet the contents
    // have to match those of the single-file button pressed twice. Escape has to leave the targets
    // as Skip does.
    struct Case {
        const char* button;
        int questions;          // asked for the first file, and the second unless "all"
        const char* second;     // second's target content afterwards
        const char* first;      // first's target content afterwards
    } cases[] = {
        {"btnReplace", 2, "content 1", "content 0"},
        {"btnSkip", 2, "old 1", "old 0"},
        {"btnReplaceAll", 1, "content 1", "content 0"},
        {"btnSkipAll", 1, "old 1", "old 0"},
        {nullptr, 2, "old 1", "old 0"},  // Escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        // The sources and rows are set up again for each case, and the old targets are written
        // again below, since the case before may have replaced them.
        listFiles(3);
        for (int i = 0; i < 2; ++i)
            std::ofstream(dst_ + "f" + std::to_string(i) + ".jpg") << "old " << i;
        // The copy made by the previous case has to go, or the check on f2.jpg at the end would
        // pass without this run having copied anything.
        fs::remove(dst_ + "f2.jpg");
        select({0, 1, 2});
        main_.script().answerFolder(dstFolder());
        // With btnReplace two replies are queued, one for f0 and one for f1. With btnReplaceAll
        // there is one, and a second question would find no reply.
        for (int q = 0; q < c.questions; ++q)
            main_.script().answerDialog(c.button ? press(c.button) : [](QDialog&) { return int(QDialog::Rejected); });
        commands_.actListViewCopyToExecute();
        settle();
        // TearDown checks this too, but only once for the whole test; here a leftover reply is
        // reported under the case that caused it.
        EXPECT_TRUE(main_.script().allAnswered());
        EXPECT_EQ(readBytes(dst_ + "f0.jpg"), c.first);
        EXPECT_EQ(readBytes(dst_ + "f1.jpg"), c.second);
        EXPECT_EQ(readBytes(dst_ + "f2.jpg"), "content 2");  // no question where nothing is in the way
    }
}

TEST_F(FileToolCommandsTest, AnIdenticalFileAtTheTargetCountsAsCopied)
{
    const auto paths = listFiles(1);
    // Source and target now hold the same bytes, so replacing would change nothing and there is
    // nothing to ask about.
    fs::copy_file(paths[0], dst_ + "f0.jpg");
    select({0});
    main_.script().answerFolder(dstFolder());
    commands_.actListViewCopyToExecute();  // no question scripted: none may come
    settle();
    EXPECT_EQ(main_.statusLines.last(), "Copy operation complete");
}

TEST_F(FileToolCommandsTest, MoveOntoAnExistingNameIsRefusedReportedAndKeepsTheRow)
{
    const auto paths = listFiles(3);
    std::ofstream(dst_ + "f1.jpg") << "theirs";
    std::vector<std::pair<std::string, std::string>> carried;
    // The replacement records every old and new path it is handed and writes no tags, so the test
    // sees which files the command reports as moved and in what order.
    commands_.setTagMover([&](const auto& moves) {
        carried.insert(carried.end(), moves.begin(), moves.end());
        return Outcome();
    });
    select({0, 1, 2});
    main_.script().answerFolder(dstFolder());
    // One question covers the whole move. The name clash at f1 is not asked about, as it would be
    // in a copy, but reported as a message.
    main_.script().answerQuestion(true);
    main_.script().expectMessage(QString::fromStdString(paths[1] + ": a file of that name is already there"));
    commands_.actListViewMoveToExecute();
    settle();

    // Only the refused file is left. It was row 1 and is row 0 now, because the row of f0 has gone
    // from above it.
    EXPECT_EQ(rowPaths(), std::vector<std::string>{paths[1]});
    EXPECT_TRUE(main_.isRowSelected(0));  // the failed one stays selected
    EXPECT_EQ(readBytes(paths[1]), "content 1");
    EXPECT_EQ(readBytes(dst_ + "f1.jpg"), "theirs");
    EXPECT_EQ(readBytes(dst_ + "f0.jpg"), "content 0");
    EXPECT_EQ(readBytes(dst_ + "f2.jpg"), "content 2");
    // Last row first; one tag write for the command.
    EXPECT_EQ(carried, (std::vector<std::pair<std::string, std::string>>{{paths[2], dst_ + "f2.jpg"},
                                                                          {paths[0], dst_ + "f0.jpg"}}));
    // A run with a refused file must not end with the line that reports full success.
    EXPECT_NE(main_.statusLines.last(), "Copy operation complete");
}

TEST_F(FileToolCommandsTest, MoveAcrossFileSystemsThroughTheCommand)
{
    const auto paths = listFiles(2);
    // EXDEV is what rename reports when source and target lie on different file systems. Returning
    // it for every call rules out a plain rename, so the bytes have to be carried over and the
    // source removed afterwards.
    commands_.fileOps().setRenameFunction([](const std::string&, const std::string&) { return EXDEV; });
    select({0, 1});
    main_.script().answerFolder(dstFolder());
    main_.script().answerQuestion(true);
    commands_.actListViewMoveToExecute();
    settle();
    EXPECT_TRUE(rowPaths().empty());
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_EQ(readBytes(dst_ + "f1.jpg"), "content 1");
    EXPECT_EQ(main_.statusLines.last(), "Copy operation complete");
}

TEST_F(FileToolCommandsTest, DeleteSelectedGoesFromTheLastRowAndKeepsFailedRows)
{
    const auto paths = listFiles(7);
    std::vector<std::string> order;
    // The replacement returns 0 for success and an errno value for failure, like the rename
    // function above. It refuses f4 and really deletes the others, so the rows can be compared
    // with what is on the disk.
    commands_.fileOps().setRemoveFunction([&](const std::string& path) {
        order.push_back(path);
        if (path == paths[4])
            return EACCES;
        return fs::remove(path) ? 0 : ENOENT;
    });
    select({1, 4, 6});
    main_.script().answerQuestion(true);
    main_.script().expectMessage(QString::fromStdString(paths[4]) + ": " + std::strerror(EACCES));
    commands_.actListViewDeleteSelectedExecute();
    settle();

    // Going from the last row up keeps the remaining row numbers valid: removing row 6 does not
    // shift rows 4 and 1. The failure at f4 does not keep f1 from being deleted.
    EXPECT_EQ(order, (std::vector<std::string>{paths[6], paths[4], paths[1]}));
    EXPECT_EQ(rowPaths(), (std::vector<std::string>{paths[0], paths[2], paths[3], paths[4], paths[5]}));
    EXPECT_TRUE(fs::exists(paths[4]));
    // The refused f4 stays selected. It was row 4 and has become row 3, since of the two deleted
    // rows only row 1 lay above it.
    EXPECT_EQ(main_.selectedRows(), std::vector<int>{3});
    EXPECT_TRUE(main_.state().FThumbsDirty);

    // All well: the status ends as always.
    select({0, 1});
    // Rows 0 and 1 are f0 and f2 by now, as f1 went in the first run.
    main_.script().answerQuestion(true);
    commands_.actListViewDeleteSelectedExecute();
    settle();
    // Only the last three lines are compared, because statusLines still holds those of the first
    // run. They name f2 before f0, again the last row first.
    EXPECT_EQ(main_.statusLines.mid(main_.statusLines.size() - 3),
              (QStringList{"Deleted " + QString::fromStdString(paths[2]), "Deleted " + QString::fromStdString(paths[0]),
                           "Copy operation complete"}));
}

TEST_F(FileToolCommandsTest, NoEscapeOrCancelChangesNothing)
{
    using Command = void (FileToolCommands::*)();
    // A case ends either at the question, answered with No, or at the folder picker, which is
    // cancelled. A cancelled picker must not be followed by a question, so asks is false there.
    struct Case {
        const char* what;
        Command command;
        bool asks;
        bool cancelFolder;
    } cases[] = {
        {"move: No", &FileToolCommands::actListViewMoveToExecute, true, false},
        {"move: folder cancelled", &FileToolCommands::actListViewMoveToExecute, false, true},
        {"copy: folder cancelled", &FileToolCommands::actListViewCopyToExecute, false, true},
        {"delete: No", &FileToolCommands::actListViewDeleteSelectedExecute, true, false},
        {"gallery move: No", &FileToolCommands::actGalleryMoveToExecute, true, false},
        {"gallery move: folder cancelled", &FileToolCommands::actGalleryMoveToExecute, false, true},
        {"gallery copy: folder cancelled", &FileToolCommands::actGalleryCopyToExecute, false, true},
        {"gallery delete: No", &FileToolCommands::actGalleryDeleteCurrentExecute, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto paths = listFiles(3);
        select({1});
        // A move asks for the folder first, so that its question can name it.
        const bool moves = c.command == &FileToolCommands::actListViewMoveToExecute
                           || c.command == &FileToolCommands::actGalleryMoveToExecute;
        // An empty folder name is how the script expresses a cancelled picker. A move that ends at
        // the question still needs a real folder first, while a delete needs none.
        if (c.cancelFolder || moves)
            main_.script().answerFolder(c.cancelFolder ? QString() : dstFolder());
        if (c.asks)
            main_.script().answerQuestion(false);  // QtDialogs answers No for Escape and closing too
        // Lines of an earlier case would hide whether this one wrote any, so the list is emptied
        // just before the command.
        main_.statusLines.clear();
        (commands_.*c.command)();
        settle();
        EXPECT_TRUE(main_.script().allAnswered());
        EXPECT_EQ(rowPaths(), paths);
        EXPECT_EQ(main_.selectedRows(), std::vector<int>{1});
        // The target stays empty in each case, which also keeps the cases independent of one
        // another.
        EXPECT_TRUE(fs::is_empty(dst_));
        for (const auto& path : paths)
            EXPECT_TRUE(fs::exists(path));
        EXPECT_TRUE(main_.statusLines.isEmpty());
    }
}

TEST_F(FileToolCommandsTest, NothingSelectedDoesNothing)
{
    listFiles(2);
    main_.ClearSelection();
    // The six commands share one member function type, so they can stand in one list. No reply is
    // scripted for them, since an empty selection has to end each one before it asks for a folder
    // or a confirmation.
    for (auto command : {&FileToolCommands::actListViewCopyToExecute, &FileToolCommands::actListViewMoveToExecute,
                         &FileToolCommands::actListViewDeleteSelectedExecute, &FileToolCommands::actGalleryCopyToExecute,
                         &FileToolCommands::actGalleryMoveToExecute,
                         &FileToolCommands::actGalleryDeleteCurrentExecute})
        (commands_.*command)();  // any dialog would fail the test
    EXPECT_EQ(main_.fileList().count(), 2);
}

TEST_F(FileToolCommandsTest, DeleteFileAtPositionZeroKeepsTheCurrentIndex)
{
    const auto paths = listFiles(3);
    // The three state values are set so that a change shows: the dirty flag starts as false and
    // the page start as 9, and the command has to turn them into true and 0.
    main_.state().FCurrentIndex = 0;
    main_.state().FThumbsDirty = false;
    main_.state().FThumbPageStart = 9;
    select({0});
    main_.script().answerQuestion(true);
    commands_.actGalleryDeleteCurrentExecute();
    settle();

    EXPECT_EQ(rowPaths(), (std::vector<std::string>{paths[1], paths[2]}));
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_TRUE(main_.selectedRows().empty());
    // With row 0 gone there is no row before it to step back to. The index stays 0, which is now
    // f1, and that row is displayed once.
    EXPECT_EQ(main_.state().FCurrentIndex, 0);
    EXPECT_EQ(main_.displayed, QList<int>{0});
    EXPECT_TRUE(main_.state().FThumbsDirty);
    EXPECT_EQ(main_.state().FThumbPageStart, 0);
    EXPECT_EQ(main_.statusLines, QStringList{"Deleted file f0.jpg"});
    // The thumbnail page is not on show, so the thumbnails are only marked as out of date and not
    // built.
    EXPECT_EQ(main_.thumbBuilds, 0);
}

TEST_F(FileToolCommandsTest, DeleteFileOnTheThumbnailPageRebuildsIt)
{
    listFiles(3);
    // The header and FLastInfoIndex both refer to the file about to be deleted, so both have to be
    // reset afterwards.
    main_.thumbnailHeader = "f2.jpg";
    main_.showViewPage(ViewPage::Thumbs);
    main_.state().FLastInfoIndex = 2;
    select({2});
    main_.script().answerQuestion(true);
    commands_.actGalleryDeleteCurrentExecute();
    settle();
    // Row 2 was the last of three, so the row before it, 1, is displayed.
    EXPECT_EQ(main_.displayed, QList<int>{1});
    EXPECT_TRUE(main_.selectedRows().empty());
    EXPECT_EQ(main_.state().FLastInfoIndex, -1);
    EXPECT_EQ(main_.thumbnailHeader, "Thumbnail View");
    // Here the thumbnail page is on show, so it has to be rebuilt at once, and only once.
    EXPECT_EQ(main_.thumbBuilds, 1);
}

TEST_F(FileToolCommandsTest, MoveToAtPositionFiveShowsTheRowBefore)
{
    const auto paths = listFiles(7);
    // The gallery page is not opened in this test; the file to move comes from the selected row.
    select({5});
    main_.state().FLastInfoIndex = 5;
    main_.script().answerFolder(dstFolder());
    main_.script().answerQuestion(true);
    commands_.actGalleryMoveToExecute();
    settle();

    EXPECT_EQ(readBytes(dst_ + "f5.jpg"), "content 5");
    EXPECT_EQ(main_.fileList().count(), 6);
    // After the move the row before takes over: 5 becomes 4 in the selection, in the current index
    // and in what is displayed.
    EXPECT_EQ(main_.selectedRows(), std::vector<int>{4});
    EXPECT_EQ(main_.state().FCurrentIndex, 4);
    EXPECT_EQ(main_.displayed, QList<int>{4});
    // The index pointed at the moved row. Left at 5 it would refer to f6, which has moved up into
    // that place.
    EXPECT_EQ(main_.state().FLastInfoIndex, -1);
    EXPECT_EQ(main_.statusLines, QStringList{"Moved file f5.jpg to " + dstFolder()});
}

TEST_F(FileToolCommandsTest, TheGalleryActsOnThePictureOnShow)
{
    const auto paths = listFiles(5);
    main_.showViewPage(ViewPage::Gallery);
    main_.state().FCurrentIndex = 3;  // on show: f3
    select({0, 1});                   // rows picked in the list view earlier
    // Two replies are queued ahead, one for each of the two delete commands below, which use them
    // up in turn.
    main_.script().answerQuestion(true);
    main_.script().answerQuestion(true);
    commands_.actListViewDeleteSelectedExecute();  // f0 and f1 go; f3 is row 1 now
    settle();
    // The current index follows the picture and not the number: f3 was row 3, and two rows above
    // it have gone, which makes 1.
    EXPECT_EQ(main_.state().FCurrentIndex, 1);
    // Row 0 is f2, selected as a decoy. The gallery command has to ignore it and delete f3, the
    // picture on show.
    select({0});
    commands_.actGalleryDeleteCurrentExecute();
    settle();
    EXPECT_FALSE(fs::exists(paths[3]));
    EXPECT_TRUE(fs::exists(paths[2]));
    EXPECT_EQ(rowPaths(), (std::vector<std::string>{paths[2], paths[4]}));
}

TEST_F(FileToolCommandsTest, GalleryMoveOrCopyOntoAnExistingFileIsReported)
{
    const auto paths = listFiles(2);
    std::ofstream(dst_ + "f1.jpg") << "theirs";
    select({1});
    main_.script().answerFolder(dstFolder());
    main_.script().answerQuestion(true);
    main_.script().expectMessage("already there");
    commands_.actGalleryMoveToExecute();
    settle();
    // A refused move leaves both rows in place, and no other picture is displayed since none has
    // gone.
    EXPECT_EQ(rowPaths(), paths);
    EXPECT_TRUE(main_.displayed.isEmpty());

    // Copying onto the same existing file is different from moving: it brings up the replace
    // dialog. Skip has to leave the target alone, and Replace has to overwrite it.
    main_.script().answerFolder(dstFolder());
    main_.script().answerDialog(press("btnSkip"));
    commands_.actGalleryCopyToExecute();
    settle();
    EXPECT_EQ(readBytes(dst_ + "f1.jpg"), "theirs");

    main_.script().answerFolder(dstFolder());
    main_.script().answerDialog(press("btnReplace"));
    commands_.actGalleryCopyToExecute();
    settle();
    EXPECT_EQ(readBytes(dst_ + "f1.jpg"), "content 1");
    EXPECT_EQ(main_.statusLines.last(), "Copied file f1.jpg to " + dstFolder());
}

TEST_F(FileToolCommandsTest, ListChangingCommandsAreHeldOffDuringARun)
{
    listFiles(2);
    // The differing file at the target makes the copy stop at the replace dialog. That gives the
    // test a moment in the middle of the run to look at the actions.
    std::ofstream(dst_ + "f0.jpg") << "old";
    QAction* move = main_.action(ActionId::actListViewMoveTo);
    QAction* loadList = main_.action(ActionId::actToolsLoadListFile);
    QAction* disabledBefore = main_.action(ActionId::actCatView);
    // An action that was off before the run has to be off after it. Enabling everything at the
    // end, instead of restoring what was there, would fail here.
    disabledBefore->setEnabled(false);
    select({0, 1});
    main_.script().answerFolder(dstFolder());
    // These checks run inside the dialog, while the job is still waiting for its reply. Rejecting
    // the dialog then lets the run go on to f1, which has nothing in its way.
    main_.script().answerDialog([&](QDialog&) {
        EXPECT_FALSE(move->isEnabled());
        EXPECT_FALSE(loadList->isEnabled());
        EXPECT_FALSE(main_.browserEnabled);
        return int(QDialog::Rejected);
    });
    commands_.actListViewCopyToExecute();
    settle();
    EXPECT_TRUE(move->isEnabled());
    EXPECT_TRUE(loadList->isEnabled());
    EXPECT_FALSE(disabledBefore->isEnabled());
    EXPECT_TRUE(main_.browserEnabled);
}

TEST_F(FileToolCommandsTest, ThumbnailsFollowMovesAndDeletesWhileTheSharedCacheIsInUse)
{
    for (const bool inUse : {true, false}) {
        SCOPED_TRACE(inUse);
        main_.state().FUseSharedCache = inUse;
        // Separate folders for the two passes keep the files and thumbnails of the first from
        // being mistaken for those of the second.
        const std::string from = src_ + (inUse ? "on/" : "off/");
        const std::string to = dst_ + (inUse ? "on/" : "off/");
        fs::create_directories(to);
        std::vector<std::string> paths;
        for (int i = 0; i < 5; ++i) {
            paths.push_back(from + "p " + std::to_string(i) + ".png");
            ASSERT_TRUE(savePicture(paths.back(), 20, 10, Qt::red));
            ASSERT_TRUE(cacheThumbnail(paths.back()));
        }
        main_.setFiles(paths);
        const QString folder = QString::fromStdString(to);
        // Each command takes its files from the top of a shrinking list. Once p 0 and p 1 are
        // moved, row 0 is p 2, then p 3, then p 4, so both list view and both gallery commands get
        // their turn.
        select({0, 1});
        main_.script().answerFolder(folder);
        main_.script().answerQuestion(true);
        commands_.actListViewMoveToExecute();  // p 0 and p 1
        settle();
        select({0});
        main_.script().answerFolder(folder);
        main_.script().answerQuestion(true);
        commands_.actGalleryMoveToExecute();  // p 2
        settle();
        select({0});
        main_.script().answerQuestion(true);
        commands_.actListViewDeleteSelectedExecute();  // p 3
        settle();
        select({0});
        main_.script().answerQuestion(true);
        commands_.actGalleryDeleteCurrentExecute();  // p 4
        settle();
        ASSERT_EQ(main_.fileList().count(), 0);
        // The thumbnails may still be catching up when a command's job is over, so the test waits
        // for that work before it looks at the cache.
        main_.waitForFileChanges();

        for (int i = 0; i < 3; ++i) {
            const std::string moved = to + "p " + std::to_string(i) + ".png";
            ASSERT_TRUE(fs::exists(moved));
            EXPECT_EQ(hasValidThumbnail(moved), inUse) << moved;  // keys rewritten for the new name
            // The old thumbnail has to be gone while the cache is in use and still there while it
            // is not, hence the comparison for inequality.
            EXPECT_NE(hasThumbnailFile(paths[i]), inUse) << paths[i];
        }
        // Deleted files follow the same rule as moved ones: their thumbnails go with them only
        // while the cache is in use.
        EXPECT_NE(hasThumbnailFile(paths[3]), inUse);
        EXPECT_NE(hasThumbnailFile(paths[4]), inUse);
    }
}

TEST_F(FileToolCommandsTest, ACopyKeepsTheSourcesThumbnailAndDropsThoseOfTheFilesItReplaced)
{
    std::vector<std::string> sources;
    for (const char* name : {"p.png", "q.png"}) {
        sources.push_back(src_ + name);
        ASSERT_TRUE(savePicture(sources.back(), 20, 10, Qt::red));
        // The pictures at the target differ from the sources in size and colour, so the copy has
        // to ask and does not take them for identical files.
        ASSERT_TRUE(savePicture(dst_ + name, 30, 10, Qt::blue));
        ASSERT_TRUE(cacheThumbnail(sources.back()));
        ASSERT_TRUE(cacheThumbnail(dst_ + name));
    }
    main_.setFiles(sources);
    select({0, 1});
    main_.script().answerFolder(dstFolder());
    main_.script().answerDialog(press("btnReplaceAll"));  // asked for the first, the second follows
    commands_.actListViewCopyToExecute();
    settle();
    main_.waitForFileChanges();
    for (const std::string& source : sources) {
        EXPECT_TRUE(hasValidThumbnail(source));
        // The cached thumbnail of a replaced file shows the old picture. It has to be dropped, and
        // the copy is not given a new one here.
        EXPECT_FALSE(hasThumbnailFile(dst_ + fs::path(source).filename().string()));
    }
}

// Copy, move and delete from a drive that stops answering at the second file: the window
// runs on, the released drive ends the run as a free one does, and Stop ends it between two
// files with each file whole in one place.
TEST_F(FileToolCommandsTest, OnAStallingDriveTheRunGoesOnOrStopsBetweenFiles)
{
    StallMount mount(src_);
    KALMORA_NEED_MOUNT(mount);
    using Command = void (FileToolCommands::*)();
    using Names = std::vector<std::string>;
    // The stopped run still finishes the file it was stuck on. A copy has done f0 and finishes f1,
    // so f2 is never started. Move and delete have done f2 and finish f1, so f0 is left with its
    // row.
    struct Case {
        const char* what;
        Command command;
        bool asks, picksFolder;
        Names sources, targets, rows;  // what the stopped run leaves
        QString stopped;
    } cases[] = {
        // Copy goes first row first; move and delete go last row first.
        {"copy", &FileToolCommands::actListViewCopyToExecute, false, true, {"f0", "f1", "f2"}, {"f0", "f1"},
         {"f0", "f1", "f2"}, "Copy operation stopped"},
        {"move", &FileToolCommands::actListViewMoveToExecute, true, true, {"f0"}, {"f1", "f2"}, {"f0"},
         "Move operation stopped"},
        {"delete", &FileToolCommands::actListViewDeleteSelectedExecute, true, false, {"f0"}, {}, {"f0"},
         "Delete operation stopped"},
    };
    // Every file with its bytes, where it is, and the rows: a half-written file shows.
    const auto state = [&] {
        Names out;
        // The prefixes tell the same file name in the two folders apart, as in "from
        // f0.jpg=content 0" and "to f0.jpg=content 0".
        for (const auto& [tag, folder] : {std::pair{"from ", src_}, std::pair{"to ", dst_}})
            for (const auto& entry : fs::directory_iterator(folder))
                out.push_back(tag + entry.path().filename().string() + "=" + readBytes(entry.path().string()));
        for (const std::string& path : rowPaths())
            out.push_back("row " + fs::path(path).filename().string());
        // A directory is read in no fixed order, so the entries are sorted before they are
        // compared.
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StallRun run;
        // The drive stops at the first look at f1, which is the second file in either direction of
        // travel.
        run.op = StallFs::Op::Stat;
        run.prefix = "f1";
        run.reset = [&] {
            for (const std::string& folder : {src_, dst_})
                for (const auto& entry : fs::directory_iterator(folder))
                    fs::remove(entry.path());
            listFiles(3);
            // listFiles has just listed the direct paths. These are replaced by the same files
            // seen through the mount, since a command working on the direct paths would never meet
            // the stall.
            main_.setFiles({mount.path("f0.jpg"), mount.path("f1.jpg"), mount.path("f2.jpg")});
            select({0, 1, 2});
        };
        // The replies are scripted inside the start function, so each start of the command brings
        // its own.
        run.start = [&] {
            if (c.picksFolder)
                main_.script().answerFolder(dstFolder());
            if (c.asks)
                main_.script().answerQuestion(true);
            (commands_.*c.command)();
        };
        run.running = [&] { return commands_.running(); };
        run.result = state;
        const Names stopped = RunStalled(mount, main_.jobs(), run).stopped;

        Names expected;
        // The digit is cut from the name to form the contents: "f0" gives "from f0.jpg=content 0",
        // the same form that state builds.
        for (const std::string& name : c.sources)
            expected.push_back("from " + name + ".jpg=content " + name.substr(1));
        for (const std::string& name : c.targets)
            expected.push_back("to " + name + ".jpg=content " + name.substr(1));
        for (const std::string& name : c.rows)
            expected.push_back("row " + name + ".jpg");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(stopped, expected);
        EXPECT_EQ(main_.statusLines.last(), c.stopped);
        EXPECT_FALSE(main_.jobs().busy());
    }
}

// A question before a permanent change keeps its words and says below them what Yes will do.
TEST_F(FileToolCommandsTest, ConfirmationsSayWhatWillHappen)
{
    using Command = void (FileToolCommands::*)();
    const struct {
        Command command;
        std::initializer_list<int> rows;
        bool picksFolder;
        QString consequence;  // %1: the target folder
    } cases[] = {
        {&FileToolCommands::actListViewDeleteSelectedExecute, {0, 2}, false,
         "Are You Sure?\n\nDelete 2 files permanently: f0.jpg, f2.jpg"},
        {&FileToolCommands::actListViewMoveToExecute, {1}, true, "Are You Sure?\n\nMove 1 file to %1: f1.jpg"},
        {&FileToolCommands::actGalleryDeleteCurrentExecute, {2}, false,
         "Are you sure?\n\nDelete 1 file permanently: f2.jpg"},
        {&FileToolCommands::actGalleryMoveToExecute, {0}, true, "Are you sure?\n\nMove 1 file to %1: f0.jpg"},
    };
    for (const auto& c : cases) {
        // Each question is answered with No, so no file is lost between the cases; listing again
        // brings the rows back to a known start.
        listFiles(3);
        select(c.rows);
        if (c.picksFolder)
            main_.script().answerFolder(dstFolder());
        main_.script().answerQuestion(false);
        (commands_.*c.command)();
        settle();
        // The folder is filled in only where the text has a place for it, which is in the two
        // moves.
        const QString expected = c.picksFolder ? c.consequence.arg(dstFolder()) : c.consequence;
        EXPECT_EQ(main_.script().shown().last(), expected);
    }
    // Many files: the first ten are named.
    listFiles(12);
    // Of the twelve files, f0 to f9 are named and the other two are counted. The names follow row
    // order, although a delete works from the last row up.
    select({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    main_.script().answerQuestion(false);
    commands_.actListViewDeleteSelectedExecute();
    EXPECT_TRUE(main_.script().shown().last().startsWith("Are You Sure?\n\nDelete 12 files permanently: f0.jpg, f1.jpg"));
    EXPECT_TRUE(main_.script().shown().last().endsWith("f9.jpg and 2 more"));
}

// "Replace all" and "Skip all" mean something only while more files follow.
TEST_F(FileToolCommandsTest, OnlyACopyOfSeveralFilesOffersAllChoices)
{
    using Command = void (FileToolCommands::*)();
    const struct {
        Command command;
        std::initializer_list<int> rows;
        bool offersAll;
    } cases[] = {
        {&FileToolCommands::actGalleryCopyToExecute, {0}, false},
        {&FileToolCommands::actListViewCopyToExecute, {0}, false},
        {&FileToolCommands::actListViewCopyToExecute, {0, 1}, true},
    };
    for (const auto& c : cases) {
        listFiles(2);
        for (const char* name : {"f0.jpg", "f1.jpg"})
            std::ofstream(dst_ + name) << "theirs";
        // Both files exist at the target in every case, but only the selected ones matter: with
        // row 0 alone there is one question and no later file for an "all" button to cover.
        select(c.rows);
        main_.script().answerFolder(dstFolder());
        // Skip answers for one file only, so a copy of two files needs two replies. The second
        // dialog has to offer the same buttons as the first.
        for (size_t i = 0; i < c.rows.size(); ++i)
            main_.script().answerDialog([&c](QDialog& dialog) {
                EXPECT_NE(dialog.findChild<QAbstractButton*>("btnReplace"), nullptr);
                EXPECT_NE(dialog.findChild<QAbstractButton*>("btnSkip"), nullptr);
                EXPECT_EQ(dialog.findChild<QAbstractButton*>("btnReplaceAll") != nullptr, c.offersAll);
                EXPECT_EQ(dialog.findChild<QAbstractButton*>("btnSkipAll") != nullptr, c.offersAll);
                return int(TfrmDLGFileExists::Skip);
            });
        (commands_.*c.command)();
        settle();
        EXPECT_EQ(readBytes(dst_ + "f0.jpg"), "theirs");
    }
}

// Move to Trash: the files go to the trash with nothing asked, their rows and thumbnails
// with them; one the trash refuses keeps its row and is named with the reason.
TEST_F(FileToolCommandsTest, MoveToTrashTakesTheSelectedRowsOrThePictureOnShow)
{
    // On Linux the user's trash lives under XDG_DATA_HOME. Pointing that into the test's own
    // folder keeps these files out of the real trash and lets the test look into it.
    const ScopedEnv data("XDG_DATA_HOME", dir_.path().toStdString() + "/data");
    const std::string trash = dir_.path().toStdString() + "/data/Trash/files/";
    main_.state().FUseSharedCache = true;
    const auto paths = listFiles(4);
    for (const std::string& path : paths) {
        // This overwrites the text that listFiles wrote, because a thumbnail needs a real picture
        // behind it.
        ASSERT_TRUE(savePicture(path, 8, 6, Qt::blue));
        ASSERT_TRUE(cacheThumbnail(path));
    }
    // Only f2 is refused, with a made-up reason. The others go through the real MoveToTrash, so
    // their arrival in the trash folder can be checked.
    commands_.setTrashFunction([&](const std::string& path) {
        if (path == paths[2])
            return TrashOutcome{Outcome::failedWith("no trash on the file's own file system", path), {}};
        return MoveToTrash(path);
    });
    select({0, 2, 3});
    main_.script().expectMessage(QString::fromStdString(paths[2]) + ": no trash on the file's own file system");
    commands_.actFileTrashExecute();
    settle();
    main_.waitForFileChanges();
    EXPECT_EQ(rowPaths(), (std::vector<std::string>{paths[1], paths[2]}));
    // The refused f2 stays selected and is row 1 now, because f0 above it has gone while the
    // unselected f1 has stayed.
    EXPECT_EQ(main_.selectedRows(), std::vector<int>{1});
    EXPECT_EQ(main_.statusLines.last(), "Moved 2 files to the Trash; 1 could not be moved");
    EXPECT_TRUE(fs::exists(trash + "f0.jpg"));
    EXPECT_TRUE(fs::exists(trash + "f3.jpg"));
    EXPECT_TRUE(fs::exists(paths[2]));
    EXPECT_FALSE(hasThumbnailFile(paths[0]));
    EXPECT_TRUE(hasThumbnailFile(paths[1]));

    // On the gallery page the picture on show goes, whatever rows were picked before.
    main_.showViewPage(ViewPage::Gallery);
    // Row 0 is f1, the picture on show, while the selected row 1 is f2. Taking the selection by
    // mistake would therefore leave the wrong file behind.
    main_.state().FCurrentIndex = 0;
    select({1});
    main_.statusLines.clear();
    commands_.actFileTrashExecute();
    settle();
    EXPECT_EQ(rowPaths(), std::vector<std::string>{paths[2]});
    EXPECT_TRUE(fs::exists(trash + "f1.jpg"));
    EXPECT_EQ(main_.statusLines.last(), "Moved 1 file to the Trash");
    EXPECT_EQ(main_.displayed.last(), 0);
}
