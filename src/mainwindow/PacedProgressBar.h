#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QTimer>

namespace kalmora {

// A progress bar repaints itself at once on every visible change, and that paint takes the
// whole window with it: a job that reports thousands of steps would hold the window's thread
// in painting. Steps closer together than a frame are shown together, the last one included.
class PacedProgressBar : public QProgressBar {
public:
    explicit PacedProgressBar(QWidget* parent = nullptr) : QProgressBar(parent)
    {
        later_.setSingleShot(true);
        later_.setInterval(kPaceMs);
        connect(&later_, &QTimer::timeout, this, [this] { showNow(pending_); });
    }

    void step(int value)
    {
        if (shown_.isValid() && shown_.elapsed() < kPaceMs) {
            pending_ = value;
            if (!later_.isActive())
                later_.start();
            return;
        }
        showNow(value);
    }

    void showNow(int value)
    {
        later_.stop();
        setValue(value);
        shown_.start();
    }

private:
    static constexpr int kPaceMs = 40;
    QTimer later_;
    QElapsedTimer shown_;
    int pending_ = 0;
};

} // namespace kalmora
