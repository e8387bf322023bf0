#include "PlotData.h"

#include "ConfigurationChannels.h"
#include "ConvertedExportNumbers.h"
#include "DataFile.h"
#include "ExportOpening.h"
#include "LineConverter.h"
#include "LinePipeline.h"
#include "LineReader.h"
#include "Numbers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quillon {

namespace {

// The values of the series as they are read, in pieces of a fixed number of
// rows: the row count is known only at the end of the file, and growing one
// array would copy it again and again and, at every growth, hold it twice.
// At the end each series is copied into an array of exactly its rows, piece
// by piece, so that memory never holds much more than one copy.
class ColumnPieces {
public:
    static constexpr std::size_t kPieceRows = std::size_t { 1 } << 16;

    explicit ColumnPieces(std::size_t seriesCount)
        : pieces_(seriesCount)
        , at_(seriesCount, nullptr)
    {
    }

    std::size_t Rows() const { return rows_; }

    // Appends `rows` rows given series after series: the rows of the first
    // series, then those of the second, and so on.
    void AddRows(const std::vector<float>& values, std::size_t rows)
    {
        const std::size_t count = pieces_.size();
        for (std::size_t done = 0; done < rows;) {
            const std::size_t inPiece = rows_ % kPieceRows;
            if (inPiece == 0) {
                for (std::size_t i = 0; i < count; ++i) {
                    pieces_[i].push_back(std::make_unique_for_overwrite<float[]>(kPieceRows));
                    at_[i] = pieces_[i].back().get();
                }
            }
            const std::size_t run = std::min(rows - done, kPieceRows - inPiece);
            for (std::size_t i = 0; i < count; ++i)
                std::memcpy(at_[i] + inPiece, values.data() + i * rows + done, run * sizeof(float));
            done += run;
            rows_ += run;
        }
    }

    // Moves the values into `values`, one array per series.
    void MoveInto(std::vector<std::vector<float>>& values)
    {
        values.resize(pieces_.size());
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            // Reserved and appended, not sized and overwritten: sizing would
            // first fill the whole array with zeros.
            std::vector<float>& column = values[i];
            column.clear();
            column.reserve(rows_);
            for (std::size_t p = 0; p < pieces_[i].size(); ++p) {
                const std::size_t first = p * kPieceRows;
                const std::size_t count = std::min(kPieceRows, rows_ - first);
                const float* piece = pieces_[i][p].get();
                column.insert(column.end(), piece, piece + count);
                pieces_[i][p].reset();
            }
            pieces_[i].clear();
            ReturnFreedMemory();
        }
    }

private:
    // The pieces of a series just copied go back to the system before the
    // next series' array is filled, so that memory holds about one copy of
    // the values. The allocator would keep them otherwise: pieces this size
    // come from its heap, where freed memory stays with the program.
    static void ReturnFreedMemory()
    {
#ifdef __GLIBC__
        ::malloc_trim(0);
#endif
    }

    std::vector<std::vector<std::unique_ptr<float[]>>> pieces_;
    std::vector<float*> at_;
    std::size_t rows_ = 0;
};

// The value a formula row's cell holds in the converted file: the result
// printed as the export prints it and read back as a field is read, so that
// the plot shows what the file says (six decimals: 0.0000004 is 0 there, and
// so here), the same as a plot of the converted file's own channel.
float CellValue(const FormulaResult& result)
{
    if (!result)
        return 0.0f; // the cell of kind X's zero denominator: "0"
    // Nearly always without the text, which would cost more than the rest
    // of reading a formula row.
    double read;
    if (detail::ReadBackFixed6(*result, read))
        return ToSingle(read);
    char cell[detail::kResultCellFastBytes];
    if (const char* end = detail::WriteResultCell(cell, result))
        return ToSingle(ReadReal(std::string_view(cell, static_cast<std::size_t>(end - cell))));
    std::string text; // beyond 13 integer digits: rare
    AppendFixed(text, *result, 6);
    return ToSingle(ReadReal(text));
}

// The values of the series on the batch's lines, series after series (the
// rows of the first, then those of the second, ...), read by the
// conversion's line converter (a channel as the conversion reads it, a
// formula row as its cell holds it). Laid out here, on the crew's threads,
// as the columns take them, so that the thread that gathers the batches
// only copies runs of values. False when memory ran out.
bool ReadBatch(detail::LineConverter& converter, const std::vector<PlotSeries>& series,
    const std::vector<bool>& isFormula, detail::Batch& batch) noexcept
{
    try {
        // Room for a row per line; a line without fields gets no line in
        // the converted file, so no row here either.
        const std::size_t lines = static_cast<std::size_t>(std::count(batch.lines.begin(), batch.lines.end(), '\n'))
            + (batch.lines.empty() || batch.lines.back() == '\n' ? 0 : 1);
        const std::size_t count = series.size();
        batch.values.resize(lines * count);
        float* const values = batch.values.data();
        std::size_t rows = 0;
        std::string_view rest = batch.lines;
        while (!rest.empty()) {
            const std::size_t lineFeed = rest.find('\n');
            const std::string_view line = rest.substr(0, lineFeed);
            rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);
            if (!converter.Read(line))
                continue;
            for (std::size_t i = 0; i < count; ++i) {
                values[i * lines + rows] = isFormula[i]
                    ? CellValue(converter.Result(i))
                    : ToSingle(converter.Channel(static_cast<std::size_t>(series[i].number)));
            }
            ++rows;
        }
        // Closed up where lines without fields left rows empty.
        if (rows < lines) {
            for (std::size_t i = 1; i < count; ++i)
                std::memmove(values + i * rows, values + i * lines, rows * sizeof(float));
            batch.values.resize(rows * count);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The rows a plot can address: reduced series index them in 32 bits, the
// largest value marking a break.
constexpr std::size_t kMaxRows = kPlotBreak - 1;

ExportResult ReadColumns(const std::filesystem::path& source, int dataChannelCount, const FormulaTable* table,
    const std::vector<PlotSeries>& series, PlotColumns& columns, const Progress& progress)
{
    // The series as rows of one table for the conversion's own line
    // converter: a channel as a pass-through row, which gives the field read
    // exactly as the conversion reads it, a formula row as it is. Checked
    // series by series, in their order, as the converted export checks its
    // table, before the source is opened.
    FormulaTable reading;
    reading.reserve(series.size());
    std::vector<bool> isFormula(series.size(), false);
    for (std::size_t i = 0; i < series.size(); ++i) {
        const PlotSeries& wanted = series[i];
        FormulaRow row;
        if (wanted.source == PlotSeries::Source::Channel) {
            row.Kind = FormulaKind::PassThrough;
            row.Ch1 = wanted.number;
        } else {
            if (table == nullptr || wanted.number < 1
                || static_cast<std::size_t>(wanted.number) > table->size())
                return detail::Refusal(messages::NoFormulas());
            row = (*table)[static_cast<std::size_t>(wanted.number - 1)];
            isFormula[i] = true;
        }
        if (!detail::RowFits(row, dataChannelCount))
            return detail::Refusal(messages::ChannelError());
        reading.push_back(std::move(row));
    }

    // The conversion's reading, by the conversion's crew of threads, which
    // read the values of the runs of lines while this thread gathers them in
    // the source's order. A source of one block is read here alone.
    detail::LinePipeline lines(reading, LineReader::kBlockBytes, detail::PipelineThreads(),
        [&series, &isFormula](detail::LineConverter& converter, detail::Batch& batch) {
            return ReadBatch(converter, series, isFormula, batch);
        });
    if (!lines.Open(source))
        return lines.ReadFailure();
    ColumnPieces pieces(series.size());
    const auto ended = lines.Run(progress, [&](detail::Batch& batch) -> std::optional<ExportResult> {
        // Rows beyond what a plot can address are more than memory holds.
        const std::size_t rows = series.empty() ? 0 : batch.values.size() / series.size();
        if (pieces.Rows() + rows > kMaxRows)
            return detail::Refusal(messages::OutOfMemory());
        pieces.AddRows(batch.values, rows);
        return std::nullopt;
    });
    if (ended)
        return *ended;

    columns.series = series;
    pieces.MoveInto(columns.values);
    return { ExportStatus::Done, std::nullopt };
}

} // namespace

ExportResult ReadPlotColumns(const std::filesystem::path& source, int dataChannelCount,
    const FormulaTable* table, const std::vector<PlotSeries>& series, PlotColumns& columns,
    const Progress& progress)
{
    columns = PlotColumns {};
    try {
        ExportResult result = ReadColumns(source, dataChannelCount, table, series, columns, progress);
        if (result.status != ExportStatus::Done)
            columns = PlotColumns {};
        return result;
    } catch (const std::bad_alloc&) {
        columns = PlotColumns {};
        return detail::Refusal(messages::OutOfMemory());
    }
}

} // namespace quillon
