/*
 * Plays a three-frame WebP written to a temporary folder and records the centre colour and the
 * time of each frame handed to the callback, then checks their order and spacing. The same
 * animator is afterwards given a still PNG, which must leave it not playing.
 */
#include "mainwindow/PictureAnimator.h"

#include "support/AnimatedWebp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kalmora;

TEST(PictureAnimatorTest, FramesFollowEachOtherWithTheFilesDelays)
{
    QTemporaryDir dir;
    QImage red(8, 8, QImage::Format_RGB32), green(8, 8, QImage::Format_RGB32), blue(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    green.fill(Qt::green);
    blue.fill(Qt::blue);
    const QString path = dir.filePath("a.webp");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test::animatedWebp({{red, 40}, {green, 150}, {blue, 40}}));
    }
    // Declared before the animator, so both outlive it: the callback holds references to them.
    QElapsedTimer clock;
    std::vector<std::pair<QRgb, qint64>> shown;
    PictureAnimator animator;
    animator.play(path, [&](const QImage& frame) { shown.emplace_back(frame.pixel(4, 4), clock.elapsed()); });
    clock.start();
    ASSERT_TRUE(animator.playing());
    EXPECT_EQ(animator.frameCount(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 3; }, 3000));
    // After the first frame's 40 ms: green, which stays 150 ms, then blue, then red again.
    EXPECT_EQ(shown[0].first, green.pixel(0, 0));
    EXPECT_EQ(shown[1].first, blue.pixel(0, 0));
    EXPECT_EQ(shown[2].first, red.pixel(0, 0));
    // The clock starts only after play returns, so the 40 ms delay may measure slightly short; 35
    // leaves room for that.
    EXPECT_GE(shown[0].second, 35);
    EXPECT_GE(shown[1].second - shown[0].second, 140);

    // A still picture does not play; nor does anything after stop.
    const QString still = dir.filePath("still.png");
    red.save(still);
    animator.play(still, [&](const QImage&) { ADD_FAILURE() << "a still picture was animated"; });
    EXPECT_FALSE(animator.playing());
    // Runs the event loop so that a late frame would reach the failing callback.
    QTest::qWait(100);
}
