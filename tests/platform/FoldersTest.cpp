/*
 * Checks that IsFolder accepts folders and links to them, and that HomeFolder takes an absolute
 * HOME or else falls back to the user database.
 */
#include "platform/Platform.h"
#include "support/ScopedEnv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <pwd.h>
#include <unistd.h>

using namespace kalmora;
using kalmora::test::ScopedEnv;

TEST(Folders, IsFolderFollowsLinksAndRefusesEverythingElse)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    std::ofstream(root + "file") << "x";
    ASSERT_EQ(::symlink(dir.path().toStdString().c_str(), (root + "link").c_str()), 0);
    const std::pair<std::string, bool> cases[] = {
        {root, true}, {root + "link", true}, {root + "file", false}, {root + "missing", false}, {"", false}};
    for (const auto& [path, folder] : cases)
        EXPECT_EQ(IsFolder(path), folder) << path;
}

TEST(Folders, HomeFolderEndsWithTheSeparator)
{
    // Works out the expected fallback for the effective user from the same database, with the root
    // folder if there is no usable entry.
    const struct passwd* entry = ::getpwuid(::geteuid());
    const std::string fromDatabase = entry && entry->pw_dir && entry->pw_dir[0] ? entry->pw_dir : "/";
    // back() needs a non-empty string; the fallback to "/" above guarantees one.
    const auto withSlash = [](std::string s) { return s.back() == '/' ? s : s + "/"; };
    {
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(HomeFolder(), "/home/someone/");
    }
    {
        // A relative HOME would depend on the current folder, so it is passed over and the
        // database entry counts.
        ScopedEnv home("HOME", "relative/ignored");
        EXPECT_EQ(HomeFolder(), withSlash(fromDatabase));
    }
    {
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(HomeFolder(), withSlash(fromDatabase));
    }
}
