#include "workspace/JobQuestion.h"

#include <QStringList>
#include <QTest>
#include <future>
#include <gtest/gtest.h>
#include <memory>

using namespace kalmora;

// A worker's question is asked on the window's thread in order with the job's other results.
// Stop asked before it comes up, or a window that lets go of the job, leave the worker
// without an answer rather than waiting for ever.
TEST(JobQuestion, AnsweredInOrderOrNotAtAllWhenStoppedOrDropped)
{
    enum class End { Answered, Stopped, Dropped };
    const struct {
        End end;
        std::optional<int> heard;
        QStringList applied;
    } cases[] = {
        {End::Answered, 7, {"before", "asked", "after"}},
        {End::Stopped, std::nullopt, {"before", "after"}},
        {End::Dropped, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.end));
        auto runner = std::make_unique<JobRunner>();
        auto asking = std::make_shared<std::promise<void>>();
        auto heard = std::make_shared<std::promise<std::optional<int>>>();
        std::future<std::optional<int>> answer = heard->get_future();
        QStringList applied;  // on the window's thread only
        JobSpec spec;
        spec.hold = JobHold::Nothing;
        spec.work = [&applied, asking, heard](JobControl& job) {
            job.post([&applied] { applied << "before"; });
            asking->set_value();
            const std::optional<int> got = AskOnWindow<int>(job, [&applied] {
                applied << "asked";
                return 7;
            });
            job.post([&applied] { applied << "after"; });
            heard->set_value(got);
        };
        const JobRunner::JobId id = runner->start(std::move(spec));
        // No event has run since: whatever the worker posted waits in the queue.
        asking->get_future().wait();
        if (c.end == End::Stopped)
            runner->stop(id);
        if (c.end == End::Dropped)
            runner.reset();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000));
        EXPECT_EQ(answer.get(), c.heard);
        if (runner) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !runner->anyRunning(); }, 10000));
        }
        EXPECT_EQ(applied, c.applied);
    }
}
