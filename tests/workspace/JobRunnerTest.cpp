#include "workspace/JobRunner.h"

#include "support/FakeMainContext.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <future>
#include <numeric>
#include <gtest/gtest.h>

using namespace kalmora;
using namespace kalmora::test;

namespace {

// Blocks a worker until released, as a drive that stopped answering does.
class Gate {
public:
    void wait() { released_.wait_for(std::chrono::seconds(20)); }
    void open()
    {
        if (!opened_)
            promise_.set_value();
        opened_ = true;
    }
    ~Gate() { open(); }

private:
    std::promise<void> promise_;
    std::shared_future<void> released_ = promise_.get_future().share();
    bool opened_ = false;
};

} // namespace

// Results land on the window's thread in the order they were posted, done comes after the
// last one, the bar shows the job's range and hides after it, and the window is busy with
// the list-changing actions held meanwhile, each back as it was afterwards. By the time
// done runs (which may open a dialog) the window is free and has been told so, so that
// Stop is no longer shown.
TEST(JobRunner, ResultsApplyInOrderOnTheWindowThreadAndTheBusyStateComesAndGoes)
{
    FakeMainContext main;
    QAction* copy = main.action(ActionId::actListViewCopyTo);
    QAction* invert = main.action(ActionId::actEditSelectInvert);
    invert->setEnabled(false);
    std::vector<int> applied;
    bool allOnWindowThread = true;
    std::optional<bool> doneStopped;
    int appliedAtDone = -1;
    QSignalSpy changes(&main.jobs(), &JobRunner::jobsChanged);
    int changesAtDone = -1;
    bool freeAtDone = false;

    JobSpec spec;
    spec.name = "Counting";
    spec.progressMax = 1000;
    spec.work = [&](JobControl& job) {
        for (int i = 0; i < 1000; ++i) {
            job.setProgress(i);
            job.post([&, i] {
                allOnWindowThread = allOnWindowThread && QThread::currentThread() == qApp->thread();
                applied.push_back(i);
            });
        }
    };
    spec.done = [&](bool stopped) {
        doneStopped = stopped;
        appliedAtDone = int(applied.size());
        changesAtDone = int(changes.count());
        freeAtDone = !main.jobs().busy() && !main.jobs().anyRunning() && !main.jobs().stoppable() &&
                     !main.progressVisible && copy->isEnabled();
    };
    main.jobs().start(std::move(spec));
    EXPECT_TRUE(main.jobs().busy());
    EXPECT_TRUE(main.progressVisible);
    EXPECT_EQ(main.progressMax, 1000);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(main.browserEnabled);

    ASSERT_TRUE(QTest::qWaitFor([&] { return doneStopped.has_value(); }, 10000));
    EXPECT_FALSE(*doneStopped);
    EXPECT_EQ(appliedAtDone, 1000);
    EXPECT_TRUE(freeAtDone);
    EXPECT_EQ(changesAtDone, 2);   // started, ended
    std::vector<int> expected(1000);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(applied, expected);
    EXPECT_TRUE(allOnWindowThread);
    EXPECT_FALSE(main.jobs().busy());
    EXPECT_FALSE(main.progressVisible);
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(invert->isEnabled());
    EXPECT_TRUE(main.browserEnabled);
}

// A background job leaves the window free; two busy holders release only after both.
TEST(JobRunner, BackgroundJobsHoldNothingAndHoldsNest)
{
    FakeMainContext main;
    Gate gate;
    bool done = false;
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    spec.work = [&](JobControl&) { gate.wait(); };
    spec.done = [&](bool) { done = true; };
    main.jobs().start(std::move(spec));
    EXPECT_FALSE(main.jobs().busy());
    EXPECT_TRUE(main.action(ActionId::actCatView)->isEnabled());
    main.jobs().hold();
    main.jobs().hold();
    main.jobs().release();
    EXPECT_FALSE(main.action(ActionId::actCatView)->isEnabled());
    main.jobs().release();
    EXPECT_TRUE(main.action(ActionId::actCatView)->isEnabled());
    gate.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
}

// Stop reaches the worker's check, keeps what it posted before, and says so meanwhile.
TEST(JobRunner, StopReachesTheWorkerAndWhatWasPostedStillApplies)
{
    FakeMainContext main;
    Gate started;
    std::atomic<bool> sawStop{false};
    std::vector<int> applied;
    std::optional<bool> doneStopped;
    JobSpec spec;
    spec.name = "Search";
    spec.work = [&](JobControl& job) {
        job.post([&] { applied.push_back(1); });
        started.open();
        while (!job.stopRequested())
            QThread::msleep(1);
        sawStop = job.stopFlag()->load();
        job.post([&] { applied.push_back(2); });
    };
    spec.done = [&](bool stopped) { doneStopped = stopped; };
    const JobRunner::JobId id = main.jobs().start(std::move(spec));
    started.wait();
    main.jobs().stop(id);
    EXPECT_EQ(main.statusLines.last(), "Stopping Search...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return doneStopped.has_value(); }, 10000));
    EXPECT_TRUE(*doneStopped);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(applied, (std::vector<int>{1, 2}));
}

// A worker silent on a path past the limit names it on the status line; when it answers,
// the line is what it was and the job ends as usual. Abandoning or losing the runner while a
// worker is stuck drops its results and waits for nothing.
TEST(JobRunner, ASilentPathIsNamedUntilItAnswersAndStuckWorkersAreLetGo)
{
    FakeMainContext main;
    main.jobs().setSilenceLimit(100);
    main.setStatus("Listing /mnt/nas...");
    Gate gate;
    bool done = false;
    JobSpec spec;
    spec.hold = JobHold::Nothing;
    spec.work = [&](JobControl& job) {
        job.at("/mnt/nas/2024");
        gate.wait();
    };
    spec.done = [&](bool) { done = true; };
    main.jobs().start(std::move(spec));
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.statusText() == "/mnt/nas/2024 is not responding"; }, 5000));
    EXPECT_EQ(main.jobs().notResponding(), "/mnt/nas/2024");
    gate.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    EXPECT_EQ(main.statusText(), "Listing /mnt/nas...");
    EXPECT_EQ(main.jobs().notResponding(), "");

    auto stuck = std::make_shared<Gate>();
    auto applied = std::make_shared<std::atomic<int>>(0);
    for (int round = 0; round < 2; ++round) {
        auto owner = std::make_unique<FakeMainContext>();
        JobSpec s;
        s.work = [stuck, applied](JobControl& job) {
            stuck->wait();
            job.post([applied] { ++*applied; });
        };
        s.done = [applied](bool) { ++*applied; };
        const JobRunner::JobId id = owner->jobs().start(std::move(s));
        if (round == 0) {
            owner->jobs().abandon(id);
            EXPECT_FALSE(owner->jobs().running(id));
            EXPECT_FALSE(owner->jobs().busy());
        }
        // round 1: the window goes with the worker stuck
    }
    stuck->open();
    JobRunner::pool().waitForDone(10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(*applied, 0);
}
