// Internals of the converted export, open to the tests: the source block can
// be made tiny so that lines straddle every block and every batch, and the
// number of converting threads can be chosen.
#pragma once

#include "Configuration.h"
#include "ExportResult.h"
#include "OutputFile.h"
#include "Progress.h"

#include <cstddef>
#include <filesystem>

namespace quillon::detail {

// ExportConvertedFile with the source read in blocks of `blockBytes` and the
// lines converted on `threads` threads besides the calling one (0: on the
// calling thread). A source of at most one block is always converted on the
// calling thread.
ExportResult ExportConvertedFileInBlocks(const std::filesystem::path& source, int dataChannelCount,
    const FormulaTable& table, const OutputTarget& output, const Progress& progress, std::size_t blockBytes,
    unsigned threads);

} // namespace quillon::detail
