// Internals of the selected-channel export, open to the tests: the block size
// can be made tiny so that fields and lines straddle every block boundary, and
// the fast byte scan can be checked against a plain one.
#pragma once

#include "ExportResult.h"
#include "OutputFile.h"
#include "Progress.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace quillon::detail {

// The export's source block size and output buffer size in normal use.
inline constexpr std::size_t kExportBlockBytes = 256 * 1024;
inline constexpr std::size_t kExportOutputBytes = 256 * 1024;

// The bytes at which a field of a data file can end, in the 64 bytes from p:
// bit i of each mask is set when p[i] is a comma, a line feed or a carriage
// return respectively.
struct FieldMasks {
    std::uint64_t commas = 0;
    std::uint64_t lineFeeds = 0;
    std::uint64_t returns = 0;

    bool operator==(const FieldMasks&) const = default;
};

// The instructions of the export's quick road: the best this processor has
// (AVX2 where it can), or those every processor of its kind has.
enum class Road { Best, Generic };

// Reads 64 bytes as the quick road does.
FieldMasks ScanFieldMasks(const char* p, Road road = Road::Best);
// The same, eight bytes at a time in a 64-bit word (where SSE2 is missing).
FieldMasks ScanFieldMasksWordwise(const char* p);
// The same, one byte at a time.
FieldMasks ScanFieldMasksBytewise(const char* p);

// The position of set bit number `index` (from 0, lowest first) of `bits`;
// `bits` has more than `index` set bits.
unsigned SelectSetBit(std::uint64_t bits, unsigned index);

// ExportSelectedChannels with the source read in blocks of `blockBytes` and
// the output gathered in up to `outputBytes` (64 or more) before each write.
ExportResult ExportSelectedChannelsInBlocks(const std::filesystem::path& source,
    const std::vector<bool>& selected, const OutputTarget& output, const Progress& progress,
    std::size_t blockBytes, std::size_t outputBytes = kExportOutputBytes, Road road = Road::Best);

} // namespace quillon::detail
