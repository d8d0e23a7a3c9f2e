/*
 * Queues copies in a CopyBatch and checks the folders before commit(), after it, and when the
 * batch goes away without it. The fixture provides a fresh temporary folder with in, in/sub and
 * out. What CopyFileTo returns is decided while queuing, whereas commit() reports whether a queued
 * copy reached its name, so the tests look at both.
 */
#include "foundation/FileCopy.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kalmora;

namespace {

using test::readBytes;
using test::writeBytes;

class CopyBatchTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Every entry of the folder, hidden temporary files included.
    QStringList entries(const std::string& folder) const
    {
        // QDir leaves out dot files unless Hidden is given, and a leftover temporary file would
        // then go unseen. Sorting by name lets a test compare with a fixed list.
        return QDir(QString::fromStdString(path(folder)))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("in/sub"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    }
    QTemporaryDir dir;
};

// Keeps the order of commit()'s list, so a test can match outcomes to its calls by position.
std::vector<CopyStatus> statuses(const std::vector<CopyBatch::Committed>& outcomes)
{
    std::vector<CopyStatus> s;
    for (const auto& o : outcomes)
        s.push_back(o.result.status());
    return s;
}

} // namespace

// Nothing is at a target before commit(); after it every copy is whole, with its
// modification time, and no temporary file is left.
TEST_F(CopyBatchTest, CopiesAppearOnlyWhenTheBatchCommits)
{
    writeBytes(path("in/a.jpg"), std::string(300000, 'a'));
    writeBytes(path("in/b.jpg"), "bee");
    // Access and modification time both go far into the past, so a copy stamped with the current
    // time fails the check on st_mtim below.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("in/a.jpg").c_str(), old, 0), 0);

    CopyBatch batch;
    EXPECT_EQ(CopyFileTo(path("in/a.jpg"), path("out/a.jpg"), false, &batch).status(), CopyStatus::Done);
    EXPECT_EQ(CopyFileTo(path("in/b.jpg"), path("out/b.jpg"), false, &batch).status(), CopyStatus::Done);
    EXPECT_FALSE(batch.empty());
    // Done above meant only that the copy was queued: the real name must still be free.
    EXPECT_EQ(::access(path("out/a.jpg").c_str(), F_OK), -1);

    const auto outcomes = batch.commit();
    EXPECT_EQ(statuses(outcomes), (std::vector<CopyStatus>{CopyStatus::Done, CopyStatus::Done}));
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(readBytes(path("out/a.jpg")), std::string(300000, 'a'));
    EXPECT_EQ(readBytes(path("out/b.jpg")), "bee");
    struct stat info {};
    ASSERT_EQ(::stat(path("out/a.jpg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
    EXPECT_EQ(entries("out"), (QStringList{"a.jpg", "b.jpg"}));
}

TEST_F(CopyBatchTest, AnUncommittedBatchLeavesNothing)
{
    writeBytes(path("in/a.jpg"), "a");
    {
        // The inner scope ends the batch's life without commit(), so its destructor has to remove
        // what was prepared.
        CopyBatch batch;
        EXPECT_EQ(CopyFileTo(path("in/a.jpg"), path("out/a.jpg"), false, &batch).status(), CopyStatus::Done);
    }
    EXPECT_TRUE(entries("out").isEmpty());
}

// Names promised within the batch and files that appear before commit() are never
// overwritten.
TEST_F(CopyBatchTest, NamesTakenInTheBatchOrMeanwhileAreKept)
{
    writeBytes(path("in/x.jpg"), "first");
    writeBytes(path("in/sub/x.jpg"), "second");
    writeBytes(path("in/twin.jpg"), "first");
    writeBytes(path("in/late.jpg"), "ours");

    CopyBatch batch;
    EXPECT_EQ(CopyFileTo(path("in/x.jpg"), path("out/x.jpg"), false, &batch).status(), CopyStatus::Done);
    // Nothing is at out/x.jpg on disk yet, so this answer has to come from what the batch has
    // promised.
    EXPECT_EQ(CopyFileTo(path("in/x.jpg"), path("out/x.jpg"), false, &batch).status(), CopyStatus::Unchanged);
    // Another source with the same content is Unchanged too: content decides, not the source's
    // path.
    EXPECT_EQ(CopyFileTo(path("in/twin.jpg"), path("out/x.jpg"), false, &batch).status(), CopyStatus::Unchanged);
    EXPECT_EQ(CopyFileTo(path("in/sub/x.jpg"), path("out/x.jpg"), false, &batch).status(), CopyStatus::TargetExists);
    EXPECT_EQ(CopyFileTo(path("in/late.jpg"), path("out/late.jpg"), false, &batch).status(), CopyStatus::Done);
    // Takes the name after the copy was queued, so the clash can only show at commit().
    writeBytes(path("out/late.jpg"), "someone else's");

    // Five calls give two outcomes: the Unchanged and TargetExists answers queued nothing.
    EXPECT_EQ(statuses(batch.commit()), (std::vector<CopyStatus>{CopyStatus::Done, CopyStatus::TargetExists}));
    EXPECT_EQ(readBytes(path("out/x.jpg")), "first");
    EXPECT_EQ(readBytes(path("out/late.jpg")), "someone else's");
    EXPECT_EQ(entries("out"), (QStringList{"late.jpg", "x.jpg"}));
}
