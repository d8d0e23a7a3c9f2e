// A scan that moves pictures and points the entries at them, cut short at any point:
// the next run on the collection leaves no entry pointing at a place its picture left.
#include "collection/CollectionRelink.h"
#include "collection/Gather.h"
#include "collection/ScanJournal.h"
#include "CollectionTestSupport.h"
#include "foundation/FileUtils.h"
#include "foundation/Paths.h"
#include "support/KillLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kalmora {
namespace {

namespace fs = std::filesystem;

// Fixture with a temp folder of its own for the collection, the search and output folders and the
// journals. GoogleTest builds a new fixture for each test, so nothing carries over from one test
// to the next.
class ScanJournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(tmp.path("search"));
        fs::create_directories(tmp.path("out"));
        fs::create_directories(tmp.path("coll"));
    }
    std::string collection() const { return tmp.path("coll/Set.Kalmora"); }
    std::string journals() const { return tmp.path("journals"); }
    std::string name(int i) const { return "p" + std::to_string(i) + ".jpg"; }
    std::string content(int i) const { return "picture number " + std::to_string(i); }

    // Entries of category A for pictures once in pics/, now all in search/.
    void makeCollection(int count)
    {
        CollectionFile file(collection(), test::fixedEnvironment());
        file.writeCategories({"A"});
        for (int i = 0; i < count; ++i) {
            // The picture is added while it lies in pics/ and renamed to search/ only afterwards,
            // so its entry keeps a path that leads nowhere: for i = 0 the entry names pics/p0.jpg
            // while the file is search/p0.jpg.
            const std::string path = tmp.write("pics/" + name(i), content(i));
            ASSERT_EQ(file.addToCategory("A", path, true), CollectionFile::AddResult::Added);
            fs::rename(path, tmp.path("search/" + name(i)));
        }
        file.update();
    }
    // What `kalmora-cli scan --move --relink` does.
    void scanMoveRelink() const
    {
        // Runs in a child process in the kill loop and directly in the test at its end. If the
        // journal cannot begin, the function returns before the scan, so no picture moves without
        // a record.
        CollectionFile file(collection(), test::fixedEnvironment());
        ScanJournal journal(journals());
        if (!journal.begin(collection(), tmp.path("out"), RelinkIntent::Relink))
            return;
        ScanOptions options;
        options.searchDir = tmp.path("search");
        options.outputDir = tmp.path("out");
        options.move = true;
        ScanCallbacks callbacks;
        // The note is made before the move. A kill between the two leaves a note without a move,
        // whereas the other order could leave a moved picture that no journal knows of. The result
        // of noteMove goes back to the scan.
        callbacks.beforeMove = [&](const ScanEntryResult& r, const std::string& target) {
            return journal.noteMove(r, target);
        };
        const ScanReport report = ScanCollection(file, options, callbacks);
        // The journal is finished only after the entries are relinked. Until then it is the record
        // from which a later run can point the entries at the moved pictures.
        RelinkCollection(file, report.results);
        journal.finish();
    }
    // The next run on the collection.
    size_t finishLeftScans() const
    {
        // Opens the collection anew, as another run would, and adds up the entries changed by each
        // scan it finishes.
        CollectionFile file(collection(), test::fixedEnvironment());
        size_t changed = 0;
        for (InterruptedScan& scan : FindInterruptedScans(collection(), journals()))
            changed += FinishInterruptedScan(file, scan);
        return changed;
    }
    std::vector<std::string> entryPaths() const
    {
        // A new CollectionFile reads the entries back from the file, so the checks see what was
        // stored and not what an earlier object held in memory.
        CollectionFile file(collection(), test::fixedEnvironment());
        return file.resolvedEntries("A");
    }
    test::TempFolder tmp;
};

} // namespace

// Counts the system calls of one undisturbed run, picks points among them, and for each point
// restores the start, kills a child there, lets the next run finish the job and checks every
// picture.
TEST_F(ScanJournalTest, AScanKilledAnywhereLeavesNoDanglingEntryAfterTheNextRun)
{
    const int count = 12;
    makeCollection(count);
    // Taken before the counting run, because that run really moves the pictures and rewrites the
    // collection. The first round of the loop has to undo it just as later rounds undo theirs.
    const std::string pristine = test::readFile(collection());
    std::string why;
    const long total = test::CountChildSystemCalls([this] { scanMoveRelink(); }, &why);
    ASSERT_GT(total, 0) << why;
    const std::vector<long> points = test::KillPoints(total, 30);
    int killed = 0;
    for (const long k : points) {
        SCOPED_TRACE("kill at " + std::to_string(k) + " of " + std::to_string(total));
        // A killed run may have moved some pictures and not others, so only those found in out/ go
        // back to search/.
        for (int i = 0; i < count; ++i)
            if (fs::exists(tmp.path("out/" + name(i))))
                fs::rename(tmp.path("out/" + name(i)), tmp.path("search/" + name(i)));
        std::ofstream(collection(), std::ios::binary | std::ios::trunc) << pristine;

        // A child that ends before its kill point is accepted and just not counted in killed. Only
        // a child that could not be run properly stops the test, with the reason in why.
        const test::ChildEnd end = test::RunChildKilledAt(k, [this] { scanMoveRelink(); }, &why);
        ASSERT_NE(end, test::ChildEnd::Failed) << why;
        killed += end == test::ChildEnd::Killed;
        finishLeftScans();

        const std::vector<std::string> entries = entryPaths();
        ASSERT_EQ(entries.size(), size_t(count));
        for (int i = 0; i < count; ++i) {
            // Exactly one of the two places must hold the picture: both true means it was
            // duplicated, both false that it was lost.
            const bool searched = fs::exists(tmp.path("search/" + name(i)));
            const bool gathered = fs::exists(tmp.path("out/" + name(i)));
            ASSERT_NE(searched, gathered) << name(i) << (searched ? " is in both places" : " is lost");
            // A picture the scan moved is where its entry points; one it never reached
            // is still missing from the entry's place, as before the scan.
            if (gathered) {
                // Both sides are made absolute, so that a different spelling of the same place
                // does not count as a difference.
                EXPECT_EQ(AbsolutePath(entries[size_t(i)]), AbsolutePath(tmp.path("out/" + name(i)))) << name(i);
            }
        }
        EXPECT_EQ(test::JournalsLeft(journals()), 0);
    }
    // A run with threads makes a few calls more or fewer: the last points may fall after its end.
    EXPECT_GE(killed * 10, int(points.size()) * 9);
    test::ReportKillLoop("scan with move and relink", points.size(), total, killed);
    // And a whole scan after the last kill points every entry at its picture.
    scanMoveRelink();
    for (const std::string& entry : entryPaths())
        EXPECT_TRUE(FileExists(entry)) << entry;
}

TEST_F(ScanJournalTest, PicturesAlreadyInTheOutputFolderAreFoundAndLinkedWhereTheyAre)
{
    makeCollection(2);
    // An earlier scan moved p0 and was never linked; the search folder no longer has it.
    fs::rename(tmp.path("search/" + name(0)), tmp.path("out/" + name(0)));
    CollectionFile file(collection(), test::fixedEnvironment());
    ScanOptions options;
    options.searchDir = tmp.path("search");
    options.outputDir = tmp.path("out");
    options.move = true;
    // No callbacks are passed, so this scan moves p1 without a journal.
    const ScanReport report = ScanCollection(file, options);
    ASSERT_EQ(report.results.size(), 2u);
    EXPECT_EQ(report.results[0].outcome, ScanOutcome::Found);
    EXPECT_EQ(report.results[0].gathered, GatherOutcome::AlreadyThere);
    EXPECT_EQ(report.results[0].target, tmp.path("out/" + name(0)));
    EXPECT_EQ(report.results[1].gathered, GatherOutcome::Moved);
    // Both entries change: p1 because it was moved, p0 although this scan only found it in the
    // output folder.
    EXPECT_EQ(RelinkCollection(file, report.results), 2u);
    for (const std::string& entry : file.resolvedEntries("A"))
        EXPECT_TRUE(FileExists(entry)) << entry;
}

TEST_F(ScanJournalTest, AScanCutShortIsFoundOnlyWhenItsRunIsGoneAndOnlyForItsCollection)
{
    makeCollection(2);
    // The result a scan would hand to the journal is built by hand, with the entry's text as it is
    // stored in the collection.
    ScanEntryResult first;
    first.category = "A";
    first.entryIndex = 0;
    {
        CollectionFile file(collection(), test::fixedEnvironment());
        first.entry = file.readCategory("A").entries[0];
    }
    first.foundAt = tmp.path("search/" + name(0));
    {
        // The inner block plays the run that dies: leaving it destroys the journal without
        // finish(), which is what makes the scan count as interrupted at the next search.
        ScanJournal live(journals());
        ASSERT_EQ(live.begin(collection(), tmp.path("out"), RelinkIntent::Ask).text(), "");
        ASSERT_EQ(live.noteMove(first, tmp.path("out/" + name(0))).text(), "");
        fs::rename(first.foundAt, tmp.path("out/" + name(0)));
        EXPECT_TRUE(FindInterruptedScans(collection(), journals()).empty());  // still running
        EXPECT_TRUE(FindInterruptedScans(tmp.path("coll/Other.Kalmora"), journals()).empty());
    }  // dies here without finishing
    std::vector<InterruptedScan> left = FindInterruptedScans(collection(), journals());
    // An assertion that stops the test, since left[0] is used right after it.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].intent, RelinkIntent::Ask);
    EXPECT_EQ(left[0].moved.size(), 1u);
    EXPECT_EQ(InterruptedScanLine(left[0]), "An earlier scan of this collection was cut short after moving 1 picture into " +
                                                AbsolutePath(tmp.path("out")) + " before its entries were pointed at them");
    // While one run finishes it, no other takes it.
    EXPECT_TRUE(FindInterruptedScans(collection(), journals()).empty());
    CollectionFile file(collection(), test::fixedEnvironment());
    // One entry is pointed at its picture, and finishing also removes the journal, as the last
    // check shows.
    EXPECT_EQ(FinishInterruptedScan(file, left[0]), 1u);
    EXPECT_EQ(AbsolutePath(file.resolvedEntries("A")[0]), AbsolutePath(tmp.path("out/" + name(0))));
    EXPECT_EQ(test::JournalsLeft(journals()), 0);
}

TEST_F(ScanJournalTest, ANumberedNameThatWouldBeTooLongNamesTheTarget)
{
    const std::string longName = std::string(248, 'n') + ".jpg";  // 252 bytes: " (2)" makes 256
    const std::string source = tmp.write("search/" + longName, "ours");
    // The name is taken by a file with other content, so the picture needs a numbered name, which
    // comes to 256 bytes where a file name may have 255. The error has to show that numbered path,
    // and the source must stay as it was.
    tmp.write("out/" + longName, "theirs");
    const GatherResult r = GatherFile(source, tmp.path("out"), false);
    EXPECT_EQ(r.outcome, GatherOutcome::Failed);
    EXPECT_NE(r.error.find(tmp.path("out/") + std::string(248, 'n') + " (2).jpg"), std::string::npos) << r.error;
    EXPECT_EQ(test::readFile(source), "ours");
}

} // namespace kalmora
