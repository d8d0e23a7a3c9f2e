/*
 * Encodes a two-coloured picture with Qt's WebP writer and checks that decodeWebpScaled shrinks it
 * to a box while keeping colours, alpha and the reported original size. Without libwebp or a WebP
 * writer the test is skipped.
 */
#include "pictures/WebpDecode.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kalmora;

namespace {

// Gives an empty array when the toolkit cannot write WebP, which the test takes as a reason to
// skip.
QByteArray webp(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(100);
    return writer.write(image) ? bytes : QByteArray();
}

} // namespace

TEST(WebpDecode, ScalesWhileDecodingAndKeepsColoursAndAlpha)
{
    if (!webpScalingBuiltIn())
        GTEST_SKIP() << "built without libwebp";
    // Left half red, right half half-transparent blue.
    QImage source(800, 400, QImage::Format_ARGB32);
    source.fill(Qt::red);
    {
        QPainter p(&source);
        // Source mode replaces the pixels, alpha included; the default mode would blend the blue
        // over the red and leave it opaque.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(400, 0, 400, 400, QColor(0, 0, 255, 128));
    }
    const QByteArray bytes = webp(source);
    if (bytes.isEmpty())
        GTEST_SKIP() << "no WebP writer in this toolkit";

    QImage thumb;
    QSize own;
    ASSERT_TRUE(decodeWebpScaled(bytes, 100, &thumb, &own));
    EXPECT_EQ(own, QSize(800, 400));
    EXPECT_EQ(thumb.size(), QSize(100, 50));
    // Columns 10 and 90 lie far from the colour edge at 50, and a tolerance of 8 allows for coding
    // loss.
    const QColor left = thumb.pixelColor(10, 25);
    const QColor right = thumb.pixelColor(90, 25);
    EXPECT_NEAR(left.red(), 255, 8);
    EXPECT_NEAR(left.blue(), 0, 8);
    EXPECT_NEAR(right.blue(), 255, 8);
    EXPECT_NEAR(right.alpha(), 128, 8);

    // Never enlarged; not WebP at all means "use the toolkit".
    ASSERT_TRUE(decodeWebpScaled(bytes, 2000, &thumb, &own));
    EXPECT_EQ(thumb.size(), QSize(800, 400));
    EXPECT_FALSE(decodeWebpScaled(QByteArray("\x89PNG\r\n\x1a\n0000000000000000", 24), 100, &thumb, &own));
}
