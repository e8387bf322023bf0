// The converted export on a generated pair of files: a configuration and a
// source data file, both from the input (separated by a line "%%%%"). The
// configuration is loaded against the source's header; the export must then
// give exactly the reference bytes: four header lines from the table, and one
// line of cells per source data line that has fields, each cell what
// EvaluateFormula gives, printed as the converted file prints it. Refusals
// leave nothing; a cancelled export leaves no file. Most inputs read the
// source in tiny blocks and convert them on threads, so that lines straddle
// the blocks and the results of many batches must come out in order.
#include "Configuration.h"
#include "ConvertedExport.h"
#include "ConvertedExportDetail.h"
#include "DataFile.h"
#include "ExportResult.h"
#include "Formulas.h"
#include "FuzzSupport.h"
#include "Messages.h"
#include "FieldSplit.h"
#include "OutputFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace quillon;
using namespace quillon::fuzz;

namespace {

std::string JoinRows(const FormulaTable& table, std::string FormulaRow::*text, bool withoutBlanks)
{
    std::string line;
    for (std::size_t j = 0; j < table.size(); ++j) {
        if (j > 0)
            line.push_back(',');
        for (char c : table[j].*text) {
            if (!(withoutBlanks && c == ' '))
                line.push_back(c);
        }
    }
    return line + "\r\n";
}

std::string ReferenceExport(std::string_view source, const FormulaTable& table)
{
    std::string out;
    for (std::size_t j = 0; j < table.size(); ++j)
        out += (j > 0 ? "," : "") + std::to_string(j + 1) + "CH";
    out += "\r\n";
    out += JoinRows(table, &FormulaRow::FormulaName, false);
    out += JoinRows(table, &FormulaRow::FormulaMemo, false);
    out += JoinRows(table, &FormulaRow::FormulaUnit, true);
    const std::vector<std::string> lines = ModelLines(source);
    FieldList fields;
    for (std::size_t n = 4; n < lines.size(); ++n) {
        if (SplitTrimmedLine(lines[n], fields) == 0)
            continue;
        for (std::size_t j = 0; j < table.size(); ++j) {
            if (j > 0)
                out.push_back(',');
            AppendResultCell(out, EvaluateFormula(table[j], fields));
        }
        out += "\r\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const std::uint8_t countChoice = bytes.Take();
    const std::uint8_t cancelChoice = bytes.Take();
    const std::uint8_t roadChoice = bytes.Take();
    const std::string_view rest = bytes.Rest();
    const std::optional<FilePair> files = SplitFilePair(rest);
    if (!files)
        return -1; // not a pair of files: keep it out of the corpus
    const std::string_view configuration = files->configuration;
    const std::string_view source = files->source;

    const std::filesystem::path folder = Scratch::Get().path();
    const std::filesystem::path configurationPath = folder / "config.txt";
    const std::filesystem::path sourcePath = folder / "source.csv";
    const std::filesystem::path outputPath = folder / "out.csv";
    WriteFileBytes(configurationPath, configuration);
    WriteFileBytes(sourcePath, source);
    std::error_code error;
    std::filesystem::remove(outputPath, error);

    const DataFileHeaderResult header = ReadDataFileHeader(sourcePath);
    if (header.error)
        return 0;
    const ConfigurationResult loaded = LoadConfiguration(configurationPath, header.header.table);
    if (loaded.error)
        return 0;
    // Now and then the conversion meets a data file with fewer columns than
    // the one the configuration was loaded against.
    const int loadedCount = header.header.table.DataChannelCount;
    const int dataChannelCount = countChoice < 32 ? countChoice % (loadedCount + 1) : loadedCount;

    std::uint64_t reports = 0;
    const std::uint64_t cancelAt = cancelChoice < 8 ? cancelChoice + 1 : 0;
    const Progress progress = [&](std::uint64_t done, std::uint64_t total) {
        QUILLON_FUZZ_CHECK(done <= total);
        ++reports;
        return cancelAt == 0 || reports < cancelAt;
    };
    // 0xFF: as the window and the command line export; otherwise blocks of 1
    // to 64 bytes and 0 to 3 converting threads.
    const std::size_t blockBytes = 1 + roadChoice % 64;
    const unsigned threads = roadChoice / 64;
    const OutputTarget output = OutputTarget::File(outputPath);
    const ExportResult result = roadChoice == 0xFF
        ? ExportConvertedFile(sourcePath, dataChannelCount, loaded.table, output, progress)
        : detail::ExportConvertedFileInBlocks(
            sourcePath, dataChannelCount, loaded.table, output, progress, blockBytes, threads);

    const std::vector<std::string> inputsOnly { "config.txt", "source.csv" };
    if (loaded.table.empty()) {
        QUILLON_FUZZ_CHECK(
            result.status == ExportStatus::Refused && result.message == messages::NoFormulas());
        QUILLON_FUZZ_CHECK(FolderEntries(folder) == inputsOnly);
        return 0;
    }
    if (HighestChannel(loaded.table) > dataChannelCount) {
        QUILLON_FUZZ_CHECK(
            result.status == ExportStatus::Refused && result.message == messages::ChannelError());
        QUILLON_FUZZ_CHECK(FolderEntries(folder) == inputsOnly);
        return 0;
    }
    if (result.status == ExportStatus::Cancelled) {
        QUILLON_FUZZ_CHECK(cancelAt != 0 && reports == cancelAt && !result.message);
        QUILLON_FUZZ_CHECK(FolderEntries(folder) == inputsOnly, "a cancelled export left a file");
        return 0;
    }
    QUILLON_FUZZ_CHECK(result.status == ExportStatus::Done, result.message ? result.message->text : "");
    QUILLON_FUZZ_CHECK(
        (FolderEntries(folder) == std::vector<std::string> { "config.txt", "out.csv", "source.csv" }));
    const std::string expected = ReferenceExport(source, loaded.table);
    const std::string written = ReadFileBytes(outputPath);
    QUILLON_FUZZ_CHECK(written == expected, "expected:\n" + expected + "\nwritten:\n" + written);
    return 0;
}
