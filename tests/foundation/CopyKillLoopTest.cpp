// Copies killed at many points: no kill leaves an empty or cut file under a real name, on
// a file system with the no-replace rename and on one with neither it nor hard links,
// and the next copy into the folder leaves no temporary file behind.
#include "foundation/FileCopy.h"
#include "support/FileBytes.h"
#include "support/KillLoop.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace kalmora;

namespace {

using test::readBytes;
using test::writeBytes;

class CopyKillLoopTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath("in"));
        for (int i = 0; i < kFiles; ++i)
            writeBytes(source(i), std::string(size_t(48 << 10) + size_t(i), char('a' + i)));
    }
    void TearDown() override { SimulateFileSystemWithoutNoReplace(false); }
    std::string source(int i) const { return root() + "in/p" + std::to_string(i) + ".jpg"; }
    std::string target(const std::string& out, int i) const { return out + "/p" + std::to_string(i) + ".jpg"; }
    std::string root() const { return dir.path().toStdString() + "/"; }

    // The copy of every picture into out: in batches of four, as the scan gathers.
    void copyAll(const std::string& out) const
    {
        CopyBatch batch(4);
        for (int i = 0; i < kFiles; ++i) {
            (void)CopyFileTo(source(i), target(out, i), false, &batch);
            if (batch.full())
                (void)batch.commit();
        }
        (void)batch.commit();
    }

    static constexpr int kFiles = 10;
    QTemporaryDir dir;
};

TEST(AtomicPublishing, WithoutTheNoReplaceRenameNorHardLinksNothingIsReplaced)
{
    QTemporaryDir dir;
    const std::string from = dir.filePath("from").toStdString(), to = dir.filePath("to").toStdString();
    SimulateFileSystemWithoutNoReplace(true);
    writeBytes(from, "new");
    writeBytes(to, "old");
    EXPECT_EQ(RenameNoReplaceErrno(from, to), EEXIST);
    EXPECT_EQ(readBytes(to), "old");
    ASSERT_EQ(::unlink(to.c_str()), 0);
    EXPECT_EQ(RenameNoReplaceErrno(from, to), 0);
    EXPECT_EQ(readBytes(to), "new");
    EXPECT_NE(::access(from.c_str(), F_OK), 0);
    SimulateFileSystemWithoutNoReplace(false);
}

TEST_P(CopyKillLoopTest, NoKillLeavesACutFileUnderARealName)
{
    const bool withoutNoReplace = GetParam();
    auto work = [&](const std::string& out) {
        return [this, out, withoutNoReplace] {
            SimulateFileSystemWithoutNoReplace(withoutNoReplace);
            copyAll(out);
        };
    };
    std::string why;
    ASSERT_TRUE(QDir(dir.path()).mkpath("count"));
    const long total = test::CountChildSystemCalls(work(root() + "count"), &why);
    ASSERT_GT(total, 0) << why;
    const std::vector<long> points = test::KillPoints(total, 30);
    int killed = 0;
    for (size_t n = 0; n < points.size(); ++n) {
        const std::string out = root() + "out" + std::to_string(n);
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromStdString("out" + std::to_string(n))));
        const test::ChildEnd end = test::RunChildKilledAt(points[n], work(out), &why);
        ASSERT_NE(end, test::ChildEnd::Failed) << why;
        killed += end == test::ChildEnd::Killed;
        for (int i = 0; i < kFiles; ++i) {
            struct stat st {};
            if (::lstat(target(out, i).c_str(), &st) == 0) {
                EXPECT_EQ(readBytes(target(out, i)), readBytes(source(i))) << "kill at " << points[n] << ": " << i;
            }
            EXPECT_EQ(readBytes(source(i)).size(), size_t(48 << 10) + size_t(i));
        }
        // Minutes later the next copy into the folder finishes the job and sweeps.
        test::AgeTemporaryFiles(out);
        copyAll(out);
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(readBytes(target(out, i)), readBytes(source(i)));
        EXPECT_EQ(test::TemporaryFilesIn(out), std::vector<std::string>{}) << "kill at " << points[n];
    }
    // A run with threads makes a few calls more or fewer: the last points may fall after its end.
    EXPECT_GE(killed * 10, int(points.size()) * 9);
    test::ReportKillLoop(std::string("copy ") + (withoutNoReplace ? "without" : "with") + " the no-replace rename", points.size(), total, killed);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CopyKillLoopTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WithoutNoReplace" : "WithNoReplace"; });

TEST(StaleTemporaryFiles, GoWhenACopyIntoTheFolderFindsNothingToDo)
{
    QTemporaryDir dir;
    const std::string in = dir.filePath("a.jpg").toStdString();
    ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
    const std::string out = dir.filePath("out").toStdString();
    writeBytes(in, "picture");
    writeBytes(out + "/a.jpg", "picture");
    writeBytes(out + "/.b.jpg.kalmora-Ab3dE9.tmp", "a copy cut short");
    test::AgeTemporaryFiles(out);
    EXPECT_EQ(CopyFileTo(in, out + "/a.jpg", false).status(), CopyStatus::Unchanged);
    EXPECT_EQ(test::TemporaryFilesIn(out), std::vector<std::string>{});
}

} // namespace
