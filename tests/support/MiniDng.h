#pragma once
// A minimal DNG as a camera writes one: a TIFF whose first IFD holds a JPEG preview and
// whose sub-IFD holds the raw sensor data (16-bit RGGB mosaic). Enough for LibRaw to find
// both, so a test can follow a RAW file to its preview and its thumbnail.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdint>
#include <vector>

namespace kalmora::test {

struct MiniDngOptions {
    QSize raw{64, 48};          // sensor width and height (declared; the data follows them when small)
    int orientation = 1;
    bool withPreview = true;
    bool writeRawData = true;   // false: declare the raw sizes but store no data (a hostile file)
};

inline QByteArray miniDng(const QImage& preview, const MiniDngOptions& o = {})
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        preview.save(&buffer, "JPEG", 95);
    }
    struct Entry { uint16_t tag, type; uint32_t count; QByteArray data; };
    const auto u16 = [](std::initializer_list<uint16_t> v) {
        QByteArray b;
        for (uint16_t x : v) { b.append(char(x & 0xFF)); b.append(char(x >> 8)); }
        return b;
    };
    const auto u32 = [](std::initializer_list<uint32_t> v) {
        QByteArray b;
        for (uint32_t x : v) for (int i = 0; i < 4; ++i) b.append(char((x >> (8 * i)) & 0xFF));
        return b;
    };
    const auto ascii = [](const char* text) { return QByteArray(text) + '\0'; };
    const auto srational = [&](std::initializer_list<std::pair<int32_t, int32_t>> v) {
        QByteArray b;
        for (auto [n, d] : v) b += u32({uint32_t(n), uint32_t(d)});
        return b;
    };

    QByteArray rawData;
    if (o.writeRawData) {
        const QImage sensor = preview.scaled(o.raw).convertToFormat(QImage::Format_RGB32);
        rawData.reserve(o.raw.width() * o.raw.height() * 2);
        for (int y = 0; y < o.raw.height(); ++y)
            for (int x = 0; x < o.raw.width(); ++x) {
                // The preview's colours, sampled per mosaic site: R G / G B.
                const QRgb c = sensor.pixel(x, y);
                const int v = (y % 2 == 0) ? (x % 2 == 0 ? qRed(c) : qGreen(c)) : (x % 2 == 0 ? qGreen(c) : qBlue(c));
                rawData += u16({uint16_t(v * 16)});
            }
    }

    // Layout: header, IFD0, sub-IFD, then the blobs they point at.
    std::vector<Entry> ifd0 = {
        {254, 4, 1, u32({1})},                                   // a reduced-size picture
        {256, 4, 1, u32({uint32_t(preview.width())})},
        {257, 4, 1, u32({uint32_t(preview.height())})},
        {258, 3, 3, u16({8, 8, 8})},
        {259, 3, 1, u16({7, 0})},                                // JPEG
        {262, 3, 1, u16({6, 0})},                                // YCbCr
        {271, 2, 8, ascii("Kalmora")},
        {272, 2, 5, ascii("Test")},
        {273, 4, 1, QByteArray()},                               // preview offset, set below
        {274, 3, 1, u16({uint16_t(o.orientation), 0})},
        {277, 3, 1, u16({3, 0})},
        {278, 4, 1, u32({uint32_t(preview.height())})},
        {279, 4, 1, u32({uint32_t(jpeg.size())})},
        {330, 4, 1, QByteArray()},                               // sub-IFD offset, set below
        {50706, 1, 4, QByteArray("\x01\x04\x00\x00", 4)},        // DNG 1.4
        {50708, 2, 13, ascii("Kalmora Test")},
        {50721, 10, 9, srational({{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}})},
        {50778, 3, 1, u16({21, 0})},                             // D65
    };
    if (!o.withPreview)
        ifd0.erase(ifd0.begin(), ifd0.begin() + 6);
    std::vector<Entry> sub = {
        {254, 4, 1, u32({0})},
        {256, 4, 1, u32({uint32_t(o.raw.width())})},
        {257, 4, 1, u32({uint32_t(o.raw.height())})},
        {258, 3, 1, u16({16, 0})},
        {259, 3, 1, u16({1, 0})},
        {262, 3, 1, u16({32803, 0})},                            // colour filter array
        {273, 4, 1, QByteArray()},
        {277, 3, 1, u16({1, 0})},
        {278, 4, 1, u32({uint32_t(o.raw.height())})},
        {279, 4, 1, u32({uint32_t(o.raw.width() * o.raw.height() * 2)})},
        {33421, 3, 2, u16({2, 2})},
        {33422, 1, 4, QByteArray("\x00\x01\x01\x02", 4)},
        {50717, 4, 1, u32({4095})},                              // white level
    };
    if (!o.withPreview) {
        // The preview's offset entry went with the others; keep the sub-IFD pointer only.
        std::erase_if(ifd0, [](const Entry& e) { return e.tag == 273 || e.tag == 277 || e.tag == 278 || e.tag == 279; });
    }
    const auto ifdSize = [](const std::vector<Entry>& entries) { return 2 + entries.size() * 12 + 4; };
    const uint32_t ifd0At = 8, subAt = uint32_t(ifd0At + ifdSize(ifd0));
    uint32_t blobAt = uint32_t(subAt + ifdSize(sub));
    const uint32_t jpegAt = blobAt;
    blobAt += uint32_t(jpeg.size());
    const uint32_t rawAt = blobAt;
    QByteArray blobs = jpeg + rawData;

    const auto write = [&](std::vector<Entry>& entries, QByteArray& out, uint32_t ifdAt) {
        QByteArray extra;
        uint32_t extraAt = jpegAt + uint32_t(blobs.size());
        QByteArray ifd = u16({uint16_t(entries.size())});
        for (Entry& e : entries) {
            if (e.tag == 273)
                e.data = u32({&entries == &sub ? rawAt : jpegAt});
            if (e.tag == 330)
                e.data = u32({subAt});
            ifd += u16({e.tag, e.type}) + u32({e.count});
            if (e.data.size() <= 4) {
                ifd += e.data + QByteArray(4 - e.data.size(), '\0');
            } else {
                ifd += u32({extraAt + uint32_t(extra.size())});
                extra += e.data;
                if (extra.size() % 2)
                    extra += '\0';
            }
        }
        ifd += u32({0});
        (void)ifdAt;
        out += ifd;
        blobs += extra;
    };
    QByteArray file = QByteArray("II*\0", 4) + u32({ifd0At});
    write(ifd0, file, ifd0At);
    write(sub, file, subAt);
    return file + blobs;
}

inline bool saveMiniDng(const QString& path, const QImage& preview, const MiniDngOptions& o = {})
{
    const QByteArray bytes = miniDng(preview, o);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace kalmora::test
