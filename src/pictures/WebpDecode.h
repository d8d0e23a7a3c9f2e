#pragma once
// WebP pictures decoded straight at thumbnail size: libwebp scales while decoding, where
// the toolkit's reader builds the whole picture first (a 4096x4096 background costs 64 MB).

#include <QImage>
#include <QSize>
#include <QString>

namespace kalmora {

bool webpScalingBuiltIn();

// Fits the picture within box x box (never enlarged) while decoding. False when the file
// is no still WebP picture or libwebp is not built in: the caller then uses the toolkit.
bool decodeWebpScaled(const QByteArray& data, int box, QImage* out, QSize* pictureSize);

} // namespace kalmora
