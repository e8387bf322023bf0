/*
 * Checks how the first four lines of a data file become channel labels, names, memos and units,
 * with code page 932 bytes passed through undecoded. Most tests write bytes into a temporary
 * folder, read them with ReadDataFileHeader and compare the two halves of the result: the grid
 * rows, which keep each text whole, and the channel table, whose texts are cut to a slot of 49
 * bytes. A file that cannot be used gives a message and an empty header instead. The cutting and
 * the table numbers are also tested on their own.
 */
#include "DataFile.h"
#include "TestSupport.h"
#include "TextSlot.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

namespace quillon {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QUILLON_FIXTURES) / "data";

// Code page 932 bytes of the Japanese texts used below.
#define NI "\x89\xD7" // 荷
// These are macros so that they join neighbouring literals at compile time. The break between
// literals also ends a hex escape: in MEMO "6" the digit stays a character of its own instead of
// extending \x82.
#define JU "\x8F\x64" // 重
#define SAIKA "\x8D\xDA\x89\xD7" // 載荷
#define MEMO "\x83\x81\x83\x82" // メモ

struct Column {
    std::string label, name, memo, unit;
};

struct HeaderCase {
    const char* name;
    std::string bytes;
    std::vector<Column> columns;
};

// Compares the table with the uncut texts, so it suits only columns of at most 49 bytes. The size
// assertions come first because the loop indexes every vector by the expected count; a failed one
// leaves this function but not the calling test.
void ExpectHeader(const DataFileHeader& header, const std::vector<Column>& columns)
{
    const ChannelTable& table = header.table;
    ASSERT_EQ(table.DataChannelCount, static_cast<int>(columns.size()));
    ASSERT_EQ(table.PointName.size(), columns.size());
    ASSERT_EQ(table.ChannelMemo.size(), columns.size());
    ASSERT_EQ(table.ChannelUnit.size(), columns.size());
    ASSERT_EQ(header.rows.size(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i));
        const Column& c = columns[i];
        // A grid row has six cells: the table number counted from 1, the four header texts, and a
        // last cell that is empty after reading.
        EXPECT_EQ(header.rows[i],
            (ChannelGridRow {
                TableNumberText(static_cast<int>(i + 1)), c.label, c.name, c.memo, c.unit, "" }));
        EXPECT_EQ(table.PointName[i], c.name);
        EXPECT_EQ(table.ChannelMemo[i], c.memo);
        EXPECT_EQ(table.ChannelUnit[i], c.unit);
    }
}

TEST(DataFileTest, ReadsTheFourHeaderLines)
{
    const HeaderCase cases[] = {
        { "three channels", "1CH,2CH,3CH\r\n" SAIKA ",B,C\r\n" MEMO ",m2,m3\r\nkN,mm,mm\r\n1,2,3\r\n",
            { { "1CH", SAIKA, MEMO, "kN" }, { "2CH", "B", "m2", "mm" }, { "3CH", "C", "m3", "mm" } } },
        { "blanks kept", " 1CH ,2CH\n  a ,\tb\n\n mm ,\n",
            { { " 1CH ", "  a ", "", " mm " }, { "2CH", "\tb", "", "" } } },
        { "trailing comma adds an empty column", "1CH,2CH,\nA,B,C\nm,n,o\nu,v,w\n",
            { { "1CH", "A", "m", "u" }, { "2CH", "B", "n", "v" }, { "", "C", "o", "w" } } },
        { "short header lines give empty texts", "1CH,2CH,3CH\nA\nm,n\nu,v,w\n",
            { { "1CH", "A", "m", "u" }, { "2CH", "", "n", "v" }, { "3CH", "", "", "w" } } },
        { "surplus fields ignored", "1CH\nA,B\nm,n,o\nu,v\n", { { "1CH", "A", "m", "u" } } },
        { "one line only", "1CH,2CH", { { "1CH", "", "", "" }, { "2CH", "", "", "" } } },
        { "two lines", "1CH,2CH\nA,B\n", { { "1CH", "A", "", "" }, { "2CH", "B", "", "" } } },
        { "empty line 1 is one column", "\nA,B\n", { { "", "A", "", "" } } },
        { "carriage returns dropped inside fields", "1\rCH,2CH\r\r\nA\r,B\r\n",
            { { "1CH", "A", "", "" }, { "2CH", "B", "", "" } } },
        { "ctrl-z ends the header", "1CH,2CH\nA,B\x1Am,n\n",
            { { "1CH", "A", "", "" }, { "2CH", "B", "", "" } } },
    };
    test::TempDir dir;
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFileBytes(dir / "data.csv", c.bytes);
        const DataFileHeaderResult result = ReadDataFileHeader(dir / "data.csv");
        ASSERT_FALSE(result.error.has_value());
        ExpectHeader(result.header, c.columns);
    }
}

TEST(DataFileTest, CrLfAndBareLineFeedsLoadIdentically)
{
    const DataFileHeaderResult crlf = ReadDataFileHeader(kFixtures / "six-columns.csv");
    const DataFileHeaderResult lf = ReadDataFileHeader(kFixtures / "six-columns-lf.csv");
    ASSERT_FALSE(crlf.error.has_value());
    ASSERT_FALSE(lf.error.has_value());
    EXPECT_EQ(crlf.header.rows, lf.header.rows);
    EXPECT_EQ(crlf.header.table.PointName, lf.header.table.PointName);
    EXPECT_EQ(crlf.header.table.ChannelMemo, lf.header.table.ChannelMemo);
    EXPECT_EQ(crlf.header.table.ChannelUnit, lf.header.table.ChannelUnit);
    ASSERT_EQ(crlf.header.table.DataChannelCount, 6);
    // The two results are already known to be equal, so these exact rows hold for both files. The
    // name is 変位２ with a blank on each side, which must not be trimmed.
    EXPECT_EQ(
        crlf.header.rows[2], (ChannelGridRow { "   3", "3CH", " \x95\xCF\x88\xCA\x82\x51 ", "", "mm", "" }));
    EXPECT_EQ(crlf.header.rows[5], (ChannelGridRow { "   6", "6CH", "\x8E\x9E\x8A\xD4", MEMO "6", "s", "" }));
}

TEST(DataFileTest, LongHeaderFieldsAreShownWholeAndStoredCutAtACharacterBoundary)
{
    std::string twentyFour;
    for (int i = 0; i < 24; ++i)
        twentyFour += NI;
    const std::string oddName = twentyFour + "A" JU; // 51 bytes: 重 would straddle byte 49
    const std::string evenName = twentyFour + JU; // 50 bytes: 重 is bytes 49 and 50
    const std::string ascii(60, 'x');
    test::TempDir dir;
    test::WriteFileBytes(
        dir / "data.csv", "1CH,2CH,3CH\r\n" + oddName + "," + evenName + "," + ascii + "\r\n");
    const DataFileHeaderResult result = ReadDataFileHeader(dir / "data.csv");
    ASSERT_FALSE(result.error.has_value());
    ASSERT_EQ(result.header.rows.size(), 3u);
    EXPECT_EQ(result.header.rows[0][2], oddName);
    EXPECT_EQ(result.header.rows[1][2], evenName);
    EXPECT_EQ(result.header.rows[2][2], ascii);
    // In the odd name 48 bytes of 荷 and the A fill the 49 bytes exactly. In the even name byte 49
    // is the first half of 重, so the whole character goes and 48 bytes remain. Plain ASCII is cut
    // at 49.
    EXPECT_EQ(result.header.table.PointName[0], twentyFour + "A");
    EXPECT_EQ(result.header.table.PointName[1], twentyFour);
    EXPECT_EQ(result.header.table.PointName[2], std::string(49, 'x'));
}

TEST(DataFileTest, TextSlotCutsAtCharacterBoundaries)
{
    // Where to cut depends on the bytes before it, not on the last byte alone: D7 is the second
    // half of 荷 after 89 but a half-width katakana when it stands by itself.
    const struct {
        const char* name;
        std::string text;
        std::string slot;
    } cases[] = {
        { "short text stays", "kN", "kN" },
        { "49 bytes stay", std::string(49, 'a'), std::string(49, 'a') },
        { "50 bytes lose one", std::string(50, 'a'), std::string(49, 'a') },
        { "double-byte character ending at byte 49", std::string(47, 'a') + NI + "b",
            std::string(47, 'a') + NI },
        { "double-byte character straddling byte 49", std::string(48, 'a') + NI, std::string(48, 'a') },
        { "half-width katakana is one byte", std::string(48, 'a') + "\xB6\xB7",
            std::string(48, 'a') + "\xB6" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToTextSlot(c.text), c.slot);
    }
}

TEST(DataFileTest, FilesThatCannotBeReadGiveTheirMessage)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "empty.csv", "");
#ifndef _WIN32
    // Asserted because a pipe that was not created would count as a missing file, which gives the
    // same message, and the case would pass without testing anything.
    ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
#endif
    // The literal is split because \x1A followed directly by 1C would be read as one longer hex
    // escape.
    test::WriteFileBytes(dir / "ctrl-z.csv",
        "\x1A"
        "1CH,2CH\r\n");
    const struct {
        const char* name;
        std::filesystem::path path;
        Message message;
    } cases[] = {
        { "missing file", dir / "missing.csv", messages::DataFileOpenFailed(dir / "missing.csv") },
        { "a folder", dir.path(), messages::DataFileOpenFailed(dir.path()) },
        { "zero bytes", dir / "empty.csv", messages::DataFileEmpty(dir / "empty.csv") },
        { "ctrl-z before anything", dir / "ctrl-z.csv", messages::DataFileEmpty(dir / "ctrl-z.csv") },
#ifndef _WIN32
        // Opening a pipe would wait for a writer; it is refused at once.
        { "a pipe", dir / "pipe.csv", messages::DataFileOpenFailed(dir / "pipe.csv") },
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFileHeaderResult result = ReadDataFileHeader(c.path);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(*result.error, c.message);
        EXPECT_EQ(result.header.table.DataChannelCount, 0);
        EXPECT_TRUE(result.header.rows.empty());
    }
    // The loop compares against messages built by the same functions, so a changed wording would
    // pass there; this line pins the text itself, with its three full-width spaces before the line
    // break.
    EXPECT_EQ(messages::DataFileEmpty(dir / "empty.csv").text,
        "データファイルにデータがありません　　　\n" + messages::DisplayPath(dir / "empty.csv"));
}

TEST(DataFileTest, LoadsTheSampleDataFile)
{
    const DataFileHeaderResult result
        = ReadDataFileHeader(std::filesystem::path(QUILLON_SAMPLES) / u8"載荷試験サンプル.csv");
    ASSERT_FALSE(result.error.has_value());
    const DataFileHeader& header = result.header;
    ASSERT_EQ(header.table.DataChannelCount, 20);
    EXPECT_EQ(header.rows[0],
        (ChannelGridRow { "   1", "1CH", SAIKA "\x93\x5F" NI JU, // 載荷点荷重
            "\x83\x8D\x81\x5B\x83\x68\x83\x5A\x83\x8B LC-500kN", "kN", "" }));
    // Rows count from 0, so index 11 is channel 12 and index 19 the last of the twenty.
    EXPECT_EQ(header.rows[11][1], "12CH");
    EXPECT_EQ(header.table.ChannelUnit[11], "\x83\xCA"); // μ
    EXPECT_EQ(header.rows[19][0], "  20");
    EXPECT_EQ(header.table.ChannelUnit[19], "s");
}

TEST(DataFileTest, TableNumbersAreRightAlignedInFour)
{
    // Four is a minimum width: 2000 fills it without padding, and 12345 grows to five characters
    // instead of losing a digit.
    EXPECT_EQ(TableNumberText(1), "   1");
    EXPECT_EQ(TableNumberText(16), "  16");
    EXPECT_EQ(TableNumberText(100), " 100");
    EXPECT_EQ(TableNumberText(2000), "2000");
    EXPECT_EQ(TableNumberText(12345), "12345");
}

} // namespace
} // namespace quillon
