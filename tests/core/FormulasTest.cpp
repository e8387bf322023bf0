/*
 * Holds EvaluateFormula to hand-worked results for each formula kind used here. Small builders
 * turn the terms of a formula, in reading order, into a FormulaRow, whose slots differ from kind
 * to kind; Fields and Channels supply the data line it reads. Most results are compared as text
 * with six decimals through Printed, which also gives a result without a value a text of its own.
 * Where single-precision rounding matters, the doubles themselves are compared. The remaining
 * tests cover channel number 0, sign bytes, odd channel texts and the limits of the triangle
 * kinds.
 */
#include "Formulas.h"

#include "FormulaRows.h"
#include "Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quillon {
namespace {

// A data line's fields, channel 1 first. The texts are string literals, so
// the views stay valid.
FieldList Fields(std::initializer_list<std::string_view> texts)
{
    FieldList fields;
    for (const std::string_view text : texts)
        fields.push_back(text);
    return fields;
}

// Fields whose channel k holds `texts` at the given channel numbers and
// "999" (a value no case expects to see) everywhere else.
FieldList Channels(std::initializer_list<std::pair<int, std::string_view>> values)
{
    // The list ends at the highest channel named, so { 5, "10" }, { 8, "2" } gives eight fields:
    // "10" in the fifth, "2" in the eighth and "999" in the other six. Reading a wrong channel
    // therefore shifts the result visibly instead of adding a harmless 0.
    int highest = 0;
    for (const auto& [channel, text] : values)
        highest = std::max(highest, channel);
    FieldList fields;
    for (int k = 1; k <= highest; ++k) {
        std::string_view text = "999";
        for (const auto& [channel, value] : values) {
            // There is no break, so the last entry wins when a channel is listed twice.
            if (channel == k)
                text = value;
        }
        fields.push_back(text);
    }
    return fields;
}

std::string Printed(const FormulaResult& result)
{
    // A zero denominator comes back as a result without a value, which must not be dereferenced;
    // the fixed text lets the tables expect it like any number.
    return result ? FormatFixed(*result, 6) : std::string("(zero denominator)");
}

// The base of the other builders: it sets the kind alone, and every field a builder leaves out
// keeps what a new FormulaRow holds.
FormulaRow Row(char kind)
{
    FormulaRow row;
    row.Kind = test::KindLetter(kind);
    return row;
}

// (sign1 CH[ch1] sign2 CH[ch2] + c) op v. The constant is added before the factor applies: with 10
// and 2 on the channels, (10 - 2 - 12.4) / 600 = -0.007333.
FormulaRow V(char sign1, int ch1, char sign2, int ch2, float c, char op, float v)
{
    FormulaRow row = Row('V');
    row.Sign1 = sign1, row.Ch1 = ch1, row.Sign2 = sign2, row.Ch2 = ch2;
    row.Coef1 = c, row.Op1 = op, row.Coef2 = v;
    return row;
}

// (s1 CH[ch1] s2 CH[ch2]) op1 d1 op2 (s3 CH[ch3] s4 CH[ch4]) op3 d2. The factors belong in Coef6
// and Coef7, not in Coef1 and Coef2 as for V. For example (12 - 2) / 200 - (6 - 1) / 250 = 0.05 -
// 0.02 = 0.03.
FormulaRow N(char s1, int ch1, char s2, int ch2, char op1, float d1, char op2, char s3, int ch3, char s4,
    int ch4, char op3, float d2)
{
    FormulaRow row = Row('N');
    row.Sign1 = s1, row.Ch1 = ch1, row.Sign2 = s2, row.Ch2 = ch2, row.Op1 = op1, row.Coef6 = d1,
    row.Op2 = op2;
    row.Sign3 = s3, row.Ch3 = ch3, row.Sign4 = s4, row.Ch4 = ch4, row.Op3 = op3, row.Coef7 = d2;
    return row;
}

// CH[ch1] op1 CH[ch2] op2 c. The two operators go to Op2 and Op3, one slot later than the
// parameter names suggest; Op1 stays unset. For example 3 * 5 / 4 = 3.75.
FormulaRow M(int ch1, char op1, int ch2, char op2, float c)
{
    FormulaRow row = Row('M');
    row.Ch1 = ch1, row.Op2 = op1, row.Ch2 = ch2, row.Op3 = op2, row.Coef6 = c;
    return row;
}

// (s1 CH[ch1] s2 CH[ch2]) / (s3 CH[ch3] s4 CH[ch4]) op v. The division between the groups is
// fixed, so Op1 holds the operator before the factor: (6 - 2) / (3 + 1) * 250 = 250.
FormulaRow X(char s1, int ch1, char s2, int ch2, char s3, int ch3, char s4, int ch4, char op, float v)
{
    FormulaRow row = Row('X');
    row.Sign1 = s1, row.Ch1 = ch1, row.Sign2 = s2, row.Ch2 = ch2;
    row.Sign3 = s3, row.Ch3 = ch3, row.Sign4 = s4, row.Ch4 = ch4, row.Op1 = op, row.Coef6 = v;
    return row;
}

// The sum of four products plus c. The coefficients are scattered over the row: k1 to k4 go to
// Coef6, Coef7, Coef3 and Coef2, and c to Coef1. With distinct powers of ten as coefficients, a
// swapped pair shows: 1 + 20 + 300 + 4000 - 0.5 = 4320.5.
FormulaRow Y(int ch1, float k1, int ch2, float k2, int ch3, float k3, int ch4, float k4, float c)
{
    FormulaRow row = Row('Y');
    row.Ch1 = ch1, row.Coef6 = k1, row.Ch2 = ch2, row.Coef7 = k2, row.Ch3 = ch3, row.Coef3 = k3;
    row.Ch4 = ch4, row.Coef2 = k4, row.Coef1 = c;
    return row;
}

FormulaRow OneChannel(char kind, int ch)
{
    FormulaRow row = Row(kind);
    row.Ch1 = ch;
    return row;
}

FormulaRow Rectangle(char kind, int ch, float width, float height)
{
    FormulaRow row = OneChannel(kind, ch);
    row.Coef6 = width, row.Coef7 = height;
    return row;
}

// The length is the leg for Q and the hypotenuse for R. The expected values fit the arcsine of (s
// * s - c * c) / (c * c), where c is the hypotenuse and s is c plus the channel: for R with 423
// and 1, 847 / 178929 gives 0.004734. Since s is squared, a large shrinkage brings the ratio back
// above 1, where the result stops at pi/2.
FormulaRow Triangle(char kind, int ch, float length)
{
    FormulaRow row = OneChannel(kind, ch);
    row.Coef3 = length;
    return row;
}

// Each channel times its own mass, summed: 100 * 2.5 + 150 * 2 = 550.
FormulaRow S(int ch1, float mass1, int ch2, float mass2)
{
    FormulaRow row = Row('S');
    row.Ch1 = ch1, row.Coef4 = mass1, row.Ch2 = ch2, row.Coef5 = mass2;
    return row;
}

struct PrintedCase {
    const char* name;
    FormulaRow row;
    FieldList fields;
    const char* printed;
};

TEST(EvaluateFormula, EveryKindGivesTheWorkedValues)
{
    // M and X treat a zero divisor differently: M gives 0, also for "-0", an empty text or one
    // without a number, while X gives no value. P gives 0 once the changed diagonal is shorter
    // than the height: about 3281 - 3000 = 281 against 2730.
    const PrintedCase cases[] = {
        { "T passes the double through", OneChannel('T', 1), Fields({ "98.765432" }), "98.765432" },
        { "C negates the double", OneChannel('C', 1), Fields({ "98.765432" }), "-98.765432" },
        { "V that changes nothing still rounds to single", V('+', 1, '+', 0, 0, '*', 1),
            Fields({ "98.765432" }), "98.765434" },
        { "V (CH[5]-CH[8]-12.4)/600", V('+', 5, '-', 8, -12.4f, '/', 600),
            Channels({ { 5, "10" }, { 8, "2" } }), "-0.007333" },
        { "V with a minus first sign", V('-', 1, '+', 0, 1.5f, '*', 2), Fields({ "4" }), "-5.000000" },
        { "N (+CH[5]-CH[8])/200-(+CH[6]-CH[9])/250",
            N('+', 5, '-', 8, '/', 200, '-', '+', 6, '-', 9, '/', 250),
            Channels({ { 5, "12" }, { 8, "2" }, { 6, "6" }, { 9, "1" } }), "0.030000" },
        { "N with products and a plus", N('+', 1, '+', 2, '*', 2, '+', '-', 3, '+', 4, '*', 10),
            Fields({ "1", "2", "3", "4" }), "16.000000" },
        { "M quotient", M(3, '/', 5, '*', 1), Channels({ { 3, "3" }, { 5, "4" } }), "0.750000" },
        { "M product scaled down", M(1, '*', 2, '/', 4), Fields({ "3", "5" }), "3.750000" },
        { "M quotient by zero", M(3, '/', 5, '*', 1), Channels({ { 3, "3" }, { 5, "0" } }), "0.000000" },
        { "M quotient by an empty text", M(3, '/', 5, '*', 1), Channels({ { 3, "3" }, { 5, "" } }),
            "0.000000" },
        { "M quotient by a text without a number", M(3, '/', 5, '/', 2),
            Channels({ { 3, "3" }, { 5, "abc" } }), "0.000000" },
        { "M quotient by a negative zero", M(1, '/', 2, '*', 1), Fields({ "3", "-0" }), "0.000000" },
        { "X (+CH[5]-CH[8])/(+CH[6]+CH[9])*250", X('+', 5, '-', 8, '+', 6, '+', 9, '*', 250),
            Channels({ { 5, "6" }, { 8, "2" }, { 6, "3" }, { 9, "1" } }), "250.000000" },
        { "X zero denominator", X('+', 5, '-', 8, '+', 6, '-', 9, '*', 250),
            Channels({ { 5, "6" }, { 8, "2" }, { 6, "3" }, { 9, "3" } }), "(zero denominator)" },
        { "X dividing by its factor", X('+', 1, '+', 0, '-', 2, '+', 0, '/', 2.5f), Fields({ "5", "4" }),
            "-0.500000" },
        { "Y CH[1]*2+CH[2]*(-1)+0.25", Y(1, 2, 2, -1, 0, 0, 0, 0, 0.25f), Fields({ "1.5", "2" }),
            "1.250000" },
        { "Y with all four products", Y(1, 1, 2, 10, 3, 100, 4, 1000, -0.5f), Fields({ "1", "2", "3", "4" }),
            "4320.500000" },
        { "D width 910 height 2730", Rectangle('D', 1, 910, 2730), Fields({ "10" }), "3.177979" },
        { "P width 1820 height 2730", Rectangle('P', 1, 1820, 2730), Fields({ "5" }), "0.003296" },
        { "P diagonal shorter than the height", Rectangle('P', 1, 1820, 2730), Fields({ "-3000" }),
            "0.000000" },
        { "Q leg 300", Triangle('Q', 1, 300), Fields({ "1" }), "0.004720" },
        { "Q beyond a right angle stops at pi/2", Triangle('Q', 1, 300), Fields({ "300" }), "1.570796" },
        { "Q far below stops at pi/2 too", Triangle('Q', 1, 300), Fields({ "-1200" }), "1.570796" },
        { "R hypotenuse 423", Triangle('R', 1, 423), Fields({ "1" }), "0.004734" },
        { "R beyond a right angle stops at pi/2", Triangle('R', 1, 423), Fields({ "300" }), "1.570796" },
        { "R folded flat", Triangle('R', 1, 423), Fields({ "-423" }), "-1.570796" },
        { "S storey shear", S(1, 2.5f, 2, 2), Fields({ "100", "150" }), "550.000000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Printed(EvaluateFormula(c.row, c.fields)), c.printed);
    }
}

TEST(EvaluateFormula, ExactValuesAtTheRoundingPoints)
{
    // Rounded to single and widened again, this lies slightly above the double pi/2, so the two do
    // not compare equal.
    const double singlePi2 = static_cast<float>(std::acos(0.0));
    const struct {
        const char* name;
        FormulaRow row;
        FieldList fields;
        double expected;
    } cases[] = {
        { "T keeps every digit", OneChannel('T', 1), Fields({ "98.765432" }), 98.765432 },
        { "V rounds to single", V('+', 1, '+', 0, 0, '*', 1), Fields({ "98.765432" }), 98.76543426513672 },
        { "D rounds each step", Rectangle('D', 1, 910, 2730), Fields({ "10" }), 3.177978515625 },
        { "R stops at single(pi/2)", Triangle('R', 1, 423), Fields({ "300" }), singlePi2 },
        // 1 + 2^-24 + a little: the unrounded second channel tips the sum over
        // the tie; rounded first, it would fall back to 1.
        { "V adds its second channel unrounded", V('+', 1, '+', 2, 0, '*', 1),
            Fields({ "1", "0.0000000596046457754" }), 1.0000001192092896 },
        // (1 + 2^-24) * 3 rounds up to 3 + 2^-22; rounding the sum first gives 3.
        { "N applies its factor to the unrounded sum", N('+', 1, '+', 2, '*', 3, '+', '+', 3, '+', 0, '*', 1),
            Fields({ "1", "0.000000059604644775390625", "0" }), 3.0000002384185791 },
        // w = (1 + 2^-24) * 3 rounds to 3 + 2^-22 before 2^-23 is added, and
        // the sum then rounds up to 3 + 2^-21; unrounded it would stay lower.
        { "N rounds each group before the sum", N('+', 1, '+', 0, '*', 1, '+', '+', 2, '+', 3, '*', 3),
            Fields({ "0.00000011920928955078125", "1", "0.000000059604644775390625" }),
            3.000000476837158203125 },
        // 1 + 2^-24 + 2^-24 is 1 + 2^-23; rounding after each product gives 1.
        { "Y sums without rounding in between", Y(1, 1, 2, 1, 3, 1, 0, 0, 0),
            Fields({ "1", "0.000000059604644775390625", "0.000000059604644775390625" }), 1.0000001192092896 },
        { "S rounds the sum to single", S(1, 1, 2, 1.5f), Fields({ "16777216", "1" }), 16777218.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FormulaResult result = EvaluateFormula(c.row, c.fields);
        // Ends the test before an empty result is dereferenced; the cases after it do not run
        // then.
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, c.expected);
    }
}

TEST(EvaluateFormula, DiagonalElongationInDoubleThroughoutWouldPrintOtherDigits)
{
    // The single-precision steps are what the converted files have always
    // held; the same geometry in double precision differs in the fourth decimal.
    const double b = 910, h = 2730, delta = 10;
    const double d = std::sqrt(b * b + h * h);
    // The new diagonal is the root of (b + delta)^2 + h^2, written out from d * d. Singles between
    // 2048 and 4096 are 1/4096 apart, so a difference of two such diagonals is a multiple of that
    // step: 13017/4096 = 3.177978515625, printed as 3.177979.
    const double inDouble = std::sqrt(d * d + 2 * b * delta + delta * delta) - d;
    EXPECT_EQ(FormatFixed(inDouble, 6), "3.177898");
    EXPECT_EQ(Printed(EvaluateFormula(Rectangle('D', 1, 910, 2730), Fields({ "10" }))), "3.177979");
}

TEST(EvaluateFormula, OptionalChannelsOfZeroCountForNothingWhateverTheirSign)
{
    // Channels 2 and 4 hold values that would show if they were read.
    const FieldList fields = Fields({ "6", "100", "3", "1000" });
    // With channels 2 and 4 left out this is 6 / 3 = 2, and N below gives 6 + 3 = 9. Y keeps a
    // coefficient of 1 on each channel 0, and those products still add nothing.
    EXPECT_EQ(Printed(EvaluateFormula(X('+', 1, 'x', 0, '+', 3, '-', 0, '*', 1), fields)), "2.000000");
    EXPECT_EQ(
        Printed(EvaluateFormula(N('+', 1, '-', 0, '*', 1, '+', '+', 3, 'x', 0, '*', 1), fields)), "9.000000");
    EXPECT_EQ(Printed(EvaluateFormula(V('+', 1, '-', 0, 0, '*', 1), fields)), "6.000000");
    EXPECT_EQ(Printed(EvaluateFormula(Y(1, 1, 0, 1, 0, 1, 0, 1, 0), fields)), "6.000000");
}

// Both checks are needed. Reading 'x' as a plus would leave the quotient at (6 - 2) / (3 - 1) = 2,
// but would turn the sum of N from -12 into 2.
TEST(EvaluateFormula, EverySignByteButPlusNegates)
{
    const FieldList fields = Fields({ "6", "2", "3", "1" });
    // (-6 - 2) / (-3 + 0-byte 1) * 1
    EXPECT_EQ(Printed(EvaluateFormula(X('x', 1, '-', 2, 'x', 3, '\0', 4, '*', 1), fields)), "2.000000");
    // (-6 + -2) * 1 + (-3 - 1) * 1
    EXPECT_EQ(Printed(EvaluateFormula(N('x', 1, '\0', 2, '*', 1, '+', '-', 3, 'x', 4, '*', 1), fields)),
        "-12.000000");
}

TEST(EvaluateFormula, ChannelTextsReadTheirLeadingNumber)
{
    // T reads channel 2, so the first field is a decoy: where it holds "1", reading it by mistake
    // would print 1.000000 instead of 0.000000.
    const FormulaRow t = OneChannel('T', 2);
    const struct {
        const char* name;
        FieldList fields;
        const char* printed;
    } cases[] = {
        { "trailing unit", Fields({ "0", "12.5mm" }), "12.500000" },
        { "exponent", Fields({ "0", "-1.5e2" }), "-150.000000" },
        { "empty text", Fields({ "1", "" }), "0.000000" },
        { "no number", Fields({ "1", "abc" }), "0.000000" },
        { "a channel the line lacks", Fields({ "1" }), "0.000000" },
        { "no fields at all", Fields({}), "0.000000" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Printed(EvaluateFormula(t, c.fields)), c.printed);
    }
    // Channel numbers below 1 read as 0 even for the first channel, and must not reach the field
    // list as an index. C negates that 0, and the minus sign survives printing.
    EXPECT_EQ(Printed(EvaluateFormula(OneChannel('T', 0), Fields({ "5" }))), "0.000000");
    EXPECT_EQ(Printed(EvaluateFormula(OneChannel('C', -3), Fields({ "5" }))), "-0.000000");
}

TEST(EvaluateFormula, QuarterCircleLimitsOfTheTriangleKinds)
{
    // Q at its lowest point, m = -a*sqrt(2): the triangle folds flat.
    const FormulaResult folded = EvaluateFormula(Triangle('Q', 1, 300), Fields({ "-424.26406871192853" }));
    ASSERT_TRUE(folded.has_value());
    // The arcsine is so steep near -1 that a tiny rounding error moves the angle noticeably, hence
    // a range instead of one value. The lower bound is pi/2 rounded to single, which admits a
    // result stopped at that limit.
    EXPECT_GE(*folded, -static_cast<float>(std::acos(-1.0) / 2));
    EXPECT_LT(*folded, -1.57);
    // R never goes below -pi/2: shrunk by more than (1 + sqrt(2)) c its
    // sine comes back above 1 and stops at pi/2.
    EXPECT_EQ(Printed(EvaluateFormula(Triangle('R', 1, 423), Fields({ "-1100" }))), "1.570796");
}

} // namespace
} // namespace quillon
