// The line converter that the converted export, and every other reader of
// converted values, runs on each data line: its values are EvaluateFormula's
// on the trimmed split of the line, and its text is those values' cells.
#include "LineConverter.h"

#include "ConvertedExport.h"
#include "FormulaRows.h"
#include "FieldSplit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quillon {
namespace {

FormulaRow Row(char kind, std::int32_t ch1, std::int32_t ch2 = 0, std::int32_t ch3 = 0, std::int32_t ch4 = 0)
{
    FormulaRow row;
    row.Kind = test::KindLetter(kind);
    row.Ch1 = ch1, row.Ch2 = ch2, row.Ch3 = ch3, row.Ch4 = ch4;
    row.Sign1 = '+', row.Sign2 = '-', row.Sign3 = '+', row.Sign4 = '-';
    row.Op1 = '/', row.Op2 = '*', row.Op3 = '*';
    row.Coef1 = 0.5f, row.Coef2 = 3, row.Coef3 = 300, row.Coef4 = 2, row.Coef5 = -1, row.Coef6 = 910,
    row.Coef7 = 2730;
    return row;
}

TEST(LineConverter, ValuesAndCellsAreThoseOfEvaluateFormulaOnTheTrimmedSplit)
{
    // Every kind, channels near and far, and X with a denominator that is
    // often zero (channels 3 and 4 often hold the same text).
    FormulaRow quotient = Row('M', 2, 3);
    quotient.Op2 = '/';
    const FormulaTable table
        = { Row('T', 1), Row('C', 70), Row('V', 2, 3), Row('N', 1, 2, 3, 4), quotient, Row('X', 1, 0, 3, 4),
              Row('Y', 1, 2, 0, 70), Row('D', 2), Row('P', 3), Row('Q', 4), Row('R', 5), Row('S', 1, 2) };
    detail::LineConverter converter(table);

    static const char alphabet[] = "0123456789.-+e ,,,\t\tx";
    std::mt19937 random(99);
    FieldList fields;
    std::vector<FormulaResult> values;
    for (int n = 0; n < 4000; ++n) {
        std::string line;
        const int size = static_cast<int>(random() % (n % 10 == 0 ? 400 : 40));
        for (int k = 0; k < size; ++k)
            line.push_back(alphabet[random() % (sizeof alphabet - 1)]);
        SCOPED_TRACE(line);
        const bool hasFields = SplitTrimmedLine(line, fields) != 0;

        std::string converted;
        ASSERT_EQ(converter.Convert(line, converted), hasFields);
        values.assign(1, 42.0);
        ASSERT_EQ(converter.Evaluate(line, values), hasFields);
        if (!hasFields) {
            EXPECT_TRUE(converted.empty());
            EXPECT_EQ(values.size(), 1u); // untouched
            continue;
        }
        ASSERT_EQ(values.size(), table.size());
        std::string expected;
        for (std::size_t j = 0; j < table.size(); ++j) {
            const FormulaResult reference = EvaluateFormula(table[j], fields);
            ASSERT_EQ(values[j].has_value(), reference.has_value()) << j;
            if (reference) { // the same bits, negative zero and not-a-number included
                ASSERT_EQ(std::memcmp(&*values[j], &*reference, sizeof(double)), 0) << j;
            }
            if (j > 0)
                expected += ',';
            AppendResultCell(expected, reference);
        }
        EXPECT_EQ(converted, expected + "\r\n");
    }
}

} // namespace
} // namespace quillon
