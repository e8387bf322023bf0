#include "PlotData.h"

#include "ConfigurationChannels.h"
#include "DataFile.h"
#include "ExportOpening.h"
#include "LineConverter.h"
#include "LineReader.h"
#include "Numbers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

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

    // Where the values of the next row go, one per series.
    void StartRow()
    {
        if (rows_ % kPieceRows == 0) {
            for (std::size_t i = 0; i < pieces_.size(); ++i) {
                pieces_[i].push_back(std::make_unique_for_overwrite<float[]>(kPieceRows));
                at_[i] = pieces_[i].back().get();
            }
        }
    }
    void Put(std::size_t series, float value) { at_[series][rows_ % kPieceRows] = value; }
    void EndRow() { ++rows_; }

    // Moves the values into `values`, one array per series.
    void MoveInto(std::vector<std::vector<float>>& values)
    {
        values.resize(pieces_.size());
        for (std::size_t i = 0; i < pieces_.size(); ++i) {
            std::vector<float>& column = values[i];
            column.resize(rows_);
            for (std::size_t p = 0; p < pieces_[i].size(); ++p) {
                const std::size_t first = p * kPieceRows;
                const std::size_t count = std::min(kPieceRows, rows_ - first);
                std::memcpy(column.data() + first, pieces_[i][p].get(), count * sizeof(float));
                pieces_[i][p].reset();
            }
            pieces_[i].clear();
        }
    }

private:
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
    char cell[detail::kResultCellFastBytes];
    if (const char* end = detail::WriteResultCell(cell, result))
        return ToSingle(ReadReal(std::string_view(cell, static_cast<std::size_t>(end - cell))));
    std::string text; // beyond 13 integer digits: rare
    AppendFixed(text, *result, 6);
    return ToSingle(ReadReal(text));
}

// The rows a plot can address: reduced series index them in 32 bits, the
// largest value marking a break.
constexpr std::size_t kMaxRows = kPlotBreak - 1;

ExportResult ReadColumns(const std::filesystem::path& source, int dataChannelCount, const FormulaTable* table,
    const std::vector<PlotSeries>& series, PlotColumns& columns, const Progress& progress)
{
    // The series as rows of one table for the conversion's own line
    // converter: a channel as a pass-through row, which gives the field read
    // exactly as the conversion reads it, a formula row as it is. Checked as
    // the converted export checks its table, before the source is opened.
    FormulaTable reading;
    reading.reserve(series.size());
    std::vector<bool> isFormula(series.size(), false);
    for (std::size_t i = 0; i < series.size(); ++i) {
        const PlotSeries& wanted = series[i];
        switch (wanted.source) {
        case PlotSeries::Source::Channel: {
            if (wanted.number < 1 || wanted.number > dataChannelCount)
                return detail::Refusal(messages::ChannelError());
            FormulaRow row;
            row.Kind = FormulaKind::PassThrough;
            row.Ch1 = wanted.number;
            reading.push_back(std::move(row));
            break;
        }
        case PlotSeries::Source::Formula: {
            if (table == nullptr || wanted.number < 1 || static_cast<std::size_t>(wanted.number) > table->size())
                return detail::Refusal(messages::NoFormulas());
            const FormulaRow& row = (*table)[static_cast<std::size_t>(wanted.number - 1)];
            // The table was tested against the data file loaded with it; the
            // file loaded now may have fewer columns.
            for (const detail::ChannelUse& use : detail::ChannelsOf(row)) {
                if (!detail::ChannelFits(use, dataChannelCount))
                    return detail::Refusal(messages::ChannelError());
            }
            reading.push_back(row);
            isFormula[i] = true;
            break;
        }
        }
    }

    // The converted export's reading: header lines only skipped, data lines
    // of any length held only as far as the series read them.
    LineReader reader;
    if (!reader.Open(source))
        return detail::Refusal(messages::SourceReadFailed(source));
    reader.CutLongLines(detail::LineConverter::kFieldBytes, static_cast<std::size_t>(HighestChannel(reading)) + 1);
    const auto cancelled = [] { return ExportResult { ExportStatus::Cancelled, std::nullopt }; };
    // A read that ended early: a stop, a shortage of memory, or a read error.
    const auto readEnded = [&] {
        if (reader.Stopped())
            return cancelled();
        return detail::Refusal(
            reader.OutOfMemory() ? messages::OutOfMemory() : messages::SourceReadFailed(source));
    };
    std::string_view line;
    for (std::size_t n = 0; n < kHeaderLines && reader.Next(line); ++n) { }
    if (reader.Failed())
        return readEnded();

    std::uint64_t reported = 0;
    const auto report = [&](std::uint64_t done) {
        if (!progress || done == reported)
            return true;
        reported = done;
        return progress(done, std::max(reader.FileSize(), done));
    };

    detail::LineConverter converter(reading);
    std::vector<FormulaResult> results;
    ColumnPieces pieces(series.size());
    std::string_view lines;
    while (reader.NextLines(lines)) {
        while (!lines.empty()) {
            const std::size_t lineFeed = lines.find('\n');
            const std::string_view one = lines.substr(0, lineFeed);
            lines.remove_prefix(lineFeed == std::string_view::npos ? lines.size() : lineFeed + 1);
            // A line without fields gets no line in the converted file, so
            // no row here either.
            if (!converter.Evaluate(one, results))
                continue;
            if (pieces.Rows() == kMaxRows)
                return detail::Refusal(messages::OutOfMemory());
            pieces.StartRow();
            for (std::size_t i = 0; i < results.size(); ++i)
                pieces.Put(i, isFormula[i] ? CellValue(results[i]) : ToSingle(*results[i]));
            pieces.EndRow();
        }
        if (!report(reader.BytesConsumed()))
            return cancelled();
    }
    if (reader.Failed())
        return readEnded();
    if (!report(reader.BytesConsumed()))
        return cancelled();
    // A source cut short or rewritten while it was read gave lines that are
    // not the file's.
    if (!reader.Unchanged())
        return detail::Refusal(messages::SourceChanged(source));

    columns.series = series;
    pieces.MoveInto(columns.values);
    return { ExportStatus::Done, std::nullopt };
}

} // namespace

ExportResult ReadPlotColumns(const std::filesystem::path& source, int dataChannelCount, const FormulaTable* table,
    const std::vector<PlotSeries>& series, PlotColumns& columns, const Progress& progress)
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
