// Listing a folder's pictures: the pictures of that folder alone, or the failure on the
// folder with the system's reason.

#include "workspace/FileListBuild.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace kalmora {
namespace {

// Covers three outcomes: a sorted comparison of a mixed folder, an empty but successful listing,
// and two failures checked for both path and message.
TEST(FileListBuildTest, ListsTheFoldersPicturesOrFailsOnTheFolderWithTheSystemsReason)
{
    test::TempFolder tmp;
    tmp.write("pics/b.png");
    tmp.write("pics/a.JPG");
    tmp.write("pics/notes.txt");
    // A picture one level down, which must stay out of the result because subfolders are not
    // entered.
    tmp.write("pics/sub/c.png");
    // Gives the folder an entry that is no picture, so the listing succeeds with nothing in it.
    tmp.write("empty/.keep");
    tmp.write("plain.png");

    Result<std::vector<std::string>> listed = listFolderPictures(tmp.path("pics") + "/");
    ASSERT_TRUE(listed.ok()) << listed.outcome().text();
    std::vector<std::string> files = listed.value();
    // Sorted first so that the check does not depend on the order the listing returns.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{tmp.path("pics/a.JPG"), tmp.path("pics/b.png")}));

    const Result<std::vector<std::string>> empty = listFolderPictures(tmp.path("empty") + "/");
    ASSERT_TRUE(empty.ok()) << empty.outcome().text();
    EXPECT_TRUE(empty.value().empty());

    struct Case {
        std::string folder;
        int error;
    };
    const Case cases[] = {
        {tmp.path("gone") + "/", ENOENT},
        {tmp.path("plain.png"), ENOTDIR},
    };
    for (const Case& c : cases) {
        const Result<std::vector<std::string>> failed = listFolderPictures(c.folder);
        ASSERT_FALSE(failed.ok()) << c.folder;
        // The failure carries the folder exactly as passed, including the trailing slash in the
        // first case.
        EXPECT_EQ(failed.outcome().file(), c.folder);
        EXPECT_EQ(failed.outcome().message(), std::strerror(c.error)) << c.folder;
    }
}

} // namespace
} // namespace kalmora
