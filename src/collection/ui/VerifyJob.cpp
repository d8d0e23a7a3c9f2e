/*
 * Checks one collection file on a worker and brings the outcome back to the window's thread.
 * start() builds the dialog and the job, the worker posts its result into the shared outcome_, and
 * complete() turns that into a report or an error message. A stopped check still passes through
 * complete(), while abandon() drops the job and leaves report_ empty. running_ guards these ends,
 * so the first one to come settles the job.
 */
#include "collection/ui/VerifyJob.h"

#include "collection/ui/CollectionSession.h"
#include "collection/ui/FileErrorGuard.h"
#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"

#include <QProgressDialog>

namespace kalmora {

VerifyJob::VerifyJob(MainContext& main, CollectionSession& session, std::string file, CollectionEnvironment env,
                     QObject* parent)
    : QObject(parent), main_(main), file_(std::move(file)), env_(std::move(env))
{
    connect(&session, &CollectionSession::aboutToRelease, this, &VerifyJob::abandon);
}

VerifyJob::~VerifyJob()
{
    if (running_)
        main_.jobs().abandon(job_);
    // The dialog's parent is the window, not this job, so it is deleted here; the QPointer is null
    // if the window deleted it first.
    delete dialog_.data();
}

void VerifyJob::start()
{
    running_ = true;
    const QString text = QStringLiteral("Verifying %1...").arg(inQuotes(file_));
    main_.setStatus(text);
    // Shows itself only when the check takes a while; a quick one flashes no dialog.
    dialog_ = new QProgressDialog(text, QStringLiteral("Stop"), 0, 100, main_.window());
    dialog_->setWindowTitle(QStringLiteral("Verify Collection"));
    dialog_->setWindowModality(Qt::NonModal);
    // Otherwise reaching 100 would reset and hide the dialog before complete() has run.
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumDuration(500);
    dialog_->setValue(0);
    connect(dialog_, &QProgressDialog::canceled, this, &VerifyJob::stop);

    JobSpec spec;
    spec.name = QStringLiteral("Verify Collection");
    spec.hold = JobHold::Nothing;  // the collection commands wait of their own accord
    spec.progressMax = 100;
    // Captures copies and the shared outcome, never this, so the worker can outlive the job.
    spec.work = [file = file_, env = env_, outcome = outcome_](JobControl& job) {
        CheckCallbacks callbacks;
        callbacks.stop = job.stopFlag();
        callbacks.progress = [job](size_t done, size_t total) mutable {
            // 3 of 8 gives 37; an empty collection reports 100 instead of dividing by zero.
            job.setProgress(total ? int(done * 100 / total) : 100);
        };
        job.at(file);
        Outcome out;
        try {
            CollectionFile collection(file, env);
            out.report = VerifyCollection(collection, {}, callbacks);
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        job.post([outcome, out = std::move(out)]() mutable { *outcome = std::move(out); });
    };
    spec.done = [this](bool stopped) { complete(stopped); };
    job_ = main_.jobs().start(std::move(spec));
    // The dialog is the connection's context, so deleting it also ends these calls; the id test
    // leaves out other jobs' progress.
    connect(&main_.jobs(), &JobRunner::progressed, dialog_.data(), [this](JobRunner::JobId id, int percent) {
        if (id == job_ && dialog_)
            dialog_->setValue(percent);
    });
}

void VerifyJob::stop()
{
    if (running_)
        main_.jobs().stop(job_);
}

void VerifyJob::complete(bool)
{
    if (!running_)
        return;
    // Before any message, so the progress dialog is gone and running() is false by then.
    end();
    Outcome out = std::move(*outcome_);
    if (!out.error.empty()) {
        main_.setStatus(QString());
        main_.dialogs().showMessage(QStringLiteral("Kalmora could not read the collection file %1.\n\n%2")
                                        .arg(inQuotes(file_), toQ(out.error)));
    } else {
        const VerifyReport& r = out.report;
        main_.setStatus(QStringLiteral("Verify Collection: %1 OK, %2 missing, %3 changed%4")
                            .arg(r.ok)
                            .arg(r.missing)
                            .arg(r.changed)
                            .arg(r.stopped ? QStringLiteral(" (stopped)") : QString()));
        // r refers to out.report, so the move has to follow its last use.
        report_ = std::move(out.report);
    }
    emit finished();
}

void VerifyJob::abandon()
{
    if (!running_)
        return;
    main_.jobs().abandon(job_);
    end();
    main_.setStatus(QString());
    emit finished();
}

void VerifyJob::end()
{
    // From here on stop() and a late complete() do nothing.
    running_ = false;
    delete dialog_.data();
}

} // namespace kalmora
