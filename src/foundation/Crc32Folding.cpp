// CRC-32 (zlib's) by carry-less multiplication on 512-bit vectors, chosen at run time where
// the processor has it; elsewhere the linked library's CRC. Kept apart from FileCrc.cpp so
// the CRC benchmark can build both without the GUI toolkit.

#include "foundation/FileUtils.h"

#include <array>
#include <cstring>

#include <zlib.h>

#ifdef KALMORA_HAVE_ISAL
#include <isa-l/crc.h>
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KALMORA_CRC_FOLDING 1
#include <immintrin.h>
#endif

namespace kalmora {

uint32_t Crc32Zlib(uint32_t crc, const unsigned char* data, size_t size)
{
    return uint32_t(::crc32_z(crc, data, size));
}

uint32_t Crc32Library(uint32_t crc, const unsigned char* data, size_t size)
{
#ifdef KALMORA_HAVE_ISAL
    return ::crc32_gzip_refl(crc, data, uint64_t(size));
#else
    return Crc32Zlib(crc, data, size);
#endif
}

#ifdef KALMORA_CRC_FOLDING

namespace {

// x^n mod P for the CRC's polynomial, as bits of x^0..x^31.
constexpr uint32_t xPowerModP(unsigned n)
{
    uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (uint64_t(1) << 32))
            r ^= 0x104C11DB7u;
    }
    return uint32_t(r);
}

constexpr uint32_t reflect32(uint32_t v)
{
    uint32_t r = 0;
    for (int i = 0; i < 32; ++i)
        r |= ((v >> i) & 1u) << (31 - i);
    return r;
}

// A 128-bit lane of bytes holds x^127 in the first byte's lowest bit, so its low half is
// H·x^64 and its high half L. Moving the lane `bits` further on is multiplying by x^bits:
// H by x^(bits+64) mod P, L by x^bits mod P. The carry-less product of two such halves
// comes out one degree short of the lane's order, hence the exponents one less.
constexpr uint64_t laneFactor(unsigned exponent)
{
    return uint64_t(reflect32(xPowerModP(exponent - 1))) << 32;
}

struct FoldPair {
    uint64_t high, low;  // the factors for the lane's first and second halves
};

constexpr FoldPair foldBy(unsigned bits)
{
    return {laneFactor(bits + 64), laneFactor(bits)};
}

// Eight 512-bit accumulators take 512 bytes a round, each lane moving 4096 bits on: enough
// multiplications in flight to hide their latency.
constexpr int kAccumulators = 8;
constexpr size_t kRound = 64 * kAccumulators;
constexpr FoldPair kFoldRound = foldBy(8 * kRound);

// Accumulator k onto the last one, (kAccumulators - 1 - k) * 512 bits on.
constexpr std::array<FoldPair, kAccumulators - 1> accumulatorFolds()
{
    std::array<FoldPair, kAccumulators - 1> folds{};
    for (int k = 0; k < kAccumulators - 1; ++k)
        folds[size_t(k)] = foldBy(unsigned(kAccumulators - 1 - k) * 512);
    return folds;
}
constexpr auto kFoldAccumulator = accumulatorFolds();
constexpr std::array<FoldPair, 3> kFoldLane = {foldBy(384), foldBy(256), foldBy(128)};

__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i broadcast(FoldPair f)
{
    const auto h = int64_t(f.high), l = int64_t(f.low);
    return _mm512_set_epi64(l, h, l, h, l, h, l, h);
}

// acc moved on by the factors, then xored with next.
__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i fold(__m512i acc, __m512i factors, __m512i next)
{
    const __m512i high = _mm512_clmulepi64_epi128(acc, factors, 0x00);
    const __m512i low = _mm512_clmulepi64_epi128(acc, factors, 0x11);
    return _mm512_ternarylogic_epi64(high, low, next, 0x96);
}

// Needs at least kRound bytes; returns zlib's CRC.
__attribute__((target("avx512f,vpclmulqdq"))) uint32_t crc32Folding512(uint32_t crc, const unsigned char* data,
                                                                        size_t size)
{
    // The register, inverted as zlib keeps it, enters as the first four bytes' xor.
    __m512i acc[kAccumulators];
    for (int k = 0; k < kAccumulators; ++k)
        acc[k] = _mm512_loadu_si512(data + 64 * k);
    acc[0] = _mm512_xor_si512(acc[0], _mm512_castsi128_si512(_mm_cvtsi32_si128(int(~crc))));
    const unsigned char* p = data + kRound;
    const unsigned char* const end = data + size;
    const __m512i round = broadcast(kFoldRound);
    for (; end - p >= std::ptrdiff_t(kRound); p += kRound)
#pragma GCC unroll 8
        for (int k = 0; k < kAccumulators; ++k)
            acc[k] = fold(acc[k], round, _mm512_loadu_si512(p + 64 * k));

    __m512i all = acc[kAccumulators - 1];
    for (int k = 0; k < kAccumulators - 1; ++k)
        all = fold(acc[k], broadcast(kFoldAccumulator[size_t(k)]), all);
    const __m512i laneFactors = _mm512_set_epi64(0, 0, int64_t(kFoldLane[2].low), int64_t(kFoldLane[2].high),
                                                 int64_t(kFoldLane[1].low), int64_t(kFoldLane[1].high),
                                                 int64_t(kFoldLane[0].low), int64_t(kFoldLane[0].high));
    // The last lane stays where it is: its factors are zero and it comes in unmoved.
    alignas(64) unsigned char lanes[2][64];
    _mm512_store_si512(lanes[0], all);
    _mm512_store_si512(lanes[1], fold(all, laneFactors, _mm512_setzero_si512()));
    __m128i last = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[0] + 48));
    for (int lane = 0; lane < 4; ++lane)
        last = _mm_xor_si128(last, _mm_load_si128(reinterpret_cast<const __m128i*>(lanes[1] + 16 * lane)));

    // The sixteen bytes left stand for everything so far: a CRC over them from a zero
    // register is the register after it. The bytes after the last round follow as usual.
    unsigned char tail[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(tail), last);
    const uint32_t sofar = Crc32Library(0xFFFFFFFFu, tail, sizeof tail);
    return Crc32Library(sofar, p, size_t(end - p));
}

bool haveFolding512()
{
    static const bool have = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
    return have;
}

} // namespace

bool Crc32Folding512Available()
{
    return haveFolding512();
}

uint32_t Crc32Folding512(uint32_t crc, const unsigned char* data, size_t size)
{
    if (size < kRound)
        return Crc32Library(crc, data, size);
    return crc32Folding512(crc, data, size);
}

uint32_t Crc32Fast(uint32_t crc, const unsigned char* data, size_t size)
{
    // Short runs are not worth the vector registers' warming up.
    if (size >= kRound && haveFolding512())
        return crc32Folding512(crc, data, size);
    return Crc32Library(crc, data, size);
}

#else

bool Crc32Folding512Available()
{
    return false;
}

uint32_t Crc32Folding512(uint32_t crc, const unsigned char* data, size_t size)
{
    return Crc32Library(crc, data, size);
}

uint32_t Crc32Fast(uint32_t crc, const unsigned char* data, size_t size)
{
    return Crc32Library(crc, data, size);
}

#endif

} // namespace kalmora
