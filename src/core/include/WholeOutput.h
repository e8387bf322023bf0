// A small output made in memory and written whole, such as the tables of a
// loop analysis: the same refusals, the same messages and the same safe
// replacement as the exports (the source is never overwritten; the old
// output stays until the new one is complete).
#pragma once

#include "ExportResult.h"
#include "OutputFile.h"

#include <filesystem>
#include <string_view>

namespace quillon {

// Writes `bytes` to `output`; an output that names `source` (when given) is
// refused.
ExportResult WriteWholeOutput(
    const std::filesystem::path& source, const OutputTarget& output, std::string_view bytes);

} // namespace quillon
