/*
 * Encodes a list of images and delays in milliseconds as one lossless animated WebP in memory, and
 * returns an empty array if there are no frames or a step fails. The first image sets the canvas,
 * so the others must have its size.
 */
#pragma once
// An animated WebP written by libwebp's own encoder, with exactly the given frame delays.

#include <QByteArray>
#include <QImage>
#include <vector>
#include <webp/encode.h>
#include <webp/mux.h>

namespace kalmora::test {

inline QByteArray animatedWebp(const std::vector<std::pair<QImage, int>>& frames)
{
    if (frames.empty())
        return {};
    const QSize size = frames.front().first.size();
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
        return {};
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(size.width(), size.height(), &options);
    if (!encoder)
        return {};
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    int timestamp = 0;
    bool ok = true;
    for (const auto& [image, delay] : frames) {
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = size.width();
        picture.height = size.height();
        // After a failure, ok skips the encoder calls for the remaining frames, while each picture
        // is still freed.
        ok = ok && WebPPictureImportRGBA(&picture, rgba.constBits(), int(rgba.bytesPerLine()))
            && WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        // The encoder takes start times, not delays: delays of 100 and 50 put the frames at 0 and
        // 100.
        timestamp += delay;
    }
    WebPData data;
    WebPDataInit(&data);
    // The call without a picture marks the end, here 150, and so gives the last frame its delay.
    ok = ok && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) && WebPAnimEncoderAssemble(encoder, &data);
    // Copies the bytes, since data is cleared next.
    QByteArray out = ok ? QByteArray(reinterpret_cast<const char*>(data.bytes), int(data.size)) : QByteArray();
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return out;
}

} // namespace kalmora::test
