#pragma once
// A JPEG that carries an EXIF orientation, made the way a camera writes it: the
// picture is stored as taken (sideways) and the APP1 segment says how to turn it.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

namespace kalmora::test {

// The stored picture: left half red, right half blue.
inline QImage halvesPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// Writes image as JPEG with an EXIF block holding only the orientation tag (1..8).
inline bool saveJpegWithOrientation(const QImage& image, const QString& path, int orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG", 95) || !jpeg.startsWith("\xFF\xD8"))
        return false;
    // Big-endian TIFF header, one IFD with one SHORT entry: tag 0x0112 (orientation).
    const QByteArray tiff = QByteArray("MM\x00\x2A\x00\x00\x00\x08", 8)
        + QByteArray("\x00\x01", 2)
        + QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8) + char(0) + char(orientation) + QByteArray(2, '\0')
        + QByteArray(4, '\0');
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    const int length = int(payload.size()) + 2;
    const QByteArray app1 = QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
    jpeg.insert(2, app1);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

} // namespace kalmora::test
