// Benchmark driver for the duplicate search and select by size (shared by bench/dupes
// and bench/selectby).
//   tools_bench tree <folder> <files> <groups> <minKB> <maxKB> <seed>
//       pictures with real JPEG or PNG headers padded with random bytes to a random size,
//       in 50 subfolders; <groups> of them get 1 to 3 identical copies elsewhere
//   tools_bench dupes <folder> [list]      walks the tree and selects the duplicates as the
//       command does; prints "RESULT ours-dupes <ms>", or the selected paths with "list"
//   tools_bench big <folder> <count>       2000x1500 pictures, half JPEG, half PNG
//   tools_bench measure <folder> <rows> [threads]   select-by-size measuring of <rows> rows
//       (the folder's pictures repeated); prints "RESULT ours-measure-<rows> <ms>"
//   tools_bench decode <folder>            decodes each picture once with Qt, one thread

#include "foundation/FileUtils.h"
#include "tools/Duplicates.h"
#include "tools/SelectBySize.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace kalmora;

namespace {

// Makes test pictures and times work on them, one mode per process: main picks the mode by its
// name and argument count and returns that function's status. The modes build on each other
// through the folder: dupes searches what tree wrote, while measure expects the 2000x1500 pictures
// that big writes. Both makers draw from a seeded generator, passed by reference through
// makePicture so that each picture continues the sequence and differs from the last; the same
// build with the same arguments repeats the same set.
QImage makePicture(int width, int height, QRandomGenerator& rng)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(rng.generate()));
    QPainter painter(&image);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromRgb(rng.generate()));
        painter.drawEllipse(int(rng.bounded(width)), int(rng.bounded(height)), int(rng.bounded(width / 2 + 1)),
                            int(rng.bounded(height / 2 + 1)));
    }
    return image;
}

// Encodes in memory, so that tree can add padding before anything reaches the disk.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

int tree(const QString& folder, int files, int groups, int minKB, int maxKB, quint32 seed)
{
    QRandomGenerator rng(seed);
    QDir().mkpath(folder);
    for (int d = 0; d < 50; ++d)
        QDir().mkpath(folder + QString("/d%1").arg(d));
    // With 1000 files and 100 groups this is 800 originals, leaving room for 200 copies. The
    // copies are drawn at random, so if they come to 180 the tree ends with 980 files.
    const int originals = files - groups * 2;  // about 2 copies per group on average
    std::vector<QString> made;
    std::vector<int> copiesLeft;
    int total = 0;
    for (int i = 0; i < originals && total < files; ++i) {
        const bool jpeg = i % 2 == 0;
        QByteArray bytes = encoded(makePicture(64 + int(rng.bounded(64)), 48 + int(rng.bounded(48)), rng),
                                   jpeg ? "JPG" : "PNG");
        // Both ends are included, plus up to 1023 odd bytes: 20 to 40 KB gives 20480 to 41983
        // bytes. maxKB must not be below minKB.
        const int size = (minKB + int(rng.bounded(maxKB - minKB + 1))) * 1024 + int(rng.bounded(1024));
        // A picture already larger than the drawn size gets no tail and is kept whole.
        QByteArray tail(std::max(0, size - int(bytes.size())), Qt::Uninitialized);
        for (char& c : tail)
            c = char(rng.bounded(256));
        // The padding follows the complete picture, so its header still reads normally, while the
        // random bytes set apart originals that happen to be equally long.
        bytes += tail;
        const QString path = folder + QString("/d%1/p%2.%3").arg(i % 50).arg(i).arg(jpeg ? "jpg" : "png");
        QFile out(path);
        // out closes at the end of each pass, so the originals are complete on disk before any is
        // copied.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 1;
        made.push_back(path);
        ++total;
    }
    // Copies of the first <groups> originals, 1 to 3 each, until the tree holds <files>.
    for (int g = 0; g < groups && total < files; ++g) {
        // g indexes made, so there must be at least as many originals as groups: files no fewer
        // than three times groups.
        const int copies = 1 + int(rng.bounded(3));
        for (int c = 0; c < copies && total < files; ++c) {
            // Original g lies in d(g % 50). The copies move on by 7, 14 and 21 folders, never a
            // multiple of 50, so none lands beside its original: group 45 has its first copy in
            // d2. The last four characters carry over ".jpg" or ".png".
            const QString target = folder + QString("/d%1/copy%2-%3%4").arg((g + 7 * (c + 1)) % 50).arg(g).arg(c)
                                       .arg(made[size_t(g)].right(4));
            // QFile::copy does not overwrite, so a second run into the same folder stops here when
            // it meets an old copy.
            if (!QFile::copy(made[size_t(g)], target))
                return 1;
            ++total;
        }
    }
    std::printf("%d files\n", total);
    return 0;
}

std::vector<std::string> walk(const QString& folder)
{
    std::vector<std::string> paths;
    FindFiles(folder.toStdString(), paths, "*.*", true);
    return paths;
}

int dupes(const QString& folder, bool list)
{
    // The running program has its picture plugins loaded long before a search: so here.
    {
        QImage warm(8, 8, QImage::Format_RGB32);
        warm.fill(Qt::white);
        for (const char* format : {"JPG", "PNG"}) {
            // Encoding and then asking for the size uses both the writing and the reading side of
            // each format before the clock starts.
            QByteArray bytes = encoded(warm, format);
            QBuffer buffer(&bytes);
            QImageReader(&buffer, format).size();
        }
    }
    QElapsedTimer timer;
    timer.start();
    const std::vector<std::string> paths = walk(folder);
    const double walked = double(timer.nsecsElapsed()) / 1e6;
    // When the variable is set, each picture's size is answered as 1x1 without opening the file,
    // which shows what the search costs apart from reading headers.
    const bool noHeaders = qEnvironmentVariableIsSet("KALMORA_BENCH_NOHEADER");
    const DuplicateSearchResult result =
        noHeaders ? FindDuplicates(paths, nullptr, [](const std::string&) { return Result<QSize>(QSize(1, 1)); })
                  : FindDuplicates(paths);
    if (qEnvironmentVariableIsSet("KALMORA_BENCH_PHASES"))
        std::fprintf(stderr, "walk %.1f ms, search %.1f ms\n", walked, double(timer.nsecsElapsed()) / 1e6 - walked);
    // Covers the walk and the search; taken before the list is sorted and printed.
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (list) {
        std::vector<std::string> selected;
        // selected runs parallel to paths: entry i tells whether paths[i] was chosen.
        for (size_t i = 0; i < paths.size(); ++i)
            if (result.selected[i])
                selected.push_back(paths[i]);
        // Sorted, so that two lists can be compared whatever order the walk gave.
        std::sort(selected.begin(), selected.end());
        for (const auto& path : selected)
            std::printf("%s\n", path.c_str());
    } else {
        std::printf("RESULT ours-dupes %.2f\n", ms);
    }
    return 0;
}

int big(const QString& folder, int count)
{
    QDir().mkpath(folder);
    QRandomGenerator rng(7);
    for (int i = 0; i < count; ++i) {
        const bool jpeg = i % 2 == 0;
        // Four digits with leading zeros, as in big0007.png, so that name order is also number
        // order up to 9999.
        const QString path = folder + QString("/big%1.%2").arg(i, 4, 10, QChar('0')).arg(jpeg ? "jpg" : "png");
        // -1 leaves the PNG quality at Qt's default.
        if (!makePicture(2000, 1500, rng).save(path, jpeg ? "JPG" : "PNG", jpeg ? 90 : -1))
            return 1;
    }
    return 0;
}

std::vector<std::string> pictures(const QString& folder)
{
    std::vector<std::string> paths;
    // Sorted by name and without subfolders, so that measure and decode meet the pictures in the
    // same order each time.
    for (const QString& name : QDir(folder).entryList({"*.jpg", "*.png"}, QDir::Files, QDir::Name))
        paths.push_back((folder + "/" + name).toStdString());
    return paths;
}

int measure(const QString& folder, int rows, int threads)
{
    const std::vector<std::string> files = pictures(folder);
    std::vector<std::string> paths;
    // Goes round the folder until there are enough rows: 5 rows over 2 pictures are 0, 1, 0, 1, 0.
    // The folder must hold at least one picture, as its count is the divisor.
    for (int i = 0; i < rows; ++i)
        paths.push_back(files[size_t(i) % files.size()]);
    // A pool of its own, so KALMORA_BENCH_THREADS, which sets the global one, does not change it.
    // With threads 0 or left out it keeps Qt's default count.
    QThreadPool pool;
    if (threads > 0)
        pool.setMaxThreadCount(threads);
    QElapsedTimer timer;
    timer.start();
    const std::vector<MeasuredPicture> measured = MeasurePictures(paths, nullptr, ReadPictureSizeOf, &pool);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // Checks against the size that big writes; pictures of another size make the status 1, though
    // the time is still printed.
    const auto wrong = std::count_if(measured.begin(), measured.end(),
                                     [](const MeasuredPicture& m) { return m.width != 2000 || m.height != 1500; });
    if (wrong)
        std::fprintf(stderr, "%ld pictures measured wrong\n", long(wrong));
    // Only a single thread shows in the name: 500 rows print as ours-measure1-500 with one thread
    // and ours-measure-500 with any other count.
    std::printf("RESULT ours-measure%s-%d %.2f\n", threads == 1 ? "1" : "", rows, ms);
    return wrong ? 1 : 0;
}

int decode(const QString& folder)
{
    const std::vector<std::string> files = pictures(folder);
    QElapsedTimer timer;
    timer.start();
    for (const auto& path : files) {
        QImageReader reader(QString::fromStdString(path));
        // One unreadable picture ends the run without a RESULT line, so a printed time always
        // covers the whole folder.
        if (reader.read().isNull())
            return 1;
    }
    std::printf("RESULT qt-decode %.2f\n", double(timer.nsecsElapsed()) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which chooses its platform as it is constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (const int threads = qEnvironmentVariableIntValue("KALMORA_BENCH_THREADS"))
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
    const QStringList args = app.arguments();
    // value() gives an empty string when the argument is missing, so no mode matches and the usage
    // line is reached.
    const QString mode = args.value(1);
    if (mode == "tree" && args.size() == 8)
        return tree(args[2], args[3].toInt(), args[4].toInt(), args[5].toInt(), args[6].toInt(), args[7].toUInt());
    if (mode == "dupes" && args.size() >= 3)
        return dupes(args[2], args.value(3) == "list");
    if (mode == "big" && args.size() == 4)
        return big(args[2], args[3].toInt());
    // Without a thread count value(4) is empty and toInt() makes it 0, which measure takes as the
    // default.
    if (mode == "measure" && args.size() >= 4)
        return measure(args[2], args[3].toInt(), args.value(4).toInt());
    if (mode == "decode" && args.size() == 3)
        return decode(args[2]);
    std::fprintf(stderr, "usage: see the top of tools_bench.cpp\n");
    return 2;
}
