#pragma once
// Finding pictures that look alike although their bytes differ: the same photo resized,
// re-encoded, converted, cropped a little or with other metadata. Each picture is reduced
// to a signature read from a small decode: a 64-bit hash of its low spatial frequencies
// (it finds the candidates quickly) and a 16 x 16 grey picture (it confirms them, so that
// two distinct photos whose hashes happen to be close are kept apart). Grouping finds the
// candidates by multi-index hashing, never by comparing every pair.

#include "tools/FileOpsProgress.h"

#include <QImage>
#include <QSize>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kalmora {

class SimilarCache;

struct PictureSignature {
    std::uint64_t hash = 0;
    std::array<std::int8_t, 256> grey{};   // 16 x 16, mean 0, standard deviation 32
    QSize shownSize;                       // the picture's own shown width and height
};

// The side the picture is decoded to for its signature: small enough for the decoders'
// reduced-size paths, large enough for the 32 x 32 grey picture the hash is taken from.
constexpr int kSignatureBox = 64;

// image: the picture upright, at any size.
PictureSignature SignatureOfImage(const QImage& image);

// 0 for the same look; the larger, the more the two differ. It is the larger of the
// hashes' Hamming distance and the grey pictures' difference put on the same scale, so
// a pair within a threshold is close by both measures.
int SignatureDistance(const PictureSignature& a, const PictureSignature& b);

// How alike the pictures of a group must be, strictest first, and their thresholds.
enum class Likeness { IdenticalLook, VerySimilar, Similar };
int LikenessThreshold(Likeness likeness);
// The largest threshold a caller may ask for: beyond it unrelated photos join.
constexpr int kMaxSimilarThreshold = 20;

// The sets of signatures within threshold of each other (joined through any chain of
// close pairs); each set in ascending index order, the sets in the order of their first
// index. Sets of one are left out.
// comparison: the hashes are compared the fastest way this processor offers, unless told
// to take one of the simpler ways other processors fall back to.
enum class HashComparison { Fastest, Popcnt, Plain };
std::vector<std::vector<int>> GroupSignatures(const std::vector<PictureSignature>& signatures, int threshold,
                                              HashComparison comparison = HashComparison::Fastest);

struct SimilarPicture {
    std::string path;
    PictureSignature signature;
    std::int64_t bytes = 0;
    std::int64_t mtimeNs = 0;
};

struct SimilarPair {
    int a = 0;   // indexes into SimilarGroup::members
    int b = 0;
    int distance = 0;
};

struct SimilarGroup {
    std::vector<int> members;        // indexes into SimilarSearchResult::pictures, largest first
    std::vector<SimilarPair> pairs;  // every pair of members with its distance
};

struct SimilarSearchResult {
    std::vector<SimilarPicture> pictures;   // in the order of the paths given, less the unreadable ones
    std::vector<SimilarGroup> groups;
    // Pictures that could not be opened or decoded: path and reason, in the order given.
    std::vector<std::pair<std::string, std::string>> unreadable;
    bool stopped = false;
};

// Reads the signature of each path (from the cache where it holds the file's current
// size and time, else from a reduced decode on every core, and keeps the new ones in
// the cache) and groups them. progress counts the files; stop (optional) ends the
// reading early, with stopped set and no groups.
SimilarSearchResult FindSimilarPictures(const std::vector<std::string>& paths, int threshold,
                                        SimilarCache* cache = nullptr, FileOpsProgress* progress = nullptr,
                                        const std::atomic<bool>* stop = nullptr);

// One picture's signature from a reduced decode, or the failure on the picture with the
// decoder's reason.
Result<PictureSignature> ReadPictureSignature(const std::string& path);

} // namespace kalmora
