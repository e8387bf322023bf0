// A loop analysis as the front ends write and show it: the cycle table and
// the envelope as standard data files (code page 932, CR LF, the four header
// lines), the evaluation of the envelope as listing lines, and the table as
// TAB-separated text for a spreadsheet. quillon-cli loops, its series form
// and the plot window's panel write the same bytes.
#pragma once

#include "LoopAnalysis.h"

#include <array>
#include <string>
#include <vector>

namespace quillon {

// The units of the chosen series as their files have them (code page 932):
// x is the displacement's, y the load's.
struct LoopUnits {
    std::string x;
    std::string y;
};

// The cycle table's 13 columns: cycle number, first row, last row, X+, Y+,
// X-, Y-, secant stiffness, positive and negative residual deformation,
// dissipated energy, cumulative energy, equivalent damping. Units: "-", the
// series' units, y/x, and y・x for energies (code page 932 has no "·").
inline constexpr std::size_t kCycleTableColumns = 13;

// The table as a standard data file: "1CH".. labels, the columns' names, no
// memos, the units; one line per cycle, numbers with six decimals ("%f"),
// an empty field where a cycle has no such value.
std::string CycleTableFile(const LoopAnalysis& analysis, const LoopUnits& units);

// The envelope on both sides and the EEEP lines ((0, 0), (dy, Py), (du,
// Py)) as a standard data file of eight columns: X and Y of the positive
// and negative envelope, then of the positive and negative EEEP line; a
// shorter column ends in empty fields.
std::string EnvelopeFile(const LoopAnalysis& analysis, const LoopUnits& units);

// The evaluation of both sides, eight lines in UTF-8: Pmax, its
// displacement, Ke, du, A, Py, dy and the ductility, each "name TAB positive
// TAB negative TAB unit", numbers with six decimals, empty for a side that
// could not be evaluated.
std::string EvaluationListing(const LoopAnalysis& analysis, const LoopUnits& units);

// The table as the clipboard takes it for a spreadsheet: a heading line of
// the columns' names with their units, then one line per cycle, TAB between
// the cells, CR LF after each line, UTF-8.
std::string CycleTableText(const LoopAnalysis& analysis, const LoopUnits& units);

// The EEEP line of one side, (0, 0), (dy, Py), (du, Py), with the side's
// signs; none for a side that could not be evaluated.
std::vector<LoopPoint> EeepLine(const EnvelopeSide& side);

// The cells of one cycle's line as the table writes them.
std::array<std::string, kCycleTableColumns> CycleCells(const LoopCycle& cycle);

} // namespace quillon
