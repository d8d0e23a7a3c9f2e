#include "tools/Similar.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <numeric>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

// The pair scan is nearly all population counts; without the instruction the compiler
// calls a library routine for each. A copy of the scan for processors that have it is
// picked when the program loads.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__)
#define KALMORA_WITH_POPCNT __attribute__((target_clones("popcnt", "default")))
#else
#define KALMORA_WITH_POPCNT
#endif

namespace kalmora {

namespace {

// Multi-index hashing: the 64 bits cut into chunks. When two hashes are within t bits and
// chunk c may differ by r_c bits with the sum of (r_c + 1) above t, some chunk differs by
// no more than its r_c (otherwise the chunks alone would differ by more than t). So a pair
// within t is found among the pairs of hashes whose values on some chunk are that close:
// per chunk, the hashes bucketed by the chunk's value, each bucket against the buckets
// within r_c of it. A chunk with r_c of -1 is not needed at all.
struct Chunk {
    int shift = 0;
    int bits = 0;
    int radius = 0;
};

std::vector<Chunk> chunksFor(int count, int threshold)
{
    std::vector<Chunk> chunks(static_cast<size_t>(count));
    const int share = (threshold + 1) / count, extra = (threshold + 1) % count;
    for (int c = 0; c < count; ++c) {
        chunks[size_t(c)].shift = c * 64 / count;
        chunks[size_t(c)].bits = (c + 1) * 64 / count - chunks[size_t(c)].shift;
        chunks[size_t(c)].radius = share - (c < extra ? 0 : 1);
    }
    return chunks;
}

double ballSize(int bits, int radius)
{
    double total = 0, term = 1;
    for (int k = 0; k <= radius && k <= bits; ++k) {
        total += term;
        term = term * (bits - k) / (k + 1);
    }
    return total;
}

// Roughly the time of a scan with these chunks: the buckets walked, the neighbour buckets
// looked at from each filled one (and copied) and the pairs of hashes compared, the latter
// many at a time.
double scanCost(size_t count, const std::vector<Chunk>& chunks)
{
    double total = 0;
    for (const Chunk& chunk : chunks) {
        if (chunk.radius < 0)
            continue;
        const double buckets = std::ldexp(1.0, chunk.bits), ball = ballSize(chunk.bits, chunk.radius);
        const double n = double(count);
        total += 0.1 * buckets + std::min(n, buckets) * ball / 2 + 0.05 * n * n / 2 * ball / buckets;
    }
    return total;
}

std::uint32_t chunkValue(std::uint64_t hash, const Chunk& chunk)
{
    return std::uint32_t((hash >> chunk.shift) & ((std::uint64_t(1) << chunk.bits) - 1));
}

// Buckets are copied a few entries at a time whatever their size (see scanChunk): the
// arrays run on past their end by that many.
constexpr int kCopyStep = 4;

// One chunk's buckets: the hashes in the order of the chunk's value, with their indexes.
// Made again for each chunk in the same arrays.
struct Buckets {
    std::vector<int> offsets;   // bucket v is [offsets[v], offsets[v + 1])
    std::unique_ptr<std::uint64_t[]> hashes;
    std::unique_ptr<int[]> items;
    std::vector<int> fill;

    explicit Buckets(size_t count)
        : hashes(std::make_unique_for_overwrite<std::uint64_t[]>(count + kCopyStep)),
          items(std::make_unique_for_overwrite<int[]>(count + kCopyStep))
    {
        std::fill_n(hashes.get() + count, kCopyStep, 0);
        std::fill_n(items.get() + count, kCopyStep, 0);
    }

    void fillWith(const std::vector<std::uint64_t>& all, const Chunk& chunk)
    {
        offsets.assign((size_t(1) << chunk.bits) + 1, 0);
        for (const std::uint64_t h : all)
            ++offsets[chunkValue(h, chunk) + 1];
        std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
        fill.assign(offsets.begin(), offsets.end() - 1);
        for (size_t i = 0; i < all.size(); ++i) {
            const int at = fill[chunkValue(all[i], chunk)]++;
            hashes[size_t(at)] = all[i];
            items[size_t(at)] = int(i);
        }
    }
};

// The hashes a bucket owns are run along its neighbours this many at a time.
constexpr int kOwnStep = 4;

// A bucket's neighbours, copied together. They hold at most every hash, and a few more
// places for the copying; found has a place for each of them with each own compared at once.
struct Near {
    std::unique_ptr<std::uint64_t[]> hashes;
    std::unique_ptr<int[]> items;
    std::unique_ptr<std::uint32_t[]> found;

    explicit Near(size_t count)
        : hashes(std::make_unique_for_overwrite<std::uint64_t[]>(count + kCopyStep)),
          items(std::make_unique_for_overwrite<int[]>(count + kCopyStep)),
          found(std::make_unique_for_overwrite<std::uint32_t[]>((count + kCopyStep) * kOwnStep))
    {
    }
};

// The non-zero masks of at most radius bits, by their highest bit: masks[k] for those whose
// highest bit is k. Bucket v ^ m lies above v exactly when v has that bit clear, so each
// pair of buckets is visited once, from the lower one.
std::vector<std::vector<std::uint32_t>> masksByTopBit(int bits, int radius)
{
    std::vector<std::vector<std::uint32_t>> out(static_cast<size_t>(bits));
    const auto add = [&](const auto& self, std::uint32_t mask, int below, int left) -> void {
        for (int b = 0; b < below; ++b) {
            const std::uint32_t m = mask | (std::uint32_t(1) << b);
            out[size_t(std::bit_width(m) - 1)].push_back(m);
            if (left > 1)
                self(self, m, b, left - 1);
        }
    };
    // Each mask is built from its highest bit down, so it is made once.
    for (int top = 0; top < bits && radius > 0; ++top) {
        const std::uint32_t m = std::uint32_t(1) << top;
        out[size_t(top)].push_back(m);
        if (radius > 1)
            add(add, m, top, radius - 1);
    }
    return out;
}

// The hashes in near[0, count) within threshold of own[0, owns) (owns at most kOwnStep),
// into found as place * kOwnStep + which own; their number.
using CloseFn = size_t (*)(const std::uint64_t* own, int owns, const std::uint64_t* near, size_t count,
                           int threshold, std::uint32_t* found);

[[gnu::always_inline]] inline size_t closeOnes(const std::uint64_t* own, int owns, const std::uint64_t* near,
                                               size_t count, int threshold, std::uint32_t* found)
{
    size_t n = 0;
    for (size_t k = 0; k < count; ++k)
        for (int o = 0; o < owns; ++o)
            if (std::popcount(own[o] ^ near[k]) <= threshold)
                found[n++] = std::uint32_t(k * kOwnStep + size_t(o));
    return n;
}

size_t closePlain(const std::uint64_t* own, int owns, const std::uint64_t* near, size_t count, int threshold,
                  std::uint32_t* found)
{
    return closeOnes(own, owns, near, count, threshold, found);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("popcnt"))) size_t closePopcnt(const std::uint64_t* own, int owns, const std::uint64_t* near,
                                                     size_t count, int threshold, std::uint32_t* found)
{
    return closeOnes(own, owns, near, count, threshold, found);
}

// Eight hashes at a time where the processor counts bits in vectors, each block loaded once
// for all the owns.
template <int Owns>
__attribute__((target("avx512f,avx512vpopcntdq,popcnt"))) size_t closeWideOf(
    const std::uint64_t* own, const std::uint64_t* near, size_t count, int threshold, std::uint32_t* found)
{
    __m512i mine[Owns];
    for (int o = 0; o < Owns; ++o)
        mine[o] = _mm512_set1_epi64(std::int64_t(own[o]));
    const __m512i limit = _mm512_set1_epi64(threshold);
    size_t n = 0, k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m512i block = _mm512_loadu_si512(near + k);
        for (int o = 0; o < Owns; ++o) {
            const __m512i bits = _mm512_popcnt_epi64(_mm512_xor_si512(block, mine[o]));
            for (unsigned close = _mm512_cmple_epu64_mask(bits, limit); close; close &= close - 1)
                found[n++] = std::uint32_t((k + size_t(std::countr_zero(close))) * kOwnStep + size_t(o));
        }
    }
    for (; k < count; ++k)
        for (int o = 0; o < Owns; ++o)
            if (std::popcount(own[o] ^ near[k]) <= threshold)
                found[n++] = std::uint32_t(k * kOwnStep + size_t(o));
    return n;
}

size_t closeWide(const std::uint64_t* own, int owns, const std::uint64_t* near, size_t count, int threshold,
                 std::uint32_t* found)
{
    static_assert(kOwnStep == 4);
    switch (owns) {
    case 1: return closeWideOf<1>(own, near, count, threshold, found);
    case 2: return closeWideOf<2>(own, near, count, threshold, found);
    case 3: return closeWideOf<3>(own, near, count, threshold, found);
    default: return closeWideOf<4>(own, near, count, threshold, found);
    }
}
#endif

CloseFn closeFor(HashComparison comparison)
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    if (comparison == HashComparison::Fastest && __builtin_cpu_supports("avx512vpopcntdq"))
        return closeWide;
    if (comparison != HashComparison::Plain && __builtin_cpu_supports("popcnt"))
        return closePopcnt;
#else
    (void)comparison;
#endif
    return closePlain;
}

struct ScanInput {
    const std::vector<Chunk>* chunks;
    size_t chunk;
    const Buckets* buckets;
    const std::vector<std::vector<std::uint32_t>>* masks;
    int threshold;
    CloseFn close;
    Near* near;
};

// The pairs of one chunk's close buckets whose whole hashes are within the threshold. A
// pair close on several chunks is reported by the first of them only.
//
// Most buckets hold one or two hashes, so comparing bucket with bucket would be all loop
// overhead: the neighbours of a bucket are first copied into one list, a few entries at a
// time whatever their number, and the bucket's hashes are then run along that list a few
// at a time, so that each part of it is loaded once for them.
KALMORA_WITH_POPCNT
void scanChunk(const ScanInput& in, std::vector<std::pair<int, int>>& pairs)
{
    const std::vector<Chunk>& chunks = *in.chunks;
    const Buckets& b = *in.buckets;
    const int threshold = in.threshold;
    const auto report = [&](std::uint64_t diff, int i, int j) {
        for (size_t c = 0; c < in.chunk; ++c)
            if (chunks[c].radius >= 0 && std::popcount(chunkValue(diff, chunks[c])) <= chunks[c].radius)
                return;
        pairs.emplace_back(i, j);
    };
    const int* offsets = b.offsets.data();
    const std::uint64_t* hashes = b.hashes.get();
    const int* items = b.items.get();
    std::uint64_t* nearHashes = in.near->hashes.get();
    int* nearItems = in.near->items.get();
    std::uint32_t* found = in.near->found.get();
    const std::uint32_t buckets = std::uint32_t(b.offsets.size() - 1);
    for (std::uint32_t v = 0; v < buckets; ++v) {
        const int from = offsets[v], to = offsets[v + 1];
        if (from == to)
            continue;
        for (int x = from; x < to; ++x)
            for (int y = x + 1; y < to; ++y)
                if (const std::uint64_t diff = hashes[x] ^ hashes[y]; std::popcount(diff) <= threshold)
                    report(diff, items[x], items[y]);
        size_t count = 0;
        for (size_t top = 0; top < in.masks->size(); ++top) {
            if ((v >> top) & 1)
                continue;
            for (const std::uint32_t mask : (*in.masks)[top]) {
                const std::uint32_t u = v ^ mask;
                const int start = offsets[u], size = offsets[u + 1] - start;
                for (int k = 0; k < size; k += kCopyStep)
                    for (int s = 0; s < kCopyStep; ++s) {
                        nearHashes[count + size_t(k + s)] = hashes[start + k + s];
                        nearItems[count + size_t(k + s)] = items[start + k + s];
                    }
                count += size_t(size);
            }
        }
        for (int x = from; x < to; x += kOwnStep) {
            const size_t close = in.close(hashes + x, std::min(kOwnStep, to - x), nearHashes, count, threshold, found);
            for (size_t f = 0; f < close; ++f) {
                const size_t k = found[f] / kOwnStep;
                const int own = x + int(found[f] % kOwnStep);
                report(hashes[own] ^ nearHashes[k], items[own], nearItems[k]);
            }
        }
    }
}

// Union-find over the signatures' indexes; the root of a set is its smallest index, so a
// parent is never above its child. It takes over an array of at least n places.
struct Sets {
    std::unique_ptr<int[]> parent;
    Sets(std::unique_ptr<int[]> memory, size_t n) : parent(std::move(memory))
    {
        std::iota(parent.get(), parent.get() + n, 0);
    }
    int root(int i)
    {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    }
    void join(int a, int b)
    {
        a = root(a);
        b = root(b);
        if (a != b)
            parent[size_t(std::max(a, b))] = std::min(a, b);
    }
};

} // namespace

std::vector<std::vector<int>> GroupSignatures(const std::vector<PictureSignature>& signatures, int threshold,
                                              HashComparison comparison)
{
    const size_t n = signatures.size();
    if (n < 2 || threshold < 0)
        return {};
    threshold = std::min(threshold, 63);
    // Few large chunks look at few buckets but pair many hashes in each; past 22 bits a
    // chunk's bucket table alone would outweigh the pictures.
    std::vector<Chunk> chunks;
    double best = 0;
    for (int count = 3; count <= 16; ++count) {
        std::vector<Chunk> candidate = chunksFor(count, threshold);
        const double cost = scanCost(n, candidate);
        if (chunks.empty() || cost < best) {
            best = cost;
            chunks = std::move(candidate);
        }
    }
    std::vector<std::uint64_t> hashes(n);
    for (size_t i = 0; i < n; ++i)
        hashes[i] = signatures[i].hash;
    std::vector<std::pair<int, int>> pairs;
    static const CloseFn fastest = closeFor(HashComparison::Fastest);
    const CloseFn close = comparison == HashComparison::Fastest ? fastest : closeFor(comparison);
    Buckets buckets(n);
    Near near(n);
    for (size_t c = 0; c < chunks.size(); ++c) {
        if (chunks[c].radius < 0)
            continue;
        buckets.fillWith(hashes, chunks[c]);
        const auto masks = masksByTopBit(chunks[c].bits, chunks[c].radius);
        scanChunk({&chunks, c, &buckets, &masks, threshold, close, &near}, pairs);
    }
    // Each page of fresh memory costs a fault, which for many signatures weighs more than the
    // work done in it: the sets take over the bucket arrays' indexes, touched all through.
    Sets sets(std::move(buckets.items), n);
    // The pairs come in the order of their buckets, so each needs two signatures from anywhere
    // in a list of many megabytes: they are fetched some pairs ahead, which lets the fetches
    // overlap instead of waiting out each in turn.
    constexpr size_t kAhead = 8;
    const auto fetch = [&](int i) {
        const char* at = reinterpret_cast<const char*>(&signatures[size_t(i)]);
        for (size_t line = 0; line < sizeof(PictureSignature); line += 64)
            __builtin_prefetch(at + line);
    };
    for (size_t p = 0; p < std::min(kAhead, pairs.size()); ++p) {
        fetch(pairs[p].first);
        fetch(pairs[p].second);
    }
    for (size_t p = 0; p < pairs.size(); ++p) {
        if (p + kAhead < pairs.size()) {
            fetch(pairs[p + kAhead].first);
            fetch(pairs[p + kAhead].second);
        }
        const auto [i, j] = pairs[p];
        if (sets.root(i) != sets.root(j) && SignatureDistance(signatures[size_t(i)], signatures[size_t(j)]) <= threshold)
            sets.join(i, j);
    }
    // Members by set, in index order: each index's root (its parent is final already, being
    // smaller), the sets' sizes, then the members placed. A root's count becomes -1 - its group.
    int* root = sets.parent.get();
    std::vector<int> count(n, 0);
    for (size_t i = 0; i < n; ++i)
        ++count[size_t(root[i] = root[root[i]])];
    std::vector<std::vector<int>> groups;
    for (size_t i = 0; i < n; ++i) {
        int& c = count[size_t(root[i])];
        if (c == 1)
            continue;
        if (c > 1) {
            groups.emplace_back().reserve(size_t(c));
            c = -int(groups.size());
        }
        groups[size_t(-1 - c)].push_back(int(i));
    }
    return groups;
}

} // namespace kalmora
