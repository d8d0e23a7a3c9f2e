/*
 * Reads and writes small PNG files held in memory, with the text keys stored beside their pixels.
 * One chunk walker checks the file's structure; walkPng uses it to gather the header, the text and
 * the packed pixel data, which decodePng and decodePngShrunk then unpack. Eight-bit pictures
 * without palette or interlacing are handled here, one as a whole image, the other row by row
 * through a shrinker. For other forms decodePng turns to QImageReader, while decodePngShrunk
 * reports them as not handled. The encoder writes one simple form that the decoder has a short
 * path for, and withPngText replaces the text without touching the pixels.
 */
#include "pictures/ThumbnailPng.h"

#include "pictures/BoxShrink.h"
#include "pictures/PngDeflate.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <zlib.h>

namespace kalmora {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
// Given apart because sizeof kSignature would also count the literal's closing zero and yield 9.
constexpr qsizetype kSignatureSize = 8;
// Thumbnails are small; larger pictures are left to the toolkit's reader and its limits.
constexpr quint32 kMaxSide = 1 << 14;
// Raw size of a 1024 x 1024 RGBA picture: four bytes a pixel plus one filter byte a row, 4097 x
// 1024 = 4195328 bytes.
constexpr qsizetype kKeptBytes = (1024 * 4 + 1) * 1024;

quint32 be32(const char* p)
{
    // Plain char may be signed, and a byte of 0x80 or more would then spread its sign over the
    // higher bits.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
}

void appendBe32(QByteArray& out, quint32 v)
{
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

quint32 crcOf(const char* data, qsizetype size)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef*>(data), uInt(size)));
}

void appendChunk(QByteArray& out, const char* type, QByteArrayView body)
{
    appendBe32(out, quint32(body.size()));
    // The length field counts the body alone, but the CRC covers type and body, so its start is
    // marked after the length.
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(body.data(), body.size());
    appendBe32(out, crcOf(out.constData() + start, out.size() - start));
}

void appendText(QByteArray& out, const PngText& text)
{
    // tEXt holds Latin-1. The URIs made by ThumbnailCache::uriOf are percent-escaped ASCII and
    // pass through unchanged.
    for (const auto& [key, value] : text)
        appendChunk(out, "tEXt", QByteArray(key + '\0' + value.toLatin1()));
}

// Calls visit(type, body, whole chunk) for each chunk after the signature; true when IEND
// was reached with every length (and, if asked, every CRC) right.
template <typename Visit>
bool forEachChunk(QByteArrayView png, bool checkCrc, Visit visit)
{
    if (png.size() < kSignatureSize || std::memcmp(png.data(), kSignature, kSignatureSize) != 0)
        return false;
    qsizetype at = kSignatureSize;
    // Twelve bytes is the smallest chunk: length, type and CRC of four bytes each around an empty
    // body.
    while (at + 12 <= png.size()) {
        const char* p = png.data() + at;
        const quint32 length = be32(p);
        // The loop condition keeps the difference from going negative, which as unsigned would
        // look like plenty of room. With 50 bytes and at = 33, five remain for a body, so a length
        // of 6 is refused.
        if (length > quint32(png.size() - at - 12))
            return false;  // cut short
        if (checkCrc && crcOf(p + 4, qsizetype(length) + 4) != be32(p + 8 + length))
            return false;
        const QByteArrayView type(p + 4, 4);
        at += 12 + qsizetype(length);
        // A visitor that returns false ends the walk, and the file then counts as not whole.
        if (!visit(type, QByteArrayView(p + 8, qsizetype(length)), QByteArrayView(p, 12 + qsizetype(length))))
            return false;
        // Bytes after IEND are not looked at.
        if (type == "IEND")
            return true;
    }
    return false;
}

bool inflateInto(QByteArrayView packed, QByteArray& out)
{
    z_stream z {};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    char buffer[4096];
    int rc = Z_OK;
    // The size test stops a tiny chunk from unpacking without bound: text that has not ended by
    // about 1 MB leaves rc at Z_OK and is refused. Input that is cut short makes inflate report an
    // error, which ends the loop as well.
    while (rc == Z_OK && out.size() < (1 << 20)) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, int(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

void readTextChunk(QByteArrayView type, QByteArrayView body, PngText& text)
{
    const qsizetype zero = body.indexOf('\0');
    // Refuses both a missing separator (-1) and an empty key (0). If a key occurs twice, the later
    // chunk replaces the earlier value.
    if (zero <= 0)
        return;
    const QByteArray key = body.first(zero).toByteArray();
    if (type == "tEXt") {
        text[key] = QString::fromLatin1(body.sliced(zero + 1));
    } else if (type == "zTXt" && body.size() > zero + 2) {
        // One byte for the compression method sits between the zero and the packed stream, hence
        // zero + 2.
        QByteArray out;
        if (inflateInto(body.sliced(zero + 2), out))
            text[key] = QString::fromLatin1(out);
    } else if (type == "iTXt" && body.size() > zero + 3) {
        // keyword, compression flag, method, language tag, translated keyword, text
        const bool packed = body[zero + 1] != 0;
        // For the key "Title" the zero is at 5, the flag at 6, the method at 7, and the language
        // tag starts at 8. If both tag and translated keyword are empty, their zeros are at 8 and
        // 9 and the text starts at 10.
        const qsizetype lang = body.indexOf('\0', zero + 3);
        const qsizetype translated = lang < 0 ? -1 : body.indexOf('\0', lang + 1);
        if (translated < 0)
            return;
        QByteArray value = body.sliced(translated + 1).toByteArray();
        if (packed) {
            QByteArray out;
            if (!inflateInto(value, out))
                return;
            value = out;
        }
        text[key] = QString::fromUtf8(value);
    }
}

bool isText(QByteArrayView type) { return type == "tEXt" || type == "zTXt" || type == "iTXt"; }

// Restores a row in place, left to right, so row[x - bpp] is already a finished sample when it is
// read. up must be the restored row above, or zeros for the first row. The first bpp bytes have no
// left neighbour, which counts as zero. Filter 0 needs no work; callers refuse values above 4
// beforehand.
void unfilterRow(int filter, unsigned char* row, const unsigned char* up, qsizetype length, int bpp)
{
    switch (filter) {
    case 1:
        for (qsizetype x = bpp; x < length; ++x)
            row[x] = static_cast<unsigned char>(row[x] + row[x - bpp]);
        break;
    case 2:
        for (qsizetype x = 0; x < length; ++x)
            row[x] = static_cast<unsigned char>(row[x] + up[x]);
        break;
    case 3:
        for (qsizetype x = 0; x < bpp; ++x)
            row[x] = static_cast<unsigned char>(row[x] + up[x] / 2);
        // The sum is taken as int, so it does not wrap before halving: 200 and 100 give 150.
        for (qsizetype x = bpp; x < length; ++x)
            row[x] = static_cast<unsigned char>(row[x] + (row[x - bpp] + up[x]) / 2);
        break;
    case 4:
        // With left and upper left both zero, the predictor below always comes out as the byte
        // above.
        for (qsizetype x = 0; x < bpp; ++x)
            row[x] = static_cast<unsigned char>(row[x] + up[x]);
        for (qsizetype x = bpp; x < length; ++x) {
            const int a = row[x - bpp], b = up[x], c = up[x - bpp];
            // Distances of a, b and c from the estimate a + b - c, simplified. For a = 10, b = 20,
            // c = 12 they are 8, 2 and 6, so b is added. Ties must go to a first, then b, or the
            // row comes out different from what was encoded.
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            row[x] = static_cast<unsigned char>(row[x] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
        }
        break;
    default:
        break;
    }
}

// The forms unpacked here: eight bits per sample, grey or colour, with or without alpha,
// not interlaced.
struct PlainPng {
    quint32 width = 0, height = 0;
    int channels = 0;   // 0: another form, left to the toolkit
    qsizetype rowBytes() const { return qsizetype(width) * channels; }
    qsizetype rawSize() const { return (rowBytes() + 1) * qsizetype(height); }
};

PlainPng plainForm(const PngChunks& chunks)
{
    // Reads 13 bytes unchecked, so callers must first see chunks.whole, which walkPng sets only
    // when the header has that size.
    const char* h = chunks.header.data();
    PlainPng form;
    form.width = be32(h), form.height = be32(h + 4);
    const int depth = h[8], colour = h[9];
    const bool plain = h[10] == 0 && h[11] == 0 && h[12] == 0;
    switch (colour) {
    case 0: form.channels = 1; break;
    case 2: form.channels = 3; break;
    case 4: form.channels = 2; break;
    case 6: form.channels = 4; break;
    default: return {};
    }
    // A tRNS chunk makes one colour transparent in a picture without alpha. The unpacking here
    // would lose that, so such files count as another form.
    if (depth != 8 || !plain || chunks.transparencyKey || form.width == 0 || form.height == 0
        || form.width > kMaxSide || form.height > kMaxSide)
        return {};
    return form;
}

// A header declaring more than the packed bytes can unpack to (deflate gives at most 1032
// to 1) is damaged: nothing is allocated for it. The picture itself keeps to the toolkit's
// decode limit, as the forms it reads do.
bool plausible(const PngChunks& chunks, const PlainPng& form)
{
    qsizetype packed = 0;
    for (const QByteArrayView part : chunks.data)
        packed += part.size();
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    // A 1000 x 1000 RGB picture has 3001000 raw bytes and so needs at least 2907 packed ones. The
    // toolkit's limit is in megabytes, zero meaning none, and is compared with four bytes a pixel
    // because the finished image takes that much, even for grey.
    return form.rawSize() / 1032 <= packed && (limit <= 0 || qint64(form.width) * form.height * 4 <= limit);
}

// Unpacks an eight-bit PNG. Anything else is left to the toolkit (*handled false).
QImage unpack(const PngChunks& chunks, bool* handled)
{
    const PlainPng form = plainForm(chunks);
    *handled = form.channels != 0;
    // A null image with *handled true is final: the form is ours but the file is damaged or too
    // large, and decodePng does not try the toolkit after it.
    if (!*handled || !plausible(chunks, form))
        return {};
    const quint32 width = form.width, height = form.height;
    const int channels = form.channels;
    const int colour = chunks.header.data()[9];
    const qsizetype rowBytes = form.rowBytes();
    const qsizetype rawSize = form.rawSize();
    // Kept per thread up to the largest shared size: a page unpacks one thumbnail after
    // another of the same size, and fresh memory for each costs as much again in page faults.
    thread_local std::vector<unsigned char> kept;
    std::vector<unsigned char> once;
    std::vector<unsigned char>& buffer = rawSize <= kKeptBytes ? kept : once;
    // The kept buffer only grows, so it can be longer than this picture and hold bytes of an
    // earlier one. Use rawSize, not buffer.size(), for its extent.
    if (buffer.size() < size_t(rawSize))
        buffer.resize(size_t(rawSize));
    unsigned char* raw = buffer.data();
    if (!inflateExactly(chunks.data, raw, rawSize))
        return {};

    const bool alpha = colour == 4 || colour == 6;
    QImage image(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Stands in for the row above the first, which the filters take as all zero.
    const std::vector<unsigned char> zeros(size_t(rowBytes), 0);
    const unsigned char* up = zeros.data();
    for (quint32 y = 0; y < height; ++y) {
        unsigned char* row = raw + qsizetype(y) * (rowBytes + 1);
        const int filter = row[0];
        if (filter > 4)
            return {};
        ++row;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        if (filter == 1 && channels == 3) {
            // The form we write, undone and converted in one pass.
            unsigned char r = 0, g = 0, b = 0;
            for (quint32 x = 0; x < width; ++x, row += 3) {
                r = static_cast<unsigned char>(r + row[0]);
                g = static_cast<unsigned char>(g + row[1]);
                b = static_cast<unsigned char>(b + row[2]);
                // Written back although the pixel is already converted: the next row may use a
                // filter that reads this one through up.
                row[0] = r, row[1] = g, row[2] = b;
                out[x] = qRgb(r, g, b);
            }
            // The loop has moved row to the end of the line, so step back to its first sample.
            up = row - rowBytes;
            continue;
        }
        unfilterRow(filter, row, up, rowBytes, channels);
        // Set before the switch, since the cases with several channels move row along.
        up = row;
        switch (channels) {
        case 1:
            for (quint32 x = 0; x < width; ++x)
                out[x] = qRgb(row[x], row[x], row[x]);
            break;
        case 2:
            for (quint32 x = 0; x < width; ++x, row += 2)
                out[x] = qRgba(row[0], row[0], row[0], row[1]);
            break;
        case 3:
            for (quint32 x = 0; x < width; ++x, row += 3)
                out[x] = qRgb(row[0], row[1], row[2]);
            break;
        default:
            for (quint32 x = 0; x < width; ++x, row += 4)
                out[x] = qRgba(row[0], row[1], row[2], row[3]);
            break;
        }
    }
    return image;
}

// Each row of an eight-bit PNG unfiltered and handed to row(y, samples) in order, a band of
// rows unpacked at a time: the whole raw picture is never held.
template <typename Row>
bool eachRow(const PngChunks& chunks, const PlainPng& form, Row row)
{
    const qsizetype rowBytes = form.rowBytes(), stride = rowBytes + 1;
    // About 256 KB of whole rows: at 4000 pixels of RGB a row takes 12001 bytes and the band holds
    // 21.
    const qsizetype bandRows = std::max<qsizetype>(1, (qsizetype(1) << 18) / stride);
    std::vector<unsigned char> band(size_t(stride * bandRows));
    std::vector<unsigned char> up(size_t(rowBytes), 0);
    PieceInflater inflater(chunks.data);
    qsizetype filled = 0;
    quint32 y = 0;
    while (y < form.height) {
        // What is left over from the last pass is always less than one row, so the band has room
        // for more.
        const qsizetype n = inflater.fill(band.data() + filled, qsizetype(band.size()) - filled);
        if (n < 0)
            return false;
        filled += n;
        qsizetype done = 0;
        for (; filled - done >= stride && y < form.height; done += stride, ++y) {
            unsigned char* r = band.data() + done;
            if (r[0] > 4)
                return false;
            unfilterRow(r[0], r + 1, up.data(), rowBytes, form.channels);
            row(y, r + 1);
            // A copy, not a pointer as in unpack, because the band is moved and refilled under it.
            std::memcpy(up.data(), r + 1, size_t(rowBytes));
        }
        if (done == 0 && n == 0)
            return false;  // the stream ended short of the picture
        std::memmove(band.data(), band.data() + done, size_t(filled - done));
        filled -= done;
    }
    // Bytes still in the band mean the stream held more than the header's rows, which is refused
    // like one that is too short.
    return filled == 0 && inflater.finished();
}

} // namespace

PngChunks walkPng(QByteArrayView png, bool checkCrc)
{
    PngChunks chunks;
    bool first = true;
    chunks.whole = forEachChunk(png, checkCrc, [&](QByteArrayView type, QByteArrayView body, QByteArrayView) {
        if (first) {
            first = false;
            // Stored before it is checked, so after a failed walk it may have another type or
            // length. Text found before a break is kept too; callers that need an intact file must
            // test whole.
            chunks.header = body;
            return type == "IHDR" && body.size() == 13;
        }
        if (type == "IDAT")
            chunks.data.push_back(body);
        else if (type == "tRNS")
            chunks.transparencyKey = true;
        else if (isText(type))
            readTextChunk(type, body, chunks.text);
        return true;
    });
    return chunks;
}

QSize pngDeclaredSize(QByteArrayView png)
{
    // Signature, then the header chunk: length 13, "IHDR", width, height.
    if (png.size() < kSignatureSize + 16 || std::memcmp(png.data(), kSignature, kSignatureSize) != 0
        || std::memcmp(png.data() + kSignatureSize + 4, "IHDR", 4) != 0)
        return {};
    // Offset 16: eight bytes of signature, four of length, four of type. Width and height follow,
    // ending at byte 24, which the size test above guarantees.
    const char* h = png.data() + kSignatureSize + 8;
    const quint32 width = be32(h), height = be32(h + 4);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return {};
    return QSize(int(width), int(height));
}

QImage decodePng(QByteArrayView png)
{
    const PngChunks chunks = walkPng(png);
    if (!chunks.whole || chunks.data.empty())
        return {};
    bool handled = false;
    QImage image = unpack(chunks, &handled);
    if (handled)
        return image;
    QBuffer buffer;
    buffer.setData(png.toByteArray());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // unpack applies no stored orientation, so the toolkit's path must not either.
    reader.setAutoTransform(false);
    image = reader.read();
    // One form for every caller; palette and one-bit pictures would also dither when
    // scaled smoothly in their own format.
    if (!image.isNull() && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return image;
}

QImage decodePngShrunk(QByteArrayView png, int factor, bool* handled)
{
    *handled = false;
    // A broken chunk walk and a form not unpacked here both leave *handled false. Once it is true,
    // a null result means the pixels could not be had.
    const PngChunks chunks = walkPng(png);
    if (!chunks.whole || chunks.data.empty())
        return {};
    const PlainPng form = plainForm(chunks);
    if (form.channels == 0)
        return {};
    *handled = true;
    if (!plausible(chunks, form))
        return {};
    const bool alpha = form.channels == 2 || form.channels == 4;
    BoxShrink shrink(QSize(int(form.width), int(form.height)), factor, alpha);
    // Grey with alpha is widened to four channels before it is added, so samples 90, 255 become
    // 90, 90, 90, 255. The row is reused, and stays empty for other forms.
    std::vector<unsigned char> rgba(form.channels == 2 ? size_t(form.width) * 4 : 0);
    const bool whole = eachRow(chunks, form, [&](quint32 y, const unsigned char* samples) {
        if (form.channels != 2) {
            shrink.addRow(int(y), samples, form.channels);
            return;
        }
        for (quint32 x = 0; x < form.width; ++x) {
            rgba[4 * x] = rgba[4 * x + 1] = rgba[4 * x + 2] = samples[2 * x];
            rgba[4 * x + 3] = samples[2 * x + 1];
        }
        shrink.addRow(int(y), rgba.data(), 4);
    });
    // Rows already added before a failure are discarded with the shrinker.
    return whole ? shrink.image() : QImage();
}

QByteArray encodeThumbnailPng(const QImage& image, const PngText& text)
{
    if (image.isNull())
        return {};
    const bool alpha = image.hasAlphaChannel();
    // Both formats store a pixel as one QRgb, which the cast of each scan line below relies on.
    const QImage source = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int width = source.width(), height = source.height();
    const int channels = alpha ? 4 : 3;
    const qsizetype rowBytes = qsizetype(width) * channels;
    std::vector<unsigned char> raw(size_t((rowBytes + 1) * height));
    unsigned char* out = raw.data();
    for (int y = 0; y < height; ++y) {
        *out++ = 1;  // each byte less its left neighbour's
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        // Starts from zero on each row, as the filter does not reach across rows. Differences wrap
        // at 256: red 10 after 250 is stored as 16, and 250 + 16 wraps back to 10 when decoded.
        QRgb left = 0;
        for (int x = 0; x < width; ++x) {
            const QRgb p = line[x];
            *out++ = static_cast<unsigned char>(qRed(p) - qRed(left));
            *out++ = static_cast<unsigned char>(qGreen(p) - qGreen(left));
            *out++ = static_cast<unsigned char>(qBlue(p) - qBlue(left));
            if (alpha)
                *out++ = static_cast<unsigned char>(qAlpha(p) - qAlpha(left));
            left = p;
        }
    }
    const QByteArray packed = deflateFast(raw);
    // An empty array signals failure; ThumbnailCache::writeFile refuses to write one.
    if (packed.isEmpty())
        return {};

    QByteArray png(kSignature, kSignatureSize);
    png.reserve(packed.size() + 1024);
    QByteArray header;
    appendBe32(header, quint32(width));
    appendBe32(header, quint32(height));
    header.append(char(8));                 // bits per sample
    header.append(char(alpha ? 6 : 2));     // RGBA or RGB
    header.append(3, char(0));              // deflate, adaptive filters, no interlace
    appendChunk(png, "IHDR", header);
    // Placed ahead of the pixels, so a reader that only wants the keys meets them first.
    appendText(png, text);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

QByteArray withPngText(QByteArrayView png, const PngText& text)
{
    QByteArray out(kSignature, kSignatureSize);
    out.reserve(png.size() + 512);
    bool first = true;
    // CRCs are checked because chunks are copied with their old ones; a damaged file yields an
    // empty array instead of a damaged copy.
    const bool whole = forEachChunk(png, true, [&](QByteArrayView type, QByteArrayView, QByteArrayView chunk) {
        if (first && type != "IHDR")
            return false;
        // Old text of all three kinds is dropped, so text must be the complete new set, not just
        // the changes. ThumbnailCache::moved starts from the keys it read and alters the URI.
        if (isText(type))
            return true;
        out.append(chunk.data(), chunk.size());
        // The header has to stay the first chunk, so the new text goes right behind it.
        if (first) {
            first = false;
            appendText(out, text);
        }
        return true;
    });
    return whole ? out : QByteArray();
}

} // namespace kalmora
