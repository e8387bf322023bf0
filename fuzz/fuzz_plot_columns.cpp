// The plot's column reader on a generated pair of files, as the converted
// export's target makes them: a configuration and a source data file from
// the input (separated by a line "%%%%"), and a choice of up to eight series
// from its first bytes. Every series must hold exactly the reference values:
// a channel the number of its field on every data line that has fields (0
// where the line lacks it), a formula row the number its cell in the
// converted file says, EvaluateFormula's value printed as the file prints it
// and read back. Refusals and cancels leave the columns empty.
#include "Configuration.h"
#include "ConvertedExport.h"
#include "DataFile.h"
#include "ExportResult.h"
#include "Formulas.h"
#include "FuzzSupport.h"
#include "Messages.h"
#include "FieldSplit.h"
#include "Numbers.h"
#include "PlotData.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace quillon;
using namespace quillon::fuzz;

namespace {

// The value a series has on a line split into `fields`.
float ReferenceValue(const PlotSeries& series, const FormulaTable& table, const FieldList& fields)
{
    if (series.source == PlotSeries::Source::Channel) {
        FormulaRow passThrough;
        passThrough.Kind = FormulaKind::PassThrough;
        passThrough.Ch1 = series.number;
        return ToSingle(*EvaluateFormula(passThrough, fields));
    }
    std::string cell;
    AppendResultCell(cell, EvaluateFormula(table[static_cast<std::size_t>(series.number - 1)], fields));
    return ToSingle(ReadReal(cell));
}

std::vector<std::vector<float>> ReferenceColumns(
    std::string_view source, const FormulaTable& table, const std::vector<PlotSeries>& series)
{
    std::vector<std::vector<float>> columns(series.size());
    const std::vector<std::string> lines = ModelLines(source);
    FieldList fields;
    for (std::size_t n = kHeaderLines; n < lines.size(); ++n) {
        if (SplitTrimmedLine(lines[n], fields) == 0)
            continue;
        for (std::size_t i = 0; i < series.size(); ++i)
            columns[i].push_back(ReferenceValue(series[i], table, fields));
    }
    return columns;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i]))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const std::uint8_t countChoice = bytes.Take();
    const std::uint8_t cancelChoice = bytes.Take();
    const std::uint8_t seriesCount = bytes.Take() % 9;
    std::vector<std::uint8_t> seriesChoices;
    for (std::uint8_t i = 0; i < seriesCount; ++i)
        seriesChoices.push_back(bytes.Take());
    const std::string_view rest = bytes.Rest();
    const std::optional<FilePair> files = SplitFilePair(rest);
    if (!files)
        return -1; // not a pair of files: keep it out of the corpus
    const std::string_view configuration = files->configuration;
    const std::string_view source = files->source;

    const std::filesystem::path folder = Scratch::Get().path();
    const std::filesystem::path configurationPath = folder / "config.txt";
    const std::filesystem::path sourcePath = folder / "source.csv";
    WriteFileBytes(configurationPath, configuration);
    WriteFileBytes(sourcePath, source);

    const DataFileHeaderResult header = ReadDataFileHeader(sourcePath);
    if (header.error)
        return 0;
    const ConfigurationResult loaded = LoadConfiguration(configurationPath, header.header.table);
    if (loaded.error)
        return 0;
    // Now and then the file read has fewer columns than the one the
    // configuration was loaded against.
    const int loadedCount = header.header.table.DataChannelCount;
    const int dataChannelCount = countChoice < 32 ? countChoice % (loadedCount + 1) : loadedCount;
    const int formulaCount = static_cast<int>(loaded.table.size());

    // A choice's top bit picks a formula row, the rest its number, one past
    // the end now and then.
    std::vector<PlotSeries> series;
    for (const std::uint8_t choice : seriesChoices) {
        const bool formula = (choice & 0x80) != 0;
        const int count = formula ? formulaCount : loadedCount;
        series.push_back({ formula ? PlotSeries::Source::Formula : PlotSeries::Source::Channel,
            1 + (choice & 0x7F) % (count + 1) });
    }

    std::uint64_t reports = 0;
    const std::uint64_t cancelAt = cancelChoice < 8 ? cancelChoice + 1 : 0;
    const Progress progress = [&](std::uint64_t done, std::uint64_t total) {
        QUILLON_FUZZ_CHECK(done <= total);
        ++reports;
        return cancelAt == 0 || reports < cancelAt;
    };
    PlotColumns columns;
    columns.values = { { 1.0f } }; // what an earlier reading left
    const ExportResult result
        = ReadPlotColumns(sourcePath, dataChannelCount, &loaded.table, series, columns, progress);

    // What must be refused, in the order the series are checked.
    std::optional<Message> refusal;
    for (const PlotSeries& wanted : series) {
        if (wanted.source == PlotSeries::Source::Channel) {
            if (wanted.number > dataChannelCount) {
                refusal = messages::ChannelError();
                break;
            }
            continue;
        }
        if (wanted.number > formulaCount) {
            refusal = messages::NoFormulas();
            break;
        }
        if (HighestChannel({ loaded.table[static_cast<std::size_t>(wanted.number - 1)] })
            > dataChannelCount) {
            refusal = messages::ChannelError();
            break;
        }
    }
    if (refusal) {
        QUILLON_FUZZ_CHECK(result.status == ExportStatus::Refused && result.message == refusal);
        QUILLON_FUZZ_CHECK(columns.values.empty() && columns.series.empty());
        return 0;
    }
    if (result.status == ExportStatus::Cancelled) {
        QUILLON_FUZZ_CHECK(cancelAt != 0 && reports == cancelAt && !result.message);
        QUILLON_FUZZ_CHECK(columns.values.empty() && columns.series.empty());
        return 0;
    }
    QUILLON_FUZZ_CHECK(result.status == ExportStatus::Done, result.message ? result.message->text : "");
    QUILLON_FUZZ_CHECK(columns.series == series);
    const std::vector<std::vector<float>> expected = ReferenceColumns(source, loaded.table, series);
    QUILLON_FUZZ_CHECK(columns.values.size() == series.size());
    for (std::size_t i = 0; i < series.size(); ++i)
        QUILLON_FUZZ_CHECK(SameBits(columns.values[i], expected[i]), "series " + std::to_string(i));
    return 0;
}
