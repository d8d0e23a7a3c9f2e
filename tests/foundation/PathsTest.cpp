/*
 * Runs the path helpers over tables of inputs and expected results: splitting, testing for a file,
 * comparing, making a path full and wording a count. The tests share no state. The file test
 * builds its own entries in a temporary folder that is deleted when the test ends, and the
 * full-path test takes its expected prefix from the process's working folder.
 */
#include "foundation/Paths.h"
#include "foundation/TextUtils.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace kalmora;

TEST(Paths, SplitPath)
{
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/home/u/b.jpg", "/home/u/", "b.jpg"},
        {"b.jpg", "", "b.jpg"},
        {"/home/u/", "/home/u/", ""},
        {"/", "/", ""},
        {"", "", ""},
        {"/a b/c d.e.jpg", "/a b/", "c d.e.jpg"},
        {"a\\b.jpg", "", "a\\b.jpg"},  // a backslash is part of a Linux name
    };
    // The folder keeps its closing slash, so in these rows folder + name gives back the input: "/a
    // b/" + "c d.e.jpg".
    for (const auto& c : cases) {
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
    }
}

TEST(Paths, FileExistsCountsRegularFilesOnly)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    std::ofstream(root + "file.jpg") << "x";
    ASSERT_EQ(::mkdir((root + "folder").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo((root + "pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::symlink((root + "file.jpg").c_str(), (root + "link.jpg").c_str()), 0);
    ASSERT_EQ(::symlink((root + "gone.jpg").c_str(), (root + "broken.jpg").c_str()), 0);
    // Links are judged by their target: link.jpg leads to a regular file and counts, broken.jpg
    // leads to gone.jpg, which is not created, and does not.
    const std::pair<std::string, bool> cases[] = {
        {root + "file.jpg", true}, {root + "link.jpg", true},    {root + "folder", false},
        {root + "pipe.jpg", false}, {root + "broken.jpg", false}, {root + "missing.jpg", false},
        {"", false},
    };
    for (const auto& [path, exists] : cases)
        EXPECT_EQ(FileExists(path), exists) << path;
}

TEST(Paths, PathKeyAgreesWithSamePath)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"/p/a.jpg", "/p/a.jpg"}, {"/p/a.jpg", "/p/A.jpg"}, {"/p/ä.jpg", "/p/Ä.jpg"}, {"/p/a.jpg", "/p/a.jpg "}};
    // The expected value is SamePath's own answer, so the rows hold whether or not the platform
    // tells a.jpg from A.jpg.
    for (const auto& [a, b] : pairs)
        EXPECT_EQ(PathKey(a) == PathKey(b), SamePath(a, b)) << a << " / " << b;
}

TEST(Paths, AbsolutePathIsFullAgainstTheWorkingFolder)
{
    char buf[4096];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    const std::string cwd = buf;
    const struct {
        const char* path;
        std::string full;
    } cases[] = {
        {"out", cwd + "/out"},
        {"./out/", cwd + "/out"},
        {"a/../b/./c.jpg", cwd + "/b/c.jpg"},
        {"/x//y/../z/", "/x/z"},
        {"/", "/"},
    };
    // In "/x//y/../z/" the double slash shrinks to one, ".." cancels y and the closing slash goes,
    // which leaves "/x/z".
    for (const auto& c : cases)
        EXPECT_EQ(AbsolutePath(c.path), c.full) << c.path;
}

TEST(Paths, CountOfSaysOneInTheSingular)
{
    EXPECT_EQ(CountOf(0, "entry", "entries"), "0 entries");
    EXPECT_EQ(CountOf(1, "entry", "entries"), "1 entry");
    EXPECT_EQ(CountOf(2, "category", "categories"), "2 categories");
}
