#pragma once
// Holds off, while one long file tool runs, everything that could change the working
// list or start a second run under it: the browser panel (folders, favorites, search,
// categories, directory lists, tags), the list view and its toolbar, dropping files on
// the window, and the list-changing and file-tool actions. Restores each as it was.

#include "workspace/ActionIds.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QEventLoop>
#include <functional>
#include <vector>
#include <utility>

class QAction;
class QWidget;

namespace kalmora {

class MainContext;

class FileOpsRunGuard {
public:
    explicit FileOpsRunGuard(MainContext& main);
    ~FileOpsRunGuard();
    FileOpsRunGuard(const FileOpsRunGuard&) = delete;
    FileOpsRunGuard& operator=(const FileOpsRunGuard&) = delete;

    // The actions held off during a run.
    static const std::vector<ActionId>& heldActions();
    // Is a run going on in this window?
    static bool running(MainContext& main);

    // Enables or disables a control of the window by its object name (e.g. "lvListView").
    static void setControlEnabled(MainContext& main, const char* name, bool enabled);

private:
    MainContext& main_;
    QList<std::pair<QPointer<QAction>, bool>> actions_;
    QList<std::pair<QPointer<QWidget>, bool>> widgets_;
    bool acceptedDrops_ = false;
};

// Lets the window run while future works on the thread pool; tick is called on the UI
// thread every few milliseconds and once at the end to show progress.
template <typename T>
T WaitForWork(QFuture<T> future, const std::function<void()>& tick)
{
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&tick] { tick(); });
    watcher.setFuture(future);
    timer.start();
    if (!future.isFinished())
        loop.exec();
    future.waitForFinished();  // the application may have asked every loop to quit
    tick();
    return future.result();
}

} // namespace kalmora
