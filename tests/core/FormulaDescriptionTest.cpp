/*
 * Checks the text that describes a formula row, from a single coefficient up to the listing of a
 * whole table. Row turns a sparse Fields value into a FormulaRow, DescribeFormula makes the text,
 * and the result is compared with a worked example for each kind. The number helpers
 * FormatCoefficient and CutTrailingZeros are tested on their own, as their rounding, point and
 * parentheses show up inside the longer texts. DescribeFormulas is tested last, for the columns it
 * puts around that text.
 */
#include "FormulaDescription.h"

#include "Cp932.h"
#include "FormulaRows.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

// Rows are written field by field as the kinds' layouts fill them; every
// field a kind does not use stays zero.
struct Fields {
    char kind;
    // Zero is the empty sign. In an N row it prints nothing, giving "(CH[5])/1", while the first
    // sign of a V row prints as plus unless it is '-'.
    char s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    char op1 = 0, op2 = 0, op3 = 0;
    // In the V, X, N and Y cases a second or later channel left at 0 drops its term. A first
    // channel prints as stored, even when negative.
    int ch1 = 0, ch2 = 0, ch3 = 0, ch4 = 0;
    // The numbering does not follow the channels. In a Y row Ch1 goes with Coef6, Ch2 with Coef7,
    // Ch3 with Coef3 and Ch4 with Coef2, and Coef1 is the constant added at the end. A case that
    // pairs them by number would expect the wrong text.
    float c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0, c6 = 0, c7 = 0;
};

// The name and unit stay as a new FormulaRow has them; the listing test sets them afterwards where
// it needs them.
FormulaRow Row(const Fields& f)
{
    FormulaRow row;
    row.Kind = test::KindLetter(f.kind);
    row.Sign1 = f.s1, row.Sign2 = f.s2, row.Sign3 = f.s3, row.Sign4 = f.s4;
    row.Op1 = f.op1, row.Op2 = f.op2, row.Op3 = f.op3;
    row.Ch1 = f.ch1, row.Ch2 = f.ch2, row.Ch3 = f.ch3, row.Ch4 = f.ch4;
    row.Coef1 = f.c1, row.Coef2 = f.c2, row.Coef3 = f.c3, row.Coef4 = f.c4;
    row.Coef5 = f.c5, row.Coef6 = f.c6, row.Coef7 = f.c7;
    return row;
}

struct DescriptionCase {
    const char* name;
    Fields fields;
    const char* text; // UTF-8 here; the listing itself is code page 932
};

TEST(DescribeFormula, EveryKindGivesTheWorkedTexts)
{
    // The kinds differ in their number formats. V prints its constant with three decimals and its
    // factor with up to eight, so 1.1f shows as 1.10000002. N rounds to whole numbers, 2.5 to 2
    // and 0.4 to 0. M keeps six decimals and S five, zeros included. Parentheses differ too: V and
    // X leave them off a first group of a single channel, but X keeps them on its divisor and N on
    // both groups, as in "(+CH[5])*1000+(-CH[6])/2".
    const DescriptionCase cases[] = {
        { "T", { .kind = 'T', .ch1 = 5 }, " = CH[5]" },
        { "C", { .kind = 'C', .ch1 = 7 }, " = -CH[7]" },
        { "V two channels and a constant",
            { .kind = 'V', .s1 = '+', .s2 = '-', .op1 = '/', .ch1 = 5, .ch2 = 8, .c1 = -12.4f, .c2 = 600 },
            " = (+CH[5]-CH[8]-12.400)/600." },
        { "V one channel, no constant: no parentheses",
            { .kind = 'V', .s1 = '-', .op1 = '*', .ch1 = 3, .c2 = 2.5f }, " = -CH[3]*2.5" },
        { "V one channel and a constant",
            { .kind = 'V', .s1 = '+', .op1 = '/', .ch1 = 3, .c1 = 1.5f, .c2 = 2 }, " = (+CH[3]+1.500)/2." },
        { "V float error shows in eight decimals",
            { .kind = 'V', .s1 = '+', .s2 = '+', .op1 = '*', .ch1 = 1, .ch2 = 2, .c2 = 1.1f },
            " = (+CH[1]+CH[2])*1.10000002" },
        { "V first sign other than minus prints plus",
            { .kind = 'V', .s1 = 'x', .op1 = '*', .ch1 = 3, .c2 = 1 }, " = +CH[3]*1." },
        { "V tiny negative constant keeps its minus",
            { .kind = 'V', .s1 = '+', .op1 = '*', .ch1 = 3, .c1 = -0.0001f, .c2 = 1 },
            " = (+CH[3]-0.000)*1." },
        { "X four channels",
            { .kind = 'X',
                .s1 = '+',
                .s2 = '-',
                .s3 = '+',
                .s4 = '-',
                .op1 = '*',
                .ch1 = 5,
                .ch2 = 8,
                .ch3 = 6,
                .ch4 = 9,
                .c6 = 250 },
            " = (+CH[5]-CH[8])/(+CH[6]-CH[9])*250." },
        { "X two channels", { .kind = 'X', .s1 = '+', .s3 = '-', .op1 = '/', .ch1 = 5, .ch3 = 6, .c6 = 2.5f },
            " = +CH[5]/(-CH[6])/2.5" },
        { "X signs as stored after the first of each group",
            { .kind = 'X',
                .s1 = 'x',
                .s2 = 'x',
                .s3 = 'x',
                .s4 = 'x',
                .op1 = '*',
                .ch1 = 1,
                .ch2 = 2,
                .ch3 = 3,
                .ch4 = 4,
                .c6 = 1 },
            " = (+CH[1]xCH[2])/(+CH[3]xCH[4])*1." },
        { "N four channels",
            { .kind = 'N',
                .s1 = '+',
                .s2 = '-',
                .s3 = '+',
                .s4 = '-',
                .op1 = '/',
                .op2 = '-',
                .op3 = '/',
                .ch1 = 5,
                .ch2 = 8,
                .ch3 = 6,
                .ch4 = 9,
                .c6 = 200,
                .c7 = 250 },
            " = (+CH[5]-CH[8])/200-(+CH[6]-CH[9])/250" },
        { "N two channels",
            { .kind = 'N',
                .s1 = '+',
                .s3 = '-',
                .op1 = '*',
                .op2 = '+',
                .op3 = '/',
                .ch1 = 5,
                .ch3 = 6,
                .c6 = 1000,
                .c7 = 2 },
            " = (+CH[5])*1000+(-CH[6])/2" },
        { "N divisors rounded to whole numbers",
            { .kind = 'N',
                .s1 = '+',
                .s3 = '+',
                .op1 = '/',
                .op2 = '+',
                .op3 = '*',
                .ch1 = 1,
                .ch3 = 2,
                .c6 = 2.5f,
                .c7 = 0.4f },
            " = (+CH[1])/2+(+CH[2])*0" },
        { "N empty sign fields show nothing",
            { .kind = 'N', .op1 = '/', .op2 = '-', .op3 = '/', .ch1 = 5, .ch3 = 6, .c6 = 1, .c7 = 1 },
            " = (CH[5])/1-(CH[6])/1" },
        { "M", { .kind = 'M', .op2 = '/', .op3 = '*', .ch1 = 3, .ch2 = 5, .c6 = 1 },
            " = (CH[3]/CH[5])*1.000000" },
        { "Y two products and a positive constant",
            { .kind = 'Y', .ch1 = 1, .ch2 = 2, .c1 = 1.25f, .c6 = 2, .c7 = -0.5f },
            " = CH[1]*2.+CH[2]*(-0.5)+1.25" },
        { "Y four products and a negative constant",
            { .kind = 'Y',
                .ch1 = 1,
                .ch2 = 2,
                .ch3 = 3,
                .ch4 = 4,
                .c1 = -3,
                .c2 = 9.81f,
                .c3 = 1,
                .c6 = -2,
                .c7 = 0.333333f },
            " = CH[1]*(-2.)+CH[2]*0.33333+CH[3]*1.+CH[4]*9.81-3." },
        { "Y zero factor, no constant", { .kind = 'Y', .ch1 = 1, .c6 = 0 }, " = CH[1]*0." },
        { "Y products of channel 0 vanish with their factors",
            { .kind = 'Y', .ch1 = 4, .ch3 = 0, .ch4 = 2, .c2 = 5, .c3 = 7, .c6 = 1, .c7 = 3 },
            " = CH[4]*1.+CH[2]*5." },
        { "S", { .kind = 'S', .ch1 = 1, .ch2 = 2, .c4 = 1.5f, .c5 = 0.75f },
            " = CH[1]*(1.50000)+CH[2]*(0.75000)" },
        { "S negative mass", { .kind = 'S', .ch1 = 1, .ch2 = 2, .c4 = -1, .c5 = 0 },
            " = CH[1]*(-1.00000)+CH[2]*(0.00000)" },
        { "D", { .kind = 'D', .ch1 = 7, .c6 = 910, .c7 = 2730 },
            " = CH[7]と幅910.0mm，高さ2730.0mmから換算した対角線伸び" },
        { "P", { .kind = 'P', .ch1 = 7, .c6 = 1820, .c7 = 2730 },
            " = CH[7]と幅1820.0mm，高さ2730.0mmから換算した回転角" },
        { "Q", { .kind = 'Q', .ch1 = 7, .c3 = 300 },
            " = CH[7]と二等辺三角形等辺長300.0mmから換算した回転角" },
        { "R", { .kind = 'R', .ch1 = 7, .c3 = 423 },
            " = CH[7]と二等辺三角形斜辺長423.0mmから換算した回転角" },
        { "channel 0 and negative channels print as stored", { .kind = 'C', .ch1 = -2 }, " = -CH[-2]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The listing bytes are converted to UTF-8 first, so that the Japanese texts above can
        // stand in the table as readable literals.
        EXPECT_EQ(Cp932ToUtf8(DescribeFormula(Row(c.fields))), c.text);
    }
}

TEST(DescribeFormula, JapaneseWordsAreCodePage932Bytes)
{
    // "と幅" is 82 C6 95 9D, the full-width comma 81 43.
    const std::string text = DescribeFormula(Row({ .kind = 'D', .ch1 = 1, .c6 = 1, .c7 = 2 }));
    // " = CH[1]" takes 8 bytes and the two double-byte characters 4 more, hence 12.
    EXPECT_EQ(text.substr(0, 12), " = CH[1]\x82\xC6\x95\x9D");
    EXPECT_NE(text.find("mm\x81\x43"), std::string::npos);
}

TEST(DescribeFormula, LongTextsStayWhole)
{
    // Each value ends in .5 and lies below 2^23, where a float still holds halves exactly, so the
    // expected digits are not blurred by rounding. The whole text is 102 bytes long.
    const std::string text = DescribeFormula(Row({ .kind = 'Y',
        .ch1 = 100001,
        .ch2 = 100002,
        .ch3 = 100003,
        .ch4 = 100004,
        .c1 = -5678901.5f,
        .c2 = 4567890.5f,
        .c3 = -3456789.5f,
        .c6 = 1234567.5f,
        .c7 = -2345678.5f }));
    EXPECT_EQ(text,
        " = CH[100001]*1234567.5+CH[100002]*(-2345678.5)+CH[100003]*(-3456789.5)"
        "+CH[100004]*4567890.5-5678901.5");
    EXPECT_GT(text.size(), 99u);
    const std::string huge
        = DescribeFormula(Row({ .kind = 'M', .op2 = '*', .op3 = '*', .ch1 = 1, .ch2 = 2, .c6 = 3e38f }));
    // A value of 3e38 has 39 digits before the point, and the point with six decimals adds 7. Only
    // the length is compared, because the float nearest 3e38 is not a 3 followed by zeros.
    EXPECT_EQ(huge.size(), std::string(" = (CH[1]*CH[2])*").size() + 39 + 7);
}

// Five decimals at most, with trailing zeros cut. The floats nearest 0.000005 and 0.001235 lie
// just below those halves, yet both must round up, which plain five-decimal printing of the stored
// value would not do. Parentheses follow the sign of the value and not of the rounded text:
// -0.0000001 gives "(0.)", while -0.0 is not below zero and gives "0.".
TEST(FormatCoefficient, RoundsCutsAndParenthesises)
{
    const struct {
        float value;
        // The Y texts show both uses: a negative factor stands in parentheses, as in
        // "CH[1]*(-2.)", while a negative constant joins the sum by its own minus, as in "-3.".
        bool parenthesize;
        const char* text;
    } cases[] = {
        { 0.000005f, true, "0.00001" },
        { 0.001235f, true, "0.00124" },
        { 0.0f, true, "0." },
        { -0.0f, true, "0." },
        { 2.0f, true, "2." },
        { 600.0f, false, "600." },
        { 1.1f, true, "1.1" },
        { 9.81f, true, "9.81" },
        { 0.333333f, true, "0.33333" },
        { -0.5f, true, "(-0.5)" },
        { -0.5f, false, "-0.5" },
        { -2.0f, true, "(-2.)" },
        { -3.0f, false, "-3." },
        { 1.25f, false, "1.25" },
        { -0.0000001f, true, "(0.)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatCoefficient(c.value, c.parenthesize), c.text);
    }
}

// Zeros go only from behind a decimal point, and the point itself stays. Without a point nothing
// is cut, or "100" would turn into "1".
TEST(CutTrailingZeros, StopsAtThePoint)
{
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        { "600.00000000", "600." },
        { "0.50000", "0.5" },
        { "1.10000002", "1.10000002" },
        { "0.000000", "0." },
        { "-2.00000", "-2." },
        { "100", "100" },
        { "", "" },
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        CutTrailingZeros(text);
        EXPECT_EQ(text, c.after) << c.before;
    }
}

TEST(DescribeFormulas, ListsNumberNameUnitAndFormulaPerRow)
{
    FormulaTable table;
    FormulaRow first = Row({ .kind = 'T', .ch1 = 5 });
    first.FormulaName = "\x89\xD7\x8F\x64"; // 荷重
    first.FormulaUnit = "kN";
    FormulaRow second = Row({ .kind = 'R', .ch1 = 7, .c3 = 423 });
    second.FormulaName = "angle";
    second.FormulaUnit = "rad";
    table.push_back(first);
    table.push_back(second);
    for (int i = 0; i < 10; ++i)
        table.push_back(Row({ .kind = 'C', .ch1 = i }));

    // Twelve rows take the number into two digits, which shows that it is padded to a width of
    // four: "   1" but "  12".
    const std::vector<FormulaListingRow> listing = DescribeFormulas(table);
    ASSERT_EQ(listing.size(), 12u);
    // The columns are number, name, unit and formula. The name keeps its code page 932 bytes, so
    // no conversion may happen on the way.
    EXPECT_EQ(listing[0], (FormulaListingRow { "   1", "\x89\xD7\x8F\x64", "kN", " = CH[5]" }));
    EXPECT_EQ(listing[1][0], "   2");
    EXPECT_EQ(listing[1][2], "rad");
    EXPECT_EQ(listing[1][3], DescribeFormula(second));
    EXPECT_EQ(listing[11], (FormulaListingRow { "  12", "", "", " = -CH[9]" }));
}

TEST(DescribeFormulas, EmptyTableListsNothing)
{
    EXPECT_TRUE(DescribeFormulas({}).empty());
}

} // namespace
} // namespace quillon
