#include "tools/Similar.h"
#include "tools/SimilarCache.h"

#include "foundation/FileUtils.h"
#include "pictures/FileTypes.h"
#include "support/PictureTools.h"
#include "support/SimilarCorpus.h"
#include "tools/ToolsTestSupport.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>

#include <bit>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>

namespace kalmora {
namespace {

namespace fs = std::filesystem;
using test::ToolFolder;

std::vector<std::string> picturesIn(const std::string& folder)
{
    std::vector<std::string> files;
    FindFiles(folder, files, PictureFilter, true);
    std::sort(files.begin(), files.end());
    return files;
}

std::map<std::string, int> groupOfPath(const SimilarSearchResult& result)
{
    std::map<std::string, int> groupOf;
    for (size_t g = 0; g < result.groups.size(); ++g)
        for (int member : result.groups[g].members)
            groupOf[result.pictures[size_t(member)].path] = int(g);
    return groupOf;
}

bool joined(const std::map<std::string, int>& groupOf, const std::string& a, const std::string& b)
{
    const auto ga = groupOf.find(a), gb = groupOf.find(b);
    return ga != groupOf.end() && gb != groupOf.end() && ga->second == gb->second;
}

// Made-up photos of 320 x 240 with every kind of copy (and a HEIC one where heif-enc is
// installed, for a few): copies join their original at "very similar", distinct photos never, and
// the shifted and mirrored pairs are not "identical look".
TEST(Similar, CorpusCopiesJoinTheirOriginalAndDistinctPhotosStayApart)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    ToolFolder tmp;
    const std::string folder = tmp.file("corpus");
    ASSERT_TRUE(test::writeSimilarCorpus(
        QString::fromStdString(folder), 12, [](int i) { return test::madeUpPhoto(320, 240, quint32(100 + i)); }, 3, 3,
        [](int k) { return test::madeUpPhoto(352, 240, quint32(500 + k)); }));
    if (test::hasTool("heif-enc"))
        for (int i = 0; i < 4; ++i) {
            const std::string png = folder + "/" + QString::asprintf("p%03d-png.png", i).toStdString();
            const std::string heic = folder + "/" + QString::asprintf("p%03d-heic.heic", i).toStdString();
            ASSERT_TRUE(test::runTool("heif-enc", {"-q", "80", "-o", QString::fromStdString(heic), QString::fromStdString(png)}));
        }
    const std::vector<std::string> files = picturesIn(folder);

    for (const Likeness level : {Likeness::IdenticalLook, Likeness::VerySimilar}) {
        const SimilarSearchResult result = FindSimilarPictures(files, LikenessThreshold(level));
        ASSERT_TRUE(result.unreadable.empty()) << result.unreadable[0].first << ": " << result.unreadable[0].second;
        const auto groupOf = groupOfPath(result);
        int copies = 0, copiesJoined = 0;
        for (size_t i = 0; i < files.size(); ++i)
            for (size_t j = i + 1; j < files.size(); ++j) {
                const std::string a = test::corpusIdentity(files[i]), b = test::corpusIdentity(files[j]);
                const bool together = joined(groupOf, files[i], files[j]);
                if (a == b) {
                    ++copies;
                    copiesJoined += together;
                } else if (level == Likeness::IdenticalLook || a[0] == 'p' || b[0] == 'p') {
                    // The alike pairs may be "very similar", never "identical look".
                    EXPECT_FALSE(together) << files[i] << " joined " << files[j] << " at level " << int(level);
                }
            }
        if (level == Likeness::VerySimilar) {
            EXPECT_GE(double(copiesJoined) / copies, 0.98) << copiesJoined << " of " << copies << " copy pairs joined";
        }
    }
}

// Multi-index hashing finds what comparing every pair finds: random signatures with close
// relatives at several distances (exact copies among them, so that some buckets hold many),
// grouped at each threshold, against a plain union of every pair within it. The sizes
// get different cuts of the hash into chunks; each way of comparing hashes is taken, as
// processors without the fastest fall back to the others.
TEST(Similar, GroupingMatchesComparingEveryPair)
{
    for (const int count : {200, 3000, 20000}) {
        std::mt19937_64 random(11);
        std::vector<PictureSignature> signatures;
        for (int i = 0; i < count; ++i) {
            PictureSignature s;
            if (i % 3 && !signatures.empty()) {
                s = signatures[random() % signatures.size()];
                for (int flips = int(random() % 14); flips > 0; --flips)
                    s.hash ^= std::uint64_t(1) << (random() % 64);
                s.grey[random() % 256] = std::int8_t(random() % 100);
            } else {
                s.hash = random();
                for (auto& g : s.grey)
                    g = std::int8_t(int(random() % 120) - 60);
            }
            signatures.push_back(s);
        }
        // Every pair that any threshold below joins, with its distance; the hashes' distance
        // alone first, since the whole one is never below it.
        std::vector<std::tuple<int, int, int>> close;
        for (size_t i = 0; i < signatures.size(); ++i)
            for (size_t j = i + 1; j < signatures.size(); ++j)
                if (std::popcount(signatures[i].hash ^ signatures[j].hash) <= 20)
                    close.emplace_back(int(i), int(j), SignatureDistance(signatures[i], signatures[j]));
        for (const int threshold : {0, 3, 5, 10, 16, 20}) {
            std::vector<int> parent(signatures.size());
            std::iota(parent.begin(), parent.end(), 0);
            const auto root = [&](int i) {
                while (parent[size_t(i)] != i)
                    i = parent[size_t(i)];
                return i;
            };
            for (const auto& [i, j, distance] : close)
                if (distance <= threshold)
                    parent[size_t(std::max(root(i), root(j)))] = std::min(root(i), root(j));
            std::map<int, std::vector<int>> byRoot;
            for (int i = 0; i < int(signatures.size()); ++i)
                byRoot[root(i)].push_back(i);
            std::vector<std::vector<int>> expected;
            for (auto& [r, members] : byRoot)
                if (members.size() > 1)
                    expected.push_back(members);
            for (const HashComparison comparison :
                 {HashComparison::Fastest, HashComparison::Popcnt, HashComparison::Plain}) {
                if (comparison != HashComparison::Fastest && count > 3000)
                    continue;  // the slower ways take long at the largest size, and cut no differently
                EXPECT_EQ(GroupSignatures(signatures, threshold, comparison), expected)
                    << count << " signatures, threshold " << threshold << ", comparison " << int(comparison);
            }
            EXPECT_FALSE(expected.empty());
        }
    }
}

TEST(Similar, DistanceIsZeroForTheSamePictureAndLargeForItsMirrorImage)
{
    const QImage photo = test::madeUpPhoto(200, 150, 3);
    const PictureSignature a = SignatureOfImage(photo);
    EXPECT_EQ(SignatureDistance(a, SignatureOfImage(photo)), 0);
    EXPECT_LE(SignatureDistance(a, SignatureOfImage(photo.scaled(100, 75, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))), 3);
    EXPECT_GT(SignatureDistance(a, SignatureOfImage(photo.mirrored(true, false))), LikenessThreshold(Likeness::Similar));
    // A flat picture has no pattern to blow up: its own copies still match.
    QImage flat(64, 48, QImage::Format_RGB32);
    flat.fill(QColor(90, 120, 200));
    EXPECT_EQ(SignatureDistance(SignatureOfImage(flat), SignatureOfImage(flat.scaled(32, 24))), 0);
}

class SimilarFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
        photo = test::madeUpPhoto(240, 180, 7);
        ASSERT_TRUE(photo.save(QString::fromStdString(a()), "JPEG", 90));
        ASSERT_TRUE(photo.scaled(120, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .save(QString::fromStdString(b()), "PNG"));
        ASSERT_TRUE(test::madeUpPhoto(240, 180, 8).save(QString::fromStdString(c()), "JPEG", 90));
    }
    std::string a() const { return tmp.file("a.jpg"); }
    std::string b() const { return tmp.file("b.png"); }
    std::string c() const { return tmp.file("c.jpg"); }
    std::string cacheFile() const { return tmp.file("cache/kalmora/similar.cache"); }
    std::vector<std::string> all() const { return {a(), b(), c()}; }
    // The file's bytes replaced by others of the same length, its time put back.
    void garbleKeepingSizeAndTime(const std::string& path)
    {
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        tmp.text(fs::path(path).filename().string(), std::string(size_t(before.st_size), 'x'));
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    std::vector<std::string> groupPaths(const SimilarSearchResult& r, size_t g) const
    {
        std::vector<std::string> out;
        for (int m : r.groups.at(g).members)
            out.push_back(r.pictures[size_t(m)].path);
        return out;
    }
    QImage photo;
    ToolFolder tmp;
};

TEST_F(SimilarFiles, GroupsListTheLargestFirstWithEachPairsDistance)
{
    const SimilarSearchResult r = FindSimilarPictures({b(), c(), a()}, LikenessThreshold(Likeness::VerySimilar));
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(groupPaths(r, 0), (std::vector<std::string>{a(), b()}));
    ASSERT_EQ(r.groups[0].pairs.size(), 1u);
    EXPECT_LE(r.groups[0].pairs[0].distance, LikenessThreshold(Likeness::VerySimilar));
    EXPECT_EQ(r.pictures[size_t(r.groups[0].members[0])].signature.shownSize, QSize(240, 180));
}

// A cache hit reads nothing: the file garbled behind the cache's back (same size and time)
// still has its old signature. A file changed since is read again; an unreadable one is named.
TEST_F(SimilarFiles, CacheHitsAndStaleEntries)
{
    {
        SimilarCache cache(cacheFile());
        EXPECT_FALSE(cache.load());
        const SimilarSearchResult first = FindSimilarPictures(all(), 10, &cache);
        EXPECT_EQ(first.groups.size(), 1u);
    }
    garbleKeepingSizeAndTime(b());
    {
        SimilarCache cache(cacheFile());
        ASSERT_TRUE(cache.load());
        EXPECT_EQ(cache.size(), 3u);
        const SimilarSearchResult hit = FindSimilarPictures(all(), 10, &cache);
        EXPECT_TRUE(hit.unreadable.empty());
        ASSERT_EQ(hit.groups.size(), 1u);
        EXPECT_EQ(groupPaths(hit, 0), (std::vector<std::string>{a(), b()}));
    }
    // Rewritten now: a new time (and size), so the cache no longer answers for it.
    tmp.text("b.png", "no picture any more");
    SimilarCache cache(cacheFile());
    ASSERT_TRUE(cache.load());
    const SimilarSearchResult stale = FindSimilarPictures(all(), 10, &cache);
    EXPECT_TRUE(stale.groups.empty());
    ASSERT_EQ(stale.unreadable.size(), 1u);
    EXPECT_EQ(stale.unreadable[0].first, b());
    EXPECT_FALSE(stale.unreadable[0].second.empty());
}

TEST_F(SimilarFiles, DamagedCacheIsIgnoredAndWrittenAnew)
{
    {
        SimilarCache cache(cacheFile());
        FindSimilarPictures(all(), 10, &cache);
    }
    const std::string good = test::contents(cacheFile());
    ASSERT_GT(good.size(), 100u);
    for (const std::string& damaged : {good.substr(0, good.size() / 2), std::string("garbage"),
                                       good.substr(0, 40) + char(good[40] ^ 1) + good.substr(41)}) {
        std::ofstream(cacheFile(), std::ios::binary | std::ios::trunc) << damaged;
        SimilarCache cache(cacheFile());
        EXPECT_FALSE(cache.load());
        EXPECT_EQ(cache.size(), 0u);
        const SimilarSearchResult r = FindSimilarPictures(all(), 10, &cache);
        EXPECT_EQ(r.groups.size(), 1u);
        SimilarCache again(cacheFile());
        EXPECT_TRUE(again.load());
        EXPECT_EQ(again.size(), 3u);
    }
}

TEST_F(SimilarFiles, UndecodablePicturesAreNamedAndTheOthersGrouped)
{
    const std::string truncated = tmp.text("t.jpg", test::contents(a()).substr(0, 20));
    const std::string text = tmp.text("n.png", "not a picture");
    const SimilarSearchResult r = FindSimilarPictures({a(), truncated, b(), text, tmp.file("gone.jpg")}, 10);
    ASSERT_EQ(r.unreadable.size(), 3u);
    EXPECT_EQ(r.unreadable[0].first, truncated);
    EXPECT_EQ(r.unreadable[1].first, text);
    EXPECT_EQ(r.unreadable[2].first, tmp.file("gone.jpg"));
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(groupPaths(r, 0), (std::vector<std::string>{a(), b()}));
    // Read alone, an undecodable picture fails on itself with the reason the search gave.
    for (size_t i = 0; i < 2; ++i) {
        const Result<PictureSignature> read = ReadPictureSignature(r.unreadable[i].first);
        ASSERT_FALSE(read.ok()) << r.unreadable[i].first;
        EXPECT_EQ(read.outcome().file(), r.unreadable[i].first);
        EXPECT_EQ(read.outcome().message(), r.unreadable[i].second);
    }
    const Result<PictureSignature> read = ReadPictureSignature(a());
    ASSERT_TRUE(read.ok()) << read.outcome().text();
    EXPECT_EQ(read.value().shownSize, QImage(QString::fromStdString(a())).size());
}

// Stopped: no groups, and what was read before the stop is in the cache for the next search.
TEST_F(SimilarFiles, StopEndsTheSearchWithoutGroups)
{
    std::atomic<bool> stop{true};
    SimilarCache cache(cacheFile());
    const SimilarSearchResult before = FindSimilarPictures(all(), 10, &cache, nullptr, &stop);
    EXPECT_TRUE(before.stopped);
    EXPECT_TRUE(before.groups.empty());
    EXPECT_TRUE(before.unreadable.empty());

    // Many pictures, cancelled as the window's Stop does once the first is read.
    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i) {
        many.push_back(tmp.folder("many") + std::to_string(i) + ".png");
        fs::copy_file(b(), many.back());
    }
    FileOpsProgress progress;
    std::thread stopper([&progress] {
        while (progress.done() == 0)
            std::this_thread::yield();
        progress.cancel();
    });
    const SimilarSearchResult r = FindSimilarPictures(many, 10, &cache, &progress);
    stopper.join();
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(r.groups.empty());
    EXPECT_LT(progress.done(), 400);
    SimilarCache saved(cacheFile());
    ASSERT_TRUE(saved.load());
    EXPECT_GE(saved.size(), 1u);
    EXPECT_LT(saved.size(), 400u);
}

} // namespace
} // namespace kalmora
