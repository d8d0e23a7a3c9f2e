// Thumbnail page benchmark.
//   thumbs_bench make <folder> <jpg|png|webp> <count> <width> <height>   writes test pictures
//   thumbs_bench page <folder> <ext> <runs> [threads] [outdir] [cache]  times page builds
//   thumbs_bench adopt <cache> <level> <thumbdir> <picture>...          keys for others' thumbnails
//   thumbs_bench noop                                                   starts and exits, no work
// A page build is what the thumbnail page does: one ThumbJob per picture, decoded on the
// loader's pool at the fitted size for 150-pixel thumbnails (box 148), delivered in index
// order on this thread and turned into pixmaps. With outdir (not "-"), each thumbnail is
// also written there as <name>.jpg (quality 75); with cache, the page reads and fills the
// shared thumbnail cache in that folder as the program does. Prints "RESULT ours-<ext> <ms>"
// (wall, inside the process) and "RESULT cpu-ours-<ext> <ms>" (CPU time of all threads) per
// run; threads 0 means all cores.
// adopt gives thumbnails another program wrote (<thumbdir>/<picture's base name>.png) their
// picture's cache name and keys in the cache's level folder, keeping that program's encoding.

#include "pictures/ThumbnailLoader.h"
#include "pictures/ThumbnailCache.h"
#include "pictures/ThumbnailPng.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QThreadPool>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

using namespace kalmora;

namespace {

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Smooth colour fields with shapes and a little grain: closer to a photograph than noise.
QImage makePicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(quint32(seed) + 1);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double fx = x / double(width), fy = y / double(height);
            const int grain = int(rng.bounded(12));
            const int r = int(127 + 100 * std::sin(6.0 * fx + seed) * std::cos(3.0 * fy)) + grain;
            const int g = int(127 + 100 * std::sin(4.0 * fy + 0.5 * seed)) + grain;
            const int b = int(127 + 100 * std::cos(5.0 * (fx + fy) + seed)) + grain;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(int(rng.bounded(360)), 160, 200, 170));
        painter.setPen(Qt::NoPen);
        const int s = int(rng.bounded(width / 6)) + 20;
        painter.drawEllipse(int(rng.bounded(width)), int(rng.bounded(height)), s, s);
    }
    return image;
}

int make(const QString& folder, const QString& ext, int count, int width, int height)
{
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("picture%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(ext));
        const int quality = ext == QLatin1String("png") ? -1 : 90;
        if (!makePicture(width, height, i).save(path, nullptr, quality)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

int page(const QString& folder, const QString& ext, int runs, int threads, QString outdir, const QString& cacheRoot)
{
    if (outdir == QLatin1String("-"))
        outdir.clear();
    if (!outdir.isEmpty())
        QDir().mkpath(outdir);
    const auto cache = cacheRoot.isEmpty() ? nullptr : std::make_shared<const ThumbnailCache>(cacheRoot);
    QList<ThumbJob> jobs;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.") + ext}, QDir::Files, QDir::Name);
    for (int i = 0; i < names.size(); ++i)
        jobs.push_back({i, QDir(folder).filePath(names[i]), ext == QLatin1String("png")});
    for (int run = 0; run < runs; ++run) {
        ThumbnailLoader loader;
        if (threads > 0)
            loader.setMaxThreads(threads);
        loader.setCache(cache);
        QList<QPixmap> page;
        int failed = 0;
        QObject::connect(&loader, &ThumbnailLoader::thumbnailReady, [&](const ThumbResult& r) {
            if (!r.ok) {
                ++failed;
                return;
            }
            page.push_back(QPixmap::fromImage(r.bitmap));
            if (!outdir.isEmpty()) {
                const QString name = QFileInfo(names[r.index]).completeBaseName() + QStringLiteral(".jpg");
                if (!r.bitmap.save(QDir(outdir).filePath(name), "JPEG", 75))
                    ++failed;
            }
        });
        QEventLoop loop;
        QObject::connect(&loader, &ThumbnailLoader::finished, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        const double cpuStart = processCpuMs();
        clock.start();
        loader.start(jobs, 148);
        if (loader.isRunning())
            loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        const double cpuMs = processCpuMs() - cpuStart;
        if (failed || page.size() != jobs.size()) {
            std::fprintf(stderr, "%d of %d thumbnails failed\n", failed, int(jobs.size()));
            return 1;
        }
        std::printf("RESULT ours-%s %.2f\nRESULT cpu-ours-%s %.2f\n", qPrintable(ext), ms, qPrintable(ext), cpuMs);
        std::fflush(stdout);
    }
    return 0;
}

int adopt(const QString& cacheRoot, int level, const QString& thumbdir, const QStringList& pictures)
{
    // The other program's file as it wrote it (its compression, its filters), with the keys
    // added: what a reader of the shared cache finds after that program ran.
    const QString folder = cacheRoot + QLatin1Char('/') + ThumbnailCache::folderOf(level);
    QDir().mkpath(folder);
    for (const QString& picture : pictures) {
        QFile thumbnail(QDir(thumbdir).filePath(QFileInfo(picture).completeBaseName() + QStringLiteral(".png")));
        const std::string path = QFile::encodeName(QFileInfo(picture).absoluteFilePath()).toStdString();
        const ThumbnailCache::Stamp stamp = ThumbnailCache::stampOf(path);
        const QSize size = readPictureSize(picture).valueOr(QSize());
        const QString uri = ThumbnailCache::uriOf(path);
        const PngText keys = {{"Thumb::URI", uri},
                              {"Thumb::MTime", QString::number(stamp.mtime)},
                              {"Thumb::Size", QString::number(stamp.size)},
                              {"Thumb::Image::Width", QString::number(size.width())},
                              {"Thumb::Image::Height", QString::number(size.height())}};
        const QByteArray png = thumbnail.open(QIODevice::ReadOnly) ? withPngText(thumbnail.readAll(), keys) : QByteArray();
        QFile out(folder + QLatin1Char('/') + ThumbnailCache::fileNameOf(uri));
        if (png.isEmpty() || !stamp.ok || !out.open(QIODevice::WriteOnly) || out.write(png) != png.size()
            || !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            std::fprintf(stderr, "cannot adopt the thumbnail of %s\n", qPrintable(picture));
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 7 && args[1] == QLatin1String("make"))
        return make(args[2], args[3], args[4].toInt(), args[5].toInt(), args[6].toInt());
    if (args.size() >= 5 && args[1] == QLatin1String("page"))
        return page(args[2], args[3], args[4].toInt(), args.size() > 5 ? args[5].toInt() : 0,
                    args.size() > 6 ? args[6] : QString(), args.size() > 7 ? args[7] : QString());
    if (args.size() == 2 && args[1] == QLatin1String("noop"))
        return 0;
    if (args.size() >= 6 && args[1] == QLatin1String("adopt"))
        return adopt(args[2], args[3].toInt(), args[4], args.mid(5));
    std::fprintf(stderr, "usage: thumbs_bench make <folder> <ext> <count> <w> <h> | page <folder> <ext> <runs> [threads] [outdir] [cache]"
                         " | adopt <cache> <level> <thumbdir> <picture>... | noop\n");
    return 2;
}
