#pragma once
// Runs work(i) for i in [0, count) on all cores. The calling thread works too and is the
// only one that calls progress(done), so progress may touch the caller's state. Items are
// taken one by one; once stop is set no new item starts and those running finish whole.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace kalmora {

inline void ParallelFor(size_t count, const std::function<void(size_t)>& work,
                        const std::function<void(size_t done)>& progress = {},
                        const std::atomic<bool>* stop = nullptr)
{
    std::atomic<size_t> next{0}, done{0};
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    auto run = [&](bool caller) {
        for (;;) {
            if (stopped())
                return;
            const size_t i = next.fetch_add(1);
            if (i >= count)
                return;
            work(i);
            const size_t d = done.fetch_add(1) + 1;
            if (caller && progress)
                progress(d);
        }
    };
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), count);
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(run, false);
    run(true);
    for (std::thread& t : pool)
        t.join();
    if (progress)
        progress(done.load());
}

} // namespace kalmora
