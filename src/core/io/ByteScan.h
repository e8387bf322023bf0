// The byte scans of both exports, in one place: which bytes of a 64-byte
// window of a data file end a field (commas, line feeds, carriage returns),
// how many of them there are, and where the n-th one stands. Each scan is
// written once per family of processors, in its own namespace:
//
//   scan::generic  what every processor of its kind has: SSE2 on x86-64 (it is
//                  part of the x86-64 baseline), 64-bit words elsewhere;
//   scan::avx2     x86-64 processors with AVX2, BMI1/2 and POPCNT, compiled
//                  under a target attribute and chosen when the program runs
//                  (QUILLON_HAVE_AVX2_ROAD, ProcessorHasAvx2());
//   scan::wordwise and scan::bytewise, the plain forms the faster ones are
//                  checked against.
//
// A window is read whole: the caller keeps 64 readable bytes behind the last
// byte it cares about and masks off the bits past it. Private to the core.
#pragma once

#include "ProcessorFeatures.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>


namespace quillon::scan {

// The bytes at which a field of a data file can end, in the 64 bytes from p:
// bit i of each mask is set when p[i] is a comma, a line feed or a carriage
// return respectively.
struct FieldMasks {
    std::uint64_t commas = 0;
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;

    bool operator==(const FieldMasks&) const = default;
};

// ---- Bit tricks on 64-bit words, for every processor ---------------------

// For each byte value, the positions of its set bits in order.
inline constexpr auto kBitsOfByte = [] {
    std::array<std::array<unsigned char, 8>, 256> table {};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned found = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((value >> bit) & 1)
                table[value][found++] = static_cast<unsigned char>(bit);
        }
    }
    return table;
}();

// Bits set in each byte of `x`, one count per byte: the divide-and-conquer
// population count of Warren's "Hacker's Delight" (section 5-1), stopped
// before the bytes are added up.
inline std::uint64_t BitsPerByte(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    return (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
}

// The position of set bit number `index` (from 0, lowest first) of `bits`,
// which has more set bits than `index`. Branch-free, after Vigna's
// "Broadword Implementation of Rank/Select Queries" (2008): the byte counts,
// their running totals by one multiplication, the byte where the total
// passes `index` by a byte-wise comparison, and the bit inside that byte
// from a table.
inline unsigned SelectBit(std::uint64_t bits, unsigned index)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t totals = BitsPerByte(bits) * ones; // byte i: set bits in bytes 0 to i (64 at most)
    // High bit of byte i set when that total is `index` or less.
    const std::uint64_t atOrBelow = ~((totals | highs) - (index + 1) * ones) & highs;
    const auto byte = static_cast<unsigned>(((atOrBelow >> 7) * ones) >> 56);
    const auto before = static_cast<unsigned>(((totals << 8) >> (8 * byte)) & 0xFF);
    return 8 * byte + kBitsOfByte[(bits >> (8 * byte)) & 0xFF][index - before];
}

// The high bit of each byte of `word` that equals `byte`, exactly: the
// zero-byte test of "Hacker's Delight" (section 6-1) that adds 0x7F to the
// low seven bits, so no borrow runs from one byte into the next.
inline std::uint64_t HighBitsWhereEqual(std::uint64_t word, unsigned char byte)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = word ^ (0x0101010101010101ULL * byte);
    return ~(((x & low7) + low7) | x | low7);
}

// Gathers the high bit of byte k into bit k: one multiplication moves each of
// the eight bits to its own place in the top byte, with no carries since the
// partial products never overlap.
inline std::uint64_t GatherHighBits(std::uint64_t highBits)
{
    return ((highBits >> 7) * 0x0102040810204080ULL) >> 56;
}

// ---- Plain forms: the reference the others are checked against -----------

namespace bytewise {

inline FieldMasks FieldMasks64(const char* p)
{
    FieldMasks masks;
    for (int i = 0; i < 64; ++i) {
        if (p[i] == ',')
            masks.commas |= std::uint64_t { 1 } << i;
        if (p[i] == '\n')
            masks.lineFeeds |= std::uint64_t { 1 } << i;
        if (p[i] == '\r')
            masks.returns |= std::uint64_t { 1 } << i;
    }
    return masks;
}

} // namespace bytewise

namespace wordwise {

// Eight bytes at a time in a 64-bit word, for processors without SSE2.
inline FieldMasks FieldMasks64(const char* p)
{
    if constexpr (std::endian::native != std::endian::little) {
        return bytewise::FieldMasks64(p);
    } else {
        FieldMasks masks;
        for (int i = 0; i < 8; ++i) {
            std::uint64_t word;
            std::memcpy(&word, p + 8 * i, 8);
            masks.commas |= GatherHighBits(HighBitsWhereEqual(word, ',')) << (8 * i);
            masks.lineFeeds |= GatherHighBits(HighBitsWhereEqual(word, '\n')) << (8 * i);
            masks.returns |= GatherHighBits(HighBitsWhereEqual(word, '\r')) << (8 * i);
        }
        return masks;
    }
}

} // namespace wordwise

// ---- Every processor of its kind -----------------------------------------

namespace generic {

#ifdef QUILLON_HAVE_SSE2

// The 16 bits of one 16-byte compare, placed at `shift`.
inline std::uint64_t MaskBits(__m128i hits, int shift)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits))) << shift;
}

// The bits of the bytes equal to `byte` among the four 16-byte parts.
inline std::uint64_t MatchBits(__m128i a, __m128i b, __m128i c, __m128i d, __m128i byte)
{
    return MaskBits(_mm_cmpeq_epi8(a, byte), 0) | MaskBits(_mm_cmpeq_epi8(b, byte), 16)
        | MaskBits(_mm_cmpeq_epi8(c, byte), 32) | MaskBits(_mm_cmpeq_epi8(d, byte), 48);
}

inline FieldMasks FieldMasks64(const char* p)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    FieldMasks masks;
    masks.commas = MatchBits(a, b, c, d, _mm_set1_epi8(','));
    masks.lineFeeds = MatchBits(a, b, c, d, _mm_set1_epi8('\n'));
    masks.returns = MatchBits(a, b, c, d, _mm_set1_epi8('\r'));
    return masks;
}

// Only the commas of the 64 bytes from p.
inline std::uint64_t Commas64(const char* p)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    return MatchBits(a, b, c, d, _mm_set1_epi8(','));
}

// The commas of the 16 bytes from p, for the rest of a line too short for a
// whole window.
inline std::uint64_t Commas16(const char* p)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return MaskBits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')), 0);
}

#else

inline FieldMasks FieldMasks64(const char* p)
{
    return wordwise::FieldMasks64(p);
}

inline std::uint64_t Commas64(const char* p)
{
    return wordwise::FieldMasks64(p).commas;
}

#endif

// Bits set in a 64-bit word, without the POPCNT instruction that the
// baseline x86-64 processor lacks (std::popcount would call a library
// routine there): "Hacker's Delight", section 5-1.
inline unsigned CountBits(std::uint64_t x)
{
    return static_cast<unsigned>((BitsPerByte(x) * 0x0101010101010101ULL) >> 56);
}

} // namespace generic

// ---- x86-64 processors with AVX2 ------------------------------------------

#ifdef QUILLON_HAVE_AVX2_ROAD

QUILLON_BEGIN_AVX2_ROAD

namespace avx2 {

inline std::uint64_t MatchBits(__m256i low, __m256i high, __m256i byte)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte)))
        | static_cast<std::uint64_t>(
              static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte))))
        << 32;
}

// A window in two 32-byte compares per byte value.
inline FieldMasks FieldMasks64(const char* p)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    FieldMasks masks;
    masks.commas = MatchBits(low, high, _mm256_set1_epi8(','));
    masks.lineFeeds = MatchBits(low, high, _mm256_set1_epi8('\n'));
    masks.returns = MatchBits(low, high, _mm256_set1_epi8('\r'));
    return masks;
}

inline unsigned CountBits(std::uint64_t x)
{
    return static_cast<unsigned>(__builtin_popcountll(x));
}

} // namespace avx2

QUILLON_END_AVX2_ROAD

// Whether this processor runs the avx2 forms. Asked once, then remembered.
inline bool ProcessorHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
            && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }();
    return has;
}

#endif

} // namespace quillon::scan
