/*
 * Follows a rename from the mask to the files on disk: variables are expanded, plan() gives each
 * entry a new path and a verdict, and run() carries the plan out. A run changes the Renamer's
 * entries to the new paths, so a later plan on the same object starts from the renamed files.
 * Tests compare log lines, entries, moves and file bytes. The log opens with a start line and
 * closes with an end line, so log[1] speaks of the first entry that has something to report.
 */
#include "tools/Renamer.h"
#include "tools/RenamerMask.h"

#include "tools/ToolsTestSupport.h"

#include <gtest/gtest.h>

using namespace kalmora;
using test::contents;
using test::exists;
using test::ToolFolder;

namespace {

// What a run leaves behind: its log lines in order, and the moves that succeeded.
struct RunResult {
    std::vector<std::string> log;
    std::vector<PathMove> moves;
};

// Plans and runs in one go, so nothing can change in the folder in between. Tests that need such a
// gap call plan() and run() themselves.
RunResult runMask(Renamer& renamer, const std::string& mask, RenameJournal* journal = nullptr)
{
    RunResult r;
    RenameCallbacks callbacks;
    // Captures r by reference, so the callback must not be used after this function returns.
    callbacks.log = [&](const std::string& line) { r.log.push_back(line); };
    r.moves = renamer.run(renamer.plan(mask), journal, callbacks);
    return r;
}

// Reduces a plan to its verdicts, so that a whole plan can be compared in one check.
std::vector<RenameVerdict> verdicts(const std::vector<PlannedRename>& plan)
{
    std::vector<RenameVerdict> v;
    for (const PlannedRename& p : plan)
        v.push_back(p.verdict);
    return v;
}

} // namespace

TEST(RenamerMask, RunningNumbersArePadded)
{
    // LeadZero fills up to two digits and Lead100 to three. Longer numbers are not cut: 100 stays
    // 100 in both, and 1000 stays 1000.
    const std::tuple<int, const char*, const char*> cases[] = {
        {1, "01", "001"}, {7, "07", "007"}, {10, "10", "010"}, {42, "42", "042"},
        {99, "99", "099"}, {100, "100", "100"}, {150, "150", "150"}, {1000, "1000", "1000"}};
    for (const auto& [n, leadZero, lead100] : cases) {
        EXPECT_EQ(LeadZero(n), leadZero) << n;
        EXPECT_EQ(Lead100(n), lead100) << n;
    }
}

TEST(RenamerMask, VariablesAreMatchedWithoutRegardToCase)
{
    // In order: file size, width, height and running number, as the expansions below show.
    const MaskValues v{12345, 1024, 768, 7};
    // A variable needs both percent signs; "%width" without the second stays as plain text.
    const std::pair<const char*, const char*> cases[] = {
        {"%WIDTH%x%Height%", "1024x768"},
        {"%Size%-%size%-%SIZE%", "12345-12345-12345"},
        {"%leadzero%_%LEAD100%", "07_007"},
        {"Holiday_%Lead100%_%width%x%height%", "Holiday_007_1024x768"},
        {"no variables", "no variables"},
        {"%width", "%width"},
        {"", ""}};
    for (const auto& [mask, expanded] : cases)
        EXPECT_EQ(ExpandMask(mask, v), expanded) << mask;
    // These questions let a plan skip reading what the mask does not use, and they ignore case
    // just as the expansion does.
    EXPECT_TRUE(MaskNeedsPictureSize("a%HEIGHT%"));
    EXPECT_FALSE(MaskNeedsPictureSize("a%size%_%Lead100%"));
    EXPECT_TRUE(MaskNeedsFileSize("%SiZe%"));
}

TEST(Renamer, WorkedExampleKeepsFolderAndExtensionCase)
{
    ToolFolder dir;
    Renamer renamer({dir.picture("a.JPG", 1024, 768), dir.picture("b.png", 800, 600)});
    const RunResult r = runMask(renamer, "Holiday_%Lead100%_%width%x%height%");

    // Success lines give bare names without the folder. The mask holds no extension: each file
    // keeps its own, with JPG still in capitals.
    EXPECT_EQ(r.log, (std::vector<std::string>{"Starting rename job for 2 files.",
                                               "a.JPG - Renamed to Holiday_001_1024x768.JPG",
                                               "b.png - Renamed to Holiday_002_800x600.png", "Renaming job complete"}));
    // Entries keep their order and now point at the new paths.
    EXPECT_EQ(renamer.entries(), (std::vector<std::string>{dir.file("Holiday_001_1024x768.JPG"),
                                                           dir.file("Holiday_002_800x600.png")}));
    EXPECT_TRUE(exists(dir.file("Holiday_001_1024x768.JPG")));
    EXPECT_FALSE(exists(dir.file("a.JPG")));
    ASSERT_EQ(r.moves.size(), 2u);
    EXPECT_EQ(r.moves[1], PathMove(dir.file("b.png"), dir.file("Holiday_002_800x600.png")));
}

TEST(Renamer, MissingFileIsSkippedSilentlyAndUsesUpItsNumber)
{
    ToolFolder dir;
    std::vector<std::string> files;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
        files.push_back(dir.picture(name));
    // The file goes but its entry stays in the list, so c.png still takes number 3 and d.png gets
    // 04.
    QFile::remove(QString::fromStdString(files[2]));
    // Read before the run, while the file still has this name.
    const std::string sizeD = std::to_string(QFileInfo(QString::fromStdString(files[3])).size());
    Renamer renamer(files);
    const RunResult r = runMask(renamer, "p%LeadZero%-%size%");

    EXPECT_EQ(r.log.size(), 5u);  // start, three renames, complete: nothing for the missing file
    // Index 3 is d.png: the start line, a.png and b.png come before it.
    EXPECT_EQ(r.log[3], "d.png - Renamed to p04-" + sizeD + ".png");
    // An entry that was not renamed keeps its old path.
    EXPECT_EQ(renamer.entries()[2], files[2]);
}

TEST(Renamer, NameThatWouldLeaveTheFolderOrHideTheFileIsRefused)
{
    // The mask is a std::string because one of the cases holds a NUL byte, which a C string could
    // not carry.
    struct Case { const char* file; std::string mask; const char* why; };
    // The cases "." and ".." use a file without extension; with one, the name would become "..jpg"
    // or "...jpg" and not mean a folder. The 300 letters go beyond the usual limit of 255 bytes
    // for a name.
    const Case cases[] = {
        {"a.jpg", "sub/%Lead100%", "\"/\""},
        {"a.jpg", "../up", "\"/\""},
        {"a.jpg", std::string("nul\0byte", 8), "NUL"},
        {"noext", ".", "names no file"},
        {"noext", "..", "names no file"},
        {"a.jpg", "", "before the extension is empty"},
        {"a.jpg", ".hidden", "hide the file"},
        {"a.jpg", std::string(300, 'x'), "limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        ToolFolder dir;
        // The folder exists, so "sub/001.jpg" could be reached, and the refusal is due to the
        // slash alone.
        dir.folder("sub");
        const std::string file = dir.text(c.file, "picture bytes");
        Renamer renamer({file});
        const RunResult r = runMask(renamer, c.mask);
        ASSERT_EQ(r.log.size(), 3u);
        // rfind with position 0 tests for a prefix: the line must start with this text, full path
        // included.
        EXPECT_EQ(r.log[1].rfind("Refused to rename! - " + file + " (", 0), 0u) << r.log[1];
        EXPECT_NE(r.log[1].find(c.why), std::string::npos) << r.log[1];
        EXPECT_TRUE(r.moves.empty());
        EXPECT_EQ(contents(file), "picture bytes");
        // Two entries, the file and sub. Hidden ones are counted too, so a stray dot file would
        // show.
        EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
    }
}

TEST(Renamer, UnreadablePictureIsLoggedAndTheRunGoesOn)
{
    ToolFolder dir;
    const std::string bad = dir.text("bad.jpg", "not a picture");
    Renamer renamer({bad, dir.picture("good.png", 30, 20)});
    const RunResult r = runMask(renamer, "%width%x%height%_%Lead100%");

    ASSERT_EQ(r.log.size(), 4u);
    EXPECT_EQ(r.log[1].rfind("Cannot read the picture! - " + bad, 0), 0u) << r.log[1];
    // The unreadable picture used up number 1, so the good one gets 002.
    EXPECT_EQ(r.log[2], "good.png - Renamed to 30x20_002.png");
    EXPECT_TRUE(exists(bad));

    // A mask that needs no size in pixels renames what cannot be decoded.
    EXPECT_EQ(runMask(renamer, "n%Lead100%").log[1], "bad.jpg - Renamed to n001.jpg");
}

TEST(Renamer, PreviewMarksCollisionsWithEachOtherAndWithExistingFiles)
{
    ToolFolder dir;
    using V = RenameVerdict;
    {
        // The mask "same" gives a.jpg and b.jpg one name, same.jpg; c.png becomes same.png and is
        // not in their way.
        Renamer renamer({dir.text("a.jpg", "a"), dir.text("b.jpg", "b"), dir.text("c.png", "c")});
        const auto plan = renamer.plan("same");
        EXPECT_EQ(verdicts(plan), (std::vector<V>{V::Rename, V::Collides, V::Rename}));
        // The reason names the entry that wins, which is the one listed earlier.
        EXPECT_EQ(plan[1].reason, "a.jpg gets this name first");
        EXPECT_TRUE(HasCollisions(plan));
        EXPECT_EQ(PreviewLine(plan[1]), "COLLISION: b.jpg -> same.jpg (a.jpg gets this name first)");
        EXPECT_EQ(PreviewLine(plan[0]), "a.jpg -> same.jpg");
    }
    {
        // Files listed later are still there when an earlier entry's turn comes.
        ToolFolder d;
        // Worked through: x.jpg wants 001.jpg and 001.jpg wants 002.jpg, both still held by later
        // entries. 003.jpg is third and already has its name, and 002.jpg goes to the free
        // 004.jpg.
        Renamer renamer({d.text("x.jpg", "x"), d.text("001.jpg", "1"), d.text("003.jpg", "3"), d.text("002.jpg", "2")});
        const auto plan = renamer.plan("%Lead100%");
        EXPECT_EQ(verdicts(plan), (std::vector<V>{V::Collides, V::Collides, V::Unchanged, V::Rename}));
        EXPECT_EQ(plan[0].reason, "a file of this name exists");
    }
    {
        // 002.jpg has moved away by the time 003.jpg takes its name.
        ToolFolder d;
        // The same names in a helpful order: 002.jpg leaves for 001.jpg first, so planning must
        // count its old name as free for the next entry.
        Renamer renamer({d.text("002.jpg", "2"), d.text("003.jpg", "3")});
        const auto plan = renamer.plan("%Lead100%");
        EXPECT_EQ(verdicts(plan), (std::vector<V>{V::Rename, V::Rename}));
        EXPECT_FALSE(HasCollisions(plan));
        RenameCallbacks none;
        // Neither a journal nor any callback is needed for a run.
        EXPECT_EQ(renamer.run(plan, nullptr, none).size(), 2u);
        EXPECT_EQ(contents(d.file("001.jpg")), "2");
        EXPECT_EQ(contents(d.file("002.jpg")), "3");
    }
}

TEST(Renamer, NeverRenamesOverAnExistingFile)
{
    ToolFolder dir;
    Renamer renamer({dir.text("a.jpg", "a"), dir.text("b.jpg", "b")});
    // Colliding entries are skipped with the failed line.
    RunResult r = runMask(renamer, "same");
    // Index 2 is the second entry, after the start line and the rename of a.jpg. Failures give the
    // full path.
    EXPECT_EQ(r.log[2], "Faild to rename! - " + dir.file("b.jpg"));
    EXPECT_EQ(contents(dir.file("same.jpg")), "a");
    EXPECT_EQ(contents(dir.file("b.jpg")), "b");

    // A name taken between the preview and the rename fails the same way.
    const auto plan = renamer.plan("late");
    dir.text("late.jpg", "someone else's");
    // Empties the log, so that index 1 is the first entry again.
    r = {};
    // Set up by hand, since runMask() would plan anew and already see late.jpg.
    RenameCallbacks callbacks;
    callbacks.log = [&](const std::string& line) { r.log.push_back(line); };
    renamer.run(plan, nullptr, callbacks);
    EXPECT_EQ(r.log[1], "Faild to rename! - " + dir.file("same.jpg"));
    EXPECT_EQ(contents(dir.file("late.jpg")), "someone else's");
    EXPECT_EQ(contents(dir.file("same.jpg")), "a");
    // A failed rename leaves the entry on its present path, so the list still matches the disk.
    EXPECT_EQ(renamer.entries()[0], dir.file("same.jpg"));
}

TEST(Renamer, PictureSizesAreReadOncePerPlanSeries)
{
    ToolFolder dir;
    int reads = 0;
    // The files are plain text; sizes come from this counting reader, which says 4 x 3 for both.
    Renamer renamer({dir.text("a.jpg", "a"), dir.text("b.jpg", "b")},
                    [&](const std::string&) {
                        ++reads;
                        return Result<QSize>(QSize(4, 3));
                    });
    renamer.plan("%width%");
    renamer.plan("%width%x%height%");
    renamer.plan("%Lead100%");
    // The first plan reads two files, the second reuses both sizes and the third needs none.
    EXPECT_EQ(reads, 2);
    // The new path is filled in even though a.jpg gets 4x3.jpg first.
    EXPECT_EQ(renamer.plan("%width%x%height%")[1].newPath, dir.file("4x3.jpg"));
    renamer.forgetSizes();
    renamer.plan("%height%");
    // After forgetSizes() both files are read once more: 2 + 2 = 4.
    EXPECT_EQ(reads, 4);
}

// Stop between files: the run ends there as a shorter list would, and its journal undoes
// what it renamed.
TEST(Renamer, StopEndsTheRunBetweenFiles)
{
    ToolFolder dir;
    const std::vector<std::string> files = {dir.text("a.jpg", "a"), dir.text("b.jpg", "b"), dir.text("c.jpg", "c")};
    Renamer renamer(files);
    std::atomic<bool> stop{false};
    std::vector<std::string> log;
    RenameCallbacks callbacks;
    callbacks.log = [&](const std::string& line) { log.push_back(line); };
    // Set as soon as the first entry is done, so the run must notice it before it turns to b.jpg.
    callbacks.entryDone = [&](int) { stop = true; };
    callbacks.stop = &stop;
    const std::string journalFile = dir.file("journal");
    std::vector<PathMove> moves;
    {
        // Neither begin() nor prepare() is called here; handing the journal to run() must be
        // enough to get one that can be undone.
        RenameJournal journal(journalFile);
        moves = renamer.run(renamer.plan("n%Lead100%"), &journal, callbacks);
    }
    // A stopped run still gets a last line, but a different one from a completed run.
    EXPECT_EQ(log, (std::vector<std::string>{"Starting rename job for 3 files.", "a.jpg - Renamed to n001.jpg",
                                             "Renaming job stopped"}));
    EXPECT_EQ(moves, (std::vector<PathMove>{{files[0], dir.file("n001.jpg")}}));
    EXPECT_EQ(renamer.entries(), (std::vector<std::string>{dir.file("n001.jpg"), files[1], files[2]}));
    EXPECT_EQ(contents(files[1]), "b");
    EXPECT_EQ(contents(files[2]), "c");
    const UndoReport undo = UndoLastRename(journalFile);
    // A stop is an orderly end: the journal must not look like that of a crashed run.
    EXPECT_FALSE(undo.cutShort);
    EXPECT_EQ(undo.undone.size(), 1u);
    EXPECT_EQ(contents(files[0]), "a");
}
