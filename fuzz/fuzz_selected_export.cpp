// The selected-channel export on any source with any selection, read in
// blocks of any size, against a reference built from the line rules and
// SplitLine: every line's selected fields in table order joined by commas
// and ended by CR LF, a missing field empty, an empty data line left out;
// on both the processor's best road and the generic one, with any output
// buffer size. A
// cancelled export must leave no file; no temporary file may stay behind.
#include "ExportResult.h"
#include "FuzzSupport.h"
#include "OutputFile.h"
#include "ReferenceExtraction.h"
#include "SelectedExport.h"
#include "SelectedExportDetail.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace quillon;
using namespace quillon::fuzz;

namespace {

std::string ReferenceExport(std::string_view source, const std::vector<bool>& selected)
{
    std::string out;
    const std::vector<std::string> lines = ModelLines(source);
    for (std::size_t n = 0; n < lines.size(); ++n)
        test::AppendExtractedLine(out, n, lines[n], selected);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const std::size_t columns = bytes.Take() % 41;
    std::vector<bool> selected(columns);
    for (std::size_t i = 0; i < columns; i += 8) {
        const std::uint8_t bits = bytes.Take();
        for (std::size_t k = 0; k < 8 && i + k < columns; ++k)
            selected[i + k] = (bits >> k) & 1;
    }
    const std::uint8_t blockChoice = bytes.Take();
    const std::uint8_t cancelChoice = bytes.Take();
    // Bit 0: the generic road instead of the processor's best; the rest: the
    // output gathered in 64 bytes and up before each write (0: the usual).
    const std::uint8_t roadChoice = bytes.Take();
    const std::string_view source = bytes.Rest();

    const std::filesystem::path folder = Scratch::Get().path();
    const std::filesystem::path sourcePath = folder / "source.csv";
    const std::filesystem::path outputPath = folder / "out.csv";
    WriteFileBytes(sourcePath, source);
    std::error_code error;
    std::filesystem::remove(outputPath, error);

    // Cancel at the n-th report for a few inputs; the others run to the end.
    std::uint64_t reports = 0;
    std::uint64_t lastDone = 0;
    const std::uint64_t cancelAt = cancelChoice < 16 ? cancelChoice + 1 : 0;
    const Progress progress = [&](std::uint64_t done, std::uint64_t total) {
        QUILLON_FUZZ_CHECK(done >= lastDone && done <= total);
        lastDone = done;
        ++reports;
        return cancelAt == 0 || reports < cancelAt;
    };

    const ExportResult result = blockChoice == 0
        ? ExportSelectedChannels(sourcePath, selected, OutputTarget::File(outputPath), progress)
        : detail::ExportSelectedChannelsInBlocks(sourcePath, selected, OutputTarget::File(outputPath),
            progress, blockChoice % 97 + 1,
            roadChoice >> 1 ? 64 + static_cast<std::size_t>(roadChoice >> 1) : detail::kExportOutputBytes,
            roadChoice & 1 ? detail::Road::Generic : detail::Road::Best);

    if (result.status == ExportStatus::Cancelled) {
        QUILLON_FUZZ_CHECK(cancelAt != 0 && reports == cancelAt);
        QUILLON_FUZZ_CHECK(!result.message);
        QUILLON_FUZZ_CHECK(FolderEntries(folder) == std::vector<std::string> { "source.csv" },
            "a cancelled export left a file");
        return 0;
    }
    QUILLON_FUZZ_CHECK(result.status == ExportStatus::Done, result.message ? result.message->text : "");
    QUILLON_FUZZ_CHECK(!result.message);
    QUILLON_FUZZ_CHECK((FolderEntries(folder) == std::vector<std::string> { "out.csv", "source.csv" }));
    const std::string expected = ReferenceExport(source, selected);
    const std::string written = ReadFileBytes(outputPath);
    QUILLON_FUZZ_CHECK(written == expected, "expected:\n" + expected + "\nwritten:\n" + written);
    return 0;
}
