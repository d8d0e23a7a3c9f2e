/*
 * Exercises a collection file at two levels: the text rules for entries and section names, and the
 * reading and writing of categories on disk. The fixture gives each of its tests a temporary
 * folder and a fixed user and clock, so whole files can be compared as text. Where the stored
 * bytes matter, a test changes the file through an object in an inner scope, lets that object go
 * and then reads the file back. A category is spread over parallel entry, CRC and size lists,
 * which have to stay in step.
 */
#include "CollectionTestSupport.h"
#include "collection/CollectionFile.h"
#include "foundation/FileUtils.h"

#include <gtest/gtest.h>

namespace kalmora::test {
namespace {

using collection::relativeEntry;
using collection::resolveEntry;

struct RelativeCase {
    const char* collection;
    const char* picture;
    const char* entry;
};

TEST(CollectionFormat, RelativeEntriesAndTheirResolution)
{
    // In the Deep case the collection's folder is /a/b/c and the picture shares only /a with it,
    // so two ".." climb out of c and b, and x/y.jpg follows.
    const RelativeCase cases[] = {
        {"/albums/Holiday.Kalmora", "/albums/Pictures/Beach/shell.jpg", "Pictures/Beach/shell.jpg"},
        {"/albums/Holiday.Kalmora", "/albums/cover.jpg", "cover.jpg"},
        {"/albums/Holiday.Kalmora", "/other/x.jpg", "../other/x.jpg"},
        // Folder names are paths: on Linux /Albums is not /albums.
        {"/albums/Holiday.Kalmora", "/Albums/y.jpg", "../Albums/y.jpg"},
        {"/a/b/c/Deep.Kalmora", "/a/x/y.jpg", "../../x/y.jpg"},
        {"/Root.Kalmora", "/a/b.jpg", "a/b.jpg"},
        {"/a/b/Up.Kalmora", "/z.jpg", "../../z.jpg"},
        {"/a//b/Doubled.Kalmora", "/a/b/c.jpg", "c.jpg"},
    };
    for (const RelativeCase& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(relativeEntry(c.collection, c.picture), c.entry);
        // Resolving the entry has to lead back to the same picture path. The row with the doubled
        // slash is checked in one direction only.
        if (std::string(c.collection).find("//") == std::string::npos) {
            EXPECT_EQ(resolveEntry(c.collection, c.entry), c.picture);
        }
    }
    // A collection named without a drive part shares none with the picture: full path.
    EXPECT_EQ(relativeEntry("Loose.Kalmora", "/a/b.jpg"), "/a/b.jpg");
    // Full-path entries are used as stored; "." and ".." are taken from the collection's folder.
    EXPECT_EQ(resolveEntry("/albums/H.Kalmora", "/elsewhere/p.jpg"), "/elsewhere/p.jpg");
    EXPECT_EQ(resolveEntry("/albums/H.Kalmora", "./x/../p.jpg"), "/albums/p.jpg");
    // There are more ".." here than folders to leave: the first one leaves /albums and the rest
    // stay at the root.
    EXPECT_EQ(resolveEntry("/albums/H.Kalmora", "../../../p.jpg"), "/p.jpg");
}

TEST(CollectionFormat, SectionNamesAndLinesAreCutAt255Bytes)
{
    const std::string name(260, 'n');
    // The limit includes the prefix: the 4 bytes of "Cat_" leave 251 for the name.
    EXPECT_EQ(collection::sectionName("Cat_", name), "Cat_" + std::string(251, 'n'));
    EXPECT_EQ(collection::sectionName("Check_", "Beach"), "Check_Beach");
    // The number and the equals sign count too: "1=" plus 253 bytes makes 255. At place 10 the
    // prefix is one byte longer, so the same entry no longer fits.
    EXPECT_TRUE(collection::entryFits(1, std::string(253, 'p')));
    EXPECT_FALSE(collection::entryFits(1, std::string(254, 'p')));
    EXPECT_FALSE(collection::entryFits(10, std::string(253, 'p')));
}

class CollectionFileTest : public ::testing::Test {
protected:
    TempFolder tmp;
    std::string file = tmp.path("Albums/Holiday.Kalmora");
    // Some tests write the file with a plain ofstream, which creates no folders, so Albums must
    // exist first.
    void SetUp() override { std::filesystem::create_directories(tmp.path("Albums")); }
    // Each call makes a separate object on the same path, so a seed must be on disk before the
    // call.
    std::unique_ptr<CollectionFile> open() { return std::make_unique<CollectionFile>(file, fixedEnvironment()); }
};

TEST_F(CollectionFileTest, SamePictureTwiceIsStoredOnceButCaseMakesAnotherPicture)
{
    const std::string lower = tmp.write("Albums/p/x.jpg", "one");
    // Both contents are 3 bytes long, so size cannot tell the two pictures apart; path and CRC do.
    const std::string upper = tmp.write("Albums/p/X.jpg", "two");
    auto c = open();
    EXPECT_EQ(c->addToCategory("Beach", lower, false), CollectionFile::AddResult::Added);
    EXPECT_EQ(c->addToCategory("Beach", lower, false), CollectionFile::AddResult::Duplicate);
    EXPECT_EQ(c->addToCategory("Beach", upper, false), CollectionFile::AddResult::Added);
    // Relative on: the same file gives another stored form and is stored again, as the
    // entries compare in their stored form.
    EXPECT_EQ(c->addToCategory("Beach", lower, true), CollectionFile::AddResult::Added);
    EXPECT_EQ(c->addToCategory("Beach", lower, true), CollectionFile::AddResult::Duplicate);

    // The category was added as "Beach". Its name is matched without regard to case, unlike the
    // entries inside it.
    const CategoryLists lists = c->readCategory("beach");
    EXPECT_EQ(lists.entries, (std::vector<std::string>{lower, upper, "p/x.jpg"}));
    // The lists match by position, so the relative entry in third place repeats the CRC of the
    // first.
    EXPECT_EQ(lists.crcs, (std::vector<std::string>{FileCRC(lower), FileCRC(upper), FileCRC(lower)}));
    EXPECT_EQ(lists.sizes, (std::vector<std::string>{"3", "3", "3"}));
}

TEST_F(CollectionFileTest, MissingPictureIsStoredWithEmptyCrcAndSizeMinusOne)
{
    auto c = open();
    // A missing file is still added. The empty CRC and the -1 fill its places, which keeps the
    // three lists equally long.
    c->addToCategory("Beach", tmp.path("gone.jpg"), false);
    const CategoryLists lists = c->readCategory("Beach");
    EXPECT_EQ(lists.crcs, std::vector<std::string>{""});
    EXPECT_EQ(lists.sizes, std::vector<std::string>{"-1"});
}

TEST_F(CollectionFileTest, CheckSectionKeepsTheSpellingItWasCreatedWith)
{
    const std::string pic = tmp.write("Albums/a.jpg", "abc");
    // The temporary stream closes at the end of the statement, so the seed is complete before the
    // collection is opened. Binary mode keeps the line ends as crlf made them.
    std::ofstream(file, std::ios::binary) << crlf({"[Categories]", "Count=1", "1=Beach", "", "[Cat_Beach]", "Count=0",
                                                  "", "[CRC_Beach]", "Count=0", "", "[CHECK_Beach]", "Count=0", ""});
    {
        auto c = open();
        ASSERT_EQ(c->addToCategory("Beach", pic, true), CollectionFile::AddResult::Added);
        EXPECT_EQ(c->readCategory("Beach").sizes, std::vector<std::string>{"3"});
    }
    const std::string text = readFile(file);
    // The 3 is the size of "abc", added to the section already there; a second section under the
    // other spelling would split the list.
    EXPECT_NE(text.find("[CHECK_Beach]\r\nCount=1\r\n1=3\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Check_"), std::string::npos) << text;

    // Removing writes "CHECK_", which finds the section spelled "Check_" the same way.
    std::ofstream(file, std::ios::binary) << crlf({"[Cat_Sea]", "Count=1", "1=a.jpg", "", "[CRC_Sea]", "Count=1",
                                                  "1=352441C2", "", "[Check_Sea]", "Count=1", "1=3", ""});
    {
        auto c = open();
        // The picture is given by its full path while the file holds the relative "a.jpg", so the
        // match cannot rest on the stored text alone.
        EXPECT_TRUE(c->removeFromCategory("Sea", pic));
    }
    // Emptied sections stay with Count=0, and the change adds a header stamped with the fixed user
    // and clock.
    EXPECT_EQ(readFile(file), crlf({"[Cat_Sea]", "Count=0", "", "[CRC_Sea]", "Count=0", "", "[Check_Sea]", "Count=0",
                                    "", "[Header]", "ModifiedBy=user1", "ModifiedDate=14/12/2023",
                                    "ModifiedTime=10:16:40", ""}));
}

TEST_F(CollectionFileTest, LongCategoryNameCutsSectionNamesAndItsListLine)
{
    // At 260 bytes the name is too long for every place it is stored, and each place cuts it
    // differently: 253 bytes are left after "1=", 251 after "Cat_" and 249 after "Check_".
    const std::string name(260, 'L');
    const std::string pic = tmp.write("Albums/a.jpg");
    {
        auto c = open();
        c->writeCategories({name});
        c->addToCategory(name, pic, true);
        // Asking with the full name must still reach the cut sections, so reading has to cut the
        // name just as writing does.
        EXPECT_EQ(c->readCategory(name).entries, std::vector<std::string>{"a.jpg"});
    }
    const std::string text = readFile(file);
    EXPECT_NE(text.find("\r\n1=" + std::string(253, 'L') + "\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Cat_" + std::string(251, 'L') + "]\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Check_" + std::string(249, 'L') + "]\r\n"), std::string::npos);
}

TEST_F(CollectionFileTest, EntryTooLongForALineIsRefusedAndNothingChanges)
{
    const std::string ok = tmp.write("Albums/ok.jpg");
    // The part below Albums alone is 120 + 1 + 140 + 4 = 265 bytes, over the 253 that fit after
    // "1=". Folder and file name are each short enough to be created.
    const std::string deep = tmp.write("Albums/" + std::string(120, 'd') + "/" + std::string(140, 'f') + ".jpg");
    {
        auto c = open();
        c->addToCategory("Beach", ok, false);
    }
    const std::string before = readFile(file);
    {
        auto c = open();
        EXPECT_EQ(c->addToCategory("Beach", deep, false), CollectionFile::AddResult::TooLong);
        // A refusal must not even mark the store as changed, or closing could write new header
        // stamps.
        EXPECT_FALSE(c->store().Modified());
    }
    EXPECT_EQ(readFile(file), before);
}

TEST_F(CollectionFileTest, CategoryWithoutSectionsReadsEmpty)
{
    std::ofstream(file, std::ios::binary) << crlf({"[Categories]", "Count=2", "1=Beach", "2=Hills", ""});
    auto c = open();
    EXPECT_EQ(c->categories(), (std::vector<std::string>{"Beach", "Hills"}));
    // A listed category may have no sections of its own: it reads as empty, and removing from it
    // reports false.
    EXPECT_TRUE(c->resolvedEntries("Hills").empty());
    EXPECT_FALSE(c->removeFromCategory("Hills", "/x.jpg"));
}

TEST_F(CollectionFileTest, BatchesWriteWhatOneAtATimeWrites)
{
    // Picture i holds i bytes, so the sizes differ and a CRC or size put in the wrong place shows
    // up in the comparison.
    std::vector<std::string> pics;
    for (int i = 0; i < 40; ++i)
        pics.push_back(tmp.write("Albums/p/" + std::to_string(i) + ".jpg", std::string(size_t(i), 'x')));
    pics.push_back(pics[3]);                        // twice in the list
    pics.push_back(tmp.path("Albums/p/gone.jpg"));  // missing

    // 7.jpg is already stored, so adding it meets an entry that was there before the run, not only
    // ones the run itself added.
    const std::string seed = crlf({"[Categories]", "Count=1", "1=Beach", "", "[Cat_Beach]", "Count=1", "1=p/7.jpg",
                                   "", "[CRC_Beach]", "Count=1", "1=00000000", "", "[Check_Beach]", "Count=1", "1=7",
                                   ""});
    // Both runs start from the same seed and use the same fixed clock, so any difference in the
    // text comes from the way of writing.
    auto run = [&](bool batch) {
        std::ofstream(file, std::ios::binary) << seed;
        {
            auto c = open();
            if (batch) {
                CategoryAppender a(*c, "Beach", true);
                for (const std::string& p : pics) {
                    auto prepared = a.prepare(p);
                    if (prepared.result == CollectionFile::AddResult::Added)
                        a.append(prepared.entry, c->environment().fileFacts(p));
                    // This runs for refused pictures as well, once for each picture, as
                    // addToCategory is called in the other branch.
                    a.touch();
                }
                // The additions go in before the remover is made, keeping the order of the other
                // branch: all additions, then all removals.
                a.flush();
                CategoryRemover r(*c, "Beach");
                for (size_t i = 0; i < pics.size(); i += 3)
                    r.remove(pics[i]);
                r.flush();
            } else {
                for (const std::string& p : pics)
                    c->addToCategory("Beach", p, true);
                for (size_t i = 0; i < pics.size(); i += 3)
                    c->removeFromCategory("Beach", pics[i]);
            }
        }
        return readFile(file);
    };
    const std::string oneByOne = run(false);
    EXPECT_EQ(run(true), oneByOne);
    // One seeded entry, 39 new ones from the 40 pictures and the missing one make 41; the repeated
    // picture adds nothing. Removing every third of 42 takes out 14 and leaves 27.
    EXPECT_NE(oneByOne.find("Count=27"), std::string::npos) << oneByOne;
}

} // namespace
} // namespace kalmora::test
