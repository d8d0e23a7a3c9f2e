/*
 * Checks the favourites list at three levels: adding a folder to a list in memory, storing the
 * list as a numbered section of an ini file, and gathering the pictures that lie in the listed
 * folders. The tests share no state; the two that touch the disk work in a temporary folder of
 * their own.
 */
#include "foundation/BigIniFile.h"
#include "support/TempFiles.h"
#include "tags/Favorites.h"

#include <gtest/gtest.h>

namespace kalmora {
namespace {

using test::crlf;
using test::readFile;
using test::TempFolder;

TEST(Favorites, AddingEndsTheFolderWithTheSeparatorAndComparesWithSamePath)
{
    std::vector<std::string> favs = {"/pics/"};
    const struct {
        const char* folder;
        int index;
    } cases[] = {
        {"/pics", -1},       // the delimiter is added before comparing
        {"/pics/", -1},
        {"/Pics", 1},        // another folder on Linux
        {"", -1},            // nothing to add
        {"/photos/2020/", 2},
    };
    // The list grows from row to row, so the order of the rows matters: "/Pics" is stored as
    // "/Pics/" at index 1, which puts "/photos/2020/" at 2. A result of -1 means the list stayed
    // as it was.
    for (const auto& c : cases)
        EXPECT_EQ(AddFavorite(favs, c.folder), c.index) << c.folder;
    EXPECT_EQ(favs, (std::vector<std::string>{"/pics/", "/Pics/", "/photos/2020/"}));
}

TEST(Favorites, StoredAsAListSectionOfTheSettings)
{
    TempFolder tmp;
    const std::string file = tmp.path("Settings.cfg");
    {
        TBigIniFile settings(file);
        WriteFavorites(settings, {"/pics/", "/photos/2020/"});
    }
    EXPECT_EQ(readFile(file), crlf({"[Favorites]", "Count=2", "1=/pics/", "2=/photos/2020/", ""}));
    {
        TBigIniFile settings(file);
        EXPECT_EQ(ReadFavorites(settings), (std::vector<std::string>{"/pics/", "/photos/2020/"}));
        WriteFavorites(settings, {});  // the only favourite deleted
    }
    EXPECT_EQ(readFile(file), crlf({"[Favorites]", "Count=0", ""}));
}

TEST(Favorites, GatheringTakesPicturesDirectlyInEachFolderOnce)
{
    TempFolder tmp;
    const std::string a1 = tmp.write("a/1.jpg"), a2 = tmp.write("a/2.PNG");
    tmp.write("a/notes.txt");
    tmp.write("a/sub/deep.jpg");  // subfolders are not collated
    const std::string b1 = tmp.write("b/1.gif");
    const std::string filter = " .jpg .jpeg .jpe .gif .bmp .png .wmf ";
    const std::vector<std::string> favs = {tmp.path("b"), tmp.path("missing"), tmp.path("a"), tmp.path("b")};
    // Folder b is listed twice and "missing" does not exist, yet the count is 3: one picture from
    // b and two from a. 2.PNG passes a filter that names only ".png".
    std::vector<std::string> got = GatherFavoriteFiles(favs, filter);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], tmp.path("b") + "/1.gif");  // folder by folder, in list order
    std::sort(got.begin() + 1, got.end());         // within a folder: the file system's order
    EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.end()), (std::vector<std::string>{a1, a2}));
    EXPECT_EQ(b1, tmp.path("b/1.gif"));
    EXPECT_TRUE(GatherFavoriteFiles({}, filter).empty());
}

} // namespace
} // namespace kalmora
