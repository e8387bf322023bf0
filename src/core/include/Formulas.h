// The value of one formula row on one data line, with the single-precision
// rounding points that decide the printed digits.
#pragma once

#include "Configuration.h"
#include "FieldSplit.h"

#include <optional>

namespace quillon {

// The value, or nothing for kind X's zero denominator (written as "0").
using FormulaResult = std::optional<double>;

// Entry k - 1 of `fields` is the text of channel k; a channel the line lacks
// reads 0, as an empty field does.
FormulaResult EvaluateFormula(const FormulaRow& row, const FieldList& fields);

} // namespace quillon
