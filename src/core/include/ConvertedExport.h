// The converted data file: a standard data file with one column per formula
// row, whose data lines hold the formula results for the source's data lines.
#pragma once

#include "Configuration.h"
#include "ExportResult.h"
#include "Formulas.h"
#include "OutputFile.h"
#include "Progress.h"

#include <filesystem>
#include <string>

namespace quillon {

// Writes the header lines from the table (1CH.., names, memos, units without
// blanks) and one line of "%f" cells per source data line that has fields.
// Refuses a table of zero formulas, and a table that names a channel beyond
// `dataChannelCount` (the data file loaded now), before anything is written.
ExportResult ExportConvertedFile(const std::filesystem::path& source, int dataChannelCount,
    const FormulaTable& table, const OutputTarget& output, const Progress& progress = {});

// printf "%f" of a value, or "0" for the zero-denominator result.
void AppendResultCell(std::string& out, const FormulaResult& result);

} // namespace quillon
