/*
 * Covers the way from set files into a collection. Entries are first cut down to paths, then whole
 * files go through the two readers, including a set the exporter has just written and files with
 * damaged or oversized content. The last two tests feed path lists to an importer working on a
 * collection file and check the counts, the progress calls and the saved result. Each test works
 * in its own temporary folder, so no order between them matters.
 */
#include "collection/CollectionTestSupport.h"
#include "interchange/SetExport.h"
#include "interchange/SetFile.h"
#include "interchange/SetImport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kalmora::test {
namespace {

using namespace sets;

TEST(SetEntries, PathIsTheTrimmedTextBeforeTheFirstBar)
{
    // Only text in front of a bar counts, and the first bar ends it: "/p/a.jpg|b.jpg|" gives
    // "/p/a.jpg". Trimming removes control characters such as \x01 and \x7F as well as blanks and
    // tabs. An entry with no bar gives an empty path, even if it looks like one.
    const std::pair<std::string, std::string> cases[] = {
        {"/p/sea.jpg|Fit||", "/p/sea.jpg"},
        {"  /p/with blank.jpg \t|Fit||", "/p/with blank.jpg"},
        {"\x01/p/ctrl.jpg\x7F|Centre|x|y", "/p/ctrl.jpg"},
        {"/p/a.jpg|b.jpg|", "/p/a.jpg"},
        {"relative/x.png|Fit||", "relative/x.png"},
        {"/p/no-bar.jpg", ""},
        {"|Fit||", ""},
        {"   |", ""},
        {"", ""},
    };
    for (const auto& [entry, path] : cases)
        EXPECT_EQ(SetEntryPath(entry), path) << entry;
    EXPECT_EQ(SetEntry("/p/x.jpg"), "/p/x.jpg|Fit||");
    EXPECT_EQ(SetEntryPath(SetEntry("/p/x.jpg")), "/p/x.jpg");
}

TEST(SetFiles, ReadersTakeWhatTheirFormatSays)
{
    TempFolder tmp;
    const std::string set = tmp.write("Summer 2020.set", crlf({"[Files]", "Count=4", "1= /p/a.jpg |Fit||",
                                                               "2=/p/no-bar.jpg", "3=|Fit||", "4=/p/b.jpg|Fit||", "",
                                                               "[Other]", "Title=not this one", ""}));
    SetContents contents = ReadSetFile(set);
    // The only Title stands under [Other], so it must not be taken for the title of the set.
    EXPECT_EQ(contents.title, "");
    // Entries 2 (no bar) and 3 (nothing before the bar) stay in the list as empty paths, so
    // positions still match the numbers in the file.
    EXPECT_EQ(contents.paths(), (std::vector<std::string>{"/p/a.jpg", "", "", "/p/b.jpg"}));
    // An untitled set takes its category from the file name without folder and extension; once a
    // title is set, it wins.
    EXPECT_EQ(CategoryOfSet(contents, set), "Summer 2020");
    contents.title = "Beach";
    EXPECT_EQ(CategoryOfSet(contents, set), "Beach");

    // The same lines in a BrowseAdd file are paths as they stand.
    const std::string browse = tmp.write("x.svBrowseAdd", crlf({"[Images]", "Count=3", "1= /p/a.jpg |Fit||",
                                                                "2=/p/no-bar.jpg", "3=", "", "[Files]", "Count=0", ""}));
    EXPECT_EQ(ReadBrowseAddFile(browse), (std::vector<std::string>{" /p/a.jpg |Fit||", "/p/no-bar.jpg", ""}));
    // Each reader keeps to its own section: the set file has no [Images], and the [Files] section
    // of the BrowseAdd file has a Count of 0.
    EXPECT_TRUE(ReadBrowseAddFile(set).empty());
    EXPECT_TRUE(ReadSetFile(browse).entries.empty());
}

TEST(SetFiles, ExportedSetsReadBackToTheSamePictures)
{
    TempFolder tmp;
    const std::vector<std::string> pictures = {tmp.write("p/a b.jpg"), tmp.write("p/c.png")};
    {
        // The block ends the writer's life before the export opens the same file.
        TBigIniFile c(tmp.path("c.Kalmora"));
        c.WriteList("Categories", {"Beach"});
        c.WriteList("Cat_Beach", pictures);
    }
    SetExportFields fields{tmp.path("c.Kalmora"), "", tmp.path(), true, true};
    ASSERT_TRUE(ExportCollectionToSets(fields, {}, SetExportEnvironment::system()).completed);
    const SetContents back = ReadSetFile(tmp.path("Beach.set"));
    EXPECT_EQ(back.title, "Beach");
    EXPECT_EQ(back.paths(), pictures);
}

TEST(SetFiles, HostileFilesLoadQuicklyWithoutCrashing)
{
    TempFolder tmp;
    std::string junk;
    // 7919 is odd, so the values run through all 256 bytes before they repeat (0, 239, 222, ...),
    // line ends and NUL included. The junk is the same on every run, and the largest product,
    // 199999 * 7919, still fits a 32-bit int.
    for (int i = 0; i < 200000; ++i)
        junk += char((i * 7919) % 256);
    const std::string longEntry(10000, 'x');
    const std::pair<const char*, std::string> cases[] = {
        {"huge-count.set", crlf({"[Files]", "Count=2147483647", "1=/p/a.jpg|Fit||", ""})},
        {"negative-count.set", crlf({"[Files]", "Count=-5", "1=/p/a.jpg|Fit||", ""})},
        {"junk.set", junk},
        {"junk-after-header.set", "[Files]\r\nCount=99999999\r\n" + junk},
        {"long-entries.set", crlf({"[Header]", "Title=" + longEntry, "[Files]", "Count=2", "1=" + longEntry + "|Fit||",
                                   "2=/p/" + longEntry, ""})},
        {"empty.set", ""},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        const std::string path = tmp.write(name, content);
        const SetContents set = ReadSetFile(path);
        // No file here numbers more than two entries, whatever its Count claims. The
        // 10000-character title and paths must come back with 255 bytes at most.
        EXPECT_LE(set.entries.size(), 2u);
        EXPECT_LE(set.title.size(), 255u);
        for (const std::string& p : set.paths())
            EXPECT_LE(p.size(), 255u);
        EXPECT_LE(ReadBrowseAddFile(path).size(), 2u);
    }
    // A Count far beyond the lines reads no more entries than the section holds.
    EXPECT_EQ(ReadSetFile(tmp.path("huge-count.set")).paths().front(), "/p/a.jpg");

    // Names that are no regular file give nothing and never block.
    const std::string fifo = tmp.path("pipe.set");
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a reader
    // that simply opened the name would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {fifo, tmp.path(), tmp.path("missing.set")}) {
        EXPECT_TRUE(ReadSetFile(name).entries.empty()) << name;
        EXPECT_TRUE(ReadBrowseAddFile(name).empty()) << name;
    }
}

class SetImportTest : public ::testing::Test {
protected:
    // Must stay the first member: the initialisers below call it, and members are initialised in
    // order of declaration.
    TempFolder tmp;
    std::string collectionPath = tmp.path("Albums/Holiday.Kalmora");
    std::vector<std::string> pictures = {tmp.write("Albums/p/a.jpg", "aaa"), tmp.write("Albums/p/b.jpg", "bbbb"),
                                         tmp.write("elsewhere/c.jpg", "cc")};
};

TEST_F(SetImportTest, OneWritePerSetGivesTheFileOfOneByOneAdding)
{
    // Across both sets b.jpg comes twice and two names are no regular files (missing.jpg and the
    // folder p). Hence 3 added, 1 present and 2 missing below.
    const std::vector<std::string> firstSet = {pictures[0], tmp.path("Albums/p/missing.jpg"), pictures[1]};
    const std::vector<std::string> secondSet = {pictures[1], pictures[2], tmp.path("Albums/p")};
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative);
        // Both files are removed so that the second round does not start with the entries of the
        // first.
        std::filesystem::remove(collectionPath);
        const std::string byOne = tmp.path("Albums/ByOne.Kalmora");
        std::filesystem::remove(byOne);
        {
            CollectionFile one(byOne, fixedEnvironment());
            for (const auto* set : {&firstSet, &secondSet})
                for (const std::string& p : *set)
                    if (std::filesystem::is_regular_file(p))
                        one.addToCategory("Beach", p, relative);
        }
        SetImportCounts total;
        {
            CollectionFile file(collectionPath, fixedEnvironment());
            SetImporter importer(file, relative);
            std::vector<std::pair<size_t, size_t>> seen;
            total += importer.importSet("Beach", firstSet, [&](size_t j, size_t last) {
                seen.emplace_back(j, last);
                return true;
            });
            // The callback gets the zero-based index and the last index, so three names give 0 to
            // 2 of 2, and the missing one is reported too.
            EXPECT_EQ(seen, (std::vector<std::pair<size_t, size_t>>{{0, 2}, {1, 2}, {2, 2}}));
            total += importer.importSet("Beach", secondSet);
        }
        EXPECT_EQ(total.added, 3u);
        EXPECT_EQ(total.present, 1u);
        EXPECT_EQ(total.missing, 2u);
        EXPECT_EQ(readFile(collectionPath), readFile(byOne));
        CollectionFile check(collectionPath, fixedEnvironment());
        EXPECT_EQ(check.resolvedEntries("Beach"), pictures);
        // The stored text is relative to the collection's own folder, Albums, while the resolved
        // entries are full paths in both rounds.
        EXPECT_EQ(check.readCategory("Beach").entries.front(), relative ? "p/a.jpg" : pictures[0]);
    }
}

TEST_F(SetImportTest, UnreadablePicturesAndAStopAreReported)
{
    CollectionEnvironment env = fixedEnvironment();
    env.fileFacts = [](const std::string& p) -> CollectionEnvironment::FileFacts {
        if (p.ends_with("b.jpg"))
            throw std::system_error(EACCES, std::generic_category(), "Cannot read");
        return {"00000000", 1};
    };
    CollectionFile file(collectionPath, env);
    SetImporter importer(file, false);
    // Returning false at index 2 stops the import before c.jpg is taken. Index 0 is added and
    // index 1 fails in fileFacts, so one picture is added and one is unreadable.
    const SetImportCounts counts = importer.importSet("Beach", pictures, [](size_t j, size_t) { return j < 2; });
    EXPECT_EQ(counts.added, 1u);
    ASSERT_EQ(counts.unreadable.size(), 1u);
    EXPECT_TRUE(counts.unreadable[0].starts_with(pictures[1] + " (")) << counts.unreadable[0];
    EXPECT_EQ(file.readCategory("Beach").entries, std::vector<std::string>{pictures[0]});
}

} // namespace
} // namespace kalmora::test
