#include "workspace/JobRunner.h"

#include "workspace/MainContext.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <chrono>

namespace kalmora {

namespace {

std::atomic<int> gLiveWorkers{0};

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Between the worker and the window. The mutex guards the queue, the path and the runner
// pointer, which the window clears when it lets go of the job.
struct JobShared {
    JobRunner::JobId id = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> progress{0};
    std::atomic<std::int64_t> beat{0};
    std::mutex mutex;
    std::deque<std::function<void()>> results;
    std::string path;
    bool finished = false;
    bool scheduled = false;  // a drain is asked for and has not yet emptied the queue
    JobRunner* runner = nullptr;

    // Under mutex: asks the window's thread to take what is queued, once until it has.
    void wake()
    {
        if (scheduled)
            return;
        if (JobRunner* r = runner) {
            scheduled = true;
            const JobRunner::JobId job = id;
            QMetaObject::invokeMethod(r, [r, job] { r->drain(job); }, Qt::QueuedConnection);
        }
    }
};

bool JobControl::stopRequested() const { return shared_->stop; }
const std::atomic<bool>* JobControl::stopFlag() const { return &shared_->stop; }

void JobControl::setProgress(int value)
{
    shared_->progress = value;
    shared_->beat = nowMs();
}

void JobControl::at(std::string path)
{
    shared_->beat = nowMs();
    const std::lock_guard lock(shared_->mutex);
    shared_->path = std::move(path);
}

void JobControl::post(std::function<void()> apply)
{
    shared_->beat = nowMs();
    const std::lock_guard lock(shared_->mutex);
    if (!shared_->runner)
        return;
    shared_->results.push_back(std::move(apply));
    shared_->wake();
}

struct JobRunner::Job {
    JobSpec spec;
    std::shared_ptr<JobShared> shared;
    bool draining = false;
    bool stopped = false;
    int shownProgress = -1;
};

JobRunner::JobRunner(MainContext& main, QObject* parent) : JobRunner(parent) { main_ = &main; }

JobRunner::JobRunner(QObject* parent) : QObject(parent)
{
    ticker_.setInterval(50);
    connect(&ticker_, &QTimer::timeout, this, [this] {
        tick();
        letGoStuck();
    });
}

JobRunner::~JobRunner()
{
    for (auto& [id, job] : jobs_) {
        job->shared->stop = true;
        const std::lock_guard lock(job->shared->mutex);
        job->shared->runner = nullptr;
        job->shared->results.clear();
    }
}

QThreadPool& JobRunner::pool()
{
    // Threads come as jobs need them: one stuck on a dead drive never queues the others.
    static QThreadPool* const jobs = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(64);
        p->setExpiryTimeout(10000);
        return p;
    }();
    return *jobs;
}

int JobRunner::liveWorkers() { return gLiveWorkers; }

bool JobRunner::workersEnded(int ms)
{
    const auto busy = [] { return gLiveWorkers > 0 || QThreadPool::globalInstance()->activeThreadCount() > 0; };
    QDeadlineTimer deadline(ms);
    // Nothing to wake us when the last one ends: a short poll, only at the program's end.
    while (busy() && !deadline.hasExpired())
        QThread::msleep(10);
    return !busy();
}

JobRunner::JobId JobRunner::start(JobSpec spec)
{
    const JobId id = nextId_++;
    auto job = std::make_unique<Job>();
    job->spec = std::move(spec);
    job->shared = std::make_shared<JobShared>();
    job->shared->id = id;
    job->shared->runner = this;
    job->shared->beat = nowMs();
    if (job->spec.hold != JobHold::Nothing)
        hold(job->spec.hold);
    if (main_ && job->spec.progressMax >= 0)
        main_->progressStart(job->spec.progressMax);
    std::function<void(JobControl&)> work = std::move(job->spec.work);
    std::shared_ptr<JobShared> shared = job->shared;
    jobs_.emplace(id, std::move(job));
    if (!ticker_.isActive())
        ticker_.start();
    ++gLiveWorkers;
    pool().start([shared, work = std::move(work)] {
        JobControl control(shared);
        try {
            if (work)
                work(control);
        } catch (...) {
            // A worker's failure is the job's to report through its results; an escape
            // here must not take the program down.
        }
        {
            const std::lock_guard lock(shared->mutex);
            shared->finished = true;
            shared->path.clear();
            shared->wake();
        }
        --gLiveWorkers;
    });
    emit jobsChanged();
    return id;
}

void JobRunner::stop(JobId id)
{
    const auto it = jobs_.find(id);
    if (it == jobs_.end() || it->second->stopped)
        return;
    if (it->second->spec.dropOnStop) {
        std::function<void(bool)> done = std::move(it->second->spec.done);
        abandon(id);
        if (done)
            done(true);
        return;
    }
    it->second->stopped = true;
    it->second->shared->stop = true;
    if (it->second->spec.onStop)
        it->second->spec.onStop();
    if (main_ && !it->second->spec.name.isEmpty())
        main_->setStatus(QStringLiteral("Stopping %1...").arg(it->second->spec.name));
    letGoStuck();
}

void JobRunner::stopAll()
{
    std::vector<JobId> ids;
    for (const auto& [id, job] : jobs_)
        ids.push_back(id);
    for (const JobId id : ids)
        stop(id);
}

void JobRunner::abandon(JobId id)
{
    const auto it = jobs_.find(id);
    if (it == jobs_.end())
        return;
    std::unique_ptr<Job> job = std::move(it->second);
    jobs_.erase(it);
    job->shared->stop = true;
    {
        const std::lock_guard lock(job->shared->mutex);
        job->shared->runner = nullptr;
        job->shared->results.clear();
    }
    if (main_ && job->spec.progressMax >= 0)
        main_->progressDone();
    if (job->spec.hold != JobHold::Nothing)
        release(job->spec.hold);
    if (jobs_.empty())
        ticker_.stop();
    tick();
    emit jobsChanged();
}

bool JobRunner::running(JobId id) const { return jobs_.count(id) > 0; }

void JobRunner::drain(JobId id)
{
    auto it = jobs_.find(id);
    // A result that asks the user spins a loop of its own: the next ones wait for it.
    if (it == jobs_.end() || it->second->draining)
        return;
    it->second->draining = true;
    bool finished = false;
    bool later = false;
    // A fast worker can queue more than one turn of the window should apply: past this much,
    // the rest waits for the window's next turn, so that it repaints and answers meanwhile.
    // The rest is asked for by a timer, not a posted event: posted events pending without
    // end would hold back every timer of the window.
    const std::int64_t until = nowMs() + 12;
    for (;;) {
        std::function<void()> apply;
        {
            JobShared& shared = *it->second->shared;
            const std::lock_guard lock(shared.mutex);
            if (shared.results.empty()) {
                shared.scheduled = false;
                finished = shared.finished;
                break;
            }
            if (nowMs() >= until) {
                later = true;
                break;
            }
            apply = std::move(shared.results.front());
            shared.results.pop_front();
        }
        apply();
        it = jobs_.find(id);  // the result may have ended the job
        if (it == jobs_.end())
            return;
    }
    it->second->draining = false;
    if (later)
        QTimer::singleShot(1, this, [this, id] { drain(id); });
    if (finished)
        finish(id);
}

void JobRunner::finish(JobId id)
{
    const auto it = jobs_.find(id);
    if (it == jobs_.end())
        return;
    std::unique_ptr<Job> job = std::move(it->second);
    jobs_.erase(it);
    {
        const std::lock_guard lock(job->shared->mutex);
        job->shared->runner = nullptr;
    }
    if (jobs_.empty())
        ticker_.stop();
    if (job->spec.tick)
        job->spec.tick();
    tick();  // a silence named on the status line ends with its job
    if (main_ && job->spec.progressMax >= 0)
        main_->progressDone();
    if (job->spec.hold != JobHold::Nothing)
        release(job->spec.hold);
    // Before done: a dialog that done opens must not find Stop still offered.
    emit jobsChanged();
    if (job->spec.done)
        job->spec.done(job->stopped);
}

void JobRunner::tick()
{
    const std::int64_t now = nowMs();
    std::string silent;
    for (auto& [id, job] : jobs_) {
        if (job->spec.tick)
            job->spec.tick();
        JobShared& shared = *job->shared;
        if (main_ && job->spec.progressMax >= 0 && shared.progress != job->shownProgress) {
            job->shownProgress = shared.progress;
            main_->progressStep(job->shownProgress);
            emit progressed(id, job->shownProgress);
        }
        if (silent.empty() && now - shared.beat >= silenceLimitMs_) {
            const std::lock_guard lock(shared.mutex);
            if (!shared.finished)
                silent = shared.path;
        }
    }
    if (silent == notResponding_)
        return;
    const QString named = QStringLiteral("%1 is not responding").arg(QString::fromStdString(notResponding_));
    if (main_ && notResponding_.empty())
        statusBefore_ = main_->statusText();
    notResponding_ = silent;
    if (main_ && !silent.empty())
        main_->setStatus(QStringLiteral("%1 is not responding").arg(QString::fromStdString(silent)));
    else if (main_ && main_->statusText() == named)
        main_->setStatus(statusBefore_);
    emit notRespondingChanged(QString::fromStdString(notResponding_));
    emit jobsChanged();
}

void JobRunner::letGoStuck()
{
    const std::int64_t now = nowMs();
    std::vector<JobId> stuck;
    for (const auto& [id, job] : jobs_)
        if (job->stopped && job->spec.hold == JobHold::List && !job->spec.waitOnStop && !job->draining
            && now - job->shared->beat >= silenceLimitMs_)
            stuck.push_back(id);
    for (const JobId id : stuck) {
        drain(id);  // what came before the stall applies (and a worker that just ended finishes)
        const auto it = jobs_.find(id);
        if (it == jobs_.end() || it->second->draining)
            continue;
        std::function<void(bool)> done = std::move(it->second->spec.done);
        abandon(id);
        if (done)
            done(true);
    }
}

const std::vector<ActionId>& JobRunner::heldActions()
{
    using enum ActionId;
    static const std::vector<ActionId> ids = {
        // The file tools: each changes the list, its selection or starts a run.
        actListViewCopyTo, actListViewMoveTo, actListViewDeleteSelected, actListViewSelectedToList,
        actListViewSelectDuplicates, actGalleryCopyTo, actGalleryMoveTo, actGalleryDeleteCurrent, actThumbsCopyTo,
        actThumbsMoveTo, actThumbsDelete, actThumbsSelectDuplicates, actEditSelectAll, actEditSelectNone,
        actEditSelectInvert, actEditSelectBy, actToolsRenamer, actToolsSelectSimilar,
        // Other producers of a new working list.
        actCatView, actFavCollate, actToolsLoadSetFile, actToolsLoadsvBrowseAdd, actToolsLoadListFile,
        // A new thumbnail size lists the browser's folder afresh on the thumbnail page.
        mnuThumbSize32, mnuThumbSize48, mnuThumbSize64, mnuThumbSize96, mnuThumbSize128, mnuThumbSize150,
        mnuThumbSize256, mnuThumbSize384, mnuThumbSize512};
    return ids;
}

void JobRunner::hold(JobHold kind)
{
    (kind == JobHold::List ? holds_ : listingHolds_)++;
    holdControls(busy(), holds_ > 0);
}

void JobRunner::release(JobHold kind)
{
    int& count = kind == JobHold::List ? holds_ : listingHolds_;
    if (count > 0)
        --count;
    holdControls(busy(), holds_ > 0);
}

bool JobRunner::stoppable() const
{
    if (!notResponding_.empty())
        return true;
    for (const auto& [id, job] : jobs_)
        if (job->spec.hold != JobHold::Nothing || job->spec.progressMax >= 0)
            return true;
    return false;
}

// Each control is held once and given back as it was, however the holds nest.
void JobRunner::holdControls(bool actions, bool widgets)
{
    if (!main_)
        return;
    QWidget* window = main_->window();
    if (actions && !actionsHeld_) {
        actionsHeld_ = true;
        for (const ActionId id : heldActions())
            if (QAction* action = main_->action(id)) {
                heldActions_.emplace_back(action, action->isEnabled());
                action->setEnabled(false);
            }
    }
    if (widgets && !widgetsHeld_) {
        widgetsHeld_ = true;
        if (window) {
            acceptedDrops_ = window->acceptDrops();
            window->setAcceptDrops(false);
            for (const char* name : {"lvListView", "tbListView"})
                if (auto* control = window->findChild<QWidget*>(QString::fromLatin1(name))) {
                    heldWidgets_.emplace_back(control, control->isEnabled());
                    control->setEnabled(false);
                }
        }
        main_->setBrowserEnabled(false);
    }
    if (!widgets && widgetsHeld_) {
        widgetsHeld_ = false;
        main_->setBrowserEnabled(true);
        for (const auto& [widget, enabled] : heldWidgets_)
            if (widget)
                widget->setEnabled(enabled);
        if (window)
            window->setAcceptDrops(acceptedDrops_);
        heldWidgets_.clear();
    }
    if (!actions && actionsHeld_) {
        actionsHeld_ = false;
        for (const auto& [action, enabled] : heldActions_)
            if (action)
                action->setEnabled(enabled);
        heldActions_.clear();
    }
}

} // namespace kalmora
