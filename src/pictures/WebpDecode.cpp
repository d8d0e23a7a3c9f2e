/*
 * Turns WebP bytes into Qt images through libwebp; a build without it hands single pictures to the
 * toolkit's reader and reports a failure for animations. Still pictures are decoded at their
 * target size directly into the memory of the QImage that is handed out. Animated ones go through
 * a shared walker that composes frames on the canvas and passes a copy of each to a callback. The
 * callback for a single picture stops after the first frame, the one for an animation collects
 * frames up to a byte limit.
 */
#include "pictures/WebpDecode.h"

#include "pictures/PictureFormats.h"
#include "pictures/ThumbLayout.h"

#ifdef KALMORA_HAVE_WEBP
#include <webp/decode.h>
#include <webp/demux.h>
#endif
#include <algorithm>
#include <cmath>

namespace kalmora {

#ifdef KALMORA_HAVE_WEBP

bool webpScalingBuiltIn() { return true; }

// *out and *pictureSize are written after a successful decode, so on false both still hold what
// the caller put there.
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
    // A 4096x2048 picture in a box of 256 has scale 0.0625 and becomes 256x128. A thin one, 4000x3
    // in a box of 100, would have its height of 0.075 rounded to 0, hence the lower bound of 1 on
    // each side.
    const int sw = std::max(1, int(std::lround(w * scale)));
    const int sh = std::max(1, int(std::lround(h * scale)));
    QImage image(sw, sh, config.input.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return false;
    config.options.use_scaling = (sw != w || sh != h) ? 1 : 0;
    // Shrunk four times and more, the loop filter's smoothing of block edges and the finer
    // chroma upsampling no longer show: skipped, they save a good part of the decode.
    if (scale <= 0.25) {
        config.options.bypass_filtering = 1;
        config.options.no_fancy_upsampling = 1;
    }
    config.options.scaled_width = sw;
    config.options.scaled_height = sh;
    // Qt's 32-bit formats are B, G, R, A in memory on little-endian machines.
    config.output.colorspace = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? MODE_BGRA : MODE_ARGB;
    // libwebp writes into the image's own pixels at Qt's stride, so image must keep its buffer
    // until WebPDecode has returned. WebPFreeDecBuffer leaves external memory alone; the QImage
    // goes on owning it.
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

namespace {

// Walks the frames of an animated WebP, each composed onto the canvas; visit returns
// false to stop. The frame count in frames.
template <typename Visit>
QString eachWebpFrame(const QByteArray& data, int* frames, Visit visit)
{
    // The returned text is empty after a full walk and also when visit ends it early. A text can
    // come after some frames were already visited, when damage is met further on.
    WebPData input{reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return QStringLiteral("WebP decoder unavailable");
    options.color_mode = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? MODE_BGRA : MODE_ARGB;
    options.use_threads = 0;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(input.bytes, input.size, &features) != VP8_STATUS_OK)
        return QStringLiteral("Not a WebP picture");
    // Tested before the decoder is made, because WebPAnimDecoderNew allocates buffers for the
    // whole canvas.
    if (!withinDecodeLimit(features.width, features.height))
        return QStringLiteral("Picture too large to decode");
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&input, &options);
    if (!decoder)
        return QStringLiteral("Damaged WebP picture");
    WebPAnimInfo info;
    QString error;
    if (!WebPAnimDecoderGetInfo(decoder, &info) || !withinDecodeLimit(info.canvas_width, info.canvas_height)) {
        error = QStringLiteral("Damaged WebP picture");
    } else {
        *frames = int(info.frame_count);
        int previous = 0;
        while (WebPAnimDecoderHasMoreFrames(decoder)) {
            uint8_t* pixels = nullptr;
            int timestamp = 0;
            if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
                error = QStringLiteral("Damaged WebP picture");
                break;
            }
            // This QImage merely wraps the decoder's canvas, which the next frame overwrites and
            // WebPAnimDecoderDelete frees. The visitor therefore gets a deep copy that it may
            // keep.
            QImage canvas(pixels, int(info.canvas_width), int(info.canvas_height), QImage::Format_ARGB32);
            // libwebp gives the time at which a frame ends, counted from the start, so the
            // difference to the one before is its duration: timestamps 100 and 250 give delays of
            // 100 and 150 ms.
            if (!visit(canvas.copy(), timestamp - previous))
                break;
            previous = timestamp;
        }
    }
    // Errors inside the walk break out of the loop rather than return, so that the decoder is
    // released here.
    WebPAnimDecoderDelete(decoder);
    return error;
}

} // namespace

DecodedPicture decodeWebp(const QByteArray& bytes, const DecodeRequest& request)
{
    DecodedPicture out;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    out.icc = embeddedIccProfile(data, size_t(bytes.size()));
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data, size_t(bytes.size()), &features) != VP8_STATUS_OK) {
        out.error = QStringLiteral("Not a WebP picture");
        out.undecodable = true;
        return out;
    }
    out.shownSize = QSize(features.width, features.height);
    if (!withinDecodeLimit(features.width, features.height)) {
        out.error = QStringLiteral("Picture too large to decode");
        out.undecodable = true;
        return out;
    }
    if (features.has_animation) {
        WebPData input{data, size_t(bytes.size())};
        // The demuxer counts frames from the container's structure without decoding them, so a
        // request without pixels learns the count too.
        if (WebPDemuxer* demux = WebPDemux(&input)) {
            out.frames = int(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
            WebPDemuxDelete(demux);
        }
        if (!request.pixels)
            return out;
        int frames = 0;
        // The thumbnail and the still view show the first frame.
        out.error = eachWebpFrame(bytes, &frames, [&](QImage frame, int) {
            out.image = std::move(frame);
            return false;
        });
        out.undecodable = out.image.isNull();
        return out;
    }
    if (!request.pixels)
        return out;
    // Without a box the longer side serves as one: the scale comes out as 1 and the picture is
    // decoded at full size by the same code.
    const int box = request.box > 0 ? request.box : std::max(features.width, features.height);
    if (!decodeWebpScaled(bytes, box, &out.image, nullptr)) {
        out.error = QStringLiteral("Damaged WebP picture");
        out.undecodable = true;
    }
    return out;
}

Result<std::vector<AnimationFrame>> decodeAnimationWebp(const QByteArray& bytes)
{
    std::vector<AnimationFrame> frames;
    int count = 0;
    qint64 total = 0;
    const QString failed = eachWebpFrame(bytes, &count, [&](QImage frame, int delay) {
        // The sum is taken before the frame is stored, so the frame that would pass the limit is
        // dropped and the walk ends there.
        total += frame.sizeInBytes();
        if (total > kDecodeLimitBytes)
            return false;
        // A delay of zero or less becomes 100 ms, so each stored frame has a positive duration.
        frames.push_back({std::move(frame), delay > 0 ? delay : 100});
        return true;
    });
    // Frames gathered before damage or the limit are still returned as a shorter animation;
    // failure is for the case where there are none.
    if (frames.empty())
        return pictureFailure(failed);
    return frames;
}

#else

// Without libwebp the scaled decoder refuses each picture, which sends its callers to the toolkit.
bool webpScalingBuiltIn() { return false; }

bool decodeWebpScaled(const QByteArray&, int, QImage*, QSize*) { return false; }

DecodedPicture decodeWebp(const QByteArray& bytes, const DecodeRequest& request)
{
    return decodeWithToolkit(bytes, request, "webp");
}

Result<std::vector<AnimationFrame>> decodeAnimationWebp(const QByteArray&)
{
    return pictureFailure(QStringLiteral("WebP decoder unavailable"));
}

#endif

} // namespace kalmora
