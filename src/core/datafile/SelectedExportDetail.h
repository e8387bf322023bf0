// Internals of the selected-channel export, open to the tests: the block size
// can be made tiny so that fields and lines straddle every block boundary, and
// either quick road can be chosen.
#pragma once

#include "ExportResult.h"
#include "OutputFile.h"
#include "Progress.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace quillon::detail {

// The export's source block size and output buffer size in normal use.
inline constexpr std::size_t kExportBlockBytes = 256 * 1024;
inline constexpr std::size_t kExportOutputBytes = 256 * 1024;

// The instructions of the export's quick road: the best this processor has
// (AVX2 where it can), or those every processor of its kind has.
enum class Road { Best, Generic };

// ExportSelectedChannels with the source read in blocks of `blockBytes` and
// the output gathered in up to `outputBytes` (64 or more) before each write.
ExportResult ExportSelectedChannelsInBlocks(const std::filesystem::path& source,
    const std::vector<bool>& selected, const OutputTarget& output, const Progress& progress,
    std::size_t blockBytes, std::size_t outputBytes = kExportOutputBytes, Road road = Road::Best);

} // namespace quillon::detail
