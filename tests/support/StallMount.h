#pragma once
// A folder tree served by the stalling file system, for one test. Skips the test, saying
// why, where FUSE cannot run.

#include "stallfs/StallFs.h"

#include <gtest/gtest.h>
#include <memory>

namespace kalmora::test {

class StallMount {
public:
    // Serves source; "sshfs" as subtype makes it a network drive in the mount table.
    explicit StallMount(std::string source, std::string subtype = "stallfs")
    {
        reason_ = StallFs::unavailableReason();
        if (!reason_.empty())
            return;
        fs_ = std::make_unique<StallFs>(StallFs::Options{std::move(source), {}, std::move(subtype)});
        if (!fs_->mounted())
            reason_ = "the stalling file system did not mount: " + fs_->error();
    }
    // Empty when mounted; else why not, for GTEST_SKIP.
    const std::string& skipReason() const { return reason_; }
    StallFs& fs() { return *fs_; }
    // The mounted path of a name relative to the served folder.
    std::string path(const std::string& relative = "") const
    {
        return relative.empty() ? fs_->mountPoint() : fs_->mountPoint() + "/" + relative;
    }

private:
    std::string reason_;
    std::unique_ptr<StallFs> fs_;
};

} // namespace kalmora::test

// Skips the calling test when the mount is not there.
#define KALMORA_NEED_MOUNT(mount)                                  \
    do {                                                           \
        if (!(mount).skipReason().empty())                         \
            GTEST_SKIP() << "stalling file system: " << (mount).skipReason(); \
    } while (0)
