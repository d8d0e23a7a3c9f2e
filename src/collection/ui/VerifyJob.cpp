#include "collection/ui/VerifyJob.h"

#include "collection/ui/CollectionSession.h"
#include "collection/ui/FileErrorGuard.h"
#include "workspace/MainContext.h"
#include "platform/QtBridge.h"
#include "platform/ui/Dialogs.h"

#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>

namespace kalmora {

VerifyJob::VerifyJob(MainContext& main, CollectionSession& session, std::string file, CollectionEnvironment env,
                     QObject* parent)
    : QObject(parent), main_(main), file_(std::move(file)), env_(std::move(env))
{
    connect(&session, &CollectionSession::aboutToRelease, this, &VerifyJob::abandon);
    connect(&watcher_, &QFutureWatcher<Outcome>::finished, this, &VerifyJob::complete);
    // The worker only counts; the window reads the count now and then.
    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, &VerifyJob::showProgress);
}

VerifyJob::~VerifyJob()
{
    shared_->stop = true;
    delete dialog_.data();
}

void VerifyJob::start()
{
    running_ = true;
    const QString text = QStringLiteral("Verifying %1...").arg(inQuotes(file_));
    main_.setStatus(text);
    main_.progressStart(100);
    // Shows itself only when the check takes a while; a quick one flashes no dialog.
    dialog_ = new QProgressDialog(text, QStringLiteral("Stop"), 0, 100, main_.window());
    dialog_->setWindowTitle(QStringLiteral("Verify Collection"));
    dialog_->setWindowModality(Qt::NonModal);
    dialog_->setAutoReset(false);
    dialog_->setAutoClose(false);
    dialog_->setMinimumDuration(500);
    dialog_->setValue(0);
    connect(dialog_, &QProgressDialog::canceled, this, &VerifyJob::stop);
    progressTimer_.start();

    CheckCallbacks callbacks;
    callbacks.stop = &shared_->stop;
    callbacks.progress = [shared = shared_](size_t done, size_t total) {
        shared->percent = total ? int(done * 100 / total) : 100;
    };
    watcher_.setFuture(QtConcurrent::run([file = file_, env = env_, callbacks, shared = shared_] {
        Outcome out;
        try {
            CollectionFile collection(file, env);
            out.report = VerifyCollection(collection, {}, callbacks);
        } catch (const std::exception& e) {
            out.error = e.what();
        }
        return out;
    }));
}

void VerifyJob::showProgress()
{
    const int percent = shared_->percent;
    main_.progressStep(percent);
    if (dialog_)
        dialog_->setValue(percent);
}

void VerifyJob::stop()
{
    if (!running_)
        return;
    shared_->stop = true;
    main_.setStatus(QStringLiteral("Stopping Verify Collection..."));
}

void VerifyJob::complete()
{
    if (!running_)
        return;
    end();
    Outcome out = watcher_.result();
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
        report_ = std::move(out.report);
    }
    emit finished();
}

void VerifyJob::abandon()
{
    if (!running_)
        return;
    shared_->stop = true;
    end();
    main_.setStatus(QString());
    emit finished();
}

void VerifyJob::end()
{
    running_ = false;
    progressTimer_.stop();
    main_.progressDone();
    delete dialog_.data();
}

} // namespace kalmora
