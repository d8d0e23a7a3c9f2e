/*
 * Reduces pictures to signatures, measures how far two signatures are apart and gathers similar
 * pictures into groups. SignatureOfImage makes a 32 x 32 grey picture, from which both the hash
 * and the small grey picture are taken. FindSimilarPictures runs in two stages: pool threads fill
 * one item per path, from the cache or by decoding, then the calling thread updates the cache,
 * collects the results and groups them. The cache is changed in the second stage only, so the
 * workers can look things up without a lock.
 */
#include "tools/Similar.h"

#include "pictures/PictureReader.h"
#include "tools/SimilarCache.h"

#include <QFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <cstring>
#include <cerrno>
#include <sys/stat.h>

namespace kalmora {

namespace {

constexpr int kGreySide = 32;
constexpr int kSmallSide = 16;
// How many hash units one unit of the grey pictures' normalised RMS difference is worth.
// Re-encoded and resized copies of a photo stay below 0.25 (distance 5), copies cropped by
// a few per cent mostly below 0.5; distinct photos rarely come within 0.4 and then differ
// by 20 bits or more of their hashes.
constexpr double kGreyScale = 20.0;

// The low-frequency coefficients the hash is made of: by rising frequency (u + v), the
// DC term left out since it only says how bright the picture is.
std::array<std::pair<int, int>, 64> hashCoefficients()
{
    std::array<std::pair<int, int>, 64> out{};
    size_t n = 0;
    // Frequency sum s adds s + 1 pairs, so the sums 1 to 9 give 54. The last ten come from sum 10,
    // (0, 10) to (9, 1), which makes 10 the highest single frequency and 11 the size of the basis
    // table.
    for (int sum = 1; n < out.size(); ++sum)
        for (int u = 0; u <= sum && n < out.size(); ++u)
            out[n++] = {u, sum - u};
    return out;
}

constexpr int kMaxFrequency = 11;   // every coefficient above has u, v below it

// The DCT-II basis, cos((2x + 1) u pi / 64), for the frequencies the hash needs.
const std::array<std::array<double, kGreySide>, kMaxFrequency>& dctBasis()
{
    // Built on first use. Initialising a function's static is thread-safe, which matters because
    // pool threads get here at the same time.
    static const auto basis = [] {
        std::array<std::array<double, kGreySide>, kMaxFrequency> b{};
        for (int u = 0; u < kMaxFrequency; ++u)
            for (int x = 0; x < kGreySide; ++x)
                b[size_t(u)][size_t(x)] = std::cos((2 * x + 1) * u * M_PI / (2 * kGreySide));
        return b;
    }();
    return basis;
}

std::uint64_t dctHash(const std::array<double, kGreySide * kGreySide>& grey)
{
    const auto& basis = dctBasis();
    // Rows first (only the low horizontal frequencies), then columns.
    std::array<std::array<double, kMaxFrequency>, kGreySide> rows{};
    // Splitting the transform saves work: 32 * 11 * 32 = 11264 products here and 64 * 32 = 2048
    // for the columns, against 64 * 1024 = 65536 done directly. The usual DCT scale factors are
    // left out; hashes stay comparable because every picture is treated alike.
    for (int y = 0; y < kGreySide; ++y)
        for (int v = 0; v < kMaxFrequency; ++v) {
            double s = 0;
            for (int x = 0; x < kGreySide; ++x)
                s += basis[size_t(v)][size_t(x)] * grey[size_t(y * kGreySide + x)];
            rows[size_t(y)][size_t(v)] = s;
        }
    static const auto chosen = hashCoefficients();
    std::array<double, 64> coefficients{};
    for (size_t i = 0; i < chosen.size(); ++i) {
        // u is the vertical frequency and v the horizontal one, matching the second index of rows.
        // Swapping them would change the hashes and make those in existing caches useless.
        const auto [u, v] = chosen[i];
        double s = 0;
        for (int y = 0; y < kGreySide; ++y)
            s += basis[size_t(u)][size_t(y)] * rows[size_t(y)][size_t(v)];
        coefficients[i] = s;
    }
    // Against the median, so that about half the bits are set whatever the picture.
    std::array<double, 64> sorted = coefficients;
    // Works on a copy, because bit i of the hash must stay tied to coefficient i. Element 32 of 64
    // is the upper median, and with the strict comparison below at most 31 bits can be set.
    std::nth_element(sorted.begin(), sorted.begin() + 32, sorted.end());
    const double median = sorted[32];
    std::uint64_t hash = 0;
    for (size_t i = 0; i < coefficients.size(); ++i)
        if (coefficients[i] > median)
            hash |= std::uint64_t(1) << i;
    return hash;
}

std::array<std::int8_t, 256> normalisedSmall(const std::array<double, kGreySide * kGreySide>& grey)
{
    std::array<double, kSmallSide * kSmallSide> small{};
    for (int y = 0; y < kSmallSide; ++y)
        for (int x = 0; x < kSmallSide; ++x) {
            // Index of the top left pixel of a 2 x 2 block. For x = 3, y = 1 it is 70, and the
            // pixels 70, 71, 102 and 103 are averaged.
            const size_t at = size_t(2 * y * kGreySide + 2 * x);
            small[size_t(y * kSmallSide + x)] = (grey[at] + grey[at + 1] + grey[at + kGreySide] + grey[at + kGreySide + 1]) / 4;
        }
    const double mean = std::accumulate(small.begin(), small.end(), 0.0) / double(small.size());
    double variance = 0;
    for (const double p : small)
        variance += (p - mean) * (p - mean);
    // A nearly flat picture would have its noise blown up into a pattern.
    const double deviation = std::max(std::sqrt(variance / double(small.size())), 4.0);
    // One standard deviation becomes 32 units, so a pixel two deviations above the mean is stored
    // as 64. The clamp cuts at just under four deviations to fit a signed byte. Taking out mean
    // and contrast lets a brighter or flatter copy still match.
    std::array<std::int8_t, 256> out{};
    for (size_t i = 0; i < small.size(); ++i)
        out[i] = std::int8_t(std::clamp(std::lround((small[i] - mean) / deviation * 32), -127L, 127L));
    return out;
}

int greyDistance(const std::array<std::int8_t, 256>& a, const std::array<std::int8_t, 256>& b)
{
    // Cannot overflow: the largest difference is 254, and 256 * 254 * 254 is about 16.5 million.
    int sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = int(a[i]) - int(b[i]);
        sum += d * d;
    }
    // Dividing by 32 goes back to units of one standard deviation. If all pixels differ by 8, rms
    // is 0.25 and the distance 5.
    const double rms = std::sqrt(double(sum) / double(a.size())) / 32.0;
    return int(std::lround(rms * kGreyScale));
}

std::int64_t mtimeOf(const struct stat& info)
{
    // Whole nanoseconds, so that a second change within the same second still makes a cached
    // signature out of date.
    return std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

} // namespace

PictureSignature SignatureOfImage(const QImage& image)
{
    // The scan lines are read as QRgb below, which needs a 32-bit format. The aspect ratio is
    // ignored so that every picture fills the same grid and two signatures can be compared cell by
    // cell.
    const QImage small = image.convertToFormat(QImage::Format_RGB32)
                             .scaled(kGreySide, kGreySide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::array<double, kGreySide * kGreySide> grey{};
    for (int y = 0; y < kGreySide; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(small.constScanLine(y));
        // The weights add up to 1, so grey stays within 0 to 255.
        for (int x = 0; x < kGreySide; ++x)
            grey[size_t(y * kGreySide + x)] = 0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]);
    }
    PictureSignature signature;
    signature.hash = dctHash(grey);
    signature.grey = normalisedSmall(grey);
    signature.shownSize = image.size();
    return signature;
}

int SignatureDistance(const PictureSignature& a, const PictureSignature& b)
{
    // The XOR leaves a 1 for each differing bit. A hash distance of 2 with a grey distance of 9
    // gives 9, so such a pair fails a threshold of 5.
    return std::max(std::popcount(a.hash ^ b.hash), greyDistance(a.grey, b.grey));
}

int LikenessThreshold(Likeness likeness)
{
    switch (likeness) {
    case Likeness::IdenticalLook:
        return 5;
    case Likeness::VerySimilar:
        return 10;
    case Likeness::Similar:
        return 16;
    }
    // Reached only by a value outside the enumeration, which is treated as VerySimilar.
    return 10;
}

Result<PictureSignature> ReadPictureSignature(const std::string& path)
{
    FittedPicture picture = loadPictureWithin(QFile::decodeName(QByteArray::fromStdString(path)), kSignatureBox);
    if (picture.image.isNull())
        return Outcome::failedWith(
            picture.error.isEmpty() ? "The picture could not be decoded" : picture.error.toStdString(), path);
    PictureSignature signature = SignatureOfImage(picture.image);
    // SignatureOfImage has recorded the size of the reduced decode; the picture's own size
    // replaces it, since groups are sorted by it.
    signature.shownSize = picture.shownSize;
    return signature;
}

SimilarSearchResult FindSimilarPictures(const std::vector<std::string>& paths, int threshold, SimilarCache* cache,
                                        FileOpsProgress* progress, const std::atomic<bool>* stop)
{
    // The work and outcome of one path. A worker touches only its own item, and path points into
    // the caller's vector, which outlives the blocking call.
    struct Item {
        const std::string* path = nullptr;
        SimilarPicture picture;
        bool ok = false;
        bool fresh = false;   // read now, not found in the cache
        std::string error;
    };
    std::vector<Item> items(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        items[i].path = &paths[i];
    if (progress)
        progress->begin(int(paths.size()));
    const auto stopped = [&] { return (stop && stop->load()) || (progress && progress->cancelled()); };
    // Lookups only: the cache is not changed while the workers read it.
    QtConcurrent::blockingMap(QThreadPool::globalInstance(), items.begin(), items.end(), [&](Item& item) {
        // An item skipped here has neither ok nor an error, so it ends up in neither pictures nor
        // unreadable.
        if (stopped())
            return;
        const std::string& path = *item.path;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            item.error = std::string("Cannot open file: ") + std::strerror(errno);
        } else {
            item.picture.path = path;
            item.picture.bytes = info.st_size;
            // Taken before the decode: if the file is rewritten meanwhile, its later time no
            // longer fits the stored entry and it is read again next time.
            item.picture.mtimeNs = mtimeOf(info);
            if (const PictureSignature* known = cache ? cache->find(path, info.st_size, item.picture.mtimeNs) : nullptr) {
                item.picture.signature = *known;
                item.ok = true;
            } else {
                Result<PictureSignature> read = ReadPictureSignature(path);
                item.ok = item.fresh = read.ok();
                if (read)
                    item.picture.signature = read.value();
                else
                    item.error = read.outcome().message();
            }
        }
        if (progress)
            progress->step(path);
    });
    SimilarSearchResult result;
    result.stopped = stopped();
    for (Item& item : items) {
        if (item.ok) {
            // Must come before the move below, which empties item.picture.
            if (item.fresh && cache)
                cache->put(item.picture.path, item.picture.bytes, item.picture.mtimeNs, item.picture.signature);
            result.pictures.push_back(std::move(item.picture));
        } else if (!item.error.empty()) {
            result.unreadable.emplace_back(*item.path, item.error);
        }
    }
    // What was read before a Stop is kept for the next search.
    if (cache)
        cache->save();
    if (result.stopped)
        return result;
    // Same order as result.pictures, so the indexes from GroupSignatures are valid for both.
    std::vector<PictureSignature> signatures;
    signatures.reserve(result.pictures.size());
    for (const SimilarPicture& picture : result.pictures)
        signatures.push_back(picture.signature);
    for (std::vector<int>& members : GroupSignatures(signatures, threshold)) {
        const auto larger = [&](int a, int b) {
            const SimilarPicture& pa = result.pictures[size_t(a)];
            const SimilarPicture& pb = result.pictures[size_t(b)];
            // 64-bit, because 50000 x 50000 pixels already exceed an int.
            const qint64 areaA = qint64(pa.signature.shownSize.width()) * pa.signature.shownSize.height();
            const qint64 areaB = qint64(pb.signature.shownSize.width()) * pb.signature.shownSize.height();
            if (areaA != areaB)
                return areaA > areaB;
            if (pa.bytes != pb.bytes)
                return pa.bytes > pb.bytes;
            // The index settles full ties, so that the order is the same on every run although
            // std::sort is not stable.
            return a < b;
        };
        std::sort(members.begin(), members.end(), larger);
        SimilarGroup group;
        group.members = std::move(members);
        // a and b are positions in the sorted members, so the sort has to come first. Three
        // members give the pairs 0-1, 0-2 and 1-2. A distance may exceed the threshold where two
        // pictures are joined only through a third.
        for (int a = 0; a < int(group.members.size()); ++a)
            for (int b = a + 1; b < int(group.members.size()); ++b)
                group.pairs.push_back({a, b, SignatureDistance(signatures[size_t(group.members[size_t(a)])],
                                                               signatures[size_t(group.members[size_t(b)])])});
        result.groups.push_back(std::move(group));
    }
    return result;
}

} // namespace kalmora
