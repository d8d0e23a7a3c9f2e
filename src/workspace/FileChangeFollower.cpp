#include "workspace/FileChangeFollower.h"

#include "pictures/ThumbnailCache.h"

namespace kalmora {

FileChangeFollower::FileChangeFollower()
{
    // One thread keeps the batches in order; a batch of thousands leaves the window free.
    pool_.setMaxThreadCount(1);
}

FileChangeFollower::~FileChangeFollower() { waitForDone(); }

void FileChangeFollower::follow(bool useSharedCache, FileChanges changes)
{
    if (!useSharedCache || changes.empty())
        return;
    // The cache folder is fixed now, on this thread, as the thumbnail page fixes its own.
    pool_.start([cache = ThumbnailCache(), changes = std::move(changes)] {
        for (const auto& [from, to] : changes.moved)
            cache.moved(from, to);
        for (const std::string& path : changes.removed)
            cache.removed(path);
    });
}

void FileChangeFollower::waitForDone() { pool_.waitForDone(); }

} // namespace kalmora
