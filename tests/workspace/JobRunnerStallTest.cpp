// Jobs on a drive that stops answering: the window runs on, the drive is named, and the
// job ends as an unstalled one would once the drive answers.
#include "workspace/JobRunner.h"

#include "support/FakeMainContext.h"
#include "support/StallMount.h"
#include "support/TempFiles.h"
#include "support/WindowProbe.h"

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace kalmora;
using namespace kalmora::test;
using Op = StallFs::Op;

namespace {

bool mountedAt(const std::string& point)
{
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line))
        if (line.find(" " + point + " ") != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> listNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Each kind of call waits for its delay or its release, the others pass meanwhile, and the
// mount is gone once the test lets go of it, a held call notwithstanding.
TEST(StallFs, CallsWaitAsToldAndTheMountGoesWithTheTest)
{
    TempFolder src;
    src.write("a/one.jpg", "1111");
    src.write("b/two.jpg", "2222");
    std::string point;
    {
        StallMount mount(src.path());
        KALMORA_NEED_MOUNT(mount);
        point = mount.path();
        EXPECT_TRUE(mountedAt(point));
        EXPECT_EQ(readFile(mount.path("a/one.jpg")), "1111");

        mount.fs().delay(Op::Read, std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(readFile(mount.path("b/two.jpg")), "2222");
        EXPECT_GE(clock.elapsed(), 290);
        mount.fs().release();

        // A held listing of a stalls it alone; b lists meanwhile.
        mount.fs().hold(Op::Readdir, "a");
        std::vector<std::string> held;
        std::thread reader([&] { held = listNames(mount.path("a")); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return mount.fs().waiting(Op::Readdir) == 1; }, 5000));
        EXPECT_EQ(listNames(mount.path("b")), std::vector<std::string>{"two.jpg"});
        EXPECT_TRUE(held.empty());
        mount.fs().release(Op::Readdir);
        reader.join();
        EXPECT_EQ(held, std::vector<std::string>{"one.jpg"});

        // Left held: the end of the test must still unmount.
        mount.fs().hold(Op::Stat, "a");
    }
    if (!point.empty()) {
        EXPECT_FALSE(mountedAt(point));
    }
}

// A job listing a folder whose drive stalls: the window's thread keeps ticking, the folder
// is named as not responding after the limit and no longer once released, and the result
// is the unstalled one.
TEST(JobRunnerStall, TheWindowRunsOnAndTheSilentFolderIsNamedUntilItAnswers)
{
    TempFolder src;
    for (const char* name : {"2024/a.jpg", "2024/b.jpg", "2024/c.png"})
        src.write(name);
    StallMount mount(src.path());
    KALMORA_NEED_MOUNT(mount);
    const std::vector<std::string> expected = listNames(mount.path("2024"));

    FakeMainContext main;
    main.jobs().setSilenceLimit(200);
    main.setStatus("Reading...");
    mount.fs().hold(Op::Readdir, "2024");
    std::vector<std::string> names;
    bool done = false;
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    const std::string folder = mount.path("2024");
    spec.work = [folder, &names](JobControl& job) {
        job.at(folder);
        std::vector<std::string> found = listNames(folder);
        job.post([&names, found] { names = found; });
    };
    spec.done = [&](bool) { done = true; };

    WindowProbe probe;
    main.jobs().start(std::move(spec));
    const QString silent = QString::fromStdString(folder + " is not responding");
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.statusText() == silent; }, 5000));
    QTest::qWait(300);
    EXPECT_LT(probe.longestGapMs(), kLongestTurnMs);
    EXPECT_FALSE(done);

    mount.fs().release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(names, expected);
    EXPECT_EQ(main.statusText(), "Reading...");
}

// The program's end waits for its workers a bounded time: one stuck on a silent drive is
// given up on at the limit, and once the drive answers the workers are found ended.
TEST(JobRunnerStall, TheEndWaitsForWorkersOnlyUpToItsLimit)
{
    TempFolder src;
    src.write("2024/a.jpg");
    StallMount mount(src.path());
    KALMORA_NEED_MOUNT(mount);
    const std::string folder = mount.path("2024");
    mount.fs().hold(Op::Readdir, "2024");
    {
        JobRunner jobs;
        JobSpec spec;
        spec.hold = JobHold::Nothing;
        spec.work = [folder](JobControl&) { listNames(folder); };
        jobs.start(std::move(spec));
        ASSERT_TRUE(QTest::qWaitFor([&] { return mount.fs().waiting(Op::Readdir) == 1; }, 5000));
    }  // the runner lets go of the stuck job
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(JobRunner::workersEnded(300));
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 1000);
    mount.fs().release();
    EXPECT_TRUE(JobRunner::workersEnded(5000));
}
