#pragma once
// Wall time of one call, for the benchmarks that time inside their process.

#include <chrono>

template <class F>
long long micros(F&& f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
}
