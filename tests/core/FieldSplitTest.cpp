/*
 * Checks two ways of cutting a line of text at its commas, first over a shared table, then on a
 * list reused for a shorter line and on a very long line. Each table row holds a text with the
 * fields SplitLine and SplitTrimmedLine must give. Both write into the same FieldList, so each
 * call has to replace what the one before left there. Fields copies the list into strings, which
 * compare whole, NUL bytes included.
 */
#include "FieldSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillon {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

struct SplitCase {
    const char* name;
    std::string_view text;
    // The first line feed ends the line, so "a\nb" gives only "a". A comma at the end opens one
    // more field: "a,b,\n" gives three, the last empty.
    std::vector<std::string> plain; // SplitLine
    // Blanks go before a field but stay after it: " 1.5 " becomes "1.5 ". A last field with
    // nothing left is not counted, so ",,\n" gives two, and text after a line feed becomes a
    // further field.
    std::vector<std::string> trimmed; // SplitTrimmedLine
};

std::vector<std::string> Fields(const FieldList& list)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < list.size(); ++i)
        texts.emplace_back(list[i]);
    return texts;
}

// Code page 932 second bytes run from 0x40 up and never hit a comma, but many
// lie in the ASCII range: "表" is 95 5C, "ポ" 83 7C, the ideographic space
// 81 40, "試" 8E 8E.
const SplitCase kSplitCases[] = {
    { "empty text", ""sv, {}, {} },
    { "line feed alone", "\n"sv, { "" }, {} },
    { "one field", "abc\n"sv, { "abc" }, { "abc" } },
    { "no line end", "1.0,2.0"sv, { "1.0", "2.0" }, { "1.0", "2.0" } },
    { "with line end", "1.0,2.0\n"sv, { "1.0", "2.0" }, { "1.0", "2.0" } },
    { "trailing comma", "a,b,\n"sv, { "a", "b", "" }, { "a", "b" } },
    { "only commas", ",,\n"sv, { "", "", "" }, { "", "" } },
    { "comma then blanks", "a, \t\n \n"sv, { "a", " \t" }, { "a" } },
    { "blanks and tab", " 1.5 ,\t2,x\n"sv, { " 1.5 ", "\t2", "x" }, { "1.5 ", "2", "x" } },
    { "inner blanks stay", "a b , c\td\n"sv, { "a b ", " c\td" }, { "a b ", "c\td" } },
    { "text after line feed", "a\nb"sv, { "a" }, { "a", "b" } },
    { "carriage return is a byte", "a,b\r\n"sv, { "a", "b\r" }, { "a", "b\r" } },
    { "leading comma", ",x"sv, { "", "x" }, { "", "x" } },
    { "nul is an ordinary byte", "a\0b,\0\n"sv, { "a\0b"s, "\0"s }, { "a\0b"s, "\0"s } },
    { "shift-jis second bytes", "\x95\x5C,\x83\x7C\x81\x40,\x8E\x8E\n"sv,
        { "\x95\x5C", "\x83\x7C\x81\x40", "\x8E\x8E" }, { "\x95\x5C", "\x83\x7C\x81\x40", "\x8E\x8E" } },
};

TEST(FieldSplitTest, SplitsEveryCaseByteForByte)
{
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.name);
        FieldList fields;
        EXPECT_EQ(SplitLine(c.text, fields), c.plain.size());
        EXPECT_EQ(Fields(fields), c.plain);
        EXPECT_EQ(SplitTrimmedLine(c.text, fields), c.trimmed.size());
        EXPECT_EQ(Fields(fields), c.trimmed);
    }
}

TEST(FieldSplitTest, AShorterLineLeavesNothingOfTheLongerOne)
{
    FieldList fields;
    ASSERT_EQ(SplitLine("1,2,3,4,5\n", fields), 5u);
    ASSERT_EQ(SplitLine("a,b,c\n", fields), 3u);
    EXPECT_EQ(fields[2], "c");
    // Past the count, 3 here, an index reads as empty and not as the "4" of the longer line.
    EXPECT_EQ(fields[3], "");
    EXPECT_EQ(fields[4], "");
    ASSERT_EQ(SplitTrimmedLine("1,2,3,4,5", fields), 5u);
    EXPECT_EQ(SplitTrimmedLine("", fields), 0u);
    EXPECT_EQ(fields.size(), 0u);
    EXPECT_EQ(fields[0], "");
}

TEST(FieldSplitTest, SplitsLongLinesWhole)
{
    // Far beyond the old 2047-byte line, 1025-byte field and 2000-field limits.
    std::string line;
    for (int i = 0; i < 3000; ++i)
        line += std::to_string(i) + ",";
    const std::string longField(20000, 'x');
    line += longField + "\n";
    FieldList fields;
    // 3000 numbers, each with its comma, and the long field after the last comma make 3001 fields
    // in 33891 bytes.
    ASSERT_EQ(SplitLine(line, fields), 3001u);
    EXPECT_EQ(fields[2999], "2999");
    EXPECT_EQ(fields[3000], longField);
    ASSERT_EQ(SplitTrimmedLine(line, fields), 3001u);
    EXPECT_EQ(fields[3000], longField);
}

} // namespace
} // namespace quillon
