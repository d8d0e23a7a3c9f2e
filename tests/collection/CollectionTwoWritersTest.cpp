/*
 * Checks that two writers of one collection do not lose each other's changes. The first test feeds
 * the merge function hand-built sections: a common base, my version and theirs. The others work on
 * a real file, through two objects in one process, through two processes at once, and with the
 * file made read-only. Changes to different things are joined, while changes to the same thing are
 * reported as conflicts and the later write is refused. The small helpers up front build sections
 * in the numbered form the file uses.
 */
#include "CollectionTestSupport.h"
#include "collection/CollectionFile.h"
#include "collection/CollectionMerge.h"
#include "support/WriterProcesses.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace kalmora::test {
namespace {

// Items are numbered from 1 after the count: Beach and Hills give "Count=2", "1=Beach", "2=Hills".
IniSectionLines list(const std::string& name, std::initializer_list<std::string> items)
{
    IniSectionLines s{name, {"Count=" + std::to_string(items.size())}};
    int i = 0;
    for (const std::string& item : items)
        s.lines.push_back(std::to_string(++i) + "=" + item);
    return s;
}

// A category's three lists, each entry with a CRC and size made from its name.
IniSections category(const std::string& name, std::initializer_list<std::string> entries)
{
    // An entry "a" gets the CRC "Ca" and the size 1, so a merged CRC list shows which entry each
    // line belongs to.
    IniSectionLines cat = list("Cat_" + name, entries), crc{"CRC_" + name, {}}, check{"Check_" + name, {}};
    crc.lines.push_back("Count=" + std::to_string(entries.size()));
    // Copied while crc holds just its Count line; after the loop the copy would bring the CRC
    // lines along.
    check.lines = crc.lines;
    int i = 0;
    for (const std::string& e : entries) {
        ++i;
        crc.lines.push_back(std::to_string(i) + "=C" + e);
        check.lines.push_back(std::to_string(i) + "=" + std::to_string(e.size()));
    }
    return {cat, crc, check};
}

IniSections join(std::initializer_list<IniSections> parts)
{
    IniSections all;
    for (const IniSections& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The result points into the sections passed in, so they must outlive it. The name has to match
// exactly, and null means there is no such section.
const IniSectionLines* section(const IniSections& sections, const std::string& name)
{
    for (const IniSectionLines& s : sections)
        if (s.name == name)
            return &s;
    return nullptr;
}

TEST(CollectionMerge, ChangesOfTwoWritersJoinWhereTheyCanAndConflictElsewhere)
{
    // The base is what both writers started from. Without it, an entry found on one side only
    // could be either added there or removed on the other.
    const IniSectionLines header{"Header", {"Title=Trip", "ModifiedBy=ann", "ModifiedTime=10:00"}};
    const IniSections base = join({{header, list("Categories", {"Beach"})}, category("Beach", {"a", "b", "c"})});
    struct Case {
        const char* what;
        IniSections mine, theirs;
        // A conflict is named by section and key for a header value, as in "Header/Title", and by
        // section alone for a list, as in "Cat_Beach".
        std::vector<std::string> conflicts;
        // Expected sections of the result, by name (only those named are checked).
        IniSections expected;
    };
    // In the first case the base is a, b, c. Mine drops b and adds m, theirs drops c and adds t.
    // Both removals hold, and the additions follow what is left, theirs before mine: a, t, m. The
    // CRC and size lists must be renumbered along with the entries.
    const Case cases[] = {
        {"entries added on both sides, one removed on each",
         join({{header, list("Categories", {"Beach"})}, category("Beach", {"a", "c", "m"})}),
         join({{header, list("Categories", {"Beach"})}, category("Beach", {"a", "b", "t"})}),
         {},
         category("Beach", {"a", "t", "m"})},
        {"categories added on both sides, each with its lists",
         join({{header, list("Categories", {"Beach", "Hills"})}, category("Beach", {"a", "b", "c"}),
               category("Hills", {"h"})}),
         join({{header, list("Categories", {"Beach", "Town"})}, category("Beach", {"a", "b", "c"}),
               category("Town", {"t"})}),
         {},
         join({{list("Categories", {"Beach", "Town", "Hills"})}, category("Hills", {"h"}), category("Town", {"t"})})},
        {"both stamp the header: the stamp is mine, their title stays",
         join({{IniSectionLines{"Header", {"Title=Trip", "ModifiedBy=bob", "ModifiedTime=11:00"}},
                list("Categories", {"Beach"})},
               category("Beach", {"a", "b", "c"})}),
         join({{IniSectionLines{"Header", {"Title=Summer", "ModifiedBy=cat", "ModifiedTime=12:00"}},
                list("Categories", {"Beach"})},
               category("Beach", {"a", "b", "c"})}),
         {},
         {IniSectionLines{"Header", {"Title=Summer", "ModifiedBy=bob", "ModifiedTime=11:00"}}}},
        {"both retitle: a conflict",
         join({{IniSectionLines{"Header", {"Title=Mine", "ModifiedBy=ann", "ModifiedTime=10:00"}},
                list("Categories", {"Beach"})},
               category("Beach", {"a", "b", "c"})}),
         join({{IniSectionLines{"Header", {"Title=Theirs", "ModifiedBy=ann", "ModifiedTime=10:00"}},
                list("Categories", {"Beach"})},
               category("Beach", {"a", "b", "c"})}),
         {"Header/Title"},
         {}},
        {"a category erased on one side and added to on the other: a conflict",
         join({{header, list("Categories", {})}}),
         join({{header, list("Categories", {"Beach"})}, category("Beach", {"a", "b", "c", "t"})}),
         {"Cat_Beach"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CollectionMerge merge = MergeCollectionChanges(base, c.mine, c.theirs);
        EXPECT_EQ(merge.conflicts, c.conflicts);
        // The conflict cases expect no sections, so for them only the conflict names are checked.
        for (const IniSectionLines& want : c.expected) {
            const IniSectionLines* got = section(merge.sections, want.name);
            // Stops the test here, as the next line reads through the pointer.
            ASSERT_NE(got, nullptr) << want.name;
            EXPECT_EQ(got->lines, want.lines) << want.name;
        }
    }
}

class CollectionTwoWritersTest : public ::testing::Test {
protected:
    TempFolder tmp;
    std::string file = tmp.path("Albums/Holiday.Kalmora");

    void SetUp() override
    {
        // Shared is listed but has no sections yet, so the first picture added has to create them.
        tmp.write("Albums/Holiday.Kalmora", crlf({"[Header]", "Title=Trip", "", "[Categories]", "Count=1",
                                                  "1=Shared", ""}));
    }
    static CollectionEnvironment environment()
    {
        CollectionEnvironment env = fixedEnvironment();
        // Every picture gets the same CRC and size without a look at the disk, so the tests can
        // use /p/ paths that need not exist.
        env.fileFacts = [](const std::string&) { return CollectionEnvironment::FileFacts{"0000ABCD", 10}; };
        return env;
    }
};

// Two windows on one collection, each adding pictures and stamping as it goes.
TEST_F(CollectionTwoWritersTest, TwoOpenCopiesKeepEachOthersEntriesAndRefuseToOverwriteAConflict)
{
    // Both are opened before either writes, so they start from the same state and each later finds
    // changes it did not make.
    auto one = std::make_unique<CollectionFile>(file, environment());
    auto two = std::make_unique<CollectionFile>(file, environment());
    // The turns alternate, so nearly every addition meets a file the other object has changed
    // since. The merged order below follows the turns: one0, two0, one1 and so on.
    for (int i = 0; i < 3; ++i) {
        one->addToCategory("Shared", "/p/one" + std::to_string(i) + ".jpg", false);
        two->addToCategory("Shared", "/p/two" + std::to_string(i) + ".jpg", false);
    }
    EXPECT_TRUE(two->mergedOnUpdate());
    // A third object reads the file afresh, so the check does not rest on what either writer holds
    // in memory.
    EXPECT_EQ(CollectionFile(file, environment()).readCategory("Shared").entries,
              (std::vector<std::string>{"/p/one0.jpg", "/p/two0.jpg", "/p/one1.jpg", "/p/two1.jpg", "/p/one2.jpg",
                                        "/p/two2.jpg"}));

    // Both retitle it: the second is refused and the file keeps the first one's title.
    CollectionHeader h = one->readHeader();
    // Only the title differs between the two writes. Both start from "Trip", so "One" is on disk
    // when the second object tries to turn "Trip" into "Two".
    h.title = "One";
    one->writeHeader(h);
    h.title = "Two";
    EXPECT_THROW(two->writeHeader(h), CollectionChangedError);
    EXPECT_NE(readFile(file).find("Title=One"), std::string::npos);
    // Read again, the second writes on top of what is there.
    two->reload();
    // Six pictures are already stored, so this one takes place 7.
    two->addToCategory("Shared", "/p/two3.jpg", false);
    // This object has not read the file since two3 was added, and closing it must not take that
    // entry out again.
    one.reset();
    two.reset();
    const std::string text = readFile(file);
    EXPECT_NE(text.find("Title=One"), std::string::npos);
    EXPECT_NE(text.find("7=/p/two3.jpg"), std::string::npos);
}

TEST_F(CollectionTwoWritersTest, TwoProcessesAddingAtOnceKeepEveryEntryAndCategory)
{
    // Each process adds this many pictures to Shared, under its own name, and both names must also
    // end up as categories.
    constexpr int kEach = 100;
    const auto outcomes = runWritersAtOnce({{"collection", QString::fromStdString(file), "one", QString::number(kEach)},
                                            {"collection", QString::fromStdString(file), "two", QString::number(kEach)}});
    for (const WriterOutcome& o : outcomes) {
        // An exit code means something only for a process that has ended, so this is checked
        // first.
        ASSERT_TRUE(o.finished);
        EXPECT_EQ(o.exitCode, 0) << o.errors.toStdString();
    }
    CollectionFile result(file, environment());
    const CategoryLists shared = result.readCategory("Shared");
    const std::set<std::string> entries(shared.entries.begin(), shared.entries.end());
    // The set counts distinct entries and the list counts all of them. Both being 200 means that
    // none was lost and none was stored twice.
    EXPECT_EQ(entries.size(), size_t(2 * kEach));
    EXPECT_EQ(shared.entries.size(), size_t(2 * kEach));
    EXPECT_EQ(shared.crcs.size(), shared.entries.size());
    const std::vector<std::string> names = result.categories();
    // Compared as a set, because the order of the two new categories depends on which process got
    // there first.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"Shared", "one", "two"}));
}

TEST_F(CollectionTwoWritersTest, AReadOnlyCollectionIsNotReplaced)
{
    const std::string before = readFile(file);
    // Only the file loses its write permission. The folder stays writable, and there a rename over
    // a read-only file would still succeed, so the file's own mode has to be respected.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    CollectionFile collection(file, environment());
    EXPECT_THROW(collection.addToCategory("Shared", "/p/a.jpg", false), IniFileReadOnlyError);
    // Its own changes can still be kept under another name.
    const std::string copy = tmp.path("Albums/Copy.Kalmora");
    // The refused addition is still held in memory, which is why the copy contains the picture
    // although the original does not.
    collection.writeCopy(copy);
    EXPECT_NE(readFile(copy).find("1=/p/a.jpg"), std::string::npos);
    collection.reload();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask leaves just the permission bits. A replaced file could have the same bytes but
    // another mode, so both are compared.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(readFile(file), before);
}

} // namespace
} // namespace kalmora::test
