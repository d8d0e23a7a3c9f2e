#include "pictures/WebpDecode.h"

#ifdef KALMORA_HAVE_WEBP
#include <webp/decode.h>
#endif
#include <algorithm>
#include <cmath>

namespace kalmora {

#ifdef KALMORA_HAVE_WEBP

bool webpScalingBuiltIn() { return true; }

bool decodeWebpScaled(const QByteArray& data, int box, QImage* out, QSize* pictureSize)
{
    if (box <= 0 || data.size() < 16)
        return false;
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    const size_t size = size_t(data.size());
    if (WebPGetFeatures(bytes, size, &config.input) != VP8_STATUS_OK || config.input.has_animation)
        return false;
    const int w = config.input.width;
    const int h = config.input.height;
    if (w <= 0 || h <= 0)
        return false;
    const double scale = std::min(1.0, double(box) / std::max(w, h));
    const int sw = std::max(1, int(std::lround(w * scale)));
    const int sh = std::max(1, int(std::lround(h * scale)));
    QImage image(sw, sh, config.input.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return false;
    config.options.use_scaling = (sw != w || sh != h) ? 1 : 0;
    config.options.scaled_width = sw;
    config.options.scaled_height = sh;
    // Qt's 32-bit formats are B, G, R, A in memory on little-endian machines.
    config.output.colorspace = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? MODE_BGRA : MODE_ARGB;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(bytes, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return false;
    *out = std::move(image);
    if (pictureSize)
        *pictureSize = QSize(w, h);
    return true;
}

#else

bool webpScalingBuiltIn() { return false; }

bool decodeWebpScaled(const QByteArray&, int, QImage*, QSize*) { return false; }

#endif

} // namespace kalmora
