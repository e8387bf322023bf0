// Telling a data or configuration file from one that is not what the user
// thinks: binary bytes, bytes no code page 932 character has, or UTF-8 text.
#include "FileKind.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

using namespace std::string_literals;

struct SignCase {
    const char* name;
    std::string bytes;
    std::size_t lines;
    FileKindSign sign;
};

// "荷重" in code page 932 (89 D7 8F 64) and in UTF-8 (E8 8D B7 E9 87 8D).
const std::string kCp932Load = "\x89\xD7\x8F\x64";
const std::string kUtf8Load = "\xE8\x8D\xB7\xE9\x87\x8D";

const SignCase kSignCases[] = {
    { "AsciiHeader", "1CH,2CH\r\nload,disp\r\n,\r\nkN,mm\r\n1,2\r\n", 4, FileKindSign::None },
    { "Cp932Names", "1CH\r\n" + kCp932Load + "\r\n\r\nkN\r\n", 4, FileKindSign::None },
    { "Cp932BackslashTrail", "1CH\r\n\x95\x5C\x83\x5C\r\n", 4, FileKindSign::None }, // 表ソ
    { "HalfWidthKatakana", "1CH\r\n\xC3\xDE\xB0\xC0\r\n", 4, FileKindSign::None }, // ﾃﾞｰﾀ
    { "NecExtension", "1CH\r\n\x87\x40\r\n", 4, FileKindSign::None }, // ①
    { "CtrlZAtTheEnd", "1CH\r\n\x1A", 4, FileKindSign::None },
    { "Empty", "", 4, FileKindSign::None },
    { "Utf8Names", "1CH\r\n" + kUtf8Load + "\r\n\r\nkN\r\n", 4, FileKindSign::Utf8 },
    { "Utf8WithByteOrderMark",
        "\xEF\xBB\xBF"
        "1CH\r\n",
        4, FileKindSign::Utf8 },
    { "Utf8DegreeSign",
        "1CH\r\nT\r\n\r\n\xC2\xB0"
        "C\r\n",
        4, FileKindSign::Utf8 },
    { "Utf8ConfigurationMagic", "\xE6\xA7\x8B\xE6\x88\x90\r\nmemo\r\nT,1\r\n", 2, FileKindSign::Utf8 },
    { "NulInHeader", "1CH\r\nab\0c\r\n"s, 4, FileKindSign::NotText },
    { "PngSignatureAndHeaderChunk", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x20"s, 4, FileKindSign::NotText },
    { "LeadByteBeforeLineEnd", "1CH\r\n\x89\r\n", 4, FileKindSign::NotText },
    { "LeadByteBeforeABlank", "1CH\r\n\x82 x\r\n", 4, FileKindSign::NotText },
    { "NulBelowTheHeaderIsNotLookedAt", "1CH\r\na\r\nb\r\nc\r\n1\0"s, 4, FileKindSign::None },
    { "Utf8BelowTheConfigurationHeader", "cfg\r\nmemo\r\nT,1," + kUtf8Load + "\r\n", 2, FileKindSign::None },
};

class InspectHeaderBytesTest : public testing::TestWithParam<SignCase> { };

TEST_P(InspectHeaderBytesTest, TellsTheSignOfTheHeaderLines)
{
    const SignCase& c = GetParam();
    EXPECT_EQ(InspectHeaderBytes(c.bytes, c.lines), c.sign);
}

INSTANTIATE_TEST_SUITE_P(FileKind, InspectHeaderBytesTest, testing::ValuesIn(kSignCases),
    [](const testing::TestParamInfo<SignCase>& info) { return std::string(info.param.name); });

TEST(FileKind, WarningTextsAreTheSystemsOwn)
{
    EXPECT_EQ(FileKindWarning(FileKindSign::None), std::nullopt);
    EXPECT_EQ(FileKindWarning(FileKindSign::NotText)->text, "データファイルではない可能性があります");
    EXPECT_EQ(FileKindWarning(FileKindSign::Utf8)->text,
        "UTF-8 で保存されたファイルのようです。コード ページ 932 (Shift-JIS) で保存してください");
}

TEST(FileKind, CheckReadsTheFileAndSaysNothingForAMissingOne)
{
    test::TempDir dir;
    const std::filesystem::path picture = dir / "picture.csv";
    test::WriteFileBytes(picture, "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"s);
    EXPECT_EQ(CheckFileKind(picture, kHeaderLines), messages::NotDataFile());
    const std::filesystem::path utf8 = dir / "utf8.csv";
    test::WriteFileBytes(utf8, "1CH\r\n" + kUtf8Load + "\r\n");
    EXPECT_EQ(CheckFileKind(utf8, kHeaderLines), messages::Utf8File());
    EXPECT_EQ(CheckFileKind(dir / "missing.csv", kHeaderLines), std::nullopt);
}

TEST(FileKind, ALongLineIsCutAtALineEndNotInsideACharacter)
{
    // Line 4 runs past the 64 KiB read in code page 932 pairs, the read
    // ending after the first byte of a pair (11 bytes before it, 65525
    // after): what is inspected ends at line 3.
    test::TempDir dir;
    const std::filesystem::path path = dir / "long.csv";
    std::string bytes = "1CH\r\n\r\nab\r\n";
    while (bytes.size() < 70 * 1024)
        bytes += kCp932Load;
    test::WriteFileBytes(path, bytes + "\r\n");
    EXPECT_EQ(CheckFileKind(path, kHeaderLines), std::nullopt);
}

} // namespace
} // namespace quillon
