#pragma once
// The one job a command runs at a time, tied to the command: when the command goes first
// (its window closing), the job is dropped so that none of its results reach a command
// that is no more; when the runner goes first, there is nothing left to drop.

#include "workspace/JobRunner.h"

#include <QPointer>

namespace kalmora {

class OwnedJob {
public:
    OwnedJob() = default;
    ~OwnedJob()
    {
        if (running())
            runner_->abandon(id_);
    }
    OwnedJob(const OwnedJob&) = delete;
    OwnedJob& operator=(const OwnedJob&) = delete;

    void start(JobRunner& runner, JobSpec spec)
    {
        runner_ = &runner;
        id_ = runner.start(std::move(spec));
    }
    bool running() const { return runner_ && id_ != 0 && runner_->running(id_); }
    void stop()
    {
        if (running())
            runner_->stop(id_);
    }

private:
    QPointer<JobRunner> runner_;
    JobRunner::JobId id_ = 0;
};

} // namespace kalmora
