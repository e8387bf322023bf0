// A loop analysis of a data file as every front end runs it: the two series
// read as the plot reads them, the rows chosen, the loops analysed, and the
// series' units as the written tables carry them; and the writing of a
// small output made in memory (a loop table) by the rules of the exports.
#pragma once

#include "ExportResult.h"
#include "LoadedSource.h"
#include "LoopAnalysis.h"
#include "LoopReport.h"
#include "OutputFile.h"
#include "PlotData.h"
#include "Progress.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// Data rows counted from 1, both ends included.
struct LoopRows {
    std::size_t first = 1;
    std::size_t last = 1;
};

struct LoopChoice {
    PlotSeries x; // the displacement
    PlotSeries y; // the load
    std::optional<LoopRows> rows; // none: every row
    std::optional<double> band; // none: 1 % of the largest |X| in the rows used
};

struct SourceLoops {
    // Done, or the read's refusal (with the exports' messages) or its cancel;
    // nothing below is valid unless Done.
    ExportResult read;
    // The rows asked for go beyond the file's data rows: nothing analysed.
    bool rowsOutside = false;
    std::size_t dataRows = 0; // the file's
    PlotColumns columns; // values[0] is X, values[1] Y
    LoopAnalysis analysis; // cancelled when progress said stop during the analysis
    LoopUnits units; // code page 932
};

// Reads X and Y of `source` (formula rows through its loaded configuration)
// and analyses the chosen rows. The series must be ones the source has.
SourceLoops AnalyseSourceLoops(
    const LoadedSource& source, const LoopChoice& choice, const Progress& progress = {});

// Writes `bytes` as an export writes its output: refused when the output
// names `source`; otherwise a new file that replaces the output only once
// complete (or standard output, or the target's hand-over).
ExportResult WriteOutputBytes(
    std::string_view bytes, const std::filesystem::path& source, const OutputTarget& target);

// The same for bytes that `make` produces once the output is open, so that
// an output that cannot be written is refused before they are made; `make`
// returning false refuses the output with the output message.
ExportResult WriteMadeOutput(const std::filesystem::path& source, const OutputTarget& target,
    const std::function<bool(std::string& bytes)>& make);

} // namespace quillon
