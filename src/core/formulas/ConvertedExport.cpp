#include "ConvertedExport.h"

#include "ConfigurationChannels.h"
#include "ConvertedExportDetail.h"
#include "DataFile.h"
#include "ExportOpening.h"
#include "LineConverter.h"
#include "LinePipeline.h"
#include "LineReader.h"
#include "Numbers.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace quillon {

namespace {

// One header line: a cell per formula row, joined by commas.
template <class Cell> void AppendHeaderLine(std::string& out, const FormulaTable& table, Cell&& cell)
{
    for (std::size_t j = 0; j < table.size(); ++j) {
        if (j > 0)
            out.push_back(',');
        cell(out, j, table[j]);
    }
    out += "\r\n";
}

std::string HeaderLines(const FormulaTable& table)
{
    std::string out;
    // The columns of the converted file are numbered in output order,
    // whatever source channels they came from.
    AppendHeaderLine(out, table, [](std::string& line, std::size_t j, const FormulaRow&) {
        line += std::to_string(j + 1);
        line += "CH";
    });
    AppendHeaderLine(
        out, table, [](std::string& line, std::size_t, const FormulaRow& row) { line += row.FormulaName; });
    AppendHeaderLine(
        out, table, [](std::string& line, std::size_t, const FormulaRow& row) { line += row.FormulaMemo; });
    // Units lose their blanks (0x20 only: tabs and the ideographic space 81 40
    // stay; no second byte of a double-byte character is 0x20).
    AppendHeaderLine(out, table, [](std::string& line, std::size_t, const FormulaRow& row) {
        for (const char c : row.FormulaUnit) {
            if (c != ' ')
                line.push_back(c);
        }
    });
    return out;
}

} // namespace

void AppendResultCell(std::string& out, const FormulaResult& result)
{
    char cell[detail::kResultCellFastBytes];
    if (char* const end = detail::WriteResultCell(cell, result))
        out.append(cell, end);
    else
        AppendFixed(out, *result, 6);
}

ExportResult ExportConvertedFile(const std::filesystem::path& source, int dataChannelCount,
    const FormulaTable& table, const OutputTarget& output, const Progress& progress)
{
    // Threads pay off only on a source of more than one block (the pipeline
    // sees to that), and only with a second processor to run them.
    return detail::ExportConvertedFileInBlocks(source, dataChannelCount, table, output, progress,
        LineReader::kBlockBytes, detail::PipelineThreads());
}

namespace detail {

namespace {

ExportResult ConvertInBlocks(const std::filesystem::path& source, int dataChannelCount,
    const FormulaTable& table, const OutputTarget& output, const Progress& progress, std::size_t blockBytes,
    unsigned threads)
{
    // Without formulas every line would be empty and the header has no cell.
    if (table.empty())
        return Refusal(messages::NoFormulas());
    // The table was tested against the data file loaded with it; the file
    // loaded now may have fewer columns.
    if (!TableFits(table, dataChannelCount))
        return Refusal(messages::ChannelError());

    // The source is opened and its header read, and everything the
    // conversion needs is allocated, before anything is created.
    LinePipeline lines(table, blockBytes, threads, ConvertBatch);
    OutputFile out;
    if (auto refusal = OpenExport(source, output, out, [&] { return lines.Open(source); }))
        return *refusal;
    const auto abandon = [&out](ExportResult result) {
        out.Abandon();
        return result;
    };
    if (!out.Write(HeaderLines(table)))
        return abandon(OutputFailed(out, output));
    // The oldest run is written while the others convert.
    const auto ended = lines.Run(progress, [&](Batch& batch) -> std::optional<ExportResult> {
        if (!out.Write(batch.results))
            return OutputFailed(out, output);
        return std::nullopt;
    });
    // The old output stays.
    if (ended)
        return abandon(*ended);
    if (!CommitOrHandOver(out, output))
        return abandon(OutputFailed(out, output));
    return { ExportStatus::Done, std::nullopt };
}

} // namespace

ExportResult ExportConvertedFileInBlocks(const std::filesystem::path& source, int dataChannelCount,
    const FormulaTable& table, const OutputTarget& output, const Progress& progress, std::size_t blockBytes,
    unsigned threads)
{
    // Whatever was created is removed as the objects go; a shortage of
    // memory is said as such.
    try {
        return ConvertInBlocks(source, dataChannelCount, table, output, progress, blockBytes, threads);
    } catch (const std::bad_alloc&) {
        return Refusal(messages::OutOfMemory());
    }
}

} // namespace detail

} // namespace quillon
