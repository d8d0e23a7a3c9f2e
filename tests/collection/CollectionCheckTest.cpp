/*
 * Builds small collections on disk, then moves, edits or deletes the pictures behind their backs
 * and checks what scanning, gathering, relinking and verifying make of it. An entry is recorded
 * together with its picture's size and CRC; a scan leaves pictures that still match in place,
 * looks for the others in the search folder and gathers the finds into the output folder. The
 * results of a scan are the input of a relink, which writes the new places into the collection,
 * and a verify then confirms them. Results come in the order in which the entries were added, and
 * the tests index them by that order.
 */
#include "collection/CollectionCheck.h"
#include "collection/CollectionRelink.h"
#include "collection/Gather.h"
#include "CollectionTestSupport.h"
#include "foundation/FileUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sys/stat.h>

namespace kalmora {
namespace {

using test::readFile;
namespace fs = std::filesystem;

// A collection "Set.Kalmora" in <tmp>/coll with pictures under <tmp>/pics, a search tree
// <tmp>/search and an output folder <tmp>/out.
class CheckTest : public ::testing::Test {
protected:
    // Makes only the search and output folders; the collection's folder appears with the first
    // addPicture. One test calls this again by hand after clearing the folders.
    void SetUp() override
    {
        fs::create_directories(tmp.path("search"));
        fs::create_directories(tmp.path("out"));
    }
    std::string collection() const { return tmp.path("coll/Set.Kalmora"); }
    // Writes the picture first and then adds it, so the entry holds the facts of these bytes;
    // whatever a test does to the file afterwards shows up as a difference. With relativeForm the
    // entry is stored relative to the collection's folder, as in "../pics/rel.jpg". Returns the
    // full path of the picture.
    std::string addPicture(const std::string& category, const std::string& relative, const std::string& content,
                           bool relativeForm = false)
    {
        const std::string path = tmp.write(relative, content);
        fs::create_directories(tmp.path("coll"));
        CollectionFile file(collection(), test::fixedEnvironment());
        std::vector<std::string> cats = file.categories();
        // The category list is rewritten only for a new name, so a second picture joins the
        // existing category and the categories stay in order of first use.
        if (std::find(cats.begin(), cats.end(), category) == cats.end()) {
            cats.push_back(category);
            file.writeCategories(cats);
        }
        EXPECT_EQ(file.addToCategory(category, path, relativeForm), CollectionFile::AddResult::Added);
        return path;
    }
    ScanReport scan(ScanOptions options, const ScanCallbacks& callbacks = {})
    {
        // An empty folder stands for the fixture's own one. Tests of a missing folder therefore
        // have to name one that does not exist.
        if (options.searchDir.empty())
            options.searchDir = tmp.path("search");
        if (options.outputDir.empty())
            options.outputDir = tmp.path("out");
        CollectionFile file(collection(), test::fixedEnvironment());
        return ScanCollection(file, options, callbacks);
    }
    static void move(const std::string& from, const std::string& to)
    {
        // A rename does not create folders, so the target's parent is made first. It works for
        // whole folders as well as for single files.
        fs::create_directories(fs::path(to).parent_path());
        fs::rename(from, to);
    }
    test::TempFolder tmp;
};

TEST_F(CheckTest, FindsMovedRenamedAndCopiedPicturesByContent)
{
    struct Case {
        const char* what;
        const char* newPlace;  // under search/
        bool keepOriginal;
    };
    const Case cases[] = {
        {"renamed", "IMG_0001.jpg", false},
        {"moved to another folder", "deep/er/a.jpg", false},
        // The copy holds the stored bytes; the original was edited since.
        {"copied to another tree", "other/tree/a.jpg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so what the last round left must go: an old entry would add
        // a second result, and an old file in the output folder could change the target's name.
        fs::remove_all(tmp.path("coll"));
        fs::remove_all(tmp.path("search"));
        fs::remove_all(tmp.path("out"));
        SetUp();
        const std::string original = addPicture("Holiday", "pics/a.jpg", std::string("content of ") + c.what);
        // A decoy of the same size but other bytes must not match.
        tmp.write("search/decoy.jpg", std::string("CONTENT OF ") + c.what);
        const std::string found = tmp.path(std::string("search/") + c.newPlace);
        // The copy is taken before the original is overwritten, otherwise it would carry the
        // edited bytes. The edit is needed too: an untouched original would count as in place and
        // nothing would be searched for.
        if (c.keepOriginal) {
            fs::create_directories(fs::path(found).parent_path());
            fs::copy_file(original, found);
            tmp.write("pics/a.jpg", "edited in place");
        } else {
            move(original, found);
        }
        const ScanReport report = scan({});
        ASSERT_EQ(report.results.size(), 1u);
        const ScanEntryResult& r = report.results[0];
        EXPECT_EQ(r.outcome, ScanOutcome::Found);
        EXPECT_EQ(r.foundAt, found);
        EXPECT_EQ(r.gathered, GatherOutcome::Copied);
        // The target takes the name of the file that was found, not the stored one: a.jpg found as
        // IMG_0001.jpg ends up as out/IMG_0001.jpg.
        const std::string target = tmp.path("out/") + fs::path(found).filename().string();
        EXPECT_EQ(r.target, target);
        EXPECT_EQ(readFile(target), std::string("content of ") + c.what);
        EXPECT_TRUE(fs::exists(found)) << "a copy keeps the source";
        // The copy carries over the modification time, not just the bytes.
        EXPECT_EQ(fs::last_write_time(target), fs::last_write_time(found));
        EXPECT_EQ(ScanLogLine(r), "Found " + original + " at " + found + ", copied to " + target);
        EXPECT_EQ(report.summary.found, 1u);
        EXPECT_EQ(report.summary.copied, 1u);
    }
}

TEST_F(CheckTest, FileNameInCheckRejectsARenamedPicture)
{
    const std::string original = addPicture("Cat", "pics/a.jpg", "alpha");
    const std::string kept = addPicture("Cat", "pics/b.jpg", "bravo");
    // Both pictures keep their bytes. This one changes its name, the next only its folder, so the
    // name check alone decides between them.
    move(original, tmp.path("search/renamed.jpg"));
    move(kept, tmp.path("search/sub/b.jpg"));
    ScanOptions options;
    options.useFileName = true;
    const ScanReport report = scan(options);
    ASSERT_EQ(report.results.size(), 2u);
    EXPECT_EQ(report.results[0].outcome, ScanOutcome::Missing);
    EXPECT_EQ(ScanLogLine(report.results[0]), "Not found: " + original);
    EXPECT_EQ(report.results[1].outcome, ScanOutcome::Found);
    EXPECT_EQ(report.summary.missing, 1u);
    EXPECT_FALSE(fs::exists(tmp.path("out/renamed.jpg")));
}

TEST_F(CheckTest, MoveIntoCategorySubfolder)
{
    // The category name holds a colon and a slash. Used as it is, the slash would split it into
    // two nested folders.
    const std::string original = addPicture("Trips: 2023/Summer", "pics/a.jpg", "alpha");
    move(original, tmp.path("search/a.jpg"));
    ScanOptions options;
    options.move = true;
    options.perCategory = true;
    const ScanReport report = scan(options);
    ASSERT_EQ(report.results.size(), 1u);
    const std::string target =
        IncludeTrailingDelimiter(tmp.path("out/") + MakeValidFileName("Trips: 2023/Summer")) + "a.jpg";
    EXPECT_EQ(report.results[0].gathered, GatherOutcome::Moved);
    EXPECT_EQ(report.results[0].target, target);
    EXPECT_EQ(readFile(target), "alpha");
    EXPECT_FALSE(fs::exists(tmp.path("search/a.jpg")));
    EXPECT_EQ(report.summary.moved, 1u);
    // Two steps up from the file is the output folder itself, so the category gave exactly one
    // folder level.
    EXPECT_EQ(fs::path(target).parent_path().parent_path(), fs::path(tmp.path("out")));
}

TEST_F(CheckTest, ExistingFilesInTheOutputFolderAreNeverReplaced)
{
    addPicture("Cat", "pics/a.jpg", "alpha");
    addPicture("Cat", "pics/sub/b.jpg", "bravo");
    // Two pictures of one name found in one pass: the second gets the next free name.
    addPicture("Cat", "pics/c/x.jpg", "x one");
    addPicture("Cat", "pics/d/x.jpg", "x two");
    // Moves the whole tree at once, so that none of the four entries is left at its stored place
    // and all must be searched for.
    move(tmp.path("pics"), tmp.path("search/pics"));
    tmp.write("out/a.jpg", "alpha");  // identical: done already
    tmp.write("out/b.jpg", "other");  // different: stays, the picture gets a new name
    const ScanReport report = scan({});
    ASSERT_EQ(report.results.size(), 4u);
    EXPECT_EQ(report.results[2].target, tmp.path("out/x.jpg"));
    EXPECT_EQ(report.results[3].target, tmp.path("out/x (2).jpg"));
    EXPECT_EQ(readFile(tmp.path("out/x.jpg")), "x one");
    EXPECT_EQ(readFile(tmp.path("out/x (2).jpg")), "x two");
    // A file of the same name and the same bytes counts as the result: nothing is written and no
    // numbered name is used.
    EXPECT_EQ(report.results[0].gathered, GatherOutcome::AlreadyThere);
    EXPECT_EQ(report.results[0].target, tmp.path("out/a.jpg"));
    EXPECT_EQ(report.results[1].gathered, GatherOutcome::Copied);
    EXPECT_EQ(report.results[1].target, tmp.path("out/b (2).jpg"));
    EXPECT_EQ(readFile(tmp.path("out/b.jpg")), "other");
    EXPECT_EQ(readFile(tmp.path("out/b (2).jpg")), "bravo");
    EXPECT_EQ(report.summary.alreadyThere, 1u);
    EXPECT_EQ(report.summary.copied, 3u);
    // The two files put there beforehand, a.jpg and b.jpg, plus the three copies b (2).jpg, x.jpg
    // and x (2).jpg.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path("out")), fs::directory_iterator()), 5);
}

TEST_F(CheckTest, DamagedCrcMatchesByNameAndSize)
{
    const std::string a = addPicture("Cat", "pics/a.jpg", "alpha");
    const std::string b = addPicture("Cat", "pics/b.jpg", "bravo");
    {
        CollectionFile file(collection(), test::fixedEnvironment());
        // Spoils only the stored checksums, one unreadable and one empty. Names and sizes stay,
        // and they are all that is left to match by.
        CategoryLists lists = file.readCategory("Cat");
        lists.crcs[0] = "zz";
        lists.crcs[1] = "";
        file.writeCategory("Cat", lists, "Check_");
        file.update();
    }
    move(a, tmp.path("search/x/a.jpg"));
    move(b, tmp.path("search/renamed-b.jpg"));  // same bytes, other name: cannot be told
    tmp.write("search/y/a.jpg", "alphaXX");     // same name, other size
    const ScanReport report = scan({});
    ASSERT_EQ(report.results.size(), 2u);
    EXPECT_EQ(report.results[0].outcome, ScanOutcome::Found);
    EXPECT_TRUE(report.results[0].byNameAndSize);
    // Two files are named a.jpg: the one in x has the stored 5 bytes, the one in y has 7, so the
    // size decides.
    EXPECT_EQ(report.results[0].foundAt, tmp.path("search/x/a.jpg"));
    EXPECT_NE(ScanLogLine(report.results[0]).find("matched by name and size"), std::string::npos);
    EXPECT_EQ(report.results[1].outcome, ScanOutcome::Missing);
}

TEST_F(CheckTest, StopBetweenFilesLeavesEveryFileWhole)
{
    std::vector<std::string> contents;
    for (int i = 0; i < 6; ++i) {
        // Each picture has its own length and its own letter, so a cut or mixed-up file cannot
        // pass the comparison at the end.
        contents.push_back(std::string(200000 + i, char('a' + i)));
        const std::string p = addPicture("Cat", "pics/p" + std::to_string(i) + ".jpg", contents.back());
        move(p, tmp.path("search/p" + std::to_string(i) + ".jpg"));
    }
    std::atomic<bool> stop{false};
    ScanCallbacks callbacks;
    callbacks.stop = &stop;
    // Asks for the stop as soon as the first result is reported. That picture is finished, and the
    // other five are counted as skipped without a result of their own.
    callbacks.result = [&](const ScanEntryResult&) { stop = true; };
    ScanOptions options;
    options.move = true;
    const ScanReport report = scan(options, callbacks);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(report.results.size(), 1u);
    EXPECT_EQ(report.summary.skipped, 5u);
    EXPECT_EQ(ScanSummaryLine(report.summary, true),
              "Scan stopped: found 1, in place 0, copied 0, moved 1, already there 0, missing 0, skipped 5, failed 0");
    // Every picture is whole in exactly one place, no temporary file anywhere.
    for (int i = 0; i < 6; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        const bool inOut = fs::exists(tmp.path("out/" + name));
        const bool inSearch = fs::exists(tmp.path("search/" + name));
        // The two flags must differ: both true would mean a move that left its source, both false
        // a lost picture.
        EXPECT_NE(inOut, inSearch) << name;
        EXPECT_EQ(readFile(tmp.path((inOut ? "out/" : "search/") + name)), contents[size_t(i)]);
    }
    for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(CheckTest, RelinkKeepsEachEntrysFormAndFacts)
{
    const std::string full = addPicture("Cat", "pics/full.jpg", "full", false);
    const std::string rel = addPicture("Cat", "pics/rel.jpg", "relative", true);
    move(full, tmp.path("search/full.jpg"));
    move(rel, tmp.path("search/rel.jpg"));
    // A snapshot taken before scan and relink, to show below that relinking changes the paths and
    // leaves checksums and sizes alone.
    CategoryLists before;
    {
        CollectionFile file(collection(), test::fixedEnvironment());
        before = file.readCategory("Cat");
    }
    // Makes sure that the second entry really starts in relative form; without that the check of
    // the kept form would prove nothing.
    ASSERT_EQ(before.entries[1], "../pics/rel.jpg");
    const ScanReport report = scan({});
    ASSERT_TRUE(report.anyGathered());
    CollectionFile file(collection(), test::fixedEnvironment());
    EXPECT_EQ(RelinkCollection(file, report.results), 2u);
    // Read through a new object, so the check sees what was written to disk and not what the
    // relinking object holds in memory.
    CollectionFile reread(collection(), test::fixedEnvironment());
    const CategoryLists after = reread.readCategory("Cat");
    // The full entry stays full and the relative one stays relative, now leading from the
    // collection's folder to the output folder.
    EXPECT_EQ(after.entries, (std::vector<std::string>{tmp.path("out/full.jpg"), "../out/rel.jpg"}));
    EXPECT_EQ(after.crcs, before.crcs);
    EXPECT_EQ(after.sizes, before.sizes);
    // An empty list of names means every category.
    const VerifyReport verify = VerifyCollection(reread, {});
    EXPECT_TRUE(verify.allFine());
    EXPECT_EQ(verify.ok, 2u);
}

TEST_F(CheckTest, DryRunFindsButGathersNothing)
{
    const std::string a = addPicture("Cat", "pics/a.jpg", "alpha");
    move(a, tmp.path("search/a.jpg"));
    ScanOptions options;
    options.dryRun = true;
    // Set together with the dry run to show that the dry run wins: the found file stays in the
    // search folder.
    options.move = true;
    const ScanReport report = scan(options);
    ASSERT_EQ(report.results.size(), 1u);
    EXPECT_EQ(report.results[0].outcome, ScanOutcome::Found);
    // Found but not gathered: without a target there is nothing a relink could point to.
    EXPECT_TRUE(report.results[0].target.empty());
    EXPECT_FALSE(report.anyGathered());
    EXPECT_TRUE(fs::exists(tmp.path("search/a.jpg")));
    EXPECT_TRUE(fs::is_empty(tmp.path("out")));
}

TEST_F(CheckTest, MissingFoldersStopTheScanWithAReason)
{
    addPicture("Cat", "pics/a.jpg", "alpha");
    ScanOptions options;
    options.searchDir = tmp.path("nowhere");
    EXPECT_NE(scan(options).error.find("nowhere"), std::string::npos);
    // Clears the bad search folder, so that the helper fills in the existing one and only the
    // output folder is wrong.
    options = {};
    options.outputDir = tmp.path("no-out");
    EXPECT_EQ(scan(options).error, "Unable to continue...The output directory \"" + tmp.path("no-out") + "\" doesn't exist!");
}

TEST_F(CheckTest, VerifyReportsOkMissingAndChanged)
{
    addPicture("One", "pics/ok.jpg", "fine");
    const std::string gone = addPicture("One", "pics/gone.jpg", "gone");
    const std::string grown = addPicture("Two", "pics/grown.jpg", "size");
    const std::string edited = addPicture("Two", "pics/edited.jpg", "bytes");
    fs::remove(gone);
    tmp.write("pics/grown.jpg", "size, larger");
    // Same length as before, 5 bytes, so the size check passes and only the CRC gives the change
    // away. The grown picture above already fails on its size.
    tmp.write("pics/edited.jpg", "BYTES");
    CollectionFile file(collection(), test::fixedEnvironment());
    const VerifyReport report = VerifyCollection(file, {});
    EXPECT_FALSE(report.allFine());
    EXPECT_EQ(report.ok, 1u);
    EXPECT_EQ(report.missing, 1u);
    EXPECT_EQ(report.changed, 2u);
    ASSERT_EQ(report.categories.size(), 2u);
    EXPECT_EQ(report.categories[0].ok, 1u);
    EXPECT_EQ(report.categories[0].missing, 1u);
    EXPECT_EQ(report.categories[1].changed, 2u);
    // Only entries with a problem are listed, category by category: gone from the first, then
    // grown and edited from the second. The good one appears in the counts alone.
    ASSERT_EQ(report.problems.size(), 3u);
    EXPECT_EQ(report.problems[0].path, gone);
    EXPECT_EQ(report.problems[0].status, VerifyStatus::Missing);
    EXPECT_EQ(report.problems[1].reason, "size differs");
    EXPECT_EQ(report.problems[2].reason, "CRC differs");
    // One category by name, without regard to case.
    const VerifyReport two = VerifyCollection(file, {"two"});
    ASSERT_EQ(two.categories.size(), 1u);
    EXPECT_EQ(two.changed, 2u);
    EXPECT_EQ(two.missing, 0u);
}

// Pictures fine at their stored place are "in place", wherever the search folder is:
// never searched for, never gathered, never counted missing.
TEST_F(CheckTest, EntriesInPlaceOutsideTheSearchFolderAreNotMissing)
{
    addPicture("Cat", "pics/one.jpg", "one");
    addPicture("Cat", "pics/two.jpg", "two", true);
    const std::string moved = addPicture("Cat", "pics/moved.jpg", "moved");
    const std::string gone = addPicture("Cat", "pics/gone.jpg", "gone");
    const std::string edited = addPicture("Cat", "pics/edited.jpg", "edited");
    tmp.write("search/one.jpg", "one");  // a second copy does not make it missing
    move(moved, tmp.path("search/m.jpg"));
    fs::remove(gone);
    tmp.write("pics/edited.jpg", "EDITED");  // at its place but changed: looked for, not found
    const ScanReport report = scan({});
    ASSERT_EQ(report.results.size(), 5u);
    // In the order added: one, two, moved, gone, edited.
    const ScanOutcome expected[] = {ScanOutcome::InPlace, ScanOutcome::InPlace, ScanOutcome::Found,
                                    ScanOutcome::Missing, ScanOutcome::Missing};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(report.results[i].outcome, expected[i]) << report.results[i].entry;
    EXPECT_EQ(ScanLogLine(report.results[0]), "In place: " + tmp.path("pics/one.jpg"));
    // The log shows the entry as it is stored, so a relative one is not spelled out.
    EXPECT_EQ(ScanLogLine(report.results[1]), "In place: ../pics/two.jpg");
    EXPECT_EQ(report.summary.inPlace, 2u);
    EXPECT_EQ(report.summary.missing, 2u);
    EXPECT_EQ(ScanSummaryLine(report.summary, false),
              "Scan finished: found 1, in place 2, copied 1, moved 0, already there 0, missing 2, skipped 0, failed 0");
    // Only m.jpg was gathered. The second copy of one.jpg in the search folder is left alone
    // because its entry is in place.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path("out")), fs::directory_iterator()), 1);
}

// Working folder for one test, put back after it.
class InFolder {
public:
    // The old folder is stored before the change, as the initializer runs ahead of the body.
    explicit InFolder(const std::string& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    // The working folder belongs to the whole process, so later tests would start in the wrong
    // place without this. It also runs before the fixture goes, and so leaves the temporary folder
    // before that is removed.
    ~InFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

// Output and search folders given relative to the working folder, which is not the
// collection's: the relinked entries still lead to the gathered files.
TEST_F(CheckTest, RelinkWithARelativeOutputFolderLeadsToTheGatheredFiles)
{
    const std::string full = addPicture("Cat", "pics/full.jpg", "full", false);
    const std::string rel = addPicture("Cat", "pics/rel.jpg", "relative", true);
    move(full, tmp.path("search/full.jpg"));
    move(rel, tmp.path("search/rel.jpg"));
    fs::create_directories(tmp.path("work/deeper"));
    // Two levels below the temporary folder, so "../../out" leads to its out folder. Read from the
    // collection's folder, one level down, the same text would lead outside the temporary folder.
    InFolder here(tmp.path("work/deeper"));
    ScanOptions options;
    options.searchDir = "../../search";
    options.outputDir = "../../out";
    const ScanReport report = scan(options);
    ASSERT_EQ(report.results.size(), 2u);
    // The results hold full paths although the options were relative, so they stay valid whatever
    // folder a later step resolves them from.
    EXPECT_EQ(report.results[0].foundAt, tmp.path("search/full.jpg"));
    EXPECT_EQ(report.results[1].target, tmp.path("out/rel.jpg"));
    CollectionFile file(collection(), test::fixedEnvironment());
    EXPECT_EQ(RelinkCollection(file, report.results), 2u);
    CollectionFile reread(collection(), test::fixedEnvironment());
    EXPECT_EQ(reread.readCategory("Cat").entries, (std::vector<std::string>{tmp.path("out/full.jpg"), "../out/rel.jpg"}));
    EXPECT_TRUE(VerifyCollection(reread, {}).allFine());
}

// Entries as Windows writes them: relative ones with backslashes resolve here; full ones
// are missing "written on Windows" and found by content.
TEST_F(CheckTest, EntriesWrittenOnWindows)
{
    const std::string aqua = addPicture("Win", "pics/Aqua.jpg", "aqua", true);
    const std::string x = addPicture("Win", "pics/x.jpg", "drive letter");
    const std::string y = addPicture("Win", "pics/y.jpg", "network share");
    {
        CollectionFile file(collection(), test::fixedEnvironment());
        CategoryLists lists = file.readCategory("Win");
        // Only the entries are replaced; checksums and sizes remain those of the real pictures,
        // which lets the scan find the two full ones by content.
        lists.entries = {"..\\pics\\Aqua.jpg", "C:\\Photos\\2019\\x.jpg", "\\\\nas\\share\\y.jpg"};
        file.writeCategory("Win", lists, "Check_");
        file.update();
    }
    move(x, tmp.path("search/2019/x.jpg"));
    move(y, tmp.path("search/y-renamed.jpg"));
    CollectionFile file(collection(), test::fixedEnvironment());
    EXPECT_EQ(collection::resolveEntry(collection(), "..\\pics\\Aqua.jpg"), aqua);
    const VerifyReport verify = VerifyCollection(file, {});
    EXPECT_EQ(verify.ok, 1u);
    ASSERT_EQ(verify.problems.size(), 2u);
    for (const VerifyProblem& p : verify.problems) {
        EXPECT_EQ(p.status, VerifyStatus::Missing);
        EXPECT_EQ(p.reason, "written on Windows");
        // A full Windows path has no meaning here, so it is reported as stored and not joined to
        // the collection's folder.
        EXPECT_EQ(p.path, p.entry);
    }
    const ScanReport report = scan({});
    ASSERT_EQ(report.results.size(), 3u);
    EXPECT_EQ(report.results[0].outcome, ScanOutcome::InPlace);
    EXPECT_EQ(report.results[1].foundAt, tmp.path("search/2019/x.jpg"));
    EXPECT_EQ(report.results[2].foundAt, tmp.path("search/y-renamed.jpg"));
    EXPECT_EQ(file.readCategory("Win").entries[1], "C:\\Photos\\2019\\x.jpg") << "a scan alone rewrites nothing";
    EXPECT_EQ(RelinkCollection(file, report.results), 2u);
    // The first entry was in place and keeps its backslashes. The two others were full paths and
    // become full paths of this system, under the names of the found files.
    EXPECT_EQ(file.readCategory("Win").entries,
              (std::vector<std::string>{"..\\pics\\Aqua.jpg", tmp.path("out/x.jpg"), tmp.path("out/y-renamed.jpg")}));

    // A file whose own name holds the backslash wins over the reading as separators.
    const std::string literal = tmp.write("coll/..\\pics\\Aqua.jpg", "odd name");
    EXPECT_EQ(collection::resolveEntry(collection(), "..\\pics\\Aqua.jpg"), literal);
}

TEST(GatherTest, MoveAcrossFileSystemsCopiesComparesAndRemoves)
{
    struct stat a {}, b {};
    test::TempFolder tmp;
    // Device numbers tell file systems apart. The test needs two different ones, as a plain rename
    // would do within one and the copying would not be exercised.
    if (::stat("/dev/shm", &b) != 0 || ::stat(tmp.path().c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    QTemporaryDir other(QStringLiteral("/dev/shm/kalmora-gather-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const std::string source = other.path().toStdString() + "/pic.jpg";
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before it is gathered.
    std::ofstream(source, std::ios::binary) << "across";
    const GatherResult r = GatherFile(source, tmp.path(), true);
    EXPECT_EQ(r.outcome, GatherOutcome::Moved) << r.error;
    EXPECT_EQ(readFile(tmp.path("pic.jpg")), "across");
    // A move has to remove its source itself here, because a rename cannot cross file systems.
    EXPECT_FALSE(fs::exists(source));
}

TEST(GatherTest, UnreadableSourceFailsAndLeavesNothing)
{
    test::TempFolder tmp;
    fs::create_directories(tmp.path("out"));
    const GatherResult r = GatherFile(tmp.path("absent.jpg"), tmp.path("out"), false);
    EXPECT_EQ(r.outcome, GatherOutcome::Failed);
    // The error names the file that failed, so a message from a long run can be traced to its
    // picture.
    EXPECT_NE(r.error.find("absent.jpg"), std::string::npos);
    // Neither an empty target nor a half-written temporary file may stay behind after a failure.
    EXPECT_TRUE(fs::is_empty(tmp.path("out")));
}

} // namespace
} // namespace kalmora
