// Formula rows in tests: kinds written by their letters, as the
// configuration files write them, and a printer so that a failing
// comparison of two rows shows every field of both.
#pragma once

#include "Configuration.h"

#include <ostream>

namespace quillon {

// gtest finds this by argument-dependent lookup.
inline void PrintTo(const FormulaRow& row, std::ostream* out)
{
    const auto byte = [](char c) { return c == '\0' ? std::string("0") : std::string(1, c); };
    *out << "{" << LetterOf(row.Kind) << " signs " << byte(row.Sign1) << byte(row.Sign2) << byte(row.Sign3)
         << byte(row.Sign4) << " ops " << byte(row.Op1) << byte(row.Op2) << byte(row.Op3) << " name \""
         << row.FormulaName << "\" unit \"" << row.FormulaUnit << "\" memo \"" << row.FormulaMemo << "\" ch "
         << row.Ch1 << "," << row.Ch2 << "," << row.Ch3 << "," << row.Ch4 << " coef " << row.Coef1 << ","
         << row.Coef2 << "," << row.Coef3 << "," << row.Coef4 << "," << row.Coef5 << "," << row.Coef6 << ","
         << row.Coef7 << "}";
}

namespace test {

// The kind of a letter that names one.
inline FormulaKind KindLetter(char letter)
{
    return KindOfLetter(letter).value();
}

} // namespace test
} // namespace quillon
