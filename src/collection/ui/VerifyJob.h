#pragma once
// Verify Collection as a job: the collection file is checked on a worker thread while
// the window runs on. The progress shows in the window's bar and in a small dialog whose
// Stop button ends the check early; the report then holds what was checked. Closing the
// collection meanwhile ends the job without a report.

#include "collection/CollectionCheck.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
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
    struct Shared {
        std::atomic<bool> stop{false};
        std::atomic<int> percent{0};
    };
    void showProgress();
    void complete();
    // The collection is going: end without a report.
    void abandon();
    void end();

    MainContext& main_;
    std::string file_;
    CollectionEnvironment env_;
    // Shared with the worker, which may outlive the job.
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    QFutureWatcher<Outcome> watcher_;
    QTimer progressTimer_;
    QPointer<QProgressDialog> dialog_;
    std::optional<VerifyReport> report_;
    bool running_ = false;
};

} // namespace kalmora
