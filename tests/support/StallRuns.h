#pragma once
// One command run three ways over a drive that stalls at one spot: freely, held there and
// released, and held there and stopped. The held runs must leave the window's thread free
// and name the spot as not responding; the released one must end as the free one did. What the stopped one left is the caller's
// to check.

#include "StallMount.h"
#include "WindowProbe.h"
#include "workspace/JobRunner.h"

#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kalmora::test {

struct StallRun {
    StallFs::Op op;
    std::string prefix;                             // where the drive stalls, relative to its root
    std::function<void()> reset;                    // lays out the files afresh before each run
    std::function<void()> start;                    // starts the command (answers scripted)
    std::function<bool()> running;                  // is its job still going?
    std::function<std::vector<std::string>()> result;  // what the run left, to compare
};

struct StallOutcome {
    std::vector<std::string> free;     // the result of the free run (the released one matched it)
    std::vector<std::string> stopped;  // and of the stopped one
};

inline StallOutcome RunStalled(StallMount& mount, JobRunner& jobs, const StallRun& run)
{
    const auto settle = [&] { EXPECT_TRUE(QTest::qWaitFor([&] { return !run.running(); }, 20000)); };
    run.reset();
    run.start();
    settle();
    StallOutcome outcome;
    outcome.free = run.result();

    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "released");
        run.reset();
        mount.fs().hold(run.op, run.prefix);
        WindowProbe probe;
        run.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return mount.fs().waiting(run.op) > 0; }, 10000));
        EXPECT_TRUE(run.running());
        QTest::qWait(100);  // the stall goes on meanwhile; the window's thread must not be in it
        EXPECT_LT(probe.longestGapMs(), test::kLongestTurnMs);
        if (!stop) {
            // The job names what it waits on.
            jobs.setSilenceLimit(150);
            EXPECT_TRUE(QTest::qWaitFor([&] { return jobs.notResponding().rfind(mount.path(run.prefix), 0) == 0; },
                                        5000))
                << jobs.notResponding();
            jobs.setSilenceLimit(2000);
        }
        if (stop)
            jobs.stopAll();
        mount.fs().release();
        settle();
        EXPECT_EQ(jobs.notResponding(), "");
        if (stop)
            outcome.stopped = run.result();
        else
            EXPECT_EQ(run.result(), outcome.free);
    }
    return outcome;
}

// Is part an ordered selection of whole?
inline bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole)
{
    size_t at = 0;
    for (const std::string& s : whole)
        if (at < part.size() && part[at] == s)
            ++at;
    return at == part.size();
}

} // namespace kalmora::test
