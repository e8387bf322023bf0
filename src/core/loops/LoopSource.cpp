/*
 * Reads two series of a source and analyses their loops, and writes bytes made in memory to an
 * output target. The two halves share no state; both report failure through an ExportResult.
 */
#include "LoopSource.h"

#include "ExportOpening.h"
#include "Messages.h"

#include <algorithm>

namespace quillon {

SourceLoops AnalyseSourceLoops(const LoadedSource& source, const LoopChoice& choice, const Progress& progress)
{
    SourceLoops loops;
    std::uint64_t sourceBytes = 0;
    // Besides passing the report on, this keeps the source's size for the reports made during the
    // analysis.
    const Progress reading = [&](std::uint64_t done, std::uint64_t total) {
        sourceBytes = total;
        return !progress || progress(done, total);
    };
    loops.read = ReadPlotColumns(source.path, source.ChannelCount(),
        source.HasConfiguration() ? &source.formulas : nullptr, { choice.x, choice.y }, loops.columns,
        progress ? reading : Progress());
    if (loops.read.status != ExportStatus::Done)
        return loops;
    loops.dataRows = loops.columns.Rows();
    std::size_t begin = 0;
    std::size_t end = loops.dataRows;
    if (choice.rows) {
        // Rows count from 1, both ends included: 3 to 10 become begin 2 and end 10. Rows outside
        // leave read.status at Done, so a caller must look at rowsOutside too.
        if (choice.rows->first < 1 || choice.rows->last < choice.rows->first || choice.rows->last > end) {
            loops.rowsOutside = true;
            return loops;
        }
        begin = choice.rows->first - 1;
        end = choice.rows->last;
    }
    loops.units = { SeriesUnitBytes(source, choice.x), SeriesUnitBytes(source, choice.y) };
    // The analysis is quick beside the read: it only asks whether to stop,
    // reported as the source's bytes all done.
    const Progress stopping
        = [&](std::uint64_t, std::uint64_t) { return progress(sourceBytes, sourceBytes); };
    loops.analysis = AnalyseLoops(loops.columns.values[0], loops.columns.values[1], begin, end, choice.band,
        progress ? stopping : Progress());
    // A stop during the analysis then looks to the caller like one during the read.
    if (loops.analysis.cancelled)
        loops.read.status = ExportStatus::Cancelled;
    return loops;
}

ExportResult WriteMadeOutput(const std::filesystem::path& source, const OutputTarget& target,
    const std::function<bool(std::string& bytes)>& make)
{
    OutputFile out;
    // Opened before the bytes are made, so that a refused target costs no work.
    if (const auto refused = detail::OpenExport(source, target, out, [] { return true; }))
        return *refused;
    std::string bytes;
    if (!make(bytes))
        return detail::Refusal(messages::OutputWriteFailed(detail::OutputDisplayName(target)));
    // The commit is tried only once the write has succeeded.
    if (!out.Write(bytes) || !detail::CommitOrHandOver(out, target))
        return OutputFailed(out, target);
    return {};
}

ExportResult WriteOutputBytes(
    std::string_view bytes, const std::filesystem::path& source, const OutputTarget& target)
{
    // Capturing the view is enough, as the function is called before WriteMadeOutput returns.
    return WriteMadeOutput(source, target, [bytes](std::string& made) {
        made = bytes;
        return true;
    });
}

} // namespace quillon
