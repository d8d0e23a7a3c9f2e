/*
 * Appends one timestamped text line per event to the file named in the environment. The public
 * functions test enabled() before calling note(), which uses the stream without a check of its
 * own.
 */
#include "workspace/FlipProbe.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace kalmora::FlipProbe {

namespace {

std::FILE* openLog()
{
    const char* file = std::getenv("KALMORA_FLIP_PROBE");
    return file && *file ? std::fopen(file, "a") : nullptr;
}

std::FILE* log()
{
    // Opened once, at first use: a failed open keeps the probe off until the program ends.
    static std::FILE* const out = openLog();
    return out;
}

void note(const char* what, int index, int more = -1)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // A negative value leaves out the last column; decoded(12, 2) ends its line with "12 2".
    if (more >= 0)
        std::fprintf(log(), "%s %lld %d %d\n", what, static_cast<long long>(us), index, more);
    else
        std::fprintf(log(), "%s %lld %d\n", what, static_cast<long long>(us), index);
    std::fflush(log());
}

} // namespace

bool enabled() { return log() != nullptr; }

void ask(int index)
{
    if (enabled())
        note("ASK", index);
}

void key(int index)
{
    if (enabled())
        note("KEY", index);
}

void frame(int index)
{
    if (enabled())
        note("FRAME", index);
}

} // namespace kalmora::FlipProbe

namespace kalmora::FlipProbe {

void decoded(int ms, int stride)
{
    if (enabled())
        note("DECODED", ms, stride);
}

} // namespace kalmora::FlipProbe
