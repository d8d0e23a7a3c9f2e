#include "support/ScopedEnv.h"
#include "tools/Trash.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmora {
namespace {

namespace fs = std::filesystem;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

dev_t deviceOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : dev_t(-1);
}

std::string writeAt(const std::string& path, const std::string& content)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// A temporary folder; paths in it by their relative names.
struct Scratch {
    QTemporaryDir dir;
    std::string path(const std::string& relative = {}) const { return dir.path().toStdString() + "/" + relative; }
    std::string write(const std::string& relative, const std::string& content) { return writeAt(path(relative), content); }
};

TEST(Trash, NamesAndInfoPaths)
{
    const struct {
        const char* name;
        int n;
        const char* kept;
    } names[] = {{"a.jpg", 1, "a.jpg"}, {"a.jpg", 2, "a.2.jpg"}, {"archive.tar.gz", 3, "archive.tar.3.gz"},
                 {"README", 2, "README.2"}, {".hidden", 2, ".hidden.2"}};
    for (const auto& c : names)
        EXPECT_EQ(TrashName(c.name, c.n), c.kept) << c.name << " " << c.n;
    // A long name is shortened so that its .trashinfo fits, never in the middle of a character.
    std::string longName;
    for (int i = 0; i < 130; ++i)
        longName += "\xc3\xa9";  // é
    const std::string kept = TrashName(longName + ".jpg", 12);
    EXPECT_LE(kept.size() + 10, 255u);
    EXPECT_TRUE(kept.ends_with(".12.jpg"));
    EXPECT_EQ((kept.size() - std::string(".12.jpg").size()) % 2, 0u);  // whole two-byte characters

    EXPECT_EQ(TrashInfoPath("/home/u/My Pictures/50%/été.jpg"), "/home/u/My%20Pictures/50%25/%C3%A9t%C3%A9.jpg");
    EXPECT_EQ(TrashInfoPath("a-b_c.d!~*'()"), "a-b_c.d!~*'()");
}

// In the home trash: each file gets its .trashinfo, a second file of the same name and a
// stale file left in the trash keep theirs, and nothing is lost or replaced.
TEST(Trash, HomeTrashKeepsEveryFileAndItsOrigin)
{
    Scratch tmp;
    const test::ScopedEnv data("XDG_DATA_HOME", tmp.path("data"));
    const std::string one = tmp.write("pics/a.jpg", "first"), two = tmp.write("other/a.jpg", "second");
    const std::string three = tmp.write("third/a.jpg", "third");
    const std::string trash = tmp.path("data/Trash");
    EXPECT_EQ(HomeTrashFolder(), trash);

    const TrashOutcome first = MoveToTrash(one);
    ASSERT_EQ(first.result.status(), FileOpStatus::Done) << first.result.message();
    EXPECT_EQ(first.trashedAs, trash + "/files/a.jpg");
    EXPECT_FALSE(fs::exists(one));
    EXPECT_EQ(readFile(trash + "/files/a.jpg"), "first");
    const std::string info = readFile(trash + "/info/a.jpg.trashinfo");
    EXPECT_TRUE(std::regex_match(info, std::regex("\\[Trash Info\\]\nPath=" + TrashInfoPath(one)
                                                  + "\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
        << info;
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);

    ASSERT_EQ(MoveToTrash(two).result.status(), FileOpStatus::Done);
    EXPECT_EQ(readFile(trash + "/files/a.2.jpg"), "second");
    EXPECT_TRUE(readFile(trash + "/info/a.2.jpg.trashinfo").find("Path=" + TrashInfoPath(two)) != std::string::npos);

    // A file in files/ without its .trashinfo (another program died halfway) is not replaced.
    writeAt(trash + "/files/a.3.jpg", "stale");
    const TrashOutcome third = MoveToTrash(three);
    ASSERT_EQ(third.result.status(), FileOpStatus::Done);
    EXPECT_EQ(third.trashedAs, trash + "/files/a.4.jpg");
    EXPECT_EQ(readFile(trash + "/files/a.3.jpg"), "stale");
    EXPECT_FALSE(fs::exists(trash + "/info/a.3.jpg.trashinfo"));
    EXPECT_EQ(readFile(trash + "/files/a.4.jpg"), "third");

    EXPECT_EQ(MoveToTrash(one).result.status(), FileOpStatus::SourceMissing);
}

// A file on another volume goes to that volume's own trash; an administrator's .Trash
// that is not sticky is passed over.
TEST(Trash, AFileOnAnotherVolumeStaysOnIt)
{
    const std::string shm = "/dev/shm";
    Scratch tmp;
    if (deviceOf(shm) == dev_t(-1) || deviceOf(shm) == deviceOf(tmp.path()) || ::access(shm.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at " << shm;
    const test::ScopedEnv data("XDG_DATA_HOME", tmp.path("data"));
    QTemporaryDir there(QString::fromStdString(shm + "/kalmora-trash-XXXXXX"));
    ASSERT_TRUE(there.isValid());
    const std::string file = there.path().toStdString() + "/b c.png";
    writeAt(file, "volume");

    const std::string own = shm + "/.Trash-" + std::to_string(::getuid());
    const bool ownWasThere = fs::exists(own);
    const TrashOutcome out = MoveToTrash(file);
    ASSERT_EQ(out.result.status(), FileOpStatus::Done) << out.result.message();
    EXPECT_EQ(out.trashedAs.rfind(own + "/files/b c", 0), 0u) << out.trashedAs;
    EXPECT_EQ(deviceOf(out.trashedAs), deviceOf(shm));
    EXPECT_EQ(readFile(out.trashedAs), "volume");
    const std::string kept = fs::path(out.trashedAs).filename().string();
    // Paths in a volume's trash are relative to the volume's top.
    const std::string relative = file.substr(shm.size() + 1);
    EXPECT_NE(readFile(own + "/info/" + kept + ".trashinfo").find("\nPath=" + TrashInfoPath(relative) + "\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(tmp.path("data/Trash/files")));  // nothing came home
    fs::remove(out.trashedAs);
    fs::remove(own + "/info/" + kept + ".trashinfo");
    if (!ownWasThere)
        fs::remove_all(own);
}

} // namespace
} // namespace kalmora
