#pragma once
// Holds the window busy, as a list job does, while one long file tool runs: the browser
// panel, the list view and its toolbar, dropping files and the list-changing and file-tool
// actions wait. Restores each as it was.

#include "workspace/ActionIds.h"

#include <QFuture>
#include <QFutureWatcher>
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

    // Is a run going on in this window?
    static bool running(MainContext& main);

private:
    MainContext& main_;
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
