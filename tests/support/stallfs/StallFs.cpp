// Serves a folder of the disk through libfuse and makes chosen calls wait on the way. The
// constructor mounts and starts a thread running libfuse's loop, whose workers call the fs...
// handlers; these find their StallFs through the FUSE context and do the real system call on the
// source folder. The stat, readdir, open and read handlers first pass gate(), which blocks them as
// the rule for their kind says. Rules, counters and the generation number are shared between the
// test's thread and the workers under one mutex, and changed_ wakes the waiting calls.
#define FUSE_USE_VERSION 31
#include "StallFs.h"

#include <fuse.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace kalmora::test {

namespace {

constexpr const char* kFsName = "kalmora-stallfs";

StallFs& self() { return *static_cast<StallFs*>(fuse_get_context()->private_data); }

// FUSE paths start with '/', so plain joining works: "/data" and "/a.jpg" give "/data/a.jpg". A
// null path must be dealt with before this.
std::string real(const char* path) { return self().source() + path; }

// An open file deleted since comes with no path (hard_remove below): it is asked for by its
// descriptor.
int fsGetattr(const char* path, struct stat* st, fuse_file_info* fi)
{
    self().gate(StallFs::Op::Stat, path);
    if (!path) {
        if (!fi)
            return -ENOENT;
        return fstat(int(fi->fh), st) == 0 ? 0 : -errno;
    }
    return lstat(real(path).c_str(), st) == 0 ? 0 : -errno;
}

// An open folder, read a part at a time as the kernel asks: a share answers a long folder in
// many small replies, not in one, and each reply is a call that can be delayed or held.
struct OpenDir {
    DIR* dir = nullptr;
    // Points into storage owned by dir, good only until the next readdir or closedir on it.
    dirent* entry = nullptr;  // read but not yet handed on
    off_t offset = 0;
};

int fsOpendir(const char* path, fuse_file_info* fi)
{
    DIR* dir = opendir(real(path).c_str());
    if (!dir)
        return -errno;
    // The handle owns the OpenDir from here until fsReleasedir deletes it.
    fi->fh = reinterpret_cast<uint64_t>(new OpenDir{dir});
    return 0;
}

// Each call fills one reply and stops when the buffer is full. Say A and B fit and C does not:
// offset stands after B and entry still holds C. The next call asks for that same offset, so C is
// offered first without being read again. Any other offset means a jump, which drops the kept
// entry and seeks.
int fsReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
              fuse_readdir_flags)
{
    self().gate(StallFs::Op::Readdir, path);
    auto* open = reinterpret_cast<OpenDir*>(fi->fh);
    if (offset != open->offset) {
        seekdir(open->dir, offset);
        open->entry = nullptr;
        open->offset = offset;
    }
    for (;;) {
        if (!open->entry) {
            // readdir returns null both at the end and on failure; only errno tells them apart, so
            // it must be cleared first.
            errno = 0;
            open->entry = readdir(open->dir);
            if (!open->entry)
                return errno == 0 ? 0 : -errno;
        }
        struct stat st {};
        st.st_ino = open->entry->d_ino;
        st.st_mode = DTTOIF(open->entry->d_type);
        const off_t next = telldir(open->dir);
        if (fill(buf, open->entry->d_name, &st, next, fuse_fill_dir_flags(0)))
            return 0;  // the reply is full: this entry opens the next one
        open->entry = nullptr;
        open->offset = next;
    }
}

int fsReleasedir(const char*, fuse_file_info* fi)
{
    auto* open = reinterpret_cast<OpenDir*>(fi->fh);
    closedir(open->dir);
    delete open;
    return 0;
}

int fsOpen(const char* path, fuse_file_info* fi)
{
    self().gate(StallFs::Op::Open, path);
    // Opening for writing is refused here, so no handle exists through which the source could be
    // changed.
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = open(real(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    fi->direct_io = 1;  // every read reaches us, none is served from the page cache
    return 0;
}

int fsRead(const char* path, char* buf, size_t size, off_t offset, fuse_file_info* fi)
{
    self().gate(StallFs::Op::Read, path);
    const ssize_t n = pread(int(fi->fh), buf, size, offset);
    return n < 0 ? -errno : int(n);
}

int fsRelease(const char*, fuse_file_info* fi)
{
    close(int(fi->fh));
    return 0;
}

int fsUnlink(const char* path) { return unlink(real(path).c_str()) == 0 ? 0 : -errno; }

int fsReadlink(const char* path, char* buf, size_t size)
{
    // readlink writes no terminating zero, so one byte is kept free for it; a longer target is cut
    // short.
    const ssize_t n = readlink(real(path).c_str(), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

int fsStatfs(const char* path, struct statvfs* st)
{
    return statvfs(real(path).c_str(), st) == 0 ? 0 : -errno;
}

// A file deleted while the kernel has yet to send its release (which follows close on its
// own time) would otherwise be hidden by a rename, which we do not serve.
void* fsInit(fuse_conn_info*, fuse_config* config)
{
    config->hard_remove = 1;
    return fuse_get_context()->private_data;
}

const fuse_operations& operations()
{
    // Built once, on the first call. Operations left null, such as rename and write, are answered
    // by libfuse as not implemented.
    static const fuse_operations ops = [] {
        fuse_operations o{};
        o.init = fsInit;
        o.getattr = fsGetattr;
        o.opendir = fsOpendir;
        o.readdir = fsReaddir;
        o.releasedir = fsReleasedir;
        o.open = fsOpen;
        o.read = fsRead;
        o.release = fsRelease;
        o.unlink = fsUnlink;
        o.readlink = fsReadlink;
        o.statfs = fsStatfs;
        return o;
    }();
    return ops;
}

std::string newMountPoint()
{
    // The serial keeps several mounts of one process apart, and detachStale reads the process id
    // back out of the name.
    static std::atomic<int> serial{0};
    const std::string path = "/tmp/" + std::string(kFsName) + "-" + std::to_string(getpid()) + "-"
                             + std::to_string(serial++);
    mkdir(path.c_str(), 0755);
    return path;
}

} // namespace

std::string StallFs::unavailableReason()
{
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return "no usable /dev/fuse on this machine (" + std::string(strerror(errno)) + ")";
    // Without root, libfuse mounts through this helper program; root mounts directly.
    if (geteuid() != 0 && access("/usr/bin/fusermount3", X_OK) != 0)
        return "fusermount3 is not installed";
    return {};
}

void StallFs::detachStale()
{
    // Mount points carry the owner's process id: those of processes gone are left-overs.
    std::ifstream mounts("/proc/self/mounts");
    std::string device, point, rest;
    const std::string prefix = "/tmp/" + std::string(kFsName) + "-";
    while (mounts >> device >> point && std::getline(mounts, rest)) {
        if (device != kFsName || point.rfind(prefix, 0) != 0)
            continue;
        // atoi stops at the '-' after the id: "4242-0" gives 4242.
        const pid_t owner = pid_t(std::atoi(point.c_str() + prefix.size()));
        // Signal 0 only asks whether the process exists. ESRCH alone proves it gone; a live
        // process of another user gives EPERM and keeps its mount.
        if (owner > 0 && owner != getpid() && kill(owner, 0) != 0 && errno == ESRCH) {
            umount2(point.c_str(), MNT_DETACH);
            rmdir(point.c_str());
        }
    }
}

StallFs::StallFs(Options options) : options_(std::move(options))
{
    detachStale();
    if (options_.mountPoint.empty())
        options_.mountPoint = newMountPoint();
    // With zero timeouts the kernel keeps no attributes or names, so repeated lookups come back to
    // the handlers and can be stalled.
    const std::string opts = "fsname=" + std::string(kFsName) + ",subtype=" + options_.subtype
                             + ",attr_timeout=0,entry_timeout=0,negative_timeout=0";
    std::vector<std::string> argv = {"stallfs", "-o", opts};
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    fuse_args args = FUSE_ARGS_INIT(int(raw.size()), raw.data());
    // Passing this as private data is what lets self() find the object in the handlers.
    fuse_ = fuse_new(&args, &operations(), sizeof(fuse_operations), this);
    fuse_opt_free_args(&args);  // what libfuse added to them while parsing
    if (!fuse_) {
        error_ = "fuse_new failed";
        return;
    }
    if (fuse_mount(fuse_, options_.mountPoint.c_str()) != 0) {
        error_ = "cannot mount on " + options_.mountPoint;
        fuse_destroy(fuse_);
        fuse_ = nullptr;
        return;
    }
    mounted_ = true;
    loop_ = std::thread([f = fuse_] { fuse_loop_mt(f, 0); });
}

StallFs::~StallFs()
{
    unmount();
    rmdir(options_.mountPoint.c_str());
}

void StallFs::unmount()
{
    if (!fuse_)
        return;
    {
        // Waiting calls must be let go before the join below, which would otherwise wait for them
        // without end.
        const std::lock_guard lock(mutex_);
        for (Rule& r : rules_)
            r = Rule{};
        ++generation_;
    }
    changed_.notify_all();
    fuse_exit(fuse_);
    // As root libfuse detaches lazily; a process still inside the mount loses it, not us.
    fuse_unmount(fuse_);
    if (loop_.joinable())
        loop_.join();
    // Only after the join, as the loop thread uses the handle until it ends.
    fuse_destroy(fuse_);
    fuse_ = nullptr;
    mounted_ = false;
}

void StallFs::delay(Op op, std::chrono::milliseconds delay, const std::string& prefix)
{
    // A kind has one rule with one prefix: setting a delay keeps a hold but replaces its prefix,
    // and the reverse.
    const std::lock_guard lock(mutex_);
    rules_[int(op)].delay = delay;
    rules_[int(op)].prefix = prefix;
}

void StallFs::hold(Op op, const std::string& prefix)
{
    const std::lock_guard lock(mutex_);
    rules_[int(op)].held = true;
    rules_[int(op)].prefix = prefix;
}

void StallFs::release(Op op)
{
    {
        const std::lock_guard lock(mutex_);
        for (int i = 0; i < int(Op::Count); ++i)
            if (op == Op::Count || i == int(op))
                rules_[i] = Rule{};
        // Lets a waiting call see that a release took place even if a new hold is set before it
        // wakes.
        ++generation_;
    }
    changed_.notify_all();
}

int StallFs::waiting(Op op) const
{
    const std::lock_guard lock(mutex_);
    return waiting_[int(op)];
}

int StallFs::served(Op op) const
{
    const std::lock_guard lock(mutex_);
    return served_[int(op)];
}

void StallFs::gate(Op op, const char* path)
{
    std::unique_lock lock(mutex_);
    // Counted on arrival, so calls still waiting are included.
    ++served_[int(op)];
    const Rule& rule = rules_[int(op)];
    const std::string rel = !path ? "" : path[0] == '/' ? path + 1 : path;
    // A plain text match: prefix "2024" also catches "2024-old/a.jpg". A null path counts as "",
    // which only an empty prefix matches.
    if (rel.rfind(rule.prefix, 0) != 0 || (!rule.held && rule.delay.count() == 0))
        return;
    ++waiting_[int(op)];
    const unsigned generation = generation_;
    // The wait gives up the mutex, so other calls pass meanwhile. With a 200 ms delay and no hold,
    // this ends after 200 ms or at a release, and the next wait returns at once; with both set,
    // the hold follows the delay.
    if (rule.delay.count() > 0)
        changed_.wait_for(lock, rule.delay, [&] { return generation_ != generation; });
    changed_.wait(lock, [&] { return generation_ != generation || !rules_[int(op)].held; });
    --waiting_[int(op)];
}

} // namespace kalmora::test
