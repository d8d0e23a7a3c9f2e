/*
 * Checks the atomic file functions in a real temporary folder: a write either lands whole or
 * leaves the old file as it was, with no temporary file of its own left over. The tests set up
 * links, modes, locks, file ages and a size limit through system calls, then compare bytes and
 * folder entries. Failures are read from the Outcome, which carries error number, file and text.
 * The sweep of stale temporary files goes by name, age and lock, so those tests set the ages by
 * hand after writing.
 */
#include "foundation/AtomicFile.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kalmora;

namespace {

using test::readBytes;
using test::writeBytes;

// Moves access and modification time back by the given seconds, on a link itself rather than its
// target. Call it after the last write to the file, since writing sets the time to now again. A
// failed ASSERT leaves just this helper; the calling test goes on.
void ageBy(const std::string& path, time_t seconds)
{
    const struct timespec when[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class AtomicFileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Hidden is needed to see temporary files, whose names start with a dot, and System to see
    // links that lead nowhere.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name); }
    // access() follows links, so a dangling link counts as not existing here.
    bool exists(const std::string& name) const { return ::access(path(name).c_str(), F_OK) == 0; }

    QTemporaryDir dir;
};

} // namespace

TEST_F(AtomicFileTest, ReplaceAndNoReplace)
{
    const Outcome first = WriteFileAtomically(path("a.txt"), "one", ReplaceMode::NoReplace);
    ASSERT_TRUE(first) << first.text();
    EXPECT_EQ(readBytes(path("a.txt")), "one");

    const Outcome taken = WriteFileAtomically(path("a.txt"), "two", ReplaceMode::NoReplace);
    EXPECT_FALSE(taken);
    EXPECT_EQ(taken.errorNumber(), EEXIST);
    // The outcome names the target the caller asked for, not the temporary file.
    EXPECT_EQ(taken.file(), path("a.txt"));
    EXPECT_EQ(taken.text(), "Cannot write \"" + path("a.txt") + "\": " + std::strerror(EEXIST));
    EXPECT_EQ(readBytes(path("a.txt")), "one");

    // A mode that differs from the usual default, so that the check below can tell whether the
    // replacement took it over from the old file.
    ASSERT_EQ(::chmod(path("a.txt").c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(path("a.txt"), "three", ReplaceMode::Replace));
    EXPECT_EQ(readBytes(path("a.txt")), "three");
    struct stat st {};
    ASSERT_EQ(::stat(path("a.txt").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A dangling link is an entry too: no-replace must not write through it.
    ASSERT_EQ(::symlink(path("nowhere").c_str(), path("dangling").c_str()), 0);
    EXPECT_FALSE(WriteFileAtomically(path("dangling"), "x", ReplaceMode::NoReplace));
    EXPECT_FALSE(exists("nowhere"));
    EXPECT_EQ(entries(), QStringList({"a.txt", "dangling"}));  // no temporary file left
}

TEST_F(AtomicFileTest, FailuresLeaveTheOldFileWholeAndNoTemporaryFile)
{
    writeBytes(path("keep.txt"), "old");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));

    struct Case {
        const char* what;
        std::string target;
        int errorNumber;
    } cases[] = {
        {"missing folder", path("no/such/x.txt"), ENOENT},
        {"a folder in the way", path("folder"), EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome written = WriteFileAtomically(c.target, "new", ReplaceMode::Replace);
        EXPECT_FALSE(written);
        EXPECT_EQ(written.errorNumber(), c.errorNumber) << written.text();
        EXPECT_EQ(written.file(), c.target);
    }

    // Declared outside the block, so that the size limit is gone again before the checks run and
    // print.
    Outcome full;
    {
        // The new text has 11 bytes and the limit is 4, so the write breaks off with EFBIG
        // partway, as on a full disk.
        const test::ScopedFileSizeLimit diskFull(4);
        ASSERT_TRUE(diskFull.ok());
        full = WriteFileAtomically(path("keep.txt"), "much longer", ReplaceMode::Replace);
    }
    EXPECT_FALSE(full);
    EXPECT_EQ(full.errorNumber(), EFBIG) << full.text();

    // Neither the failed cases above nor the broken write touched the old bytes.
    EXPECT_EQ(readBytes(path("keep.txt")), "old");
    EXPECT_EQ(entries(), QStringList({"folder", "keep.txt"}));
}

TEST_F(AtomicFileTest, RenameNoReplaceNeverReplaces)
{
    writeBytes(path("from"), "new");
    writeBytes(path("to"), "old");
    const Outcome refused = RenameNoReplace(path("from"), path("to"));
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.errorNumber(), EEXIST) << refused.text();
    EXPECT_EQ(readBytes(path("to")), "old");
    // A refused rename leaves the source in place too, so nothing is lost.
    EXPECT_EQ(readBytes(path("from")), "new");

    ASSERT_TRUE(RenameNoReplace(path("from"), path("free")));
    EXPECT_EQ(readBytes(path("free")), "new");
    EXPECT_FALSE(exists("from"));
}

TEST_F(AtomicFileTest, StreamedWriterCommitsOrDiscards)
{
    writeBytes(path("s.txt"), "old");
    {
        AtomicFileWriter writer;
        ASSERT_TRUE(writer.open(path("s.txt")));
        ASSERT_TRUE(writer.write("part"));
        // Until commit the text goes to a file beside the target, which keeps its old bytes.
        EXPECT_EQ(entries().size(), 2);  // the target and the temporary file
    }  // dropped without commit
    EXPECT_EQ(readBytes(path("s.txt")), "old");
    EXPECT_EQ(entries(), QStringList({"s.txt"}));

    AtomicFileWriter writer;
    ASSERT_TRUE(writer.open(path("s.txt")));
    ASSERT_TRUE(writer.write("ab"));
    ASSERT_TRUE(writer.write("cd"));
    ASSERT_TRUE(writer.commit(ReplaceMode::Replace));
    EXPECT_EQ(readBytes(path("s.txt")), "abcd");
    // After commit the writer takes no more text, and the attempt leaves no new temporary file.
    EXPECT_FALSE(writer.write("late"));
    EXPECT_EQ(entries(), QStringList({"s.txt"}));
}

TEST_F(AtomicFileTest, StaleTemporaryFilesOfTheFolderGoOnTheNextWriteOnlyThoseMarkedOurs)
{
    const time_t old = 10 * 60;
    // The names that go have a leading dot, the .kalmora- mark, six letters or digits and .tmp at
    // the very end. The others miss one of these or, at five seconds, are too young.
    struct Case {
        const char* name;
        time_t age;
        bool removed;
    } cases[] = {
        {".t.ini.kalmora-Ab3dE9.tmp", old, true},   // ours, left by a writer that died
        {".u.ini.kalmora-Ab3dE9.tmp", old, true},   // another target's in the same folder
        {".t.ini.kalmora-Zz9Yy8.tmp", 5, false},    // fresh: its writer may still be at work
        {".photo.jpg.backup.tmp", old, false},      // the user's own, shaped like a temporary file
        {".t.ini.Ab3dE9.tmp", old, false},          // no mark: nothing tells it is ours
        {".t.ini.abcd1234.tmp", old, false},
        {".t.ini.kalmora-Ab3dE9.tmp.bak", old, false},
        {".t.ini.kalmora-notour.tmp.x", old, false},
        {".t.ini.kalmora-no!urs.tmp", old, false},
        {"t.ini.kalmora-Ab3dE9.tmp", old, false},
    };
    for (const Case& c : cases) {
        writeBytes(path(c.name), "partial");
        ageBy(path(c.name), c.age);
    }
    // An old temporary file still locked by a live writer stays.
    writeBytes(path(".t.ini.kalmora-Locked.tmp"), "partial");
    ageBy(path(".t.ini.kalmora-Locked.tmp"), old);
    const int held = ::open(path(".t.ini.kalmora-Locked.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // flock() belongs to the open descriptor, so the sweep meets this lock although it runs in the
    // same process. The descriptor stays open until the write is over.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // A folder of that form is nobody's temporary file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(".t.ini.kalmora-Folder.tmp"));
    ageBy(path(".t.ini.kalmora-Folder.tmp"), old);

    // Writing t.ini sets off the sweep, which also takes the leftover of u.ini in the same folder.
    ASSERT_TRUE(WriteFileAtomically(path("t.ini"), "data", ReplaceMode::Replace));
    ::close(held);

    for (const Case& c : cases)
        EXPECT_EQ(exists(c.name), !c.removed) << c.name;
    EXPECT_TRUE(exists(".t.ini.kalmora-Locked.tmp"));
    EXPECT_TRUE(exists(".t.ini.kalmora-Folder.tmp"));
    EXPECT_EQ(readBytes(path("t.ini")), "data");
}

TEST_F(AtomicFileTest, SweepingAFolderForEveryNameKeepsTheRulesOfOneName)
{
    const time_t old = 10 * 60;
    for (const char* name : {".a.png.kalmora-Ab3dE9.tmp", ".b.png.kalmora-Xy7zQ1.tmp", ".c.png.kalmora-Fresh1.tmp", "d.png"}) {
        writeBytes(path(name), "partial");
        // Ten minutes for three of them, five seconds for the fresh one.
        ageBy(path(name), std::string(name) == ".c.png.kalmora-Fresh1.tmp" ? 5 : old);
    }
    // With no names given, leftovers of different targets go in one pass. The plain d.png is just
    // as old but stays, as it has not the form of a temporary file.
    RemoveStaleTemporaryFilesOf(dir.path().toStdString(), {});
    EXPECT_FALSE(exists(".a.png.kalmora-Ab3dE9.tmp"));
    EXPECT_FALSE(exists(".b.png.kalmora-Xy7zQ1.tmp"));
    EXPECT_TRUE(exists(".c.png.kalmora-Fresh1.tmp"));
    EXPECT_TRUE(exists("d.png"));
}
