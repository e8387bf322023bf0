#include "FormulaDescription.h"

#include "DataFile.h"
#include "Numbers.h"

#include <string_view>

namespace quillon {

namespace {

// The Japanese words of the geometric kinds, as code page 932 bytes: the
// listing is made of the same bytes as the names and units beside it.
// "と幅"
constexpr std::string_view kWidth = "\x82\xC6\x95\x9D";
// "mm，高さ" (a full-width comma between the two lengths)
constexpr std::string_view kMmHeight = "mm\x81\x43\x8D\x82\x82\xB3";
// "mmから換算した対角線伸び"
constexpr std::string_view kMmDiagonalElongation
    = "mm\x82\xA9\x82\xE7\x8A\xB7\x8E\x5A\x82\xB5\x82\xBD\x91\xCE\x8A\x70\x90\xFC\x90\x4C\x82\xD1";
// "mmから換算した回転角"
constexpr std::string_view kMmRotationAngle
    = "mm\x82\xA9\x82\xE7\x8A\xB7\x8E\x5A\x82\xB5\x82\xBD\x89\xF1\x93\x5D\x8A\x70";
// "と二等辺三角形等辺長"
constexpr std::string_view kIsoscelesLeg
    = "\x82\xC6\x93\xF1\x93\x99\x95\xD3\x8E\x4F\x8A\x70\x8C\x60\x93\x99\x95\xD3\x92\xB7";
// "と二等辺三角形斜辺長"
constexpr std::string_view kIsoscelesHypotenuse
    = "\x82\xC6\x93\xF1\x93\x99\x95\xD3\x8E\x4F\x8A\x70\x8C\x60\x8E\xCE\x95\xD3\x92\xB7";

// A sign or operator byte as stored. An N or X line with an empty sign field
// stores a zero byte, which has no character to show; it is left out rather
// than ending the text there.
void AppendByte(std::string& out, char byte)
{
    if (byte != '\0')
        out.push_back(byte);
}

void AppendChannel(std::string& out, std::int32_t channel)
{
    out += "CH[";
    out += std::to_string(channel);
    out += ']';
}

// The first sign of a group shows "-" for '-' and "+" for every other byte.
void AppendGroupSign(std::string& out, char sign)
{
    out.push_back(sign == '-' ? '-' : '+');
}

// printf "%+.3f": the sign is always shown.
void AppendWithSign(std::string& out, double value, int precision)
{
    const std::string text = FormatFixed(value, precision);
    if (text.empty() || text.front() != '-')
        out.push_back('+');
    out += text;
}

void AppendCut(std::string& out, double value, int precision)
{
    std::string text = FormatFixed(value, precision);
    CutTrailingZeros(text);
    out += text;
}

std::string DescribeV(const FormulaRow& row)
{
    const bool grouped = row.Ch2 != 0 || row.Coef1 != 0;
    std::string text = grouped ? " = (" : " = ";
    AppendGroupSign(text, row.Sign1);
    AppendChannel(text, row.Ch1);
    if (row.Ch2 != 0) {
        AppendByte(text, row.Sign2);
        AppendChannel(text, row.Ch2);
    }
    if (row.Coef1 != 0)
        AppendWithSign(text, row.Coef1, 3);
    if (grouped)
        text += ')';
    AppendByte(text, row.Op1);
    AppendCut(text, row.Coef2, 8);
    return text;
}

std::string DescribeX(const FormulaRow& row)
{
    std::string text = row.Ch2 != 0 ? " = (" : " = ";
    AppendGroupSign(text, row.Sign1);
    AppendChannel(text, row.Ch1);
    if (row.Ch2 != 0) {
        AppendByte(text, row.Sign2);
        AppendChannel(text, row.Ch2);
        text += ')';
    }
    text += "/(";
    AppendGroupSign(text, row.Sign3);
    AppendChannel(text, row.Ch3);
    if (row.Ch4 != 0) {
        AppendByte(text, row.Sign4);
        AppendChannel(text, row.Ch4);
    }
    text += ')';
    AppendByte(text, row.Op1);
    AppendCut(text, row.Coef6, 6);
    return text;
}

std::string DescribeN(const FormulaRow& row)
{
    std::string text = " = (";
    AppendByte(text, row.Sign1);
    AppendChannel(text, row.Ch1);
    if (row.Ch2 != 0) {
        AppendByte(text, row.Sign2);
        AppendChannel(text, row.Ch2);
    }
    text += ')';
    AppendByte(text, row.Op1);
    AppendFixed(text, row.Coef6, 0);
    AppendByte(text, row.Op2);
    text += '(';
    AppendByte(text, row.Sign3);
    AppendChannel(text, row.Ch3);
    if (row.Ch4 != 0) {
        AppendByte(text, row.Sign4);
        AppendChannel(text, row.Ch4);
    }
    text += ')';
    AppendByte(text, row.Op3);
    AppendFixed(text, row.Coef7, 0);
    return text;
}

std::string DescribeY(const FormulaRow& row)
{
    // A negative factor of a product stands in parentheses after its "*"; the
    // constant term follows with its own sign.
    std::string text = " = ";
    AppendChannel(text, row.Ch1);
    text += '*';
    text += FormatCoefficient(row.Coef6, true);
    const std::pair<std::int32_t, float> products[]
        = { { row.Ch2, row.Coef7 }, { row.Ch3, row.Coef3 }, { row.Ch4, row.Coef2 } };
    for (const auto& [channel, factor] : products) {
        if (channel == 0)
            continue;
        text += '+';
        AppendChannel(text, channel);
        text += '*';
        text += FormatCoefficient(factor, true);
    }
    if (row.Coef1 != 0) {
        if (row.Coef1 > 0)
            text += '+';
        text += FormatCoefficient(row.Coef1, false);
    }
    return text;
}

std::string DescribeRectangle(const FormulaRow& row, std::string_view what)
{
    std::string text = " = ";
    AppendChannel(text, row.Ch1);
    text += kWidth;
    AppendFixed(text, row.Coef6, 1);
    text += kMmHeight;
    AppendFixed(text, row.Coef7, 1);
    text += what;
    return text;
}

std::string DescribeTriangle(const FormulaRow& row, std::string_view side)
{
    std::string text = " = ";
    AppendChannel(text, row.Ch1);
    text += side;
    AppendFixed(text, row.Coef3, 1);
    text += kMmRotationAngle;
    return text;
}

} // namespace

void CutTrailingZeros(std::string& text)
{
    if (text.find('.') == std::string::npos)
        return;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
}

std::string FormatCoefficient(float value, bool parenthesizeNegatives)
{
    // The 0.000001 rounds a sixth decimal of 5 up even where the
    // single-precision value lies just below the half (0.000005 -> 0.00001).
    std::string text = FormatFixed(static_cast<double>(value) + 0.000001, 5);
    CutTrailingZeros(text);
    if (parenthesizeNegatives && value < 0)
        return "(" + text + ")";
    return text;
}

std::string DescribeFormula(const FormulaRow& row)
{
    std::string text;
    switch (row.Kind) {
    case FormulaKind::PassThrough:
        text = " = ";
        AppendChannel(text, row.Ch1);
        return text;
    case FormulaKind::SignChange:
        text = " = -";
        AppendChannel(text, row.Ch1);
        return text;
    case FormulaKind::ScaledSum:
        return DescribeV(row);
    case FormulaKind::SumDifference:
        return DescribeN(row);
    case FormulaKind::ProductQuotient:
        text = " = (";
        AppendChannel(text, row.Ch1);
        AppendByte(text, row.Op2);
        AppendChannel(text, row.Ch2);
        text += ')';
        AppendByte(text, row.Op3);
        AppendFixed(text, row.Coef6, 6);
        return text;
    case FormulaKind::SumRatio:
        return DescribeX(row);
    case FormulaKind::WeightedSum:
        return DescribeY(row);
    case FormulaKind::StoreyShear:
        text = " = ";
        AppendChannel(text, row.Ch1);
        text += "*(";
        AppendFixed(text, row.Coef4, 5);
        text += ")+";
        AppendChannel(text, row.Ch2);
        text += "*(";
        AppendFixed(text, row.Coef5, 5);
        text += ')';
        return text;
    case FormulaKind::DiagonalElongation:
        return DescribeRectangle(row, kMmDiagonalElongation);
    case FormulaKind::DiagonalRotation:
        return DescribeRectangle(row, kMmRotationAngle);
    case FormulaKind::LegRotation:
        return DescribeTriangle(row, kIsoscelesLeg);
    case FormulaKind::HypotenuseRotation:
        return DescribeTriangle(row, kIsoscelesHypotenuse);
    }
    return text; // no kind comes here: the switch names every one
}

std::vector<FormulaListingRow> DescribeFormulas(const FormulaTable& table)
{
    std::vector<FormulaListingRow> listing;
    listing.reserve(table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const FormulaRow& row = table[i];
        FormulaListingRow cells;
        cells[0] = TableNumberText(static_cast<int>(i + 1));
        cells[1] = row.FormulaName;
        cells[2] = row.FormulaUnit;
        cells[3] = DescribeFormula(row);
        listing.push_back(std::move(cells));
    }
    return listing;
}

} // namespace quillon
