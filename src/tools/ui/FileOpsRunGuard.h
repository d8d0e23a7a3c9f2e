#pragma once
// Holds the window busy, as a list job does, while one long file tool runs: the browser
// panel, the list view and its toolbar, dropping files and the list-changing and file-tool
// actions wait. Restores each as it was.

#include "workspace/ActionIds.h"

#include <vector>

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

} // namespace kalmora
