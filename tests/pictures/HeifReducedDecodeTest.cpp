#include "pictures/HeifReducedDecoder.h"
#include "pictures/PictureFormats.h"

#include "support/PictureTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <libheif/heif.h>

using namespace kalmora;
using namespace kalmora::test;

namespace {

// Something like a photo: smooth shading, fine texture and hard edges, where an encoder at
// low quality leaves the block edges and ringing the in-loop filters smooth away.
QImage photoLike(QSize size, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 27) - 16;
            const double shade = 0.5 + 0.5 * std::sin(x / 37.0) * std::cos(y / 23.0);
            const bool stripe = (x / 40 + y / 40) % 2 == 0;
            const int r = std::clamp(int(200 * shade) + noise + (stripe ? 40 : 0), 0, 255);
            const int g = std::clamp(int(160 * (1 - shade)) + noise, 0, 255);
            const int b = std::clamp(x * 255 / size.width() + noise / 2, 0, 255);
            const int a = alpha ? std::clamp(64 + y * 191 / size.height() + (stripe ? 0 : -40), 0, 255) : 255;
            row[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}

// Each factor x factor block of a picture averaged, as a reduced decode averages its own.
QImage blockAverage(const QImage& whole, int factor, QSize size)
{
    const QImage in = whole.convertToFormat(QImage::Format_ARGB32);
    QImage out(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            int sums[4] = {}, count = 0;
            for (int j = y * factor; j < std::min(in.height(), (y + 1) * factor); ++j)
                for (int i = x * factor; i < std::min(in.width(), (x + 1) * factor); ++i, ++count) {
                    const QRgb p = in.pixel(i, j);
                    sums[0] += qRed(p), sums[1] += qGreen(p), sums[2] += qBlue(p), sums[3] += qAlpha(p);
                }
            out.setPixel(x, y, qRgba(sums[0] / count, sums[1] / count, sums[2] / count, sums[3] / count));
        }
    return out;
}

// The largest of the channels' mean differences, in levels of 255.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    double sums[4] = {};
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sums[0] += std::abs(qRed(p) - qRed(q)), sums[1] += std::abs(qGreen(p) - qGreen(q));
            sums[2] += std::abs(qBlue(p) - qBlue(q)), sums[3] += std::abs(qAlpha(p) - qAlpha(q));
        }
    return *std::max_element(sums, sums + 4) / (double(x.width()) * x.height());
}

// libheif's own decode of the primary picture in 8-bit RGB(A), by the named decoder (null:
// libheif's choice).
QImage libheifDecode(const QByteArray& bytes, const char* decoder)
{
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    QImage out;
    if (heif_context_read_from_memory_without_copy(context, bytes.constData(), size_t(bytes.size()), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        const bool alpha = heif_image_handle_has_alpha_channel(handle);
        heif_decoding_options* options = heif_decoding_options_alloc();
        options->decoder_id = decoder;
        heif_image* image = nullptr;
        if (heif_decode_image(handle, &image, heif_colorspace_RGB,
                              alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options).code
            == heif_error_Ok) {
            int stride = 0;
            const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            out = QImage(plane, heif_image_get_width(image, heif_channel_interleaved),
                         heif_image_get_height(image, heif_channel_interleaved), stride,
                         alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
                      .convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            heif_image_release(image);
        }
        heif_decoding_options_free(options);
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return out;
}

} // namespace

// A picture shown eight times smaller is decoded without the codec's in-loop filters: what it
// shows stays within a few levels of the exact picture averaged down the same way (8 and 10
// bits, alpha, both codecs), while a whole decode, on one thread or more, is libheif's own,
// to the bit.
TEST(HeifReducedDecodeTest, ThumbnailsSkipTheFiltersAndStayCloseWhileWholeDecodesAreExact)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QDir dir(temp.path());
    const QSize size(1024, 768);
    const QString png = dir.filePath("photo.png"), png16 = dir.filePath("photo16.png"), alphaPng = dir.filePath("alpha.png");
    ASSERT_TRUE(photoLike(size, false).save(png));
    ASSERT_TRUE(photoLike(size, false).convertToFormat(QImage::Format_RGBX64).save(png16));
    ASSERT_TRUE(photoLike(size, true).save(alphaPng));
    struct Case {
        const char* file;
        const char* tool;
        const char* package;
        QStringList args;   // OUT: the file made
    };
    const Case cases[] = {
        {"p.heic", "heif-enc", "libheif-examples", {"-q", "40", "-p", "preset=ultrafast", png, "-o", "OUT"}},
        {"p10.heic", "heif-enc", "libheif-examples", {"-b", "10", "-q", "40", "-p", "preset=ultrafast", png16, "-o", "OUT"}},
        {"a.heic", "heif-enc", "libheif-examples", {"-q", "40", "-p", "preset=ultrafast", alphaPng, "-o", "OUT"}},
        {"p.avif", "avifenc", "libavif-bin", {"-s", "10", "--min", "30", "--max", "40", png, "OUT"}},
        {"p10.avif", "avifenc", "libavif-bin", {"-s", "10", "-d", "10", "--min", "30", "--max", "40", png16, "OUT"}},
        {"a.avif", "avifenc", "libavif-bin", {"-s", "10", "--min", "30", "--max", "40", alphaPng, "OUT"}},
    };
    ASSERT_NE(reducedHeifDecoderId(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!hasTool(c.tool)) {
            std::cout << "[  SKIPPED ] " << c.file << ": needs " << c.tool << " (" << c.package << ")\n";
            continue;
        }
        const QString path = dir.filePath(c.file);
        QStringList args = c.args;
        args.replaceInStrings("OUT", path);
        QString said;
        ASSERT_TRUE(runTool(c.tool, args, &said)) << said.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        const DecodedPicture whole = decodeHeif(bytes, {});
        ASSERT_FALSE(whole.image.isNull()) << whole.error.toStdString();
        const QImage exact = libheifDecode(bytes, nullptr);
        ASSERT_EQ(whole.image.size(), size);
        EXPECT_TRUE(whole.image == exact);
        // Waited for alone, a picture comes from our decoder on threads: the same pixels.
        EXPECT_TRUE(libheifDecode(bytes, threadedHeifDecoderId(2)) == exact);
        EXPECT_TRUE(decodeHeif(bytes, {.threads = 2}).image == exact);

        // Our decoder really skips the filters (the pictures differ), and only by a little.
        const QImage unfiltered = libheifDecode(bytes, reducedHeifDecoderId(1));
        ASSERT_EQ(unfiltered.size(), size);
        EXPECT_FALSE(unfiltered == exact);
        EXPECT_LT(meanDifference(unfiltered, exact), 4.0);
        EXPECT_TRUE(libheifDecode(bytes, reducedHeifDecoderId(2)) == unfiltered);

        const DecodedPicture thumb = decodeHeif(bytes, {.box = 128});
        ASSERT_FALSE(thumb.image.isNull()) << thumb.error.toStdString();
        ASSERT_GT(thumb.image.width(), 0);
        const int factor = size.width() / thumb.image.width();
        ASSERT_GE(factor, 4);
        EXPECT_EQ(thumb.image.hasAlphaChannel(), whole.image.hasAlphaChannel());
        EXPECT_LT(meanDifference(thumb.image, blockAverage(exact, factor, thumb.image.size())), 2.0);
    }
}
