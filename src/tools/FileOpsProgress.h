#pragma once
// How far a long search on the thread pool has come, read by the window's timer while
// the workers write it.

#include "foundation/Outcome.h"

#include <QSize>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

namespace kalmora {

class FileOpsProgress {
public:
    void begin(int total)
    {
        done_ = 0;
        total_ = total;
    }
    void step(const std::string& path)
    {
        {
            const std::lock_guard lock(mutex_);
            current_ = path;
        }
        ++done_;
    }
    int done() const { return done_; }
    int total() const { return total_; }
    std::string current() const
    {
        const std::lock_guard lock(mutex_);
        return current_;
    }
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

private:
    std::atomic<int> done_{0};
    std::atomic<int> total_{0};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;
    std::string current_;
};

// Width and height of a picture as shown, or why it cannot be read (the reader's message
// may be empty). Called from several threads at once.
using PictureSizeFunction = std::function<Result<QSize>(const std::string& path)>;

// The program's reader: the file header where the format tells the size, else a decode.
Result<QSize> ReadPictureSizeOf(const std::string& path);

} // namespace kalmora
