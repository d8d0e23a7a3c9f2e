#pragma once
// The formats Kalmora reads, in one table: for each its extensions, the list view's type
// text and its decoder, which reads the header, decodes whole or at reduced size and turns
// the picture upright.

#include "foundation/Outcome.h"
#include "pictures/PictureHeaders.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace kalmora {

// No decoder allocates more than this for one picture: the declared size is checked first.
inline constexpr qint64 kDecodeLimitBytes = qint64(512) << 20;
bool withinDecodeLimit(qint64 width, qint64 height, int bytesPerPixel = 4);

// What a decoder gives back.
struct DecodedPicture {
    QImage image;          // upright, 32 bits per pixel; null on failure
    QSize shownSize;       // the picture's own shown width and height (not the reduced one)
    int frames = 1;
    std::string icc;       // the embedded colour profile, not yet applied
    QString error;
    bool undecodable = false;   // opened as a known format, but its content could not be decoded
};

// How much of a picture to decode.
struct DecodeRequest {
    int box = 0;           // > 0: at least large enough to fit box x box (the caller scales)
    bool full = false;     // camera RAW: develop the sensor data, not the embedded preview
    bool pixels = true;    // false: size, frames and profile only
    int threads = 1;       // a decoder that can may spread over this many (a picture waited for alone)
};

struct PictureFormat {
    PictureKind kind;
    const char* extensions;    // " .heic .heif ": blank before, between and after
    const char* typeText;
    DecodedPicture (*decode)(const QByteArray& bytes, const DecodeRequest& request);
};

// The table, in the order of the type-text rules.
const std::vector<PictureFormat>& pictureFormats();
// The format whose extensions hold this lower-cased extension (with dot) as a whole word.
const PictureFormat* formatForExtension(std::string_view extension);
const PictureFormat* formatForKind(PictureKind kind);

// The decoders behind the table.
DecodedPicture decodeWithToolkit(const QByteArray& bytes, const DecodeRequest& request, const char* format);
DecodedPicture decodeJpeg(const QByteArray& bytes, const DecodeRequest& request);
DecodedPicture decodeWebp(const QByteArray& bytes, const DecodeRequest& request);
DecodedPicture decodeHeif(const QByteArray& bytes, const DecodeRequest& request);
DecodedPicture decodeJxl(const QByteArray& bytes, const DecodeRequest& request);
DecodedPicture decodeRaw(const QByteArray& bytes, const DecodeRequest& request);
DecodedPicture decodeTiff(const QByteArray& bytes, const DecodeRequest& request);
// A camera RAW file's shown size, read by LibRaw from the file without loading all of it.
Result<QSize> readRawSize(const QString& path);

// Scanners and cameras may put reduced-size copies of a TIFF's picture beside it: of the
// copies, the smallest one of the whole's shape and turn still large enough for the box;
// -1 when none is. The page of the file's chain to decode for the box, 0 when none is smaller
// (chosen receives that page when there is one).
int smallestReducedCopy(const TiffPage& whole, const std::vector<TiffPage>& copies, int box);
int reducedTiffPage(const QByteArray& bytes, int box, TiffPage* chosen = nullptr);

// EXIF orientation 1..8 applied: the stored picture turned to be shown.
QImage uprightImage(const QImage& image, int orientation);

// Animated GIF and WebP: every frame, upright and in sRGB, with its delay in milliseconds.
struct AnimationFrame {
    QImage image;
    int delayMs = 100;
};
// The frames read (a damaged animation gives those before the damage); a failure when none
// could be.
Result<std::vector<AnimationFrame>> decodeAnimation(const QByteArray& bytes);

// A picture that could not be read: the decoder's reason, on the file (none for bare bytes).
Outcome pictureFailure(const QString& reason, const QString& path = {});
// The reason of a picture's failure, as the views show it.
QString failureReason(const Outcome& failure);

} // namespace kalmora
