#pragma once
// Work that takes time runs here: on a pool of its own, off the window's thread. A job
// reports progress to the window's bar, can be stopped, and hands its results to the
// window's thread, where they are applied in the order the job posted them. While a job
// that works on the list runs, the window is busy: the commands that would change the list
// or start a second such job wait (one busy state instead of a flag per command). A job
// whose file system has not answered for a while is named on the status line.

#include "workspace/ActionIds.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QAction;
class QThreadPool;
class QWidget;

namespace kalmora {

class MainContext;

// What a running job holds off in the window.
enum class JobHold {
    Nothing,  // background reading (a folder, a picture): anything may start meanwhile
    Listing,  // fills the list: the commands that work on it wait; the browser stays free
              // so that a click elsewhere supersedes the listing
    List,     // works on the list or its files: list-changing commands and file tools wait,
              // and the browser, the list view and dropping files with them
};

struct JobShared;

// The worker's side of a job. Cheap to copy; safe to use after the window let go of the job
// (posts then go nowhere and stopRequested() answers true).
class JobControl {
public:
    bool stopRequested() const;
    // For cores that take a stop flag of their own.
    const std::atomic<bool>* stopFlag() const;
    void setProgress(int value);
    // The file or folder the worker is about to wait on: named when it does not answer.
    void at(std::string path);
    // Runs apply on the window's thread, after everything posted before it.
    void post(std::function<void()> apply);

private:
    friend class JobRunner;
    explicit JobControl(std::shared_ptr<JobShared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<JobShared> shared_;
};

struct JobSpec {
    QString name;                              // "Stopping <name>..."
    JobHold hold = JobHold::List;
    int progressMax = -1;                      // the bar's range 0..max; -1 leaves the bar alone
    std::function<void(JobControl&)> work;     // on the pool
    // On the window's thread once every result is applied; stopped when Stop was asked.
    std::function<void(bool stopped)> done;
    // On the window's thread: every tick while the job runs and once before done, for a
    // progress that the worker's core keeps itself.
    std::function<void()> tick;
    // On the window's thread when Stop is asked, for cores with a cancel of their own.
    std::function<void()> onStop;
    // Reading that nobody waits for: Stop drops it at once (done(true) follows right away),
    // even while its worker is stuck in the kernel.
    bool dropOnStop = false;
    // A stopped List job whose worker waits on a file system that is not responding is let
    // go (at Stop, or when the silence is reached after it): what it posted so far applies,
    // done(true) follows and the window is free again; whatever the worker does later is
    // dropped. Set this for a job whose done shares state with its worker: Stop then waits
    // for the worker, however long that takes.
    bool waitOnStop = false;
};

class JobRunner : public QObject {
    Q_OBJECT
public:
    using JobId = std::uint64_t;

    explicit JobRunner(MainContext& main, QObject* parent = nullptr);
    // A runner of no window: no bar, no status line, nothing held.
    explicit JobRunner(QObject* parent = nullptr);
    // Lets go of every running job: workers are told to stop and end on their own, their
    // results are dropped and nobody waits for them (a worker stuck on a dead drive stays
    // stuck without keeping the window).
    ~JobRunner() override;

    JobId start(JobSpec spec);
    // As the Stop button: the worker is asked to stop; its results so far still apply and
    // done(true) follows.
    void stop(JobId id);
    void stopAll();
    // Drops the job now: nothing of it is applied any more, done is not called.
    void abandon(JobId id);
    bool running(JobId id) const;
    bool anyRunning() const { return !jobs_.empty(); }

    // The window is busy while a list job runs (or a caller holds it as one would).
    bool busy() const { return holds_ > 0 || listingHolds_ > 0; }
    void hold(JobHold kind = JobHold::List);
    void release(JobHold kind = JobHold::List);
    // Is there something for the Stop button: a job the user waits for, or a silent drive?
    bool stoppable() const;
    // The actions held off while busy.
    static const std::vector<ActionId>& heldActions();

    // How long a file system may stay silent before it is named as not responding.
    void setSilenceLimit(int ms) { silenceLimitMs_ = ms; }
    // The path named on the status line as not responding; empty when all answer.
    const std::string& notResponding() const { return notResponding_; }

    // The pool jobs run on. Never destroyed, so that the end of the program does not wait
    // for a worker stuck in the kernel.
    static QThreadPool& pool();
    // Workers of all runners still running (stuck ones included).
    static int liveWorkers();
    // Waits up to ms for the program's workers (these and the toolkit's shared pool) to
    // end; false when some are still at work, such as one stuck in the kernel on a dead drive.
    static bool workersEnded(int ms);

signals:
    void jobsChanged();        // a job started or ended
    void progressed(JobId id, int value);
    void notRespondingChanged(const QString& path);

private:
    friend struct JobShared;
    struct Job;
    void drain(JobId id);
    void finish(JobId id);
    void tick();
    void letGoStuck();
    void holdControls(bool actions, bool widgets);

    MainContext* main_ = nullptr;
    std::map<JobId, std::unique_ptr<Job>> jobs_;
    JobId nextId_ = 1;
    QTimer ticker_;
    int holds_ = 0;
    int listingHolds_ = 0;
    bool actionsHeld_ = false;
    bool widgetsHeld_ = false;
    int silenceLimitMs_ = 2000;
    std::string notResponding_;
    QString statusBefore_;
    std::vector<std::pair<QPointer<QAction>, bool>> heldActions_;
    std::vector<std::pair<QPointer<QWidget>, bool>> heldWidgets_;
    bool acceptedDrops_ = false;
};

} // namespace kalmora
