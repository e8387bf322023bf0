// The byte scans of the exports against their plain forms: every family's
// window masks, comma masks and bit counts, and the selection of the n-th
// set bit.
#include "ByteScan.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace quillon {
namespace {

TEST(ByteScan, SelectBitFindsEverySetBitOfAWord)
{
    std::mt19937_64 random(7);
    for (int round = 0; round < 3000; ++round) {
        // Sparse, dense and full words.
        std::uint64_t bits = random();
        if (round % 3 == 1)
            bits |= random() | random();
        else if (round % 3 == 2)
            bits = round % 2 ? ~std::uint64_t { 0 } : bits & random() & random();
        unsigned index = 0;
        for (unsigned bit = 0; bit < 64; ++bit) {
            if ((bits >> bit) & 1) {
                ASSERT_EQ(scan::SelectBit(bits, index++), bit) << std::hex << bits;
            }
        }
    }
}

TEST(ByteScan, EveryFamilyAgreesWithTheByteByByteScan)
{
    std::mt19937 random(1234);
    // The field ends, the Ctrl-Z, blanks, lead and second bytes of double-byte
    // characters (0x2C is never a second byte, but the scan must not care).
    const char alphabet[] = { ',', '\n', '\r', '\x1A', 'a', '1', ' ', '\x89', '\xD7', '\x2C', '\0', '\xFF' };
    std::vector<char> bytes(64 + 256);
    for (int round = 0; round < 2000; ++round) {
        for (char& b : bytes)
            b = round % 2 ? alphabet[random() % sizeof alphabet] : static_cast<char>(random());
        const char* window = bytes.data() + random() % 256;
        const scan::FieldMasks expected = scan::bytewise::FieldMasks64(window);
        ASSERT_EQ(scan::wordwise::FieldMasks64(window), expected);
        ASSERT_EQ(scan::generic::FieldMasks64(window), expected);
        ASSERT_EQ(scan::generic::Commas64(window), expected.commas);
#ifdef QUILLON_HAVE_SSE2
        ASSERT_EQ(scan::generic::Commas16(window), expected.commas & 0xFFFF);
#endif
        const std::uint64_t word = expected.commas ^ expected.lineFeeds << 1;
        ASSERT_EQ(scan::generic::CountBits(word), static_cast<unsigned>(std::popcount(word)));
#ifdef QUILLON_HAVE_AVX2_ROAD
        if (scan::ProcessorHasAvx2()) {
            ASSERT_EQ(scan::avx2::FieldMasks64(window), expected);
            ASSERT_EQ(scan::avx2::CountBits(word), static_cast<unsigned>(std::popcount(word)));
        }
#endif
    }
}

} // namespace
} // namespace quillon
