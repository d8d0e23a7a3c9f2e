#pragma once
// Kills a piece of work at many points: the work runs in a child process traced by the
// test, every thread's system calls counted, and the child gets SIGKILL at the k-th.
// No hook in the program itself: a kill can fall between any two system calls.

#include <functional>
#include <string>
#include <vector>

namespace kalmora::test {

enum class ChildEnd { Killed, Finished, Failed };

// Runs work in a child, killing it at its k-th system call (k < 0: never). `why` tells
// what went wrong for Failed (the child could not be traced, or ended with an error).
ChildEnd RunChildKilledAt(long k, const std::function<void()>& work, std::string* why = nullptr);

// How many system calls the work makes when it runs to its end in a child; -1 on failure.
long CountChildSystemCalls(const std::function<void()>& work, std::string* why = nullptr);

// Up to `count` kill points spread evenly over [1, total]; KALMORA_KILL_POINTS, when set,
// asks for that many instead (scripts/kill-loops.sh runs the longer loops).
std::vector<long> KillPoints(long total, int count);

// One line on standard output: how many points the loop killed at, of how many calls.
void ReportKillLoop(const std::string& what, size_t points, long total, int killed);

// Sets the modification time of our temporary files under folder back by 10 minutes, as if
// that long passed since the kill (and since this process last swept any folder).
void AgeTemporaryFiles(const std::string& folder);
// The journals in folder (finished runs remove theirs).
int JournalsLeft(const std::string& folder);
// Our temporary files under folder (recursively).
std::vector<std::string> TemporaryFilesIn(const std::string& folder);

} // namespace kalmora::test
