/*
 * Checks that the picture readers agree about one file, whichever entry point is used. A typical
 * test writes a small file into a temporary folder, reads it through the size, whole-picture,
 * fitted and thumbnail calls, and compares the results with one expected size or colour. Whole
 * reads and size queries must give the size as shown, after any turning, while fitted reads return
 * a smaller image and report the shown size separately. Other tests feed damaged files or paths
 * that are not regular files, where the calls must fail with an error and not hang or crash.
 */
#include "pictures/PictureReader.h"
#include "pictures/ThumbnailLoader.h"

#include "support/ExifJpeg.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kalmora;

namespace {

// JPEG is lossy, so colours are compared with a tolerance of less than 40 on each channel. Pure
// red and pure blue differ by 255 in two channels, so they can't be taken for each other.
bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
}

const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255);

TEST(PictureReaderTest, DamagedJpegWhoseReaderNamesNoKnownFormatIsReadWithoutFault)
{
    // A fuzzer's finding: the toolkit's JPEG reader answered this file's format with a value
    // outside the enumeration, which the fitted decode then used as a format.
    static const char bytes[] =
        "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xe1\x00\x62"
        "\x45\x78\x69\x66\x00\x00\x4d\x4d\x00\x2a\x00\x00\x00\x08\x00\x05\x01\x12\x00\x03\x00\x00\x00\x01"
        "\x00\x06\x00\x00\x01\x1a\x00\x05\x00\x00\x00\x01\x00\x00\x00\x4a\x01\x1b\x00\x05\x00\x00\x00\x01"
        "\x00\x00\x00\x52\x01\x28\x00\x03\x00\x00\x00\x01\x00\x01\x00\x00\x02\x13\x00\x03\x00\x00\x00\x01"
        "\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01"
        "\xff\xdb\x00\x43\x00\x1b\x12\x14\x17\x14\x11\x1b\x17\x16\x17\x1e\x1c\x1b\x20\x25\x42\x2b\x28\x25"
        "\x25\x28\x51\x3a\x3d\x30\x42\x60\x55\x65\x64\x5f\x55\x5d\x5b\x6a\x78\x99\x81\x6a\x71\x90\x73\x5b"
        "\x5d\x85\xb5\x86\x90\x9e\xa3\xab\xad\xab\x67\x80\xbc\xc9\xba\xa6\xc7\x99\xa8\xab\xa4\xff\xdb\x00"
        "\x43\x01\x1c\x1e\x1e\x28\x23\x28\x4e\x2b\x2b\x4e\xa4\x6e\x5d\x6e\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4"
        "\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4"
        "\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xa4\xff\xc0\x00\x11\x08\x00"
        "\x04\x00\x06\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xc4\x00\x15\x00\x32\x01\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x05\xff\xc4\x00\x17\x10\x01\x00\x03\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x13\x51\xff\xc4\x00\x15\x01\x01\x01\x00\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x05\xff\xc4\x00\x1b\x11\x00\x02\x01\x05\x00\x00\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x13\x02\x03\x51\x52\x91\xff\xda\x00\x0c\x03\x01\x00"
        "\x02\x11\x03\x11\x00\x3f\x00\x8b\x74\xf4\x05\x88\xad\xea\xb8\x2c\xb5\xe5\x9f\xff\xd9";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The data contains zero bytes, so its length comes from the array. The subtracted one is the
    // terminating zero that the compiler adds to a string literal.
    file.write(bytes, sizeof bytes - 1);
    file.close();
    // Either outcome passes: no image but an error text, or an image that keeps within the 16 x 16
    // box and has 32 bits a pixel. The test doesn't fix how much of the damaged data a decoder
    // must recover.
    const FittedPicture fitted = loadPictureWithin(path, 16);
    if (fitted.image.isNull())
        EXPECT_FALSE(fitted.error.isEmpty());
    else
        EXPECT_TRUE(fitted.image.width() <= 16 && fitted.image.height() <= 16 && fitted.image.depth() == 32);
}

} // namespace

TEST(PictureReaderTest, PicturesComeUprightWithTheirShownSize)
{
    QTemporaryDir dir;
    // Stored 80 x 40, red left and blue right; the sample is near the top left of the shown picture.
    struct Case { int orientation; QSize shown; QRgb topLeft; };
    // Quarter turns swap the sides, so 80 x 40 is shown as 40 x 80. Half turns keep the size, so
    // only the corner colour tells case 3 from case 1.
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

        const Result<QSize> size = readPictureSize(path);
        EXPECT_EQ(size.valueOr(QSize()), c.shown) << size.outcome().text();
        const Result<QImage> read = loadPicture(path);
        const QImage whole = read.valueOr(QImage());
        // The size is asserted before a pixel is read, because a failed read gives a null image
        // with no pixel at (8, 8).
        ASSERT_EQ(whole.size(), c.shown) << read.outcome().text();
        // (8, 8) lies well inside the first half in both shapes: the halves meet at x = 40 when
        // the picture is wide and at y = 40 when it is tall.
        EXPECT_TRUE(near(whole.pixel(8, 8), c.topLeft));

        QSize shown;
        // The longer side of 80 must shrink to 20, a quarter, so the other becomes 10. The third
        // argument receives the size of the whole upright picture, not that of the image returned.
        const QImage fitted = loadPictureFitted(path, 20, &shown).valueOr(QImage());
        EXPECT_EQ(shown, c.shown);
        ASSERT_EQ(fitted.size(), c.shown / 4);
        // This is the earlier sample point (8, 8) divided by the same four.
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
    // Index 0 stands for the test colour and index 1 for black, so a reader that swaps or drops
    // the colour table would show up as black or some other colour.
    QImage mono(300, 200, QImage::Format_Mono);
    mono.setColorTable({colour.rgb(), qRgb(0, 0, 0)});
    mono.fill(0);
    // The table has a single entry, so any index other than 0 would have no colour at all.
    QImage indexed(300, 200, QImage::Format_Indexed8);
    indexed.setColorTable({colour.rgb()});
    indexed.fill(0);
    const std::pair<QString, QImage> pictures[] = {{"mono.png", mono}, {"palette.png", indexed}, {"palette.bmp", indexed}};
    for (const auto& [name, image] : pictures) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(image.save(path)) << name.toStdString();
        // The pictures are 300 x 200: the boxes up to 254 are smaller than the width, and 510 is
        // larger than both sides.
        for (const int box : {30, 46, 62, 126, 148, 254, 510}) {
            SCOPED_TRACE(name.toStdString() + " in " + std::to_string(box));
            const ThumbResult thumb = makeThumbnail({0, path, true}, box);
            ASSERT_TRUE(thumb.ok) << thumb.error.toStdString();
            // Mismatches are counted so that a bad thumbnail gives one failure and not one for
            // each pixel. The comparison is exact, since PNG and BMP keep these colours and
            // scaling a single colour has nothing to blend. An empty bitmap would also count zero,
            // hence the assertion on ok before it.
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
    // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
    // here does, so a reader that opened it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    for (const QString& path : {fifo, dir.filePath("folder.png"), QStringLiteral("/dev/null.jpg")}) {
        SCOPED_TRACE(path.toStdString());
        // Each of these would block or fail deep in a decoder if it were opened as it is.
        // Each failure is on the file, with the reason the views show.
        const Result<QSize> size = readPictureSize(path);
        ASSERT_FALSE(size.ok());
        EXPECT_EQ(size.outcome().file(), QFile::encodeName(path).toStdString());
        EXPECT_EQ(failureReason(size.outcome()), "Cannot open file " + path);
        // The whole and the fitted read must fail alike, with the same file and the same reason as
        // the size query.
        for (const Result<QImage>& picture : {loadPicture(path), loadPictureFitted(path, 64)}) {
            ASSERT_FALSE(picture.ok());
            EXPECT_EQ(picture.outcome().file(), size.outcome().file());
            EXPECT_EQ(failureReason(picture.outcome()), "Cannot open file " + path);
        }
        const Result<std::vector<AnimationFrame>> frames = loadAnimation(path);
        ASSERT_FALSE(frames.ok());
        EXPECT_EQ(frames.outcome().file(), size.outcome().file());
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
        // The length of 42 is passed because the data holds zero bytes, at which a plain append
        // would stop.
        bytes.append("\xf1\x00\x00\xff\x00\x00\x00\x00\xff\x80\x00\x80\x00\x00\x00"
                     "\x21\xf9\x04\x00\x00\x00\x00\x00"
                     "\x2c\x00\x00\x00\x00\x04\x00\x03\x00\x00\x02\x05\x84\x21\x29\xc1\x51\x00\x3b", 42);
        return bytes;
    };
    struct Case { const char* signature; int width, height; QSize shown; };
    // The second signature is split in two literals because the letter a is a hexadecimal digit
    // and would otherwise be read as part of the escape before it. The 2 x 2 case has a screen
    // smaller than its frame, and the screen still decides.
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
        // The fourth signature byte goes into the name as a number, masked because char may be
        // signed: 8 gives 56 and 0xC8 gives 200. Cases that still share a name are harmless, since
        // opening for writing truncates the earlier file.
        const QString path = dir.filePath(QStringLiteral("s%1x%2-%3.%4").arg(c.width).arg(c.height)
                                              .arg(int(c.signature[3] & 0xFF)).arg(c.height == 832 ? "jpg" : "gif"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gif(c.signature, c.width, c.height));
        file.close();
        const Result<QSize> size = readPictureSize(path);
        EXPECT_EQ(size.valueOr(QSize()), c.shown) << size.outcome().text();
        EXPECT_EQ(loadPicture(path).valueOr(QImage()).size(), c.shown);
        QSize shown;
        EXPECT_TRUE(loadPictureFitted(path, 64, &shown).ok());
        EXPECT_EQ(shown, c.shown);
    }
}
