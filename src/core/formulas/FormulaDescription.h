// The readable listing of the loaded formulas, one grid row per output
// channel, e.g. " = (+CH[5]-CH[8])/200-(+CH[6]-CH[9])/250".
#pragma once

#include "Configuration.h"

#include <string>
#include <vector>

namespace quillon {

// The listing rows of the whole table. Texts are never cut.
std::vector<FormulaListingRow> DescribeFormulas(const FormulaTable& table);

// The formula text (column 3) of one row: " = " and the kind's formula.
std::string DescribeFormula(const FormulaRow& row);

// A coefficient of kind Y: 0.000001 added, printed "%.5f", trailing zeros cut
// (the point stays), and parenthesised when negative and
// `parenthesizeNegatives` is set.
std::string FormatCoefficient(float value, bool parenthesizeNegatives);

// Removes '0' characters from the end until the last one is not '0'; the
// decimal point stops the cut ("600.000" -> "600.").
void CutTrailingZeros(std::string& text);

} // namespace quillon
