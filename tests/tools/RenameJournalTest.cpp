/*
 * Renames small files with a journal attached, then reads the journal back or undoes it and looks
 * at what lies under each name. The files hold short, distinct texts, so their bytes tell which
 * file ended up where. A journal is started with begin() or prepare(), handed to Renamer::run(),
 * which fills it, and later given by path to UndoLastRename(). The journal file is the only link
 * between a run and its undo, which is why one test can write the records by hand to imitate a
 * crash.
 */
#include "tools/RenameJournal.h"
#include "tools/Renamer.h"

#include "foundation/AtomicFile.h"
#include "tags/TagRegistry.h"
#include "support/ScopedEnv.h"
#include "tools/ToolsTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace kalmora;
using test::contents;
using test::exists;
using test::ToolFolder;

namespace {

// Returns the entries as they stand after the run, so renamed files appear under their new paths.
// The journal is local and is gone before the caller starts an undo. A failed begin() is checked
// with EXPECT, since gtest's ASSERT cannot be used in a function that returns a value.
std::vector<std::string> renameAll(Renamer& renamer, const std::string& mask, const std::string& journalFile)
{
    RenameJournal journal(journalFile);
    const Outcome started = journal.begin();
    EXPECT_TRUE(started) << started.text();
    renamer.run(renamer.plan(mask), &journal, {});
    return renamer.entries();
}

} // namespace

TEST(RenameJournal, StateFolderFollowsXdgStateHome)
{
    // HOME is fixed first, because both fallback checks below build their expected path from it.
    test::ScopedEnv home("HOME", "/home/someone");
    {
        test::ScopedEnv state("XDG_STATE_HOME", "/tmp/kalmora-state");
        EXPECT_EQ(RenameJournalFile(), "/tmp/kalmora-state/Kalmora/LastRename.journal");
    }
    {
        // A relative path counts as no setting at all, so the folder falls back to .local/state
        // under HOME.
        test::ScopedEnv state("XDG_STATE_HOME", "relative/is/ignored");
        EXPECT_EQ(StateFolder(), "/home/someone/.local/state/Kalmora/");
    }
    test::ScopedEnv state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(StateFolder(), "/home/someone/.local/state/Kalmora/");
}

TEST(RenameJournal, UndoRenamesTheLastRunBack)
{
    ToolFolder dir;
    const std::string journal = dir.file("state/Kalmora/LastRename.journal");
    // A chain: 002 -> 001 frees 002 for 003; undoing newest first must untie it.
    const std::vector<std::string> files = {dir.text("002.jpg", "2"), dir.text("003.jpg", "3"), dir.text("x.png", "x")};
    Renamer renamer(files);
    // Numbers follow the order of the list: 002.jpg becomes 001.jpg, 003.jpg becomes 002.jpg and
    // x.png becomes 003.png.
    renameAll(renamer, "%Lead100%", journal);
    // Shows that the chain really happened; without it the undo below would prove nothing.
    ASSERT_EQ(contents(dir.file("002.jpg")), "3");

    const UndoReport report = UndoLastRename(journal);
    EXPECT_TRUE(report.hadJournal);
    EXPECT_FALSE(report.cutShort);
    EXPECT_TRUE(report.problems.empty());
    ASSERT_EQ(report.undone.size(), 3u);
    // An undone move is reported as it was first made, old path before new, not in the direction
    // of the undo.
    EXPECT_EQ(report.undone[0], PathMove(dir.file("x.png"), dir.file("003.png")));  // newest first
    for (const auto& [name, bytes] : {std::pair{"002.jpg", "2"}, std::pair{"003.jpg", "3"}, std::pair{"x.png", "x"}})
        EXPECT_EQ(contents(dir.file(name)), bytes) << name;
    EXPECT_FALSE(exists(dir.file("001.jpg")));
    // A journal undone in full is removed, so the second undo finds none and reports that without
    // calling it a problem.
    EXPECT_FALSE(exists(journal));

    const UndoReport again = UndoLastRename(journal);
    EXPECT_FALSE(again.hadJournal);
    EXPECT_TRUE(again.undone.empty());
    EXPECT_TRUE(again.problems.empty());
}

TEST(RenameJournal, UndoNeverOverwritesAndKeepsWhatItCouldNotUndo)
{
    ToolFolder dir;
    const std::string journal = dir.file("LastRename.journal");
    Renamer renamer({dir.text("a.jpg", "a"), dir.text("b.jpg", "b")});
    renameAll(renamer, "n%Lead100%", journal);
    // The old name of n001.jpg is taken again, so putting that file back would destroy the
    // newcomer.
    dir.text("a.jpg", "a newcomer");

    UndoReport report = UndoLastRename(journal);
    // One move failing does not hold up the other: n002.jpg goes back to b.jpg while n001.jpg
    // stays where it is.
    ASSERT_EQ(report.undone.size(), 1u);
    ASSERT_EQ(report.problems.size(), 1u);
    // The message gives the path where the file lies now, which is where the user has to look for
    // it.
    EXPECT_NE(report.problems[0].find(dir.file("n001.jpg")), std::string::npos) << report.problems[0];
    EXPECT_EQ(contents(dir.file("a.jpg")), "a newcomer");
    EXPECT_EQ(contents(dir.file("n001.jpg")), "a");
    EXPECT_EQ(contents(dir.file("b.jpg")), "b");

    // Once the way is clear, the rest can still be undone.
    QFile::remove(QString::fromStdString(dir.file("a.jpg")));
    // The journal left by the first undo holds just the failed move. Had b.jpg still been in it,
    // the count or the problems would show it.
    report = UndoLastRename(journal);
    EXPECT_EQ(report.undone.size(), 1u);
    EXPECT_TRUE(report.problems.empty());
    EXPECT_EQ(contents(dir.file("a.jpg")), "a");
}

TEST(RenameJournal, RunCutShortIsUndoneFromItsJournal)
{
    ToolFolder dir;
    const std::string journalFile = dir.file("LastRename.journal");
    const std::string a = dir.text("a.jpg", "a"), b = dir.text("b.jpg", "b"), c = dir.text("c.jpg", "c");
    {
        // As a run that crashed: the third rename noted but never done, no end mark,
        // and a record cut in half at the end of the file.
        RenameJournal journal(journalFile);
        ASSERT_TRUE(journal.begin());
        for (const auto& [from, to] : {PathMove(a, dir.file("1.jpg")), PathMove(b, dir.file("2.jpg")), PathMove(c, dir.file("3.jpg"))})
            ASSERT_TRUE(journal.record(from, to));
        // Only two of the three noted moves are carried out. A move is noted before its rename, so
        // a crash between the two leaves a record with nothing to undo.
        ASSERT_TRUE(RenameNoReplace(a, dir.file("1.jpg")));
        ASSERT_TRUE(RenameNoReplace(b, dir.file("2.jpg")));
        ASSERT_TRUE(journal.record(dir.file("x"), ""));
    }
    // Cut the last record's ending off, as a crash in the middle of a write would.
    std::string bytes = contents(journalFile);
    // One byte is enough: the fourth record then lacks its end and is dropped, while the three
    // before it still count.
    bytes.pop_back();
    QFile f(QString::fromStdString(journalFile));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), qint64(bytes.size()));
    f.close();

    const Result<JournalContents> read = ReadRenameJournal(journalFile);
    ASSERT_TRUE(read) << read.outcome().text();
    EXPECT_EQ(read.value().moves.size(), 3u);
    EXPECT_FALSE(read.value().finished);

    const UndoReport report = UndoLastRename(journalFile);
    EXPECT_TRUE(report.cutShort);
    // Three moves are read but two undone. The third never took place, so c.jpg is passed over
    // without being a problem.
    EXPECT_EQ(report.undone.size(), 2u);
    EXPECT_TRUE(report.problems.empty());
    EXPECT_EQ(contents(a), "a");
    EXPECT_EQ(contents(b), "b");
    EXPECT_EQ(contents(c), "c");
}

TEST(RenameJournal, FailedRenamesAreNotUndoneAndBadJournalsAreReported)
{
    ToolFolder dir;
    const std::string journalFile = dir.file("LastRename.journal");
    Renamer renamer({dir.text("a.jpg", "a")});
    // Planned before taken.jpg exists, so the plan sees no collision and the failure comes only in
    // the run.
    const auto plan = renamer.plan("taken");
    dir.text("taken.jpg", "taken");
    RenameJournal journal(journalFile);
    ASSERT_TRUE(journal.begin());
    renamer.run(plan, &journal, {});
    // The journal object is still alive here, so the end mark must reach the file during run() and
    // not wait for the destructor.
    const Result<JournalContents> read = ReadRenameJournal(journalFile);
    ASSERT_TRUE(read);
    // The rename failed, so reading gives no move for it; otherwise an undo could touch a
    // taken.jpg that was never ours.
    EXPECT_TRUE(read.value().moves.empty());
    EXPECT_TRUE(read.value().finished);

    const std::string notJournal = dir.text("other", "something else");
    const UndoReport report = UndoLastRename(notJournal);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(report.problems[0].find(notJournal), std::string::npos);
    EXPECT_EQ(contents(notJournal), "something else");

    // Files that are no journal of ours: refused with a message, never followed. A path
    // longer than any path ends the journal as damage does.
    using namespace std::string_literals;
    // The s suffix on the literals below keeps their NUL bytes, which end each path; a plain
    // literal would be cut at the first one.
    const std::string header = "KalmoraRenameJournal 1\n";
    const struct {
        const char* what;
        std::string bytes;
        // 0 leaves the file with the user running the test; another value is the user it is given
        // to.
        uid_t owner;
        const char* told;  // empty: read, with the moves before the damage
    } strangers[] = {
        {"a long file without our header", std::string(1 << 20, 'x'), 0, "is no rename journal"},
        {"our header, someone else's file", header + "R/a\0/b\0E"s, 4242, "is no rename journal of this user's"},
        {"a path longer than any path", header + "R/a\0/b\0R/c\0"s + std::string(5000, 'd') + "\0E"s, 0, ""},
    };
    for (const auto& c : strangers) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.text("stranger.journal", c.bytes);
        if (c.owner != 0) {
            if (::geteuid() != 0)
                continue;  // only the super-user can give a file away
            ASSERT_EQ(::chown(file.c_str(), c.owner, c.owner), 0);
        }
        const Result<JournalContents> stranger = ReadRenameJournal(file);
        const std::string told = stranger.outcome().text();
        // An empty told means the read must succeed, so one line covers both kinds of case.
        EXPECT_EQ(stranger.ok(), std::string(c.told).empty()) << told;
        if (!stranger) {
            EXPECT_NE(told.find(c.told), std::string::npos) << told;
            EXPECT_EQ(stranger.outcome().file(), file);
        } else {
            // Only the whole record before the overlong path survives: "R/a", NUL, "/b", NUL gives
            // the move from /a to /b.
            EXPECT_EQ(stranger.value().moves, (std::vector<PathMove>{{"/a", "/b"}}));
            // The E at the very end is not reached, since reading stops at the damage.
            EXPECT_FALSE(stranger.value().finished);
        }
        EXPECT_EQ(contents(file), c.bytes);
        ::unlink(file.c_str());
    }

    RenameJournal blocked(dir.file("other/LastRename.journal"));  // its folder is a file
    const Outcome refused = blocked.begin();
    EXPECT_FALSE(refused);
    // The error names the path in the way, not the journal file that could not be made.
    EXPECT_EQ(refused.file(), dir.file("other"));
    EXPECT_NE(refused.text().find("other"), std::string::npos) << refused.text();
}

TEST(RenameJournal, TagsFollowTheRenameAndItsUndo)
{
    ToolFolder dir;
    const std::string journal = dir.file("LastRename.journal");
    const std::string a = dir.text("a.jpg", "a"), b = dir.text("b.jpg", "b");
    // Only a.jpg is tagged; being first in the list, it becomes trip001.jpg.
    AddFileToTag(TagRegistryFile(), "Holiday", a);
    Renamer renamer({a, b});
    renameAll(renamer, "trip%Lead100%", journal);
    EXPECT_EQ(TagsOfFile(TagRegistryFile(), dir.file("trip001.jpg")), "Holiday");
    // The tag moves and is not copied: the old path must lose it, and the undo must do the same in
    // reverse.
    EXPECT_EQ(TagsOfFile(TagRegistryFile(), a), "");

    UndoLastRename(journal);
    EXPECT_EQ(TagsOfFile(TagRegistryFile(), a), "Holiday");
    EXPECT_EQ(TagsOfFile(TagRegistryFile(), dir.file("trip001.jpg")), "");
}

TEST(RenameJournal, ARunThatRenamesNothingKeepsTheLastRunToUndo)
{
    ToolFolder dir;
    const std::string journalFile = dir.file("LastRename.journal");
    const std::string a = dir.text("a.jpg", "a");
    Renamer renamer({a});
    renameAll(renamer, "b", journalFile);
    {
        RenameJournal journal(journalFile);
        // prepare() takes the place of begin() here, and the earlier journal must outlive both it
        // and a run without renames.
        const Outcome ready = journal.prepare();
        ASSERT_TRUE(ready) << ready.text();
        renamer.run(renamer.plan("b"), &journal, {});  // the name it has: nothing renamed
    }
    // The one move undone is a.jpg to b.jpg from the first run.
    EXPECT_EQ(UndoLastRename(journalFile).undone.size(), 1u);
    EXPECT_EQ(contents(a), "a");
}
