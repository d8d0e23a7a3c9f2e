#include "pictures/PictureReader.h"
#include "pictures/ThumbnailLoader.h"

#include "support/ExifJpeg.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kalmora;

namespace {

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

} // namespace

TEST(PictureReaderTest, PicturesComeUprightWithTheirShownSize)
{
    QTemporaryDir dir;
    // Stored 80 x 40, red left and blue right; the sample is near the top left of the shown picture.
    struct Case { int orientation; QSize shown; QRgb topLeft; };
    const Case cases[] = {
        {1, {80, 40}, kRed},
        {3, {80, 40}, kBlue},   // turned half round
        {6, {40, 80}, kRed},    // turned a quarter clockwise: the left side on top
        {8, {40, 80}, kBlue},   // a quarter anticlockwise: the right side on top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path = dir.filePath(QStringLiteral("o%1.jpg").arg(c.orientation));
        ASSERT_TRUE(test::saveJpegWithOrientation(test::halvesPicture({80, 40}), path, c.orientation));

        QString error;
        EXPECT_EQ(readPictureSize(path, &error), c.shown) << error.toStdString();
        const QImage whole = loadPicture(path, &error);
        ASSERT_EQ(whole.size(), c.shown) << error.toStdString();
        EXPECT_TRUE(near(whole.pixel(8, 8), c.topLeft));

        QSize shown;
        const QImage fitted = loadPictureFitted(path, 20, &shown, &error);
        EXPECT_EQ(shown, c.shown);
        ASSERT_EQ(fitted.size(), c.shown / 4);
        EXPECT_TRUE(near(fitted.pixel(2, 2), c.topLeft));

        const ThumbResult thumb = makeThumbnail({0, path, false}, 20);
        EXPECT_EQ(thumb.pictureSize, c.shown);
        EXPECT_EQ(thumb.bitmap.size(), c.shown / 4);
    }
}

TEST(PictureReaderTest, OneColourPaletteAndMonoPicturesKeepTheirColour)
{
    QTemporaryDir dir;
    const QColor colour(200, 40, 90);
    QImage mono(300, 200, QImage::Format_Mono);
    mono.setColorTable({colour.rgb(), qRgb(0, 0, 0)});
    mono.fill(0);
    QImage indexed(300, 200, QImage::Format_Indexed8);
    indexed.setColorTable({colour.rgb()});
    indexed.fill(0);
    const std::pair<QString, QImage> pictures[] = {{"mono.png", mono}, {"palette.png", indexed}, {"palette.bmp", indexed}};
    for (const auto& [name, image] : pictures) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(image.save(path)) << name.toStdString();
        for (const int box : {30, 46, 62, 126, 148, 254, 510}) {
            SCOPED_TRACE(name.toStdString() + " in " + std::to_string(box));
            const ThumbResult thumb = makeThumbnail({0, path, true}, box);
            ASSERT_TRUE(thumb.ok) << thumb.error.toStdString();
            int wrong = 0;
            for (int y = 0; y < thumb.bitmap.height(); ++y)
                for (int x = 0; x < thumb.bitmap.width(); ++x)
                    wrong += thumb.bitmap.pixel(x, y) != colour.rgb();
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(PictureReaderTest, OnlyRegularFilesAreOpened)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("x.jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    for (const QString& path : {fifo, dir.filePath("folder.png"), QStringLiteral("/dev/null.jpg")}) {
        SCOPED_TRACE(path.toStdString());
        // Each of these would block or fail deep in a decoder if it were opened as it is.
        QString error;
        EXPECT_EQ(readPictureSize(path, &error), QSize());
        EXPECT_TRUE(error.contains("Cannot open file")) << error.toStdString();
        EXPECT_TRUE(loadPicture(path).isNull());
        EXPECT_TRUE(loadPictureFitted(path, 64).isNull());
        EXPECT_FALSE(makeThumbnail({0, path, false}, 64).ok);
    }
}

TEST(PictureReaderTest, GifSizeIsItsLogicalScreenEvenWhenWide)
{
    // A 4 x 3 frame on a screen of the header's sides (0 takes the frame's); the first
    // case is a fuzzer's finding, where the size read from the header said 4 x 3.
    const auto gif = [](const char* signature, int screenWidth, int screenHeight) {
        QByteArray bytes(signature);
        for (const int side : {screenWidth, screenHeight})
            bytes.append(char(side & 0xFF)).append(char(side >> 8));
        bytes.append("\xf1\x00\x00\xff\x00\x00\x00\x00\xff\x80\x00\x80\x00\x00\x00"
                     "\x21\xf9\x04\x00\x00\x00\x00\x00"
                     "\x2c\x00\x00\x00\x00\x04\x00\x03\x00\x00\x02\x05\x84\x21\x29\xc1\x51\x00\x3b", 42);
        return bytes;
    };
    struct Case { const char* signature; int width, height; QSize shown; };
    const Case cases[] = {
        {"GIF89a", 14852, 3, {14852, 3}},
        {"GIF\xc8\xc0" "a", 14852, 3, {14852, 3}},  // the decoder reads any version,
        {"BIF89a", 14852, 3, {14852, 3}},            // and any signature
        {"GIF89a", 14852, 832, {14852, 832}},        // named .jpg below: read by its content
        {"GIF87a", 5000, 40, {5000, 40}},
        {"GIF89a", 4, 3, {4, 3}},
        {"GIF89a", 2, 2, {2, 2}},
        {"GIF89a", 0, 5, {4, 5}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signature << " " << c.width << "x" << c.height);
        const QString path = dir.filePath(QStringLiteral("s%1x%2-%3.%4").arg(c.width).arg(c.height)
                                              .arg(int(c.signature[3] & 0xFF)).arg(c.height == 832 ? "jpg" : "gif"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gif(c.signature, c.width, c.height));
        file.close();
        QString error;
        EXPECT_EQ(readPictureSize(path, &error), c.shown) << error.toStdString();
        EXPECT_EQ(loadPicture(path).size(), c.shown);
        QSize shown;
        EXPECT_FALSE(loadPictureFitted(path, 64, &shown).isNull());
        EXPECT_EQ(shown, c.shown);
    }
}
