// The similar-picture benchmark's tool:
//   similar_bench corpus OUT SOURCE...       100 distinct photos: the source photos and their quarters,
//                                            their derived copies and 20 alike pairs
//   similar_bench big OUT COUNT SOURCE...    COUNT distinct 4000 x 3000 JPEGs (12 MP)
//   similar_bench confusion DIR [GROUPS]     pair counts of our three levels (or of the groups
//                                            in GROUPS, one group a line, paths apart by spaces)
//   similar_bench signatures DIR             signatures read per second, without cache
//   similar_bench group COUNT                ms to group COUNT signatures (median of many runs)

#include "support/SimilarCorpus.h"
#include "tools/Similar.h"

#include "foundation/FileUtils.h"
#include "pictures/FileTypes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace kalmora;

namespace {

// Loads the arguments from index first on as RGB32 pictures. A file that cannot be read is dropped
// without a message, so the result may be shorter than the argument list, or empty.
std::vector<QImage> sources(int argc, char** argv, int first)
{
    std::vector<QImage> out;
    for (int i = first; i < argc; ++i) {
        QImage image(QString::fromLocal8Bit(argv[i]));
        if (!image.isNull())
            out.push_back(image.convertToFormat(QImage::Format_RGB32));
    }
    return out;
}

// Only shrinks: a picture that is within side both ways comes back as it is. With side 1600, 4000
// x 3000 becomes 1600 x 1200.
QImage fitted(const QImage& image, int side)
{
    return image.width() <= side && image.height() <= side ? image
                                                             : image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// The i-th distinct photo: the source pictures whole, then their top left, top right and
// bottom left quarters, each source in turn.
QImage original(const std::vector<QImage>& from, int i)
{
    // With 25 sources, i = 30 takes source 5 and variant 30 / 25 = 1, its top left quarter. After
    // four rounds the same photos come again, so 100 distinct ones need at least 25 sources. An
    // empty list would divide by zero here; the callers check for it.
    const QImage& s = from[size_t(i) % from.size()];
    const int variant = int(size_t(i) / from.size()) % 4;
    const int w = s.width() / 2, h = s.height() / 2;
    if (variant == 0)
        return fitted(s, 1600);
    // Variant 2 moves the window right by half the width, variant 3 down by half the height, and
    // variant 1 leaves it at the corner. The cut comes before the shrinking, so a quarter keeps as
    // much detail as the limit lets it.
    return fitted(s.copy(variant == 2 ? w : 0, variant == 3 ? h : 0, w, h), 1600);
}

// The scenes of the alike pairs: bottom right quarters, which no original shows alone.
QImage scene(const std::vector<QImage>& from, int k)
{
    const QImage& s = from[size_t(k) % from.size()];
    const int w = s.width() / 2, h = s.height() / 2;
    return fitted(s.copy(w, h, w, h), 1200);
}

// Sorted, so that positions in the list, and with them the pair order and the reports, do not
// depend on the order in which the search finds the files.
std::vector<std::string> picturesIn(const std::string& dir)
{
    std::vector<std::string> files;
    FindFiles(dir, files, PictureFilter, true);
    std::sort(files.begin(), files.end());
    return files;
}

// The counts are pairs, not files: four copies of one photo in one group add six to together.
struct Confusion {
    long together = 0, apart = 0, wrongly = 0;   // copies grouped, copies apart, distinct joined
    long alikeJoined = 0;                        // the alike pairs (sNNa/b, fNNa/b) joined
};

// Compares every pair of files once, so the work grows with the square of their number. Groups are
// matched to files by the exact path text; a path spelled otherwise counts as ungrouped.
Confusion confusion(const std::vector<std::string>& files, const std::vector<std::vector<std::string>>& groups)
{
    std::map<std::string, int> groupOf;
    // Files in no group get no entry here. A path listed in two groups keeps the later one.
    for (size_t g = 0; g < groups.size(); ++g)
        for (const std::string& path : groups[g])
            groupOf[path] = int(g);
    Confusion c;
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = i + 1; j < files.size(); ++j) {
            const auto gi = groupOf.find(files[i]), gj = groupOf.find(files[j]);
            const bool joined = gi != groupOf.end() && gj != groupOf.end() && gi->second == gj->second;
            const std::string a = test::corpusIdentity(files[i]), b = test::corpusIdentity(files[j]);
            if (a == b)
                (joined ? c.together : c.apart)++;
            else if (joined)
                c.wrongly++;
            // Alike pairs have different identities of four characters that agree in the first
            // three, such as s07a and s07b. A joined one has already been counted in wrongly, so
            // alikeJoined is a part of that number and not an addition to it.
            if (joined && a != b && a.size() == 4 && b.size() == 4 && a.compare(0, 3, b, 0, 3) == 0)
                c.alikeJoined++;
        }
    return c;
}

void print(const char* name, const Confusion& c)
{
    // Three copy pairs joined and one apart give a recall of 0.75. With no pairs to judge, both
    // ratios are 1 instead of a division by zero. Joined alike pairs lower the precision, as they
    // count in wrongly.
    const double recall = c.together + c.apart ? double(c.together) / double(c.together + c.apart) : 1;
    const double precision = c.together + c.wrongly ? double(c.together) / double(c.together + c.wrongly) : 1;
    std::printf("CONFUSION %s copies-joined %ld copies-apart %ld distinct-joined %ld alike-joined %ld recall %.4f precision %.4f\n",
                name, c.together, c.apart, c.wrongly, c.alikeJoined, recall, precision);
}

int corpus(int argc, char** argv)
{
    const std::vector<QImage> from = sources(argc, argv, 3);
    // Must come before the corpus is written, since original and scene take the index modulo the
    // number of sources.
    if (from.empty())
        return 1;
    return test::writeSimilarCorpus(argv[2], 100, [&](int i) { return original(from, i); }, 10, 10,
                                    [&](int k) { return scene(from, k); }) ? 0 : 1;
}

int big(int argc, char** argv)
{
    const std::vector<QImage> from = sources(argc, argv, 4);
    const int count = atoi(argv[3]);
    if (from.empty() || count <= 0)
        return 1;
    QDir().mkpath(argv[2]);
    // The map hands each task only its element, so the elements hold the picture numbers
    // themselves.
    std::vector<int> indexes(size_t(count), 0);
    std::iota(indexes.begin(), indexes.end(), 0);
    // Each a different window of a source picture (place and size), so that all are distinct.
    // A run stopped part way is finished rather than begun again: the pictures take minutes.
    QtConcurrent::blockingMap(indexes, [&](int i) {
        const QString path = QString::asprintf("%s/b%05d.jpg", argv[2], i);
        // A JPEG ends with the bytes FF D9, so a file that has them is taken as finished and kept.
        // Only the ending is looked at: pictures made earlier from other sources stay too, so a
        // new set needs an empty folder.
        if (QFile file(path); file.open(QIODevice::ReadOnly) && file.size() > 2 && file.seek(file.size() - 2)
                              && file.read(2) == QByteArray("\xFF\xD9", 2))
            return;
        const QImage& s = from[size_t(i) % from.size()];
        // Each task has its own generator, seeded with the picture number. The windows therefore
        // do not depend on thread timing, and a resumed run makes the pictures the first one would
        // have made. Changing the order of the draws below changes every window.
        std::mt19937 random{quint32(i)};
        // The width is 35 % to just under 65 % of the source: 1400 to 2598 pixels of 4000. The
        // height of three quarters matches 4000 x 3000, so the scaling does not distort the
        // picture beyond rounding.
        const int w = int(s.width() * (0.35 + 0.3 * (random() % 1000) / 1000.0));
        const int h = w * 3 / 4;
        // The window is always narrower than the source, but a wide source can be lower than h.
        // The max then keeps the modulus at 1, which gives y = 0.
        const int x = int(random() % quint32(s.width() - w)), y = int(random() % quint32(std::max(1, s.height() - h)));
        const QImage picture = s.copy(x, y, w, h).scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The final name appears only after the whole picture is written, so a run stopped during
        // the write leaves a .part file, which the next run writes anew.
        if (test::writeBytes(path + ".part", test::jpegBytes(picture, 88)))
            QFile::rename(path + ".part", path);
    });
    return 0;
}

int confusionOf(int argc, char** argv)
{
    const std::vector<std::string> files = picturesIn(argv[2]);
    if (argc > 3) {
        std::vector<std::vector<std::string>> groups;
        std::ifstream in(argv[3]);
        // Words are split at white space, so a path with a space in it cannot be given. Paths must
        // be spelled as the folder search returns them.
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::vector<std::string> group;
            for (std::string path; words >> path;)
                group.push_back(path);
            // A group of one joins no pair and would not change the counts.
            if (group.size() > 1)
                groups.push_back(group);
        }
        print("given", confusion(files, groups));
        return 0;
    }
    // Stays parallel to files: signatures[i] belongs to files[i], and everything below relies on
    // that. A file that fails to read keeps its default signature, so the positions do not shift.
    std::vector<PictureSignature> signatures(files.size());
    QtConcurrent::blockingMap(signatures.begin(), signatures.end(), [&](PictureSignature& s) {
        // The map passes a reference without a position; the distance from the start of the vector
        // gives it. This holds because the vector is not resized while the tasks run, and each
        // task writes only its own element.
        const Result<PictureSignature> read = ReadPictureSignature(files[size_t(&s - signatures.data())]);
        if (read)
            s = read.value();
        else
            std::fprintf(stderr, "%s: %s\n", read.outcome().file().c_str(), read.outcome().message().c_str());
    });
    // The signatures are read once and grouped anew for each threshold, so the three lines differ
    // by the level alone.
    for (const auto& [name, level] : {std::pair{"identical-look", Likeness::IdenticalLook},
                                      std::pair{"very-similar", Likeness::VerySimilar},
                                      std::pair{"similar", Likeness::Similar}}) {
        std::vector<std::vector<std::string>> groups;
        for (const std::vector<int>& members : GroupSignatures(signatures, LikenessThreshold(level))) {
            groups.emplace_back();
            for (int m : members)
                groups.back().push_back(files[size_t(m)]);
        }
        print(name, confusion(files, groups));
    }
    // Each kind of copy's distances to its original, and the alike pairs' to each other.
    std::map<std::string, int> index;
    // Keyed by the bare file name, because the partners below are built as names without a folder.
    for (size_t i = 0; i < files.size(); ++i)
        index[files[i].substr(files[i].rfind('/') + 1)] = int(i);
    std::map<std::string, std::vector<int>> byKind;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string name = files[i].substr(files[i].rfind('/') + 1);
        const std::string id = test::corpusIdentity(files[i]);
        std::string partner, kind;
        // The kind is the text between the first dash and the first dot: p012-small.jpg gives
        // "small".
        if (name[0] == 'p' && name.find('-') != std::string::npos) {
            partner = id + ".jpg";
            kind = name.substr(name.find('-') + 1, name.find('.') - name.find('-') - 1);
        } else if ((name[0] == 's' || name[0] == 'f') && id.back() == 'b') {
            // Only the b picture looks for its partner, so each alike pair is measured once: s07b
            // is compared with s07a.jpg.
            partner = id.substr(0, id.size() - 1) + "a.jpg";
            kind = name[0] == 's' ? "alike-shifted" : "alike-mirrored";
        }
        // Without the count check, index[partner] would add a missing name with the value 0 and
        // measure against the first file.
        if (!kind.empty() && index.count(partner))
            byKind[kind].push_back(SignatureDistance(signatures[i], signatures[size_t(index[partner])]));
    }
    // A kind is entered only together with its first distance, so no list is empty here. For an
    // even number of pairs the median is the upper of the two middle values.
    for (auto& [kind, distances] : byKind) {
        std::sort(distances.begin(), distances.end());
        std::printf("DISTANCE %s: min %d median %d max %d (%zu pairs)\n", kind.c_str(), distances.front(),
                    distances[distances.size() / 2], distances.back(), distances.size());
    }
    // The closest distinct pair and the farthest copy, for choosing thresholds.
    int farthestCopy = 0, closestDistinct = 64;
    // The comparisons are strict, so the first pair at a distance is the one named. If no pair
    // beats the starting values, the name stays empty.
    std::string copyPair, distinctPair;
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = i + 1; j < files.size(); ++j) {
            const int d = SignatureDistance(signatures[i], signatures[j]);
            // The two pictures of an alike pair have different identities, so the closest distinct
            // pair may well be one of them.
            const bool same = test::corpusIdentity(files[i]) == test::corpusIdentity(files[j]);
            if (same && d > farthestCopy) {
                farthestCopy = d;
                copyPair = files[i] + " " + files[j];
            }
            if (!same && d < closestDistinct) {
                closestDistinct = d;
                distinctPair = files[i] + " " + files[j];
            }
        }
    std::printf("farthest copy %d (%s), closest distinct %d (%s)\n", farthestCopy, copyPair.c_str(), closestDistinct,
                distinctPair.c_str());
    return 0;
}

// The search for files is done before the timer starts. The rate is wall time over the whole
// thread pool, so it depends on the number of cores, and failed files count in it as well. Any
// failure makes the exit code 1.
int signaturesPerSecond(char** argv)
{
    const std::vector<std::string> files = picturesIn(argv[2]);
    std::vector<PictureSignature> signatures(files.size());
    QElapsedTimer timer;
    timer.start();
    std::atomic<int> failed{0};
    QtConcurrent::blockingMap(signatures.begin(), signatures.end(), [&](PictureSignature& s) {
        const Result<PictureSignature> read = ReadPictureSignature(files[size_t(&s - signatures.data())]);
        if (read)
            s = read.value();
        else
            ++failed;
    });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    std::printf("RESULT signatures-per-s %.1f\nRESULT signature-files %zu\nRESULT signature-failed %d\n",
                double(files.size()) / seconds, files.size(), failed.load());
    return failed ? 1 : 0;
}

// Made-up signatures: random ones with a near copy for one in ten.
int group(char** argv)
{
    const int count = atoi(argv[2]);
    // The fixed seed gives the same signatures for the same count in every run, so timings and
    // group counts can be compared.
    std::mt19937_64 random(7);
    std::vector<PictureSignature> signatures(static_cast<size_t>(count), PictureSignature{});
    for (int i = 0; i < count; ++i) {
        PictureSignature& s = signatures[size_t(i)];
        // Signature 9 is a copy of 8 with one bit of the hash flipped, 19 of 18, and so on. The
        // one before is always a random signature, never itself a copy.
        if (i % 10 == 9) {
            s = signatures[size_t(i - 1)];
            s.hash ^= std::uint64_t(1) << (random() % 64);
            continue;
        }
        s.hash = random();
        // Gives values from -64 to 63.
        for (auto& g : s.grey)
            g = std::int8_t(int(random() % 128) - 64);
    }
    // A small count takes a few milliseconds, where one pause of a shared machine weighs: the
    // median of as many runs as fit in two seconds (at least 9), after one to warm the caches.
    std::vector<double> ms, cpu;
    // Counts the calling thread only: time spent waiting for a core is left out, and so is work
    // done on other threads.
    const auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    // The warm-up run; its time is not kept.
    size_t groups = GroupSignatures(signatures, LikenessThreshold(Likeness::VerySimilar)).size();
    QElapsedTimer total;
    total.start();
    // At 300 ms a run it stops after the 9 required runs, at 10 ms after about 200, and at 0.1 ms
    // the cap of 2001 ends it long before the two seconds.
    while (ms.size() < 9 || (total.elapsed() < 2000 && ms.size() < 2001)) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuMs();
        groups = GroupSignatures(signatures, LikenessThreshold(Likeness::VerySimilar)).size();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMs() - cpuStart);
    }
    // The two lists are sorted apart, so the median wall time and the median CPU time may come
    // from different runs.
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("RESULT group-%d-ms %.3f\nRESULT group-%d-groups %zu\nRESULT group-%d-runs %zu\nRESULT group-%d-cpu-ms %.3f\n",
                count, ms[ms.size() / 2], count, groups, count, ms.size(), count, cpu[cpu.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is made, which picks its platform then; offscreen
    // lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    const std::string command = argc > 1 ? argv[1] : "";
    // The argument counts checked here are what lets the commands read argv without checks of
    // their own. A known command with the wrong number falls through to the usage text and exit
    // code 2.
    if (command == "corpus" && argc > 3)
        return corpus(argc, argv);
    if (command == "big" && argc > 4)
        return big(argc, argv);
    if (command == "confusion" && argc >= 3)
        return confusionOf(argc, argv);
    if (command == "signatures" && argc == 3)
        return signaturesPerSecond(argv);
    if (command == "group" && argc == 3)
        return group(argv);
    std::fprintf(stderr, "usage: similar_bench corpus OUT SOURCE... | big OUT COUNT SOURCE... | confusion DIR [GROUPS]"
                         " | signatures DIR | group COUNT\n");
    return 2;
}
