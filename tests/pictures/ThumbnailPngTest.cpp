/*
 * Reads and writes PNG data in memory and compares the results with Qt's own reader and writer.
 * Generated pictures are encoded, then decoded whole or shrunk while unpacking, and matched pixel
 * by pixel. Damaged streams are made by editing chunks by hand, with checksums put right where the
 * damage has to get past the chunk walk. walkPng judges the chunks and their text, while decodePng
 * and decodePngShrunk must also accept the compressed stream inside them.
 */
#include "pictures/ThumbnailPng.h"

#include "pictures/BoxShrink.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

using namespace kalmora;

namespace {

// Gradients, edges and noise, so that the writers pick every row filter somewhere.
QImage busyPicture(int w, int h, bool alpha)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A fixed seed gives the same picture in each run, so a failure can be repeated.
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Noise falls on rows 0, 3, 6 and so on; the rows between stay smooth, which gives
            // neighbouring rows very different contents.
            const int noise = y % 3 == 0 ? int(rng.bounded(256)) : 0;
            // The masks make the gradients wrap into hard edges: without noise, red is 255 at x =
            // 51 and 4 at x = 52. Blue jumps once, at the middle column.
            image.setPixel(x, y, qRgba((x * 5 + noise) & 255, (y * 9) & 255, x < w / 2 ? 30 : 220,
                                       alpha ? (x * 13 + y) & 255 : 255));
        }
    return image;
}

QByteArray toolkitPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(QImageWriter(&buffer, "png").write(image));
    return bytes;
}

// Reads with Qt alone, as a reference that does not depend on the code under test. A failed read
// gives a null image.
QImage toolkitRead(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer, "png").read();
}

// Pixel by pixel, as non-premultiplied ARGB.
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    // Converting both sides lets an RGB32 image equal an ARGB32 one that is fully opaque. Two null
    // images also count as equal, having the same size and no rows, so callers need to rule out
    // null where it could occur on both sides.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    return true;
}

// The most memory the process has held so far.
long peakMemoryKb()
{
    // On Linux ru_maxrss is in kilobytes and never falls, so the difference of two readings shows
    // growth beyond the earlier peak.
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(ThumbnailPng, EveryFormReadsAsTheToolkitReadsIt)
{
    // Forms unpacked here (grey and colour, with and without alpha, every row filter, the
    // pixels split over many IDAT chunks) and forms left to the toolkit (palette, 16 bits).
    const QImage colour = busyPicture(301, 77, false);
    const QImage translucent = busyPicture(64, 50, true);
    QImage sixteen = busyPicture(40, 30, true).convertToFormat(QImage::Format_RGBA64);
    struct Case {
        const char* name;
        QImage image;
    };
    const Case cases[] = {
        {"colour", colour},
        {"colour with alpha", translucent},
        {"grey", colour.convertToFormat(QImage::Format_Grayscale8)},
        {"palette", colour.convertToFormat(QImage::Format_Indexed8)},
        {"one bit", colour.convertToFormat(QImage::Format_Mono)},
        {"sixteen bits", sixteen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = toolkitPng(c.image);
        const QImage decoded = decodePng(png);
        ASSERT_FALSE(decoded.isNull());
        // Whatever the form in the file, down to one bit per pixel, the result has 32 bits per
        // pixel.
        EXPECT_EQ(decoded.depth(), 32);
        EXPECT_TRUE(samePixels(decoded, toolkitRead(png)));
    }
}

TEST(ThumbnailPng, WrittenThumbnailsKeepPixelsAndTextForEveryReader)
{
    const PngText text = {{"Thumb::URI", "file:///p/a%20b.jpg"}, {"Thumb::MTime", "1700000000"}};
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "alpha" : "opaque");
        const QImage image = busyPicture(256, 192, alpha);
        const QByteArray png = encodeThumbnailPng(image, text);
        ASSERT_FALSE(png.isEmpty());
        EXPECT_TRUE(samePixels(decodePng(png), image));
        EXPECT_TRUE(samePixels(toolkitRead(png), image));
        const PngChunks chunks = walkPng(png);
        EXPECT_TRUE(chunks.whole);
        EXPECT_EQ(chunks.text, text);
        // An opaque picture must come back without an alpha channel, not with one that is 255
        // throughout.
        EXPECT_EQ(decodePng(png).hasAlphaChannel(), alpha);
    }
}

TEST(ThumbnailPng, TornOrDamagedFilesAreRefused)
{
    const QByteArray png = encodeThumbnailPng(busyPicture(128, 96, false), {{"Thumb::MTime", "5"}});
    // indexOf finds the chunk's type; its data starts 4 bytes later, so 100 bytes on lies in the
    // compressed pixels.
    const qsizetype pixels = png.indexOf("IDAT") + 100;
    QByteArray flipped = png;
    // One changed bit is enough to make the chunk's CRC wrong.
    flipped[pixels] = char(flipped[pixels] ^ 0x10);
    QByteArray noEnd = png;
    // An IEND chunk is 12 bytes: 4 of length, 4 of type, no data and 4 of CRC.
    noEnd.chop(12);  // IEND
    // The stream's own checksum wrong under a right chunk CRC: the pixels are still refused.
    QByteArray badSum = png;
    const qsizetype idat = png.indexOf("IDAT");
    // The data length stands in the 4 bytes before the type. Adding it to the start of the data
    // gives the end of the data, which is where the CRC begins.
    const qsizetype idatEnd = idat + 4 + qsizetype(qFromBigEndian<quint32>(png.constData() + idat - 4));
    badSum[idatEnd - 1] = char(badSum[idatEnd - 1] ^ 0x01);
    // A PNG chunk's CRC covers type and data but not the length, hence the range from idat to
    // idatEnd.
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(badSum.constData() + idat), uInt(idatEnd - idat))),
                 badSum.data() + idatEnd);
    EXPECT_TRUE(walkPng(badSum).whole);
    const QByteArray inputs[] = {png.left(png.size() / 2), noEnd, flipped, badSum, QByteArray("not a png"), QByteArray()};
    for (const QByteArray& input : inputs)
        EXPECT_TRUE(decodePng(input).isNull());
    // badSum is left out because its chunks are intact: walkPng checks the chunks, and the
    // stream's checksum shows up when the pixels are unpacked.
    for (const QByteArray& input : {png.left(png.size() / 2), noEnd, flipped})
        EXPECT_FALSE(walkPng(input).whole);
    // The undamaged file still decodes, so the refusals above come from the damage.
    EXPECT_FALSE(decodePng(png).isNull());
}

TEST(ThumbnailPng, ShrunkWhileUnpackedIsTheWholePictureShrunk)
{
    // Bands of rows end mid-row and mid-chunk; the rows' filters reach into the band before.
    const QImage colour = busyPicture(1203, 301, false);
    const QImage translucent = busyPicture(300, 211, true);
    const std::pair<const char*, QByteArray> cases[] = {
        {"colour", toolkitPng(colour)},
        {"colour with alpha", toolkitPng(translucent)},
        {"grey", toolkitPng(colour.convertToFormat(QImage::Format_Grayscale8))},
        {"thumbnail form", encodeThumbnailPng(translucent, {})},
    };
    for (const auto& [name, png] : cases) {
        const QImage whole = decodePng(png);
        ASSERT_FALSE(whole.isNull()) << name;
        const bool alpha = whole.hasAlphaChannel();
        // BoxShrink is fed packed bytes, 3 or 4 to a pixel, so grey pictures are widened to three
        // channels first.
        const QImage rows = whole.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        for (const int factor : {2, 3, 7}) {
            SCOPED_TRACE(std::string(name) + " by " + std::to_string(factor));
            // The reference unpacks the whole picture and feeds its rows from top to bottom;
            // shrinking during unpacking must give identical pixels, without tolerance.
            BoxShrink expected(whole.size(), factor, alpha);
            for (int y = 0; y < rows.height(); ++y)
                expected.addRow(y, rows.constScanLine(y), alpha ? 4 : 3);
            // Starts as the opposite of the expected value, so the check also proves that the
            // function set it.
            bool handled = false;
            const QImage shrunk = decodePngShrunk(png, factor, &handled);
            EXPECT_TRUE(handled);
            EXPECT_TRUE(samePixels(shrunk, expected.image()));
        }
    }
    // Forms left to the toolkit, and damage in a form read here.
    bool handled = true;
    // A null image with handled false means the form is left to the caller's other reader; null
    // with handled true means the form is read here but the data is bad.
    EXPECT_TRUE(decodePngShrunk(toolkitPng(colour.convertToFormat(QImage::Format_Indexed8)), 2, &handled).isNull());
    EXPECT_FALSE(handled);
    const QByteArray png = toolkitPng(colour);
    const qsizetype idat = png.indexOf("IDAT");
    QByteArray shortStream = png;  // the last chunk's pixels gone, its CRC made right again
    const qsizetype lastIdat = png.lastIndexOf("IDAT");
    const quint32 lastLength = qFromBigEndian<quint32>(png.constData() + lastIdat - 4);
    // Takes out the data between type and CRC, so the CRC now follows the type directly, at
    // lastIdat + 4. The length is set to 0 to match, and the CRC is computed over the four type
    // bytes alone.
    shortStream.remove(lastIdat + 4, qsizetype(lastLength));
    qToBigEndian(quint32(0), shortStream.data() + lastIdat - 4);
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>("IDAT"), 4)), shortStream.data() + lastIdat + 4);
    ASSERT_GT(lastIdat, idat);  // more than one chunk, so the stream is cut, not gone
    // The chunk walk finds nothing wrong, so the cut can be noticed only while the pixels are
    // unpacked.
    EXPECT_TRUE(walkPng(shortStream).whole);
    handled = false;
    EXPECT_TRUE(decodePngShrunk(shortStream, 2, &handled).isNull());
    EXPECT_TRUE(handled);
}

TEST(ThumbnailPng, NewTextKeepsThePixels)
{
    const QImage image = busyPicture(90, 60, true);
    const QByteArray before = toolkitPng(image);
    const PngText text = {{"Thumb::URI", "file:///new"}, {"Software", "Kalmora"}};
    const QByteArray after = withPngText(encodeThumbnailPng(image, {{"Thumb::URI", "file:///old"}}), text);
    // The new text replaces the old set: Thumb::URI appears with its new value and not twice.
    EXPECT_EQ(walkPng(after).text, text);
    EXPECT_TRUE(samePixels(decodePng(after), image));
    EXPECT_EQ(walkPng(withPngText(before, text)).text, text);
    // Five bytes less cuts into the closing IEND chunk, and an incomplete file gives an empty
    // result instead of a patched one.
    EXPECT_TRUE(withPngText(before.left(before.size() - 5), text).isEmpty());
}

TEST(ThumbnailPng, DeclaredSizesBeyondTheDataOrTheLimitAllocateNothing)
{
    // A fuzzer's finding: 69 bytes declaring 16384 x 16384 RGBA made the reader take 1 GB
    // before unpacking. Each header here is refused before its pixels are allocated.
    const auto png = [](quint32 width, quint32 height, int colour, const QByteArray& raw) {
        // Builds a chunk as length, type, body and CRC, with the numbers in big-endian order and
        // the CRC taken over type and body.
        const auto chunk = [](const char* type, const QByteArray& body) {
            QByteArray out(4, '\0');
            qToBigEndian(quint32(body.size()), out.data());
            const QByteArray typed = QByteArray(type) + body;
            out += typed;
            QByteArray crc(4, '\0');
            qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))),
                         crc.data());
            return out + crc;
        };
        // IHDR holds width, height, bit depth at byte 8 and colour type at byte 9. The last three
        // bytes stay 0: standard compression, standard filtering and no interlacing.
        QByteArray header(13, '\0');
        qToBigEndian(width, header.data());
        qToBigEndian(height, header.data() + 4);
        header[8] = 8;
        header[9] = char(colour);
        // qCompress puts a 4-byte length of its own before the zlib stream; mid(4) drops it, since
        // PNG expects the bare stream.
        return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(raw).mid(4))
            + chunk("IEND", {});
    };
    struct Case { const char* name; quint32 width, height; int colour; int limitMb; };
    const Case cases[] = {
        {"grey, far more rows than its data holds", 16384, 8192, 0, 0},
        {"finding: RGBA at the side limit", 16384, 16384, 6, 0},
        {"colour over the decode limit", 1024, 512, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit holds for the whole process, so it is put back right after the decode, before
        // a check can fail or another test runs.
        const int before = QImageReader::allocationLimit();
        if (c.limitMb)
            QImageReader::setAllocationLimit(c.limitMb);
        // Each row starts with a filter byte: 1024 colour pixels take 1024 * 3 + 1 = 3073 bytes.
        // Colour type 6 has 4 bytes per pixel, 2 has 3 and 0 has 1.
        const qsizetype rowBytes = qsizetype(c.width) * (c.colour == 6 ? 4 : c.colour == 2 ? 3 : 1) + 1;
        // Enough zeros for the whole picture where that is small, else a hundred bytes.
        const QByteArray file = png(c.width, c.height, c.colour, QByteArray(c.limitMb ? rowBytes * c.height : 100, '\0'));
        // Read after the file has been built, so its own bytes are not counted against the
        // decoder.
        const long peakBefore = peakMemoryKb();
        const QImage image = decodePng(file);
        QImageReader::setAllocationLimit(before);
        EXPECT_TRUE(image.isNull());
        // The bound is 64 MB in kilobytes. The grey case would need 16384 * 8192 bytes, 128 MB,
        // even at one byte per pixel.
        EXPECT_LT(peakMemoryKb() - peakBefore, 64 * 1024) << "kB taken for a refused picture";
    }
    // Within the limit, the same picture is read.
    const QImage small = decodePng(png(1024, 512, 2, QByteArray((1024 * 3 + 1) * 512, '\0')));
    EXPECT_EQ(small.size(), QSize(1024, 512));
}
