// libFuzzer target for the shared cache's PNG reader: walkPng, decodePng and decodePngShrunk.
// The harness makes every chunk CRC right first, so mutations get past the checksums into
// the chunk walk, the text chunks, inflating and unfiltering.
// Oracles: a walk that checks CRCs agrees with one that does not; a decoded picture has
// the header's size within the reader's side limit; what we decode, we encode and read
// back to the same pixels; replacing the text keeps the pixels; a shrunk decode succeeds only
// where the whole one does, at the whole size divided by its factor.

#include "FuzzSupport.h"
#include "pictures/ThumbnailPng.h"

#include <QImage>

using namespace kalmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string png = fuzz::withRightCrcs(std::string(reinterpret_cast<const char*>(data), size));
    const QByteArrayView view(png.data(), qsizetype(png.size()));

    const PngChunks checked = walkPng(view, true);
    const PngChunks unchecked = walkPng(view, false);
    fuzz::check(checked.whole == unchecked.whole, "the CRC walk and the plain walk disagree on right CRCs");
    fuzz::check(checked.text == unchecked.text, "text differs between the two walks");
    fuzz::check(checked.data.size() == unchecked.data.size(), "IDAT count differs between the two walks");

    const QImage image = decodePng(view);
    bool handled = false;
    const int factor = 1 + int(size % 5);
    const QImage shrunk = decodePngShrunk(view, factor, &handled);
    fuzz::check(shrunk.isNull() || !image.isNull(), "a shrunk decode read what the whole decode refuses");
    if (image.isNull())
        return 0;
    fuzz::check(shrunk.isNull() || shrunk.size() == QSize((image.width() + factor - 1) / factor,
                                                          (image.height() + factor - 1) / factor),
                "the shrunk picture is not the whole one divided by its factor");
    fuzz::check(checked.whole && !checked.data.empty(), "decoded a PNG that is not whole");
    fuzz::check(image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32,
                "decoded picture not 32 bits per pixel");
    const auto* h = reinterpret_cast<const unsigned char*>(checked.header.data());
    const quint32 width = (quint32(h[0]) << 24) | (quint32(h[1]) << 16) | (quint32(h[2]) << 8) | h[3];
    const quint32 height = (quint32(h[4]) << 24) | (quint32(h[5]) << 16) | (quint32(h[6]) << 8) | h[7];
    fuzz::check(quint32(image.width()) == width && quint32(image.height()) == height, "size is not the header's");

    // Round trip through our own writer; small pictures only, to keep the rate up.
    if (qint64(width) * height > 256 * 256)
        return 0;
    const PngText text = {{"Thumb::URI", QStringLiteral("file:///a%20b.jpg")}, {"Thumb::MTime", QStringLiteral("1")}};
    const QByteArray again = encodeThumbnailPng(image, text);
    fuzz::check(!again.isEmpty(), "encoding a decoded picture failed");
    const QImage back = decodePng(again);
    fuzz::check(back == image, "encode and decode do not give the pixels back");
    fuzz::check(walkPng(again).text == text, "written text does not read back");

    const QByteArray retexted = withPngText(view, text);
    fuzz::check(!retexted.isEmpty(), "replacing the text of a whole PNG failed");
    fuzz::check(walkPng(retexted).text == text, "replaced text does not read back");
    fuzz::check(decodePng(retexted) == image, "replacing the text changed the pixels");
    return 0;
}
