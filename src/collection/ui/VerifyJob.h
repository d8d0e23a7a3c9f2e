#pragma once
// Verify Collection as a job of the window's runner: the collection file is checked on a
// worker while the window runs on. The progress shows in the window's bar and in a small dialog whose
// Stop button ends the check early; the report then holds what was checked. Closing the
// collection meanwhile ends the job without a report.

#include "collection/CollectionCheck.h"
#include "workspace/JobRunner.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <memory>
#include <optional>
#include <string>

namespace kalmora {

class CollectionSession;
class MainContext;

class VerifyJob : public QObject {
    Q_OBJECT
public:
    VerifyJob(MainContext& main, CollectionSession& session, std::string file, CollectionEnvironment env,
              QObject* parent = nullptr);
    ~VerifyJob() override;  // a worker still running is told to stop and ends on its own

    void start();
    // As the Stop button: the check ends early and the report says so.
    void stop();
    bool running() const { return running_; }
    QProgressDialog* progressDialog() const { return dialog_; }

    // Once finished: the report, when the check ended with one (complete, or stopped by
    // the user); none when it failed (the user has been told) or the collection closed.
    const std::optional<VerifyReport>& report() const { return report_; }

signals:
    // The job is over, whatever the end; emitted once.
    void finished();

private:
    struct Outcome {
        VerifyReport report;
        std::string error;
    };
    void complete(bool stopped);
    // The collection is going: end without a report.
    void abandon();
    void end();

    MainContext& main_;
    std::string file_;
    CollectionEnvironment env_;
    JobRunner::JobId job_ = 0;
    // Filled on the window's thread by the worker's one result.
    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
    QPointer<QProgressDialog> dialog_;
    std::optional<VerifyReport> report_;
    bool running_ = false;
};

} // namespace kalmora
