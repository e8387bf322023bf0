// The Excel report of a loop analysis: one workbook holding the cycle table,
// the envelope with its EEEP lines, the evaluation, the loops' points and a
// native scatter chart of the loops with the envelope and the EEEP lines
// over them. quillon-cli loops writes it for an OUTPUT ending in .xlsx and
// the window's loop panel writes the same workbook. No window toolkit.
#pragma once

#include "ExportResult.h"
#include "LoopAnalysis.h"
#include "LoopReport.h"
#include "OutputFile.h"

#include <cstddef>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace quillon::report {

// The workbook's resolution: the loops are reduced as the plot reduces an
// X-Y curve for a picture of this many pixels each way, so that the chart
// shows every loop as the data draw it, with a sheet of a few thousand
// points instead of millions of rows.
inline constexpr int kChartResolution = 2000;

struct LoopWorkbook {
    LoopAnalysis analysis;
    // The loops as the chart draws them, in order; a point whose x is NaN
    // breaks the line (an empty row of the sheet).
    std::vector<LoopPoint> loopPoints;
    LoopUnits units; // code page 932, as the tables write them
    std::string xTitle; // UTF-8 titles of the axes: "name [unit]"
    std::string yTitle;
};

// The rows [begin, end) of x and y reduced at kChartResolution over their
// extent; NaN points between the runs that a row without a number breaks.
std::vector<LoopPoint> ChartPoints(std::span<const float> x, std::span<const float> y, std::size_t begin = 0,
    std::size_t end = std::numeric_limits<std::size_t>::max());

// Writes the workbook to `target` as the exports write their outputs:
// refused when it names `source`; built in a temporary file beside the
// output, which replaces the output only once the workbook is complete.
// Refused with the output message when the workbook cannot be made.
ExportResult WriteLoopWorkbook(
    const LoopWorkbook& book, const std::filesystem::path& source, const OutputTarget& target);

} // namespace quillon::report
