#pragma once
// A folder of photos and their derived copies for the similar-picture search, the same
// shape for the test (small made-up photos) and the benchmark (tiles of the desktop's own
// pictures). Each original pNNN.jpg comes with copies resized to half (pNNN-half.jpg),
// re-encoded at quality 60 (pNNN-q60.jpg), as PNG (pNNN-png.png), cropped by 3% at one
// edge (pNNN-crop.jpg) and with new EXIF (pNNN-exif.jpg, the same coded picture). Pairs of
// distinct but alike pictures: the same scene 10% apart (sNNa.jpg, sNNb.jpg) and a picture
// and its mirror image (fNNa.jpg, fNNb.jpg). A file's identity is its name up to the first
// '-' or '.': files of one identity are copies of each other, all others are distinct.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <functional>
#include <string>

namespace kalmora::test {

// A made-up photo: a sky-to-ground gradient, overlapping shapes in many colours and grain.
inline QImage madeUpPhoto(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, w / 3.0, h);
    ground.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 90, 240));
    ground.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 220, 60));
    painter.fillRect(image.rect(), ground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), int(random.bounded(256)), int(random.bounded(256)), 200));
        const QRectF box(random.bounded(w) - w / 8.0, random.bounded(h) - h / 8.0, random.bounded(w / 3) + 4.0,
                         random.bounded(h / 3) + 4.0);
        if (i % 3)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    painter.end();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(random.bounded(9)) - 4;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255), std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    return image;
}

inline QByteArray jpegBytes(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// The same JPEG with an EXIF block added after SOI: a camera model and a date, as another
// program would write them.
inline QByteArray withNewExif(QByteArray jpeg)
{
    const QByteArray model("Kalmora Test Camera\0", 20);
    const QByteArray date("2024:05:06 07:08:09\0", 20);
    auto be16 = [](int v) { return QByteArray(1, char(v >> 8)) + char(v & 0xFF); };
    auto be32 = [&](int v) { return be16(v >> 16) + be16(v & 0xFFFF); };
    // Big-endian TIFF header and one IFD with two ASCII entries, their texts after it.
    const int ifdAt = 8, entries = 2, dataAt = ifdAt + 2 + entries * 12 + 4;
    QByteArray tiff = QByteArray("MM\x00\x2A", 4) + be32(ifdAt) + be16(entries);
    tiff += be16(0x0110) + be16(2) + be32(int(model.size())) + be32(dataAt);
    tiff += be16(0x0132) + be16(2) + be32(int(date.size())) + be32(dataAt + int(model.size()));
    tiff += be32(0) + model + date;
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    jpeg.insert(2, QByteArray("\xFF\xE1", 2) + be16(int(payload.size()) + 2) + payload);
    return jpeg;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Cuts 3% off one edge, a different edge for each index.
inline QImage cropOneEdge(const QImage& image, int index)
{
    const int dx = std::max(1, image.width() * 3 / 100), dy = std::max(1, image.height() * 3 / 100);
    const int w = image.width(), h = image.height();
    switch (index % 4) {
    case 0: return image.copy(0, 0, w - dx, h);
    case 1: return image.copy(dx, 0, w - dx, h);
    case 2: return image.copy(0, 0, w, h - dy);
    default: return image.copy(0, dy, w, h - dy);
    }
}

// original(i) gives the i-th distinct photo; scene(k) a picture 10% wider than the alike
// pairs are. Returns false when a file could not be written.
inline bool writeSimilarCorpus(const QString& folder, int originals, const std::function<QImage(int)>& original,
                               int shiftPairs, int flipPairs, const std::function<QImage(int)>& scene)
{
    QDir().mkpath(folder);
    const auto name = [&](const char* pattern, int i) { return folder + "/" + QString::asprintf(pattern, i); };
    bool ok = true;
    for (int i = 0; i < originals; ++i) {
        const QImage photo = original(i);
        const QByteArray jpeg = jpegBytes(photo, 90);
        ok &= writeBytes(name("p%03d.jpg", i), jpeg);
        ok &= writeBytes(name("p%03d-exif.jpg", i), withNewExif(jpeg));
        ok &= writeBytes(name("p%03d-half.jpg", i),
                         jpegBytes(photo.scaled(photo.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 90));
        ok &= writeBytes(name("p%03d-q60.jpg", i), jpegBytes(photo, 60));
        ok &= photo.save(name("p%03d-png.png", i), "PNG");
        ok &= writeBytes(name("p%03d-crop.jpg", i), jpegBytes(cropOneEdge(photo, i), 90));
    }
    for (int k = 0; k < shiftPairs; ++k) {
        const QImage wide = scene(k);
        const int w = wide.width() * 10 / 11, shift = wide.width() - w;
        ok &= writeBytes(name("s%02da.jpg", k), jpegBytes(wide.copy(0, 0, w, wide.height()), 90));
        ok &= writeBytes(name("s%02db.jpg", k), jpegBytes(wide.copy(shift, 0, w, wide.height()), 90));
    }
    for (int k = 0; k < flipPairs; ++k) {
        const QImage picture = scene(shiftPairs + k);
        ok &= writeBytes(name("f%02da.jpg", k), jpegBytes(picture, 90));
        ok &= writeBytes(name("f%02db.jpg", k), jpegBytes(picture.mirrored(true, false), 90));
    }
    return ok;
}

// The identity of a corpus file: its name up to the first '-' or '.'.
inline std::string corpusIdentity(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    return name.substr(0, name.find_first_of("-."));
}

} // namespace kalmora::test
