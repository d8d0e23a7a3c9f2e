// Makes the pictures of the formats benchmark:
//   formats_tool photo OUT.png W H SEED     a photo-like picture (smooth shapes, fine noise)
//   formats_tool dng OUT.dng W H PW PH SEED a DNG with W x H sensor data and a PW x PH JPEG preview
//   formats_tool p3 OUT.icc                 a Display P3 profile

#include "support/ColourProfiles.h"
#include "support/MiniDng.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>

namespace {

QImage photo(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 200, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), int(random.bounded(256)), int(random.bounded(256)), 160));
        painter.setPen(Qt::NoPen);
        const int r = int(random.bounded(w / 6)) + 10;
        painter.drawEllipse(QPoint(int(random.bounded(w)), int(random.bounded(h))), r, r * 2 / 3);
    }
    painter.end();
    // Sensor-like grain, so that encoders have real detail to keep.
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(random.bounded(13)) - 6;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255), std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString command = argc > 1 ? argv[1] : "";
    if (command == "photo" && argc == 6)
        return photo(atoi(argv[3]), atoi(argv[4]), quint32(atoi(argv[5]))).save(argv[2]) ? 0 : 1;
    if (command == "dng" && argc == 8) {
        kalmora::test::MiniDngOptions o;
        o.raw = QSize(atoi(argv[3]), atoi(argv[4]));
        return kalmora::test::saveMiniDng(argv[2], photo(atoi(argv[5]), atoi(argv[6]), quint32(atoi(argv[7]))), o) ? 0 : 1;
    }
    if (command == "p3" && argc == 3)
        return kalmora::test::saveProfile(kalmora::test::displayP3Profile(), argv[2]) ? 0 : 1;
    std::fprintf(stderr, "usage: formats_tool photo OUT W H SEED | dng OUT W H PW PH SEED | p3 OUT\n");
    return 2;
}
