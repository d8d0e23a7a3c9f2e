// JPEG XL through libjxl, turned upright by its own orientation field (libjxl's default).

#include "pictures/PictureFormats.h"

#include "pictures/BoxShrink.h"
#include "pictures/ThumbLayout.h"

#include <jxl/decode.h>
#include <jxl/decode_cxx.h>

#include <memory>

namespace kalmora {

namespace {

DecodedPicture failed(DecodedPicture out, const char* message)
{
    out.error = QString::fromUtf8(message);
    out.undecodable = true;
    return out;
}

// An sRGB encoding needs no conversion and counts as no profile.
bool isSrgb(const JxlColorEncoding& c)
{
    return c.color_space == JXL_COLOR_SPACE_RGB && c.white_point == JXL_WHITE_POINT_D65
        && c.primaries == JXL_PRIMARIES_SRGB && c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// The frames of an animation, counted from their headers (no pixels are decoded).
int countFrames(const uint8_t* data, size_t size)
{
    JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), JXL_DEC_FRAME) != JXL_DEC_SUCCESS)
        return 1;
    JxlDecoderSetInput(decoder.get(), data, size);
    JxlDecoderCloseInput(decoder.get());
    int frames = 0;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_FRAME)
            ++frames;
        else
            return std::max(1, frames);
    }
}

} // namespace

DecodedPicture decodeJxl(const QByteArray& bytes, const DecodeRequest& request)
{
    DecodedPicture out;
    JxlDecoderPtr decoder = JxlDecoderMake(nullptr);
    JxlDecoder* dec = decoder.get();
    if (!dec)
        return failed(out, "Out of memory");
    int events = JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING;
    if (request.pixels)
        events |= JXL_DEC_FULL_IMAGE;
    if (JxlDecoderSubscribeEvents(dec, events) != JXL_DEC_SUCCESS)
        return failed(out, "JPEG XL decoder unavailable");
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    JxlDecoderSetInput(dec, data, size_t(bytes.size()));
    JxlDecoderCloseInput(dec);
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info{};
    // libjxl 0.7 decodes at full size only. Its rows are taken into one buffer, without alpha
    // when there is none: measured, handing them over row by row (an image-out callback) and
    // stopping at the 1:8 (DC) stage both cost more, in libjxl's own buffers and in rendering
    // the DC stage at full size. A small picture is then averaged down from that buffer.
    QImage decoded;
    std::unique_ptr<BoxShrink> shrink;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
        switch (status) {
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(dec, &info) != JXL_DEC_SUCCESS)
                return failed(out, "Damaged JPEG XL picture");
            // The sides as stored; orientations 5..8 turn them.
            const bool turned = info.orientation >= JXL_ORIENT_TRANSPOSE;
            out.shownSize = turned ? QSize(int(info.ysize), int(info.xsize)) : QSize(int(info.xsize), int(info.ysize));
            if (!withinDecodeLimit(info.xsize, info.ysize))
                return failed(out, "Picture too large to decode");
            out.frames = info.have_animation ? 0 : 1;
            if (request.pixels && request.box > 0) {
                const QSize fit = FitWithin(out.shownSize.width(), out.shownSize.height(), request.box, request.box);
                const int factor = BoxShrink::factorFor(out.shownSize, fit.expandedTo(QSize(1, 1)));
                if (factor >= 2)
                    shrink = std::make_unique<BoxShrink>(out.shownSize, factor, info.alpha_bits > 0);
            }
            break;
        }
        case JXL_DEC_COLOR_ENCODING: {
            JxlColorEncoding encoding;
            if (JxlDecoderGetColorAsEncodedProfile(dec, &format, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) == JXL_DEC_SUCCESS
                && isSrgb(encoding))
                break;
            size_t size = 0;
            if (JxlDecoderGetICCProfileSize(dec, &format, JXL_COLOR_PROFILE_TARGET_DATA, &size) == JXL_DEC_SUCCESS
                && size > 0 && size < (size_t(16) << 20)) {
                out.icc.resize(size);
                if (JxlDecoderGetColorAsICCProfile(dec, &format, JXL_COLOR_PROFILE_TARGET_DATA,
                                                   reinterpret_cast<uint8_t*>(out.icc.data()), size) != JXL_DEC_SUCCESS)
                    out.icc.clear();
            }
            if (out.frames == 0)
                out.frames = countFrames(data, size_t(bytes.size()));
            if (!request.pixels)
                return out;
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            const bool alpha = info.alpha_bits > 0;
            // Rows aligned as the toolkit's are, to 4 bytes.
            const JxlPixelFormat pixels{alpha ? 4u : 3u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
            decoded = QImage(out.shownSize, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            size_t need = 0;
            if (JxlDecoderImageOutBufferSize(dec, &pixels, &need) != JXL_DEC_SUCCESS)
                return failed(out, "Damaged JPEG XL picture");
            if (decoded.isNull() || size_t(decoded.sizeInBytes()) != need)
                return failed(out, "Out of memory");
            if (JxlDecoderSetImageOutBuffer(dec, &pixels, decoded.bits(), need) != JXL_DEC_SUCCESS)
                return failed(out, "Damaged JPEG XL picture");
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            // The first frame is the still picture.
            if (shrink) {
                const int bytesPerPixel = info.alpha_bits > 0 ? 4 : 3;
                for (int y = 0; y < decoded.height(); ++y)
                    shrink->addRow(y, decoded.constScanLine(y), bytesPerPixel);
                out.image = shrink->image();
            } else {
                out.image = decoded.convertToFormat(info.alpha_bits > 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            }
            return out;
        case JXL_DEC_SUCCESS:
            if (request.pixels && out.image.isNull())
                return failed(out, "Damaged JPEG XL picture");
            return out;
        case JXL_DEC_NEED_MORE_INPUT:
            return failed(out, "Truncated JPEG XL picture");
        default:
            return failed(out, "Damaged JPEG XL picture");
        }
    }
}

} // namespace kalmora
