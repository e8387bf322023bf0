// What quillon-cli loops and the plot window's panel write of an analysis:
// the cycle table and the envelope as data files, byte for byte, the
// evaluation's lines and the table as text for a spreadsheet.
#include "LoopReport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quillon {
namespace {

// An analysis of two cycles: the second without a negative residual
// deformation or damping.
LoopAnalysis TwoCycles()
{
    // The fields are set by hand rather than computed from a recording, so the expected texts in
    // the tests below depend only on these numbers and on EvaluateEnvelope.
    LoopAnalysis analysis;
    analysis.band = 0.4;
    LoopCycle first;
    first.number = 1;
    first.firstRow = 1;
    first.lastRow = 161;
    first.xPeakPositive = 40;
    first.yPeakPositive = 100;
    first.xPeakNegative = -40;
    first.yPeakNegative = -100;
    first.secantStiffness = 2.5;
    first.residualPositive = 30;
    first.residualNegative = -30;
    first.energy = 11500;
    first.cumulativeEnergy = 11500;
    first.damping = 0.4575;
    // Copying the first cycle carries over its peaks, stiffness and positive residual; only what
    // differs is set below. The second cycle starts on row 161, the row where the first ends, and
    // its cumulative energy is 11500 + 12000 = 23500.
    LoopCycle second = first;
    second.number = 2;
    second.firstRow = 161;
    second.lastRow = 321;
    // An empty optional has to come out as an empty field, not as 0, in both the data file and the
    // text.
    second.residualNegative.reset();
    second.damping.reset();
    second.energy = 12000;
    second.cumulativeEnergy = 23500;
    analysis.cycles = { first, second };
    // The load peaks at 100 and then falls to 80, so this side has a descending branch. It has
    // five points against two on the negative side, which makes the envelope file pad the shorter
    // side.
    analysis.positive = EvaluateEnvelope({ { 0, 0 }, { 10, 40 }, { 20, 70 }, { 40, 100 }, { 60, 80 } });
    analysis.negative = EvaluateEnvelope({ { 0, 0 }, { -40, -100 } });
    return analysis;
}

// Displacement unit first, then load. The stiffness unit kN/mm and the energy unit kN·mm in the
// expected texts are built from these two.
const LoopUnits kLoadDisplacement { "mm", "kN" };

TEST(LoopReportTest, TheCycleTableIsADataFileOfThirteenColumns)
{
    const std::string file = CycleTableFile(TwoCycles(), kLoadDisplacement);
    // The names are Shift_JIS bytes. A literal is broken wherever a trail byte is a letter such as
    // C, d or E, because a hex escape would otherwise take that letter as another digit. Four
    // heading rows come before the data: channel numbers, names, an empty row and units, with a
    // dash for a column without unit.
    const std::string expected = "1CH,2CH,3CH,4CH,5CH,6CH,7CH,8CH,9CH,10CH,11CH,12CH,13CH\r\n"
                                 // サイクル,開始行,終了行,正側ピーク変位,正側ピーク荷重,負側ピーク変位,
                                 // 負側ピーク荷重,割線剛性,正側残留変形,負側残留変形,消費エネルギー,
                                 // 累積消費エネルギー,等価粘性減衰定数
                                 "\x83T\x83"
                                 "C\x83N\x83\x8B,\x8AJ\x8En\x8Ds,\x8FI\x97\xB9\x8Ds,"
                                 "\x90\xB3\x91\xA4\x83s\x81[\x83N\x95\xCF\x88\xCA,"
                                 "\x90\xB3\x91\xA4\x83s\x81[\x83N\x89\xD7\x8F"
                                 "d,"
                                 "\x95\x89\x91\xA4\x83s\x81[\x83N\x95\xCF\x88\xCA,"
                                 "\x95\x89\x91\xA4\x83s\x81[\x83N\x89\xD7\x8F"
                                 "d,"
                                 "\x8A\x84\x90\xFC\x8D\x84\x90\xAB,"
                                 "\x90\xB3\x91\xA4\x8E"
                                 "c\x97\xAF\x95\xCF\x8C`,"
                                 "\x95\x89\x91\xA4\x8E"
                                 "c\x97\xAF\x95\xCF\x8C`,"
                                 "\x8F\xC1\x94\xEF\x83G\x83l\x83\x8B\x83M\x81[,"
                                 "\x97\xDD\x90\xCF\x8F\xC1\x94\xEF\x83G\x83l\x83\x8B\x83M\x81[,"
                                 "\x93\x99\x89\xBF\x94S\x90\xAB\x8C\xB8\x90\x8A\x92\xE8\x90\x94\r\n"
                                 ",,,,,,,,,,,,\r\n"
                                 "-,-,-,mm,kN,mm,kN,kN/mm,mm,mm,kN\x81"
                                 "Emm,kN\x81"
                                 "Emm,-\r\n"
                                 "1.000000,1.000000,161.000000,40.000000,100.000000,-40.000000,-100.000000,"
                                 "2.500000,30.000000,-30.000000,11500.000000,11500.000000,0.457500\r\n"
                                 "2.000000,161.000000,321.000000,40.000000,100.000000,-40.000000,-100.000000,"
                                 "2.500000,30.000000,,12000.000000,23500.000000,\r\n";
    EXPECT_EQ(file, expected);
}

TEST(LoopReportTest, TheEnvelopeFileHoldsBothSidesAndTheEeepLines)
{
    const LoopAnalysis analysis = TwoCycles();
    const std::string file = EnvelopeFile(analysis, kLoadDisplacement);
    const std::size_t header = file.find("mm,kN,mm,kN,mm,kN,mm,kN\r\n");
    ASSERT_NE(header, std::string::npos);
    // The unit row is 25 bytes long, line end included, so the comparison starts at the first data
    // row.
    const std::string rows = file.substr(header + 25);
    const EnvelopeSide& p = analysis.positive;
    const EnvelopeSide& n = analysis.negative;
    // The expected rows use the yield and ultimate values of both sides, so the test stops here if
    // either is missing.
    ASSERT_TRUE(p.evaluated && n.evaluated);
    const auto f = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", v);
        return std::string(text);
    };
    // Columns are the positive envelope, the negative envelope, then each side's bilinear line
    // through the origin, (dy, Py) and (du, Py). Each pair ends on its own, and the rows after
    // that keep its commas, so every row has eight fields.
    const std::string expected = "0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000,0.000000\r\n"
                                 "10.000000,40.000000,-40.000000,-100.000000,"
        + f(p.yieldDisplacement) + "," + f(p.yieldLoad) + "," + f(n.yieldDisplacement) + "," + f(n.yieldLoad)
        + "\r\n"
          "20.000000,70.000000,,,"
        + f(p.ultimateDisplacement) + "," + f(p.yieldLoad) + "," + f(n.ultimateDisplacement) + ","
        + f(n.yieldLoad)
        + "\r\n"
          "40.000000,100.000000,,,,,,\r\n"
          "60.000000,80.000000,,,,,,\r\n";
    EXPECT_EQ(rows, expected);
}

TEST(LoopReportTest, TheEvaluationIsEightLinesOfBothSides)
{
    LoopAnalysis analysis = TwoCycles();
    analysis.negative = EnvelopeSide {}; // a side that could not be evaluated
    const std::string listing = EvaluationListing(analysis, kLoadDisplacement);
    // Ke is 40/10 = 4, and A is the trapezoid sum 200 + 550 + 1700 + 1800 = 4250 up to du = 60. Py
    // = 4 × (60 − √(60² − 2 × 4250/4)) = 86.377, dy = Py/Ke = 21.594 and μ = 60/21.594 = 2.7785.
    // The unevaluated side leaves an empty field between two tabs, so the unit stays in the fourth
    // column.
    EXPECT_EQ(listing,
        "Pmax\t100.000000\t\tkN\n"
        "Pmax時変位\t40.000000\t\tmm\n"
        "Ke\t4.000000\t\tkN/mm\n"
        "du\t60.000000\t\tmm\n"
        "A\t4250.000000\t\tkN·mm\n"
        "Py\t86.377085\t\tkN\n"
        "dy\t21.594271\t\tmm\n"
        "μ\t2.778515\t\t-\n");
}

TEST(LoopReportTest, TheTableAsTextHasItsUnitsInTheHeading)
{
    const std::string text = CycleTableText(TwoCycles(), kLoadDisplacement);
    const std::string heading = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(heading,
        "サイクル\t開始行\t終了行\t正側ピーク変位 [mm]\t正側ピーク荷重 [kN]\t負側ピーク変位 [mm]\t"
        "負側ピーク荷重 [kN]\t割線剛性 [kN/mm]\t正側残留変形 [mm]\t負側残留変形 [mm]\t"
        "消費エネルギー [kN·mm]\t累積消費エネルギー [kN·mm]\t等価粘性減衰定数");
    EXPECT_NE(text.find("\r\n2.000000\t161.000000\t321.000000\t"), std::string::npos);
    // The missing damping still leaves its tab before the line end, so the last row keeps thirteen
    // columns.
    EXPECT_TRUE(text.ends_with("\t12000.000000\t23500.000000\t\r\n"));
}

} // namespace
} // namespace quillon
