#pragma once
// A file system that misbehaves on cue: it serves a folder of the real disk read-only (plus
// unlink, so that moves and deletes from it work) through FUSE, and each kind of call can be
// told to answer only after a delay, or not at all until released. Runs in this process on
// threads of its own; several calls are served at once, so a held one stalls only itself.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct fuse;

namespace kalmora::test {

class StallFs {
public:
    enum class Op { Readdir, Stat, Open, Read, Count };

    struct Options {
        std::string source;      // the folder served
        std::string mountPoint;  // an empty folder
        // The file system's type becomes "fuse.<subtype>" in the mount table ("sshfs" passes
        // for a network drive).
        std::string subtype = "stallfs";
    };

    // Why this machine cannot run it ("no /dev/fuse", ...), empty when it can.
    static std::string unavailableReason();
    // Detaches mounts of this file system left by a run that died.
    static void detachStale();

    explicit StallFs(Options options);
    ~StallFs();  // releases every held call, unmounts (lazily if in use)
    StallFs(const StallFs&) = delete;
    StallFs& operator=(const StallFs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    const std::string& mountPoint() const { return options_.mountPoint; }

    // Calls of op on paths starting with prefix (relative to the root, "" for all) wait.
    void delay(Op op, std::chrono::milliseconds delay, const std::string& prefix = "");
    void hold(Op op, const std::string& prefix = "");
    // Lets held calls of op (all ops when Count) go and ends the delays.
    void release(Op op = Op::Count);
    // Calls of op currently waiting on a hold or delay.
    int waiting(Op op) const;
    // Calls of op served since mounting.
    int served(Op op) const;

    // Called by the FUSE handlers.
    void gate(Op op, const char* path);
    const std::string& source() const { return options_.source; }

private:
    struct Rule {
        bool held = false;
        std::chrono::milliseconds delay{0};
        std::string prefix;
    };
    void unmount();

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Rule rules_[int(Op::Count)];
    int waiting_[int(Op::Count)] = {};
    int served_[int(Op::Count)] = {};
    unsigned generation_ = 0;
    ::fuse* fuse_ = nullptr;
    std::thread loop_;
    bool mounted_ = false;
    std::string error_;
};

} // namespace kalmora::test
