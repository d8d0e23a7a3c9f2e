// kalmora-stallfs: the stalling file system as a program of its own, for trying Kalmora by
// hand and for the benchmarks.
//
//   kalmora-stallfs [--delay-ms N] [--subtype NAME] [--control FIFO] SOURCE MOUNTPOINT
//
// Serves SOURCE at MOUNTPOINT until SIGINT or SIGTERM. --delay-ms delays every call by N ms;
// --subtype sshfs makes the mount a network drive to programs that read the mount table.
// SIGUSR1 holds every call until SIGUSR2 releases them. With --control, lines written to the
// FIFO (made when missing) steer each kind of call:
//   hold OP [PREFIX]        calls of OP on paths starting with PREFIX wait until released
//   delay OP MS [PREFIX]    they answer after MS milliseconds
//   release [OP]            held and delayed calls go on (all kinds when OP is left out)
// OP is readdir, stat, open, read or all; PREFIX is relative to SOURCE ("2024/raw").

#include "StallFs.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using kalmora::test::StallFs;
using Op = StallFs::Op;

namespace {

int usage()
{
    std::fputs("usage: kalmora-stallfs [--delay-ms N] [--subtype NAME] [--control FIFO] SOURCE MOUNTPOINT\n", stderr);
    return 2;
}

// The kinds a word names; "all" names every kind. Empty for an unknown word.
std::vector<Op> opsNamed(const std::string& word)
{
    static const char* const names[] = {"readdir", "stat", "open", "read"};
    std::vector<Op> ops;
    for (int i = 0; i < int(Op::Count); ++i)
        if (word == "all" || word == names[i])
            ops.push_back(Op(i));
    return ops;
}

void delayAll(StallFs& fs, int ms)
{
    for (const Op op : opsNamed("all"))
        fs.delay(op, std::chrono::milliseconds(ms));
}

// One control line; false when it is not understood. A release keeps the delay of every
// call that the command line asked for.
bool obey(StallFs& fs, const std::string& line, int baseDelayMs)
{
    std::istringstream in(line);
    std::string verb, what;
    in >> verb;
    if (verb.empty())
        return true;
    in >> what;
    if (verb == "release") {
        const std::vector<Op> ops = opsNamed(what.empty() ? "all" : what);
        for (const Op op : ops) {
            fs.release(op);
            if (baseDelayMs > 0)
                fs.delay(op, std::chrono::milliseconds(baseDelayMs));
        }
        return !ops.empty();
    }
    const std::vector<Op> ops = opsNamed(what);
    if (ops.empty())
        return false;
    if (verb == "hold") {
        std::string prefix;
        in >> prefix;
        for (const Op op : ops)
            fs.hold(op, prefix);
        return true;
    }
    if (verb == "delay") {
        int ms = -1;
        std::string prefix;
        in >> ms >> prefix;
        if (ms < 0)
            return false;
        for (const Op op : ops)
            fs.delay(op, std::chrono::milliseconds(ms), prefix);
        return true;
    }
    return false;
}

void readControl(StallFs& fs, const std::string& fifo, int baseDelayMs)
{
    // Opened for writing too, so that the last writer closing is no end of file.
    const int fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "kalmora-stallfs: %s: %s\n", fifo.c_str(), std::strerror(errno));
        return;
    }
    std::string pending;
    char buf[256];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        pending.append(buf, size_t(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
            if (!obey(fs, pending.substr(0, end), baseDelayMs))
                std::fprintf(stderr, "kalmora-stallfs: not understood: %s\n", pending.substr(0, end).c_str());
    }
    close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    int delayMs = 0;
    std::string subtype = "stallfs", control;
    std::vector<std::string> places;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--delay-ms" || a == "--subtype" || a == "--control") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (a == "--delay-ms")
                delayMs = std::atoi(value.c_str());
            else if (a == "--subtype")
                subtype = value;
            else
                control = value;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            places.push_back(a);
        }
    }
    if (places.size() != 2 || delayMs < 0)
        return usage();
    if (const std::string why = StallFs::unavailableReason(); !why.empty()) {
        std::fprintf(stderr, "kalmora-stallfs: %s\n", why.c_str());
        return 1;
    }
    char source[PATH_MAX];
    if (!realpath(places[0].c_str(), source)) {
        std::fprintf(stderr, "kalmora-stallfs: %s: %s\n", places[0].c_str(), std::strerror(errno));
        return 1;
    }
    if (!control.empty() && mkfifo(control.c_str(), 0600) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "kalmora-stallfs: %s: %s\n", control.c_str(), std::strerror(errno));
        return 1;
    }

    // The signals are taken by this thread alone, in order, through sigwait.
    sigset_t signals;
    sigemptyset(&signals);
    for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
        sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    StallFs fs(StallFs::Options{source, places[1], subtype});
    if (!fs.mounted()) {
        std::fprintf(stderr, "kalmora-stallfs: %s\n", fs.error().c_str());
        return 1;
    }
    if (delayMs > 0)
        delayAll(fs, delayMs);
    if (!control.empty())
        std::thread([&fs, control, delayMs] { readControl(fs, control, delayMs); }).detach();
    std::printf("kalmora-stallfs: serving %s at %s\n", source, fs.mountPoint().c_str());
    std::fflush(stdout);

    for (;;) {
        int s = 0;
        if (sigwait(&signals, &s) != 0)
            continue;
        if (s == SIGUSR1) {
            for (const Op op : opsNamed("all"))
                fs.hold(op);
        } else if (s == SIGUSR2) {
            fs.release();
            if (delayMs > 0)
                delayAll(fs, delayMs);
        } else {
            break;
        }
    }
    return 0;  // fs lets held calls go and unmounts
}
