#pragma once
// Files Kalmora moved, renamed or deleted take their thumbnails in the desktop's shared
// cache along or drop them, so a moved picture shows at once and no orphan is left.

#include "workspace/FileChanges.h"

#include <QThreadPool>

namespace kalmora {

class FileChangeFollower {
public:
    FileChangeFollower();
    ~FileChangeFollower();  // waits for the batches still queued
    FileChangeFollower(const FileChangeFollower&) = delete;
    FileChangeFollower& operator=(const FileChangeFollower&) = delete;

    // Applies the changes to the cache on a worker thread, one batch after the other in
    // the order given, so a file moved twice ends where it went last. Nothing is touched
    // while the cache is not in use.
    void follow(bool useSharedCache, FileChanges changes);
    void waitForDone();

private:
    QThreadPool pool_;
};

} // namespace kalmora
