// Texts from the files are shown through the Microsoft table of code page 932.
#include "Cp932Text.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

namespace quillon::ui::test {
namespace {

// One row of the decoding table: bytes go through FromCp932, shown is the UTF-16 text that must
// come back, and name becomes the test's suffix. bytes is built from a plain literal, so a case
// holding a zero byte would end there.
struct DecodingCase {
    const char* name;
    std::string bytes;
    const char16_t* shown;
};

class Cp932TextTest : public testing::TestWithParam<DecodingCase> { };

TEST_P(Cp932TextTest, ShowsTheCharacterWindowsWrote)
{
    EXPECT_EQ(FromCp932(GetParam().bytes), QString::fromUtf16(GetParam().shown));
}

// The suffix comes from name, so a new case needs a unique name of letters and digits only.
// Several cases turn on the byte 5C: alone it is a backslash, but after a lead byte, as in 95 5C,
// it is the second half of one character. A lead byte with nothing after it becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(Characters, Cp932TextTest,
    testing::Values(DecodingCase { "ascii", "1CH,kN", u"1CH,kN" },
        DecodingCase { "backslash",
            "C:\x5C"
            "data",
            u"C:\\data" },
        DecodingCase { "fullWidthBackslash", "\x81\x5F", u"\uFF3C" },
        DecodingCase { "waveDash", "\x81\x60", u"\uFF5E" },
        DecodingCase { "circledOne", "\x87\x40", u"\u2460" },
        DecodingCase { "parenthesizedKabushiki", "\x87\x8A", u"\u3231" },
        DecodingCase { "ibmExtensionTaka", "\xFB\xFC", u"\u9AD9" },
        DecodingCase { "necSelectedTaka", "\xEE\xE0", u"\u9AD9" },
        DecodingCase { "trailByte5C", "\x95\x5C\x83\x5C", u"表ソ" },
        DecodingCase { "magic", "\x8D\x5C\x90\xAC\x83\x74\x83\x40\x83\x43\x83\x8B", u"構成ファイル" },
        DecodingCase { "halfWidthKana", "\xB6\xC5", u"ｶﾅ" },
        DecodingCase { "ideographicSpace", "\x81\x40", u"\u3000" },
        DecodingCase { "loneLeadByteAtEnd", "A\x82", u"A\uFFFD" }, DecodingCase { "empty", "", u"" }),
    [](const testing::TestParamInfo<DecodingCase>& info) { return std::string(info.param.name); });

// The fixture file holds the same characters in a data file's header; the
// grid shows them decoded while the channel table keeps the file's bytes.
TEST_F(WindowTest, ChannelGridShowsDecodedHeaderAndKeepsTheBytes)
{
    OpenCopy("decoding.csv");
    const char16_t* names[] = { u"①荷重", u"㈱試験体", u"髙橋", u"～", u"C:\\data", u"＼", u"表ソ" };
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(Cell(form->channelGrid, row, 2), QString::fromUtf16(names[row])) << "row " << row;
    // FB FC and EE E0 both decode to U+9AD9, so the grid's text cannot tell which pair the file
    // held; only the stored bytes can.
    EXPECT_EQ(form->Channels().PointName[2], "\xFB\xFC\x8B\xB4");
    // The literal is split because d and a are hex digits and would otherwise be read as part of
    // the \x escape.
    EXPECT_EQ(form->Channels().PointName[4],
        "C:\x5C"
        "data");
    EXPECT_EQ(form->Channels().PointName[5], "\x81\x5F");
    EXPECT_EQ(form->Channels().PointName[6], "\x95\x5C\x83\x5C");
}

} // namespace
} // namespace quillon::ui::test
