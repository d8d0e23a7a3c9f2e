#pragma once
// Plays an animated GIF or WebP in a view with the file's own frame delays; a still
// picture is left as the view shows it.

#include "pictures/PictureFormats.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

namespace kalmora {

class PictureAnimator : public QObject {
    Q_OBJECT
public:
    explicit PictureAnimator(QObject* parent = nullptr);

    // Starts playing path through show when it holds more than one frame; stops what played
    // before either way. show receives each frame, upright and in sRGB.
    void play(const QString& path, std::function<void(const QImage&)> show);
    // The same with frames already read (on a worker, where the file was read).
    void play(std::vector<AnimationFrame> frames, std::function<void(const QImage&)> show);
    // The frames of path when it is a picture that animates; none for anything else.
    static std::vector<AnimationFrame> framesOf(const QString& path);
    void stop();
    bool playing() const { return timer_.isActive(); }
    int frameCount() const { return int(frames_.size()); }
    int currentFrame() const { return current_; }

private:
    void advance();

    QTimer timer_;
    std::vector<AnimationFrame> frames_;
    std::function<void(const QImage&)> show_;
    int current_ = 0;
};

} // namespace kalmora
