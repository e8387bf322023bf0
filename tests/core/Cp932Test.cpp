// Decoding code page 932 for the terminal: Microsoft's table, not the strict
// JIS one, and a clear U+FFFD for every byte that is no character.
#include "Cp932.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

// U+FF5E is easily mistaken for the wave dash U+301C, which the strict JIS mapping gives for the
// same bytes 81 60; the byte escapes in the expected text pin the Microsoft choice.
TEST(Cp932ToUtf8, DecodesTheMicrosoftTableCharactersOfTheFixture)
{
    const std::string bytes
        = test::ReadFileBytes(std::filesystem::path(QUILLON_FIXTURES) / "cli" / "cp932-characters.txt");
    // ① ㈱ ㈱ 髙 髙 纊 ～(U+FF5E) ＼(U+FF3C) \ ~ ｱｲｳｰﾟ 表 ソ, CR LF kept as they are.
    EXPECT_EQ(Cp932ToUtf8(bytes), "①㈱㈱髙髙纊\xEF\xBD\x9E\xEF\xBC\xBC\\~ｱｲｳｰﾟ表ソ\r\n");
}

struct DecodeCase {
    // Becomes part of the test's name, so it must be unique in the list and hold no blanks or
    // punctuation.
    const char* name;
    // A plain literal ends at its first NUL when it becomes a string, so bytes with a NUL among
    // them need an explicit length, as in AsciiUnchanged.
    std::string bytes;
    std::string utf8;
};

class Cp932DecodeTest : public testing::TestWithParam<DecodeCase> { };

TEST_P(Cp932DecodeTest, GivesTheUtf8Text)
{
    EXPECT_EQ(Cp932ToUtf8(GetParam().bytes), GetParam().utf8);
}

const std::string kReplacement = "\xEF\xBF\xBD";

// A lead byte whose follower cannot end a pair gives U+FFFD alone, and the follower is decoded
// afresh: 88 2C 35 becomes U+FFFD and ",5", so the comma survives. In an unassigned pair the
// second byte decides: 85 40 keeps the @, 85 80 is swallowed whole. The user-defined rows F0 to F9
// hold 188 characters each, 1880 in all, so F0 40 is U+E000 and F9 FC is U+E757.
INSTANTIATE_TEST_SUITE_P(Cases, Cp932DecodeTest,
    testing::Values(DecodeCase { "Empty", "", "" },
        DecodeCase {
            "AsciiUnchanged", std::string("1CH,kN\t-3.5\0x", 12), std::string("1CH,kN\t-3.5\0x", 12) },
        DecodeCase { "BackslashAndTildeStayAscii", "C:\\data\\~1", "C:\\data\\~1" },
        DecodeCase { "SecondByte5CIsPartOfTheCharacter", "\x95\x5C\x8E\xA6", "表示" },
        DecodeCase { "WaveDashIsFullWidthTilde", "\x81\x60", "\xEF\xBD\x9E" },
        DecodeCase { "FullWidthReverseSolidus", "\x81\x5F", "\xEF\xBC\xBC" },
        DecodeCase { "IdeographicSpace", "\x81\x40", "\xE3\x80\x80" },
        DecodeCase { "DegreeCelsiusAndMu", "\x81\x8E\x83\xCA", "℃μ" },
        DecodeCase { "HalfWidthKatakanaFirstAndLast", "\xA1\xDF", "｡ﾟ" },
        DecodeCase { "NecRow13", "\x87\x40\x87\x54\x87\x8A", "①Ⅰ㈱" },
        DecodeCase { "IbmExtensionRows", "\xFA\x40\xFB\xFC\xFC\x4B", "ⅰ髙黑" },
        DecodeCase { "NecSelectedIbmRows", "\xED\x40\xEE\xEC\xEE\xEF", "纊黑ⅰ" },
        DecodeCase { "UserDefinedRowsArePrivateUse", "\xF0\x40\xF9\xFC", "\xEE\x80\x80\xEE\x9D\x97" },
        DecodeCase { "SingleBytesOutsideTheLeadRanges", "\x80\xA0\xFD\xFE\xFF",
            "\xC2\x80\xEF\xA3\xB0\xEF\xA3\xB1\xEF\xA3\xB2\xEF\xA3\xB3" },
        DecodeCase { "LeadByteAtTheEnd", "ab\x88", "ab" + kReplacement },
        DecodeCase { "LeadByteBeforeAComma", "\x88,5", kReplacement + ",5" },
        DecodeCase { "LeadByteBeforeByteThatCannotEndAPair", "\x81\x7F@", kReplacement + "\x7F@" },
        DecodeCase { "LeadByteBeforeFD", "\x81\xFD", kReplacement + "\xEF\xA3\xB1" },
        DecodeCase { "UnassignedPairWithAsciiSecondByteKeepsIt", "\x85\x40x", kReplacement + "@x" },
        DecodeCase { "UnassignedPairWithHighSecondByteIsOneCharacter", "\x85\x80x", kReplacement + "x" },
        DecodeCase { "UnassignedPairInRowEB", "\xEB\x9F", kReplacement }),
    [](const testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

// File names and header lines are told apart as UTF-8 or code page 932 by
// this test; code page 932 text is almost never well-formed UTF-8.
TEST(IsUtf8, TakesOnlyWellFormedUtf8)
{
    // The overlong, surrogate and beyond-range cases have a valid pattern of lead and continuation
    // bytes, so only a check of the value rejects them: C0 AF would be 2F, ED A0 80 U+D800, F4 90
    // 80 80 U+110000. The code page 932 text fails on its first byte, since 8D can only continue a
    // character.
    const struct {
        const char* name;
        std::string_view bytes;
        bool utf8;
    } cases[] = {
        { "empty", "", true },
        { "ASCII", "1CH,kN", true },
        { "Japanese in UTF-8", "\xE8\xBC\x89\xE8\x8D\xB7", true }, // 載荷
        { "four bytes", "\xF0\x9F\x98\x80", true },
        { "the same in code page 932", "\x8D\xDA\x89\xD7", false },
        { "stray continuation byte", "a\x80", false },
        { "overlong slash", "\xC0\xAF", false },
        { "overlong three bytes", "\xE0\x80\xAF", false },
        { "surrogate", "\xED\xA0\x80", false },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", false },
        { "cut at the end", "\xE8\xBC", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8);
    }
}

} // namespace
} // namespace quillon
