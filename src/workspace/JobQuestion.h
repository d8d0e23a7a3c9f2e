#pragma once
// A question a job's worker puts to the user between two steps: asked on the window's
// thread, in order with the job's other results, while the worker waits for the answer.
// No answer comes when Stop was asked before the question came up, or when the window let
// go of the job (its results dropped): the worker is never left waiting. The worker names
// again what it works on once answered (JobControl::at).

#include "workspace/JobRunner.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace kalmora {

template <class Answer>
std::optional<Answer> AskOnWindow(JobControl& job, std::function<Answer()> ask)
{
    struct Pending {
        std::mutex mutex;
        std::condition_variable settled;
        bool done = false;
        std::optional<Answer> answer;

        void settle(std::optional<Answer> given)
        {
            {
                const std::lock_guard lock(mutex);
                if (done)
                    return;
                done = true;
                answer = std::move(given);
            }
            settled.notify_all();
        }
    };
    // Held only by the posted result: when that is dropped unasked, the worker hears no answer.
    struct Unanswered {
        explicit Unanswered(std::shared_ptr<Pending> p) : pending(std::move(p)) {}
        ~Unanswered() { pending->settle(std::nullopt); }
        Unanswered(const Unanswered&) = delete;
        Unanswered& operator=(const Unanswered&) = delete;
        std::shared_ptr<Pending> pending;
    };
    auto pending = std::make_shared<Pending>();
    job.at({});  // while the user thinks, no drive is named as silent
    {
        auto token = std::make_shared<Unanswered>(pending);
        job.post([job, token, ask = std::move(ask)]() {
            if (!job.stopRequested())
                token->pending->settle(ask());
        });
    }
    std::unique_lock lock(pending->mutex);
    pending->settled.wait(lock, [&] { return pending->done; });
    return std::move(pending->answer);
}

} // namespace kalmora
