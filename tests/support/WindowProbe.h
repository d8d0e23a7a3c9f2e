#pragma once
// Measures how freely the window's thread runs: a timer ticking every few milliseconds
// records the longest gap between its ticks.

#include <QElapsedTimer>
#include <QTimer>

namespace kalmora::test {

// The longest pause allowed of a window that keeps taking events while a drive stalls. A
// window waiting on a held call stands still until the release, far longer. The room is for
// scheduling alone: with the tests run two at a time on a loaded two-core machine, a window
// free of any file system was seen standing still for 104-111 ms.
inline constexpr qint64 kLongestTurnMs = 300;

class WindowProbe {
public:
    explicit WindowProbe(int intervalMs = 5)
    {
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
            ++ticks_;
        });
        clock_.start();
        timer_.start();
    }
    qint64 longestGapMs() const { return std::max(longest_, clock_.elapsed() - last_); }
    int ticks() const { return ticks_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int ticks_ = 0;
};

} // namespace kalmora::test
