/*
 * Steps through the frames of an animation with a single-shot timer that is set anew after each
 * frame, because delays differ from frame to frame. Playing replaces whatever ran before, and
 * fewer than two frames leaves the animator stopped.
 */
#include "mainwindow/PictureAnimator.h"

#include "pictures/PictureReader.h"

#include <QFileInfo>

namespace kalmora {

namespace {

// Browsers show delays under 20 ms as 100 ms; files written for them count on it.
int shownDelay(int delayMs)
{
    return delayMs < 20 ? 100 : delayMs;
}

} // namespace

PictureAnimator::PictureAnimator(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PictureAnimator::advance);
}

void PictureAnimator::stop()
{
    timer_.stop();
    frames_.clear();
    show_ = nullptr;
    current_ = 0;
}

std::vector<AnimationFrame> PictureAnimator::framesOf(const QString& path)
{
    // Only the formats that animate are read a second time.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("gif") && suffix != QLatin1String("webp"))
        return {};
    // A file that cannot be read counts as one without frames, so it is treated as a still.
    return loadAnimation(path).valueOr({});
}

void PictureAnimator::play(const QString& path, std::function<void(const QImage&)> show)
{
    play(framesOf(path), std::move(show));
}

void PictureAnimator::play(std::vector<AnimationFrame> frames, std::function<void(const QImage&)> show)
{
    stop();
    if (frames.size() < 2)
        return;
    frames_ = std::move(frames);
    show_ = std::move(show);
    // Frame 0 is not sent to show: the view already has it, and the first call brings frame 1.
    timer_.start(shownDelay(frames_[0].delayMs));
}

void PictureAnimator::advance()
{
    if (frames_.empty() || !show_)
        return;
    // Wraps to the start: three frames run 0, 1, 2, 0.
    current_ = (current_ + 1) % int(frames_.size());
    show_(frames_[size_t(current_)].image);
    timer_.start(shownDelay(frames_[size_t(current_)].delayMs));
}

} // namespace kalmora
