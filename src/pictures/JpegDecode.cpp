// JPEG through the toolkit's reader, except a CMYK JPEG carrying its colour profile: the
// reader turns CMYK into RGB by a formula that knows no inks, so such a picture is decoded
// here, by libjpeg at the reduced size asked for, and its profile applied to the CMYK samples.
// A colour (YCbCr) JPEG made small for a thumbnail is decoded here too, by libjpeg at the
// reduced size straight into 32-bit pixels: the toolkit's reader converts and scales it once
// more on the way.

#include "pictures/PictureFormats.h"

#include "pictures/ColourProfile.h"
#include "pictures/ThumbLayout.h"

#include <QSysInfo>
#include <QTransform>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace kalmora {

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void leaveOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void keepQuiet(j_common_ptr) {}

struct CmykSamples {
    QByteArray bytes;   // 4 per pixel, rows one after another
    QSize size;         // as decoded (reduced), stored sides
    QSize stored;
    bool inverted = false;
};

// The smallest libjpeg scale M/8 that keeps the picture at least as large as it is fitted into box.
int scaleEighths(QSize stored, int box)
{
    if (box <= 0 || (stored.width() <= box && stored.height() <= box))
        return 8;
    const QSize fit = FitWithin(stored.width(), stored.height(), box, box).expandedTo(QSize(1, 1));
    for (int m = 1; m < 8; ++m)
        if ((stored.width() * m + 7) / 8 >= fit.width() && (stored.height() * m + 7) / 8 >= fit.height())
            return m;
    return 8;
}

// Opens the JPEG and reads its header, then lets read decode. libjpeg leaves by longjmp on an
// error, past read's frame too: read keeps only plain data there, what it makes goes to
// objects of the caller's. False when read refuses the picture or libjpeg fails.
template <typename Read>
bool readJpeg(const QByteArray& bytes, Read read)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveOnError;
    errors.manager.output_message = keepQuiet;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool ok = withinDecodeLimit(info.image_width, info.image_height) && read(info);
    jpeg_destroy_decompress(&info);
    return ok;
}

bool readCmyk(const QByteArray& bytes, int box, CmykSamples& out)
{
    return readJpeg(bytes, [box, &out](jpeg_decompress_struct& info) {
        if (info.num_components != 4 || (info.jpeg_color_space != JCS_CMYK && info.jpeg_color_space != JCS_YCCK))
            return false;
        out.stored = QSize(int(info.image_width), int(info.image_height));
        info.out_color_space = JCS_CMYK;
        info.scale_num = unsigned(scaleEighths(out.stored, box));
        info.scale_denom = 8;
        jpeg_start_decompress(&info);
        out.size = QSize(int(info.output_width), int(info.output_height));
        out.bytes.resize(qsizetype(out.size.width()) * out.size.height() * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(out.bytes.data()) + size_t(info.output_scanline) * size_t(out.size.width()) * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        out.inverted = info.saw_Adobe_marker;
        jpeg_finish_decompress(&info);
        return true;
    });
}

struct ScaledPixels {
    QImage image;       // RGB32, stored sides, reduced
    QSize stored;
};

bool readScaledColour(const QByteArray& bytes, int box, ScaledPixels& out)
{
    return readJpeg(bytes, [box, &out](jpeg_decompress_struct& info) {
        if (info.num_components != 3 || info.jpeg_color_space != JCS_YCbCr)
            return false;
        out.stored = QSize(int(info.image_width), int(info.image_height));
        // Qt's 32-bit pixels are B, G, R, X in memory on little-endian machines.
        info.out_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
        info.scale_num = unsigned(scaleEighths(out.stored, box));
        info.scale_denom = 8;
        jpeg_start_decompress(&info);
        out.image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB32);
        if (out.image.isNull())
            return false;
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = out.image.scanLine(int(info.output_scanline));
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        return true;
    });
}

} // namespace

// EXIF orientation 1..8 as a mirror, a flip and a quarter turn clockwise, applied in that order.
QImage uprightImage(const QImage& image, int orientation)
{
    static const bool mirror[] = {false, false, true, true, false, false, false, true, true};
    static const bool flip[] = {false, false, false, true, true, true, false, false, true};
    static const bool quarter[] = {false, false, false, false, false, true, true, true, true};
    if (orientation < 2 || orientation > 8)
        return image;
    QImage out = image.mirrored(mirror[orientation], flip[orientation]);
    return quarter[orientation] ? out.transformed(QTransform().rotate(90)) : out;
}

DecodedPicture decodeJpeg(const QByteArray& bytes, const DecodeRequest& request)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    std::string icc = embeddedIccProfile(data, size_t(bytes.size()));
    CmykSamples samples;
    // The profile's colour space, at bytes 16 to 19 of its header.
    const bool cmykProfile = icc.size() >= 132 && icc.compare(16, 4, "CMYK") == 0;
    const PictureHeader header = readPictureHeader(data, size_t(bytes.size()));
    ScaledPixels scaled;
    if (request.pixels && request.box > 0 && !cmykProfile && header.kind == PictureKind::Jpeg
        && readScaledColour(bytes, request.box, scaled)) {
        DecodedPicture out;
        out.shownSize = header.orientation >= 5 ? scaled.stored.transposed() : scaled.stored;
        out.icc = std::move(icc);
        out.image = uprightImage(scaled.image, header.orientation);
        return out;
    }
    if (!request.pixels || !cmykProfile || !readCmyk(bytes, request.box, samples))
        return decodeWithToolkit(bytes, request, "jpeg");
    DecodedPicture out;
    const bool turned = header.orientation >= 5;
    out.shownSize = turned ? samples.stored.transposed() : samples.stored;
    out.icc = std::move(icc);
    QImage image(samples.size, QImage::Format_RGB32);
    if (image.isNull() || !convertCmykToSrgb(reinterpret_cast<const uchar*>(samples.bytes.constData()), image, out.icc, samples.inverted))
        return decodeWithToolkit(bytes, request, "jpeg");
    out.image = uprightImage(image, header.orientation);
    return out;
}

} // namespace kalmora
