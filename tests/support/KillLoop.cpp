/*
 * Forks a child, moves it from one system call stop to the next with ptrace, and either counts its
 * calls or sends SIGKILL at a chosen one. The count of a full run is the total over which
 * KillPoints spreads its points, and each point can go to RunChildKilledAt as k. The folder
 * helpers look at what a run left on disk, and can make its temporary files look old.
 */
#include "KillLoop.h"

#include "foundation/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kalmora::test {

namespace {

// The traced child: stops for the tracer, runs the work and ends without running exit
// handlers (a sanitizer's leak check would try to trace the traced).
[[noreturn]] void runChild(const std::function<void()>& work)
{
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        ::_exit(3);
    ::raise(SIGSTOP);
    // The child is a copy of the test process, so an exception has to end it here and not unwind
    // into the copied test code.
    try {
        work();
    } catch (...) {
        ::_exit(4);
    }
    ::_exit(0);
}

struct Trace {
    // Starts as Failed, so the early returns in trace report a failure without setting it.
    ChildEnd end = ChildEnd::Failed;
    // Counts stops, not calls: a call that returns adds two, one at its entry and one at its exit.
    long calls = 0;
};

Trace trace(long killAt, const std::function<void()>& work, std::string* why)
{
    Trace result;
    const pid_t child = ::fork();
    if (child < 0) {
        if (why)
            *why = std::string("fork: ") + std::strerror(errno);
        return result;
    }
    if (child == 0)
        runChild(work);
    int status = 0;
    if (::waitpid(child, &status, __WALL) != child || !WIFSTOPPED(status)) {
        if (why)
            *why = "the child did not stop for tracing (exit " + std::to_string(WEXITSTATUS(status)) + ")";
        return result;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    bool killed = false;
    for (;;) {
        // Threads stop under their own ids, so this waits for any of them; __WALL takes in those
        // made by clone.
        const pid_t tid = ::waitpid(-1, &status, __WALL);
        if (tid < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (tid != child)
                continue;  // a thread of the child ended
            // Once SIGKILL was sent the run counts as Killed, whatever the status says. The text
            // in why holds the raw wait status, so exit code 4 reads as 1024.
            if (killed)
                result.end = ChildEnd::Killed;
            else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                result.end = ChildEnd::Finished;
            else if (why)
                *why = "the child ended with status " + std::to_string(status);
            return result;
        }
        if (!WIFSTOPPED(status))
            continue;
        // SIGTRAP and SIGSTOP belong to the tracing (clone events, a new thread's first stop) and
        // are swallowed; a SIGSTOP passed on would stop the child.
        int deliver = 0;
        const int sig = WSTOPSIG(status);
        // PTRACE_O_TRACESYSGOOD adds 0x80 to system call stops, which tells them from a plain
        // SIGTRAP. With killAt 3 the kill falls on the fifth stop, as (5 + 1) / 2 = 3.
        if (sig == (SIGTRAP | 0x80)) {
            // Entry and exit stops alternate: a call is counted at its entry.
            if (++result.calls % 2 == 1 && killAt >= 0 && (result.calls + 1) / 2 >= killAt && !killed) {
                ::kill(child, SIGKILL);
                killed = true;
            }
        } else if (sig != SIGTRAP && sig != SIGSTOP) {
            deliver = sig;  // the child's own signals go through
        }
        ::ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(long(deliver)));
    }
    return result;
}

} // namespace

ChildEnd RunChildKilledAt(long k, const std::function<void()>& work, std::string* why)
{
    return trace(k, work, why).end;
}

long CountChildSystemCalls(const std::function<void()>& work, std::string* why)
{
    const Trace t = trace(-1, work, why);
    // The call that ends the child has an entry stop but no exit stop, so 5 stops make 3 calls.
    return t.end == ChildEnd::Finished ? (t.calls + 1) / 2 : -1;
}

std::vector<long> KillPoints(long total, int count)
{
    std::vector<long> points;
    if (const char* wanted = std::getenv("KALMORA_KILL_POINTS"); wanted && std::atoi(wanted) > 0)
        count = std::atoi(wanted);
    if (total <= 0 || count <= 0)
        return points;
    // A total of 100 with 4 points gives 20, 40, 60 and 80. A total of 3 with 5 points gives only
    // 1 and 2: the values never fall, so comparing with the last one drops the repeats.
    for (int i = 1; i <= count; ++i) {
        const long k = std::max(1L, total * i / (count + 1));
        if (points.empty() || points.back() != k)
            points.push_back(k);
    }
    return points;
}

void ReportKillLoop(const std::string& what, size_t points, long total, int killed)
{
    std::printf("[ kill loop ] %s: %zu kill points over %ld system calls, %d killed before the end\n", what.c_str(),
                points, total, killed);
}

void AgeTemporaryFiles(const std::string& folder)
{
    const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10);
    for (const std::string& path : TemporaryFilesIn(folder))
        std::filesystem::last_write_time(path, past);
    ForgetRecentSweeps();
}

int JournalsLeft(const std::string& folder)
{
    // Counts every entry directly in folder, whatever its name; a folder that cannot be opened
    // gives 0.
    int count = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec))
        ++count;
    return count;
}

std::vector<std::string> TemporaryFilesIn(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code ec;
    // An error ends the walk and keeps what was found so far.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (IsTemporaryFileName(it->path().filename().string()))
            found.push_back(it->path().string());
    return found;
}

} // namespace kalmora::test
