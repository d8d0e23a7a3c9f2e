#include "collection/FolderRelink.h"
#include "CollectionTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kalmora {
namespace {

using test::readFile;
namespace fs = std::filesystem;

// Trip: pictures once under <tmp>/old, now under <tmp>/new (a disk mounted elsewhere),
// one entry relative, one written on Windows, two that are not under the old folder.
class FolderRelinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(tmp.path("coll"));
        CollectionFile file(collection(), test::fixedEnvironment());
        file.writeCategories({"Trip"});
        const struct {
            const char* path;
            bool relative;
        } pictures[] = {
            {"old/2019/a.jpg", false},  // there, unchanged: rewritten
            {"old/b.jpg", false},       // gone: left, missing
            {"old/c.jpg", false},       // same size, other bytes: left, CRC differs
            {"old/d.jpg", false},       // other size: left, size differs
            {"old/r.jpg", true},        // relative: stays relative
            {"old2/z.jpg", false},      // a sibling folder whose name begins alike: not under old
            {"pics/o.jpg", false},      // elsewhere: not under old
            {"w.jpg", false},           // becomes the Windows entry below
        };
        for (const auto& p : pictures)
            file.addToCategory("Trip", tmp.write(p.path, std::string("bytes of ") + p.path), p.relative);
        CategoryLists lists = file.readCategory("Trip");
        lists.entries[7] = "C:\\Photos\\2019\\w.jpg";
        file.writeCategory("Trip", lists, "Check_");
        file.update();
        fs::rename(tmp.path("old"), tmp.path("new"));
        fs::remove(tmp.path("new/b.jpg"));
        tmp.write("new/c.jpg", "BYTES OF old/c.jpg");
        tmp.write("new/d.jpg", "longer bytes of old/d.jpg");
        tmp.write("new/2019/w.jpg", readFile(tmp.path("w.jpg")));
        fs::remove(tmp.path("w.jpg"));
    }
    std::string collection() const { return tmp.path("coll/Trip.Kalmora"); }
    test::TempFolder tmp;
};

TEST_F(FolderRelinkTest, RewritesOnlyWhereTheStoredPictureIsFound)
{
    const std::string before = readFile(collection());
    CollectionFile file(collection(), test::fixedEnvironment());
    const CategoryLists old = file.readCategory("Trip");
    const FolderRelinkReport plan = PlanFolderRelink(file, tmp.path("old"), tmp.path("new/"));
    ASSERT_EQ(plan.entries.size(), 5u);
    EXPECT_EQ(plan.rewritten, 2u);
    EXPECT_EQ(plan.missing, 1u);
    EXPECT_EQ(plan.differs, 2u);
    EXPECT_EQ(plan.outside, 3u);
    const std::string lines[] = {
        "Rewritten " + tmp.path("old/2019/a.jpg") + " -> " + tmp.path("new/2019/a.jpg"),
        "Left " + tmp.path("old/b.jpg") + ": no file at " + tmp.path("new/b.jpg"),
        "Left " + tmp.path("old/c.jpg") + ": CRC differs at " + tmp.path("new/c.jpg"),
        "Left " + tmp.path("old/d.jpg") + ": size differs at " + tmp.path("new/d.jpg"),
        "Rewritten ../old/r.jpg -> ../new/r.jpg",
    };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(FolderRelinkLine(plan.entries[i], false), lines[i]);
    EXPECT_EQ(FolderRelinkSummary(plan, true),
              "Would rewrite 2 entries, left 3 entries (1 missing, 2 of another size or CRC), 3 not under the old folder");
    EXPECT_EQ(readFile(collection()), before) << "planning writes nothing";

    EXPECT_EQ(ApplyFolderRelink(file, plan), 2u);
    CollectionFile reread(collection(), test::fixedEnvironment());
    const CategoryLists now = reread.readCategory("Trip");
    std::vector<std::string> expected = old.entries;
    expected[0] = tmp.path("new/2019/a.jpg");
    expected[4] = "../new/r.jpg";
    EXPECT_EQ(now.entries, expected);
    EXPECT_EQ(now.crcs, old.crcs);
    EXPECT_EQ(now.sizes, old.sizes);
}

// A Windows drive now reached under a Linux folder: matched without regard to case or
// slash; the entry becomes a full path of this system.
TEST_F(FolderRelinkTest, WindowsDriveToALinuxFolder)
{
    CollectionFile file(collection(), test::fixedEnvironment());
    const FolderRelinkReport plan = PlanFolderRelink(file, "c:/photos\\", tmp.path("new"));
    ASSERT_EQ(plan.entries.size(), 1u);
    EXPECT_EQ(plan.entries[0].outcome, FolderRelinkOutcome::Rewritten);
    EXPECT_EQ(plan.entries[0].newEntry, tmp.path("new/2019/w.jpg"));
    EXPECT_EQ(FolderRelinkSummary(plan, false),
              "Rewrote 1 entry, left 0 entries (0 missing, 0 of another size or CRC), 7 not under the old folder");
    EXPECT_EQ(ApplyFolderRelink(file, plan), 1u);
    EXPECT_EQ(VerifyCollection(file, {}).ok, 3u);  // z, o and w; the rest still name the old folder
}

} // namespace
} // namespace kalmora
