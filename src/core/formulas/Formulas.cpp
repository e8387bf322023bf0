#include "Formulas.h"

#include "FormulasKernel.h"
#include "Numbers.h"

namespace quillon {

FormulaResult EvaluateFormula(const FormulaRow& row, const FieldList& fields)
{
    // Channel k is field k - 1; a field the line lacks is an empty text and
    // reads 0, and so does a channel number below 1.
    return detail::EvaluateFormulaWith(row, [&fields](std::int32_t channel) {
        return channel >= 1 ? ReadReal(fields[static_cast<std::size_t>(channel) - 1]) : 0.0;
    });
}

} // namespace quillon
