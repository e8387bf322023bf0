// The selected-channel export: a new standard data file holding only the
// marked columns of every line, header lines included, byte for byte.
#pragma once

#include "ExportResult.h"
#include "OutputFile.h"
#include "Progress.h"

#include <filesystem>
#include <vector>

namespace quillon {

// Copies, for every line of `source`, the fields of the columns marked in
// `selected` (index = data column, DataChannelCount entries) in table order,
// joined by commas and ended by CR LF. Field bytes are unchanged except that
// carriage returns are gone. A column that a line lacks is written as an
// empty field. An empty data line is not copied; the four header lines always
// are. The source is opened and checked before the output is created, and
// the output replaces an existing file only when it is complete.
ExportResult ExportSelectedChannels(const std::filesystem::path& source, const std::vector<bool>& selected,
    const OutputTarget& output, const Progress& progress = {});

} // namespace quillon
