// The selected-channel export's bytes built the plain way, for the tests and
// the fuzz target to compare the streaming export with: each line through
// SplitLine on its own, no block buffers. Kept apart from TestSupport.h as it
// uses the core's splitter, which the window tests have no need of.
#pragma once

#include "FieldSplit.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::test {

// Appends what the export writes for line `index` (0 for the first) of the
// source, the line given without its line end: the selected fields in table
// order joined by commas, a field the line lacks empty, then CR LF. An empty
// line after the four header lines gives nothing.
inline void AppendExtractedLine(
    std::string& out, std::size_t index, std::string_view line, const std::vector<bool>& selected)
{
    if (index >= 4 && line.empty())
        return;
    FieldList fields;
    SplitLine(line, fields);
    bool first = true;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        if (!selected[i])
            continue;
        if (!first)
            out += ',';
        out += fields[i];
        first = false;
    }
    out += "\r\n";
}

} // namespace quillon::test
