/*
 * Checks copying, moving and deleting on real files in a source and a target folder, whose paths
 * serve as prefixes for the file names. Each operation is judged twice: by the status, message and
 * file it reports, and by what is on disk afterwards, so that a refusal which still damaged or
 * left something is noticed. Tests that need a rename or removal to go a certain way install their
 * own function in a separate FileOps, which reaches the fallback and undo paths without special
 * hardware or timing.
 */
#include "tools/FileOps.h"

#include "tools/ToolsTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace kalmora;
using kalmora::test::readBytes;
namespace fs = std::filesystem;

namespace {

void writeFile(const std::string& path, const std::string& content)
{
    // Replaces earlier content and closes the file within this statement, so a modification time
    // set afterwards is not overwritten by a late flush.
    std::ofstream(path, std::ios::binary) << content;
}

// Names in the folder, leftover temporary files included.
std::vector<std::string> listing(const std::string& folder)
{
    std::vector<std::string> names;
    // The iterator gives entries in no defined order, hence the sort before lists are compared. It
    // does not descend into subfolders, whose names appear as plain entries.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FileOpsTest : public test::SourceAndTargetTest {
protected:
    // Keeps its default rename and remove functions. Tests that replace one make their own object.
    FileOps ops_;
};

} // namespace

TEST(FileOpsPaths, TargetKeepsTheFileNameInTheChosenFolder)
{
    // The folder may come with or without its trailing separator; the result has exactly one.
    EXPECT_EQ(TargetPathIn("/pics", "/a/b/c.jpg"), "/pics/c.jpg");
    EXPECT_EQ(TargetPathIn("/pics/", "/a/b/c.jpg"), "/pics/c.jpg");
}

TEST_F(FileOpsTest, CopyWritesSameBytesAndKeepsModificationTime)
{
    // The differing last three bytes of 300003 reveal a copy that loses its tail.
    writeFile(src_ + "a.jpg", std::string(300000, 'x') + "end");
    // Two days back, so a copy stamped with the present time cannot match by chance.
    const fs::file_time_type old = fs::last_write_time(src_ + "a.jpg") - std::chrono::hours(48);
    fs::last_write_time(src_ + "a.jpg", old);

    const FileOpResult result = ops_.copy(src_ + "a.jpg", dst_ + "a.jpg", false);
    EXPECT_EQ(result.status(), FileOpStatus::Done) << result.message();
    EXPECT_EQ(readBytes(dst_ + "a.jpg"), readBytes(src_ + "a.jpg"));
    EXPECT_EQ(fs::last_write_time(dst_ + "a.jpg"), old);
    EXPECT_EQ(listing(dst_), std::vector<std::string>{"a.jpg"});  // no temporary left
}

TEST_F(FileOpsTest, CopyOntoItselfOrAnIdenticalFileChangesNothing)
{
    writeFile(src_ + "a.jpg", "picture");
    writeFile(dst_ + "a.jpg", "picture");
    fs::create_hard_link(src_ + "a.jpg", src_ + "link.jpg");
    for (const std::string& target : {src_ + "a.jpg", dst_ + "a.jpg", src_ + "link.jpg"}) {
        SCOPED_TRACE(target);
        // Replacing is allowed here, yet sameness wins: the same path, a separate file with equal
        // bytes and a hard link all give Unchanged.
        EXPECT_EQ(ops_.copy(src_ + "a.jpg", target, true).status(), FileOpStatus::Unchanged);
    }
    // Opening the target for writing would empty the source where both names lead to one file, so
    // the source is read back.
    EXPECT_EQ(readBytes(src_ + "a.jpg"), "picture");
    EXPECT_EQ(listing(src_), (std::vector<std::string>{"a.jpg", "link.jpg"}));
}

TEST_F(FileOpsTest, CopyOverADifferentFileOnlyWhenAsked)
{
    writeFile(src_ + "a.jpg", "new");
    writeFile(dst_ + "a.jpg", "old content");

    // Without leave to replace, differing content is answered with TargetExists and the target
    // keeps its bytes.
    EXPECT_EQ(ops_.copy(src_ + "a.jpg", dst_ + "a.jpg", false).status(), FileOpStatus::TargetExists);
    EXPECT_EQ(readBytes(dst_ + "a.jpg"), "old content");

    EXPECT_EQ(ops_.copy(src_ + "a.jpg", dst_ + "a.jpg", true).status(), FileOpStatus::Done);
    EXPECT_EQ(readBytes(dst_ + "a.jpg"), "new");
    EXPECT_EQ(listing(dst_), std::vector<std::string>{"a.jpg"});
}

TEST_F(FileOpsTest, FailuresCarryTheSystemsReasonAndLeaveNoFile)
{
    writeFile(src_ + "a.jpg", "data");
    fs::create_directories(dst_ + "folder.jpg");

    // A failure is on the file that refused: the source that cannot be read, or the target.
    struct Case {
        const char* what;
        std::string source, target;
        FileOpStatus status;
        std::string failedOn;
    } cases[] = {
        {"missing source", src_ + "none.jpg", dst_ + "none.jpg", FileOpStatus::SourceMissing, ""},
        {"target folder missing", src_ + "a.jpg", dst_ + "no/a.jpg", FileOpStatus::Failed, dst_ + "no/a.jpg"},
        {"a folder in the way", src_ + "a.jpg", dst_ + "folder.jpg", FileOpStatus::Failed, dst_ + "folder.jpg"},
        {"source is a folder", dst_ + "folder.jpg", dst_ + "x.jpg", FileOpStatus::Failed, dst_ + "folder.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replacing is allowed, so the folder in the way has to fail for being a folder and not
        // merely because the name is taken.
        const FileOpResult result = ops_.copy(c.source, c.target, true);
        EXPECT_EQ(result.status(), c.status);
        // A message comes with Failed and with no other status in the table. A missing source is
        // reported by its status alone: the outcome stays ok and names no file.
        EXPECT_EQ(result.message().empty(), c.status != FileOpStatus::Failed) << result.message();
        EXPECT_EQ(result.outcome().ok(), c.status != FileOpStatus::Failed);
        EXPECT_EQ(result.outcome().file(), c.failedOn);
    }
    // Neither x.jpg nor none.jpg may appear, and the folder that was in the way is still there.
    EXPECT_EQ(listing(dst_), std::vector<std::string>{"folder.jpg"});
}

TEST_F(FileOpsTest, CopyIntoAReadOnlyFolderFailsWithoutLeftovers)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    writeFile(src_ + "a.jpg", "data");
    // Names in the folder can still be looked up, but nothing can be created in it, so the failure
    // comes from writing.
    fs::permissions(dst_, fs::perms::owner_read | fs::perms::owner_exec);
    const FileOpResult result = ops_.copy(src_ + "a.jpg", dst_ + "a.jpg", false);
    // Restored before the checks, so the folder can be cleaned up whatever they find.
    fs::permissions(dst_, fs::perms::owner_all);
    EXPECT_EQ(result.status(), FileOpStatus::Failed);
    EXPECT_EQ(result.message(), std::strerror(EACCES));
    EXPECT_TRUE(listing(dst_).empty());
}

TEST_F(FileOpsTest, MoveNeverReplacesAnExistingFile)
{
    writeFile(src_ + "a.jpg", "mine");
    writeFile(dst_ + "a.jpg", "theirs");
    EXPECT_EQ(ops_.move(src_ + "a.jpg", dst_ + "a.jpg").status(), FileOpStatus::TargetExists);
    EXPECT_EQ(readBytes(src_ + "a.jpg"), "mine");
    EXPECT_EQ(readBytes(dst_ + "a.jpg"), "theirs");

    // Into its own folder: the file is already there.
    EXPECT_EQ(ops_.move(src_ + "a.jpg", src_ + "a.jpg").status(), FileOpStatus::Unchanged);
    EXPECT_EQ(ops_.move(src_ + "none.jpg", dst_ + "none.jpg").status(), FileOpStatus::SourceMissing);

    // The refusals above left the source in place, so it can still go to a free name.
    EXPECT_EQ(ops_.move(src_ + "a.jpg", dst_ + "b.jpg").status(), FileOpStatus::Done);
    EXPECT_FALSE(fs::exists(src_ + "a.jpg"));
    EXPECT_EQ(readBytes(dst_ + "b.jpg"), "mine");
}

TEST_F(FileOpsTest, RenameNoReplaceRefusesAnExistingName)
{
    writeFile(src_ + "a", "1");
    writeFile(src_ + "b", "2");
    // The result is the error number itself, with 0 for success. A plain POSIX rename would
    // silently replace b, which is why moves need a variant that refuses.
    EXPECT_EQ(RenameNoReplaceErrno(src_ + "a", src_ + "b"), EEXIST);
    EXPECT_EQ(readBytes(src_ + "b"), "2");
    EXPECT_EQ(RenameNoReplaceErrno(src_ + "a", src_ + "c"), 0);
    EXPECT_EQ(readBytes(src_ + "c"), "1");
}

// Across file systems the rename answers EXDEV: copy, check, then remove the source.
TEST_F(FileOpsTest, MoveAcrossFileSystemsCopiesThenRemovesTheSource)
{
    FileOps across;
    // Answers EXDEV without touching either file, so the copying fallback runs even when both
    // folders are on one file system.
    across.setRenameFunction([](const std::string&, const std::string&) { return EXDEV; });
    writeFile(src_ + "a.jpg", std::string(70000, 'p'));
    const fs::file_time_type old = fs::last_write_time(src_ + "a.jpg") - std::chrono::hours(3);
    fs::last_write_time(src_ + "a.jpg", old);

    EXPECT_EQ(across.move(src_ + "a.jpg", dst_ + "a.jpg").status(), FileOpStatus::Done);
    EXPECT_FALSE(fs::exists(src_ + "a.jpg"));
    EXPECT_EQ(readBytes(dst_ + "a.jpg"), std::string(70000, 'p'));
    EXPECT_EQ(fs::last_write_time(dst_ + "a.jpg"), old);

    // An identical file already there is still no reason to replace or remove anything.
    writeFile(src_ + "b.jpg", "same");
    writeFile(dst_ + "b.jpg", "same");
    // Differs from copy, which answers Unchanged for an identical target: here that would suggest
    // the source had been dealt with, though it stays where it is.
    EXPECT_EQ(across.move(src_ + "b.jpg", dst_ + "b.jpg").status(), FileOpStatus::TargetExists);
    EXPECT_TRUE(fs::exists(src_ + "b.jpg"));
}

TEST_F(FileOpsTest, FailedMoveAcrossFileSystemsKeepsTheSource)
{
    FileOps across;
    across.setRenameFunction([](const std::string&, const std::string&) { return EXDEV; });
    writeFile(src_ + "a.jpg", "keep me");

    // The copy cannot be written.
    FileOpResult result = across.move(src_ + "a.jpg", dst_ + "missing/a.jpg");
    EXPECT_EQ(result.status(), FileOpStatus::Failed);
    // Searched for within the message, which may hold more than the system's text. The file named
    // is the target, since the copy failed on writing.
    EXPECT_NE(result.message().find(std::strerror(ENOENT)), std::string::npos) << result.message();
    EXPECT_EQ(result.outcome().file(), dst_ + "missing/a.jpg");
    EXPECT_EQ(readBytes(src_ + "a.jpg"), "keep me");

    // The copy is made but the source cannot be removed: the copy is taken back.
    across.setRemoveFunction([](const std::string&) { return EACCES; });
    result = across.move(src_ + "a.jpg", dst_ + "a.jpg");
    EXPECT_EQ(result.status(), FileOpStatus::Failed);
    EXPECT_EQ(result.message(), std::strerror(EACCES));
    // Now the source is named, because it was the source that could not be removed, although the
    // copy itself had succeeded.
    EXPECT_EQ(result.outcome().file(), src_ + "a.jpg");
    EXPECT_EQ(readBytes(src_ + "a.jpg"), "keep me");
    EXPECT_TRUE(listing(dst_).empty());
}

// A real second file system where the machine has one (tmpfs on /dev/shm).
TEST_F(FileOpsTest, MoveToAnotherFileSystem)
{
    struct stat shm {}, here {};
    // Different device numbers prove two file systems. On a single one the rename would simply
    // succeed and the crossing would go untested.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(src_.c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    // Qt replaces the XXXXXX with a unique ending, and the folder is deleted when the object goes
    // out of scope.
    QTemporaryDir other("/dev/shm/kalmora-test-XXXXXX");
    ASSERT_TRUE(other.isValid());
    writeFile(src_ + "a.jpg", "travelling");
    const std::string target = other.path().toStdString() + "/a.jpg";
    EXPECT_EQ(ops_.move(src_ + "a.jpg", target).status(), FileOpStatus::Done);
    EXPECT_FALSE(fs::exists(src_ + "a.jpg"));
    EXPECT_EQ(readBytes(target), "travelling");
}

TEST_F(FileOpsTest, DeleteReportsMissingAndRefusedFiles)
{
    writeFile(src_ + "a.jpg", "x");
    EXPECT_EQ(ops_.remove(src_ + "a.jpg").status(), FileOpStatus::Done);
    EXPECT_FALSE(fs::exists(src_ + "a.jpg"));
    // A second delete finds nothing and says SourceMissing, which callers can tell apart from a
    // refusal.
    EXPECT_EQ(ops_.remove(src_ + "a.jpg").status(), FileOpStatus::SourceMissing);

    fs::create_directories(src_ + "dir.jpg");
    const FileOpResult result = ops_.remove(src_ + "dir.jpg");
    EXPECT_EQ(result.status(), FileOpStatus::Failed);
    // EISDIR is what unlink answers on Linux for a folder; POSIX names EPERM, so this expectation
    // is tied to the platform.
    EXPECT_EQ(result.message(), std::strerror(EISDIR));
    EXPECT_EQ(result.outcome().file(), src_ + "dir.jpg");
    EXPECT_TRUE(fs::exists(src_ + "dir.jpg"));
}

TEST_F(FileOpsTest, APictureReplacedByAFolderOrAnotherFileIsNotMoved)
{
    // Between listing and moving: the picture became a folder.
    fs::create_directories(src_ + "a.jpg/inside");
    writeFile(src_ + "a.jpg/inside/x.jpg", "x");
    FileOpResult result = ops_.move(src_ + "a.jpg", dst_ + "a.jpg");
    EXPECT_EQ(result.status(), FileOpStatus::Failed);
    EXPECT_EQ(result.message(), "a folder is there now, not the listed file");
    EXPECT_EQ(result.outcome().file(), src_ + "a.jpg");
    // The nested folder shows that the content was left alone, not just the outer name.
    EXPECT_TRUE(fs::is_directory(src_ + "a.jpg/inside"));
    EXPECT_FALSE(fs::exists(dst_ + "a.jpg"));

    // In the very instant of the move: what went is not what was looked at, so it goes back.
    writeFile(src_ + "b.jpg", "listed");
    FileOps racing;
    // Swaps the file for a folder of the same name after the move has looked at it, then performs
    // a real rename. The rename itself succeeds, so the change can be noticed only by comparing
    // what arrived with what was seen before.
    racing.setRenameFunction([](const std::string& from, const std::string& to) {
        fs::remove(from);
        fs::create_directories(from);
        return RenameNoReplaceErrno(from, to);
    });
    result = racing.move(src_ + "b.jpg", dst_ + "b.jpg");
    EXPECT_EQ(result.status(), FileOpStatus::Failed);
    EXPECT_EQ(result.message(), "it is no longer the listed file");
    EXPECT_EQ(result.outcome().file(), src_ + "b.jpg");
    // The folder made by the swap is back under the source name and the target name is free again.
    // The listed file itself was deleted by the swap, so its content is not checked.
    EXPECT_TRUE(fs::is_directory(src_ + "b.jpg"));
    EXPECT_FALSE(fs::exists(dst_ + "b.jpg"));
}
