// The formula listing and the formula arithmetic on any table the loader can
// produce: every kind letter, operators from their sets, any sign byte, any
// channel number (a loaded table may meet a data file with fewer columns)
// and any single-precision coefficient, infinities and not-a-numbers
// included; the data line is any text. The listing must be the rows' own
// descriptions; every kind but X always yields a number, and a cell of the
// converted file is "0" or printf's "%f" of the value.
#include "Configuration.h"
#include "ConvertedExport.h"
#include "FormulaDescription.h"
#include "Formulas.h"
#include "FuzzSupport.h"
#include "FieldSplit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace quillon;
using namespace quillon::fuzz;

namespace {

char Pick(Bytes& bytes, const char* set)
{
    const std::size_t count = std::char_traits<char>::length(set);
    return set[bytes.Take() % count];
}

// A channel number: mostly small, now and then anything at all.
std::int32_t Channel(Bytes& bytes)
{
    const std::uint8_t choice = bytes.Take();
    if (choice < 240)
        return choice % 12;
    return bytes.TakeValue<std::int32_t>();
}

FormulaRow MakeRow(Bytes& bytes)
{
    FormulaRow row;
    row.Kind = kFormulaKinds[bytes.Take() % kFormulaKinds.size()];
    // Signs of N and X are any byte; those of V are whole "+" or "-".
    const bool wholeSigns = row.Kind == FormulaKind::ScaledSum;
    row.Sign1 = wholeSigns ? Pick(bytes, "+-") : static_cast<char>(bytes.Take());
    row.Sign2 = wholeSigns ? Pick(bytes, "+-") : static_cast<char>(bytes.Take());
    row.Sign3 = static_cast<char>(bytes.Take());
    row.Sign4 = static_cast<char>(bytes.Take());
    row.Op1 = Pick(bytes, "*/");
    row.Op2 = row.Kind == FormulaKind::SumDifference ? Pick(bytes, "+-") : Pick(bytes, "*/");
    row.Op3 = Pick(bytes, "*/");
    row.Ch1 = Channel(bytes);
    row.Ch2 = Channel(bytes);
    row.Ch3 = Channel(bytes);
    row.Ch4 = Channel(bytes);
    float* coefficients[]
        = { &row.Coef1, &row.Coef2, &row.Coef3, &row.Coef4, &row.Coef5, &row.Coef6, &row.Coef7 };
    for (float* coefficient : coefficients) {
        // Half the time a plain value of the files, else raw bits.
        const std::uint8_t choice = bytes.Take();
        if (choice < 128)
            *coefficient = static_cast<float>(static_cast<int>(choice) - 64) / 4.0f;
        else
            *coefficient = bytes.TakeValue<float>();
    }
    row.FormulaName = "name";
    row.FormulaUnit = "unit";
    return row;
}

std::string PrintfCell(const FormulaResult& result)
{
    if (!result)
        return "0";
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, "%f", *result);
    return std::string(buffer, static_cast<std::size_t>(length));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const std::size_t rows = bytes.Take() % 6 + 1;
    FormulaTable table;
    for (std::size_t i = 0; i < rows; ++i)
        table.push_back(MakeRow(bytes));
    const std::string line(bytes.Rest());

    const std::vector<FormulaListingRow> listing = DescribeFormulas(table);
    QUILLON_FUZZ_CHECK(listing.size() == table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%4d", static_cast<int>(i + 1));
        QUILLON_FUZZ_CHECK(listing[i][0] == number);
        QUILLON_FUZZ_CHECK(listing[i][3] == DescribeFormula(table[i]));
        QUILLON_FUZZ_CHECK(listing[i][3].compare(0, 3, " = ") == 0, listing[i][3]);
    }

    FieldList fields;
    SplitTrimmedLine(line, fields);
    for (const FormulaRow& row : table) {
        const FormulaResult result = EvaluateFormula(row, fields);
        QUILLON_FUZZ_CHECK(result || row.Kind == FormulaKind::SumRatio, std::string(1, LetterOf(row.Kind)));
        // The same row and line always give the same value.
        const FormulaResult again = EvaluateFormula(row, fields);
        QUILLON_FUZZ_CHECK(result.has_value() == again.has_value());
        if (result)
            QUILLON_FUZZ_CHECK(std::memcmp(&*result, &*again, sizeof(double)) == 0);
        std::string cell = ",";
        AppendResultCell(cell, result);
        if (!result || std::isfinite(*result))
            QUILLON_FUZZ_CHECK(cell == "," + PrintfCell(result), cell);
        else
            QUILLON_FUZZ_CHECK(cell.size() > 1 && cell.find_first_of(",\r\n", 1) == std::string::npos, cell);
    }
    return 0;
}
