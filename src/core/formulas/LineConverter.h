// One data line of a source in, one line of formula results out: the heart
// of the converted export, and the way every other reader of converted
// values (a plot, a series of files) gets exactly the export's numbers.
// Private to the core.
#pragma once

#include "Configuration.h"
#include "ConvertedExportNumbers.h"
#include "Formulas.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::detail {

// Writes the cell of a result at `out`: printf "%f" of the value, or "0" for
// kind X's zero denominator. Returns the end of the cell, or nullptr with
// nothing written when the value needs AppendFixed's general formatting.
// The cell is at most kResultCellFastBytes long.
char* WriteResultCell(char* out, const FormulaResult& result);
inline constexpr std::size_t kResultCellFastBytes = kFixed6FastBytes;

// Turns one data line into one line of results. Only the fields up to the
// highest channel the formulas read are cut out, and every channel read is
// parsed once per line, however many formulas use it. The table must
// outlive the converter; each thread needs its own converter.
class LineConverter {
public:
    // The bytes of a field that are read, from where its number starts
    // (after any blanks and tabs). A number never needs more: a longer one
    // (thousands of digits, or no number at all) is read from its first
    // kFieldBytes bytes, whatever the line's length, so that a data line is
    // held in bounded memory. The line reader cuts long lines the same way
    // (FieldCut::Number).
    static constexpr std::size_t kFieldBytes = 4096;

    explicit LineConverter(const FormulaTable& table);

    // Appends the line of results, ended by CR LF; false, with nothing
    // appended, for a data line without fields (empty, or only blanks and
    // tabs). `line` is a data line without its line feed.
    bool Convert(std::string_view line, std::string& out);

    // The values of the formulas on one data line, in table order, exactly
    // those Convert prints; false, with `values` untouched, for a line
    // without fields.
    bool Evaluate(std::string_view line, std::vector<FormulaResult>& values);

    // The same in steps, for a reader that takes only some of the values
    // (the plot): Read takes in a data line (false for one without fields),
    // then Channel(k) is channel k's number as the formulas see it, for a
    // channel some formula reads, and Result(row) is what Evaluate gives for
    // the formula row.
    bool Read(std::string_view line);
    double Channel(std::size_t k) const { return values_[k]; }
    FormulaResult Result(std::size_t row) const { return Value(row); }

private:
    // Reads the channels of the line the formulas use; false for a line
    // without fields.
    bool ReadChannels(std::string_view line);
    bool FindCommas(std::string_view line);
    bool AnyNeeded(std::size_t first, std::size_t found) const;
    std::string_view Field(std::string_view line, std::size_t k) const;
    FormulaResult Value(std::size_t row) const;

    const FormulaTable& table_;
    std::size_t highest_ = 0;
    std::vector<std::size_t> channelsRead_;
    std::vector<std::size_t> commas_;
    std::vector<std::uint64_t> neededCommas_; // bit c: comma number c is around a field read
    std::size_t commaCount_ = 0;
    std::vector<double> values_;
    std::vector<char> line_;
};

} // namespace quillon::detail
