// Which channel positions each formula kind reads. Private to the core: the
// configuration load tests these, and the conversion tests them again
// against the data file loaded when it runs.
#pragma once

#include "Configuration.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quillon::detail {

struct ChannelUse {
    std::int32_t number = 0;
    bool optional = false; // 0 means no channel here
};

struct ChannelUses {
    std::array<ChannelUse, 4> uses {};
    std::size_t count = 0;

    const ChannelUse* begin() const { return uses.data(); }
    const ChannelUse* end() const { return uses.data() + count; }
};

// The channel positions of the row's kind, in the order the load tests
// them.
ChannelUses ChannelsOf(const FormulaRow& row);

// A number that names a data column of a file of `dataChannelCount`
// columns, or 0 where the position may be empty.
constexpr bool ChannelFits(const ChannelUse& use, int dataChannelCount)
{
    return use.number >= (use.optional ? 0 : 1) && use.number <= dataChannelCount;
}

// Whether the row reads only columns a file of `dataChannelCount` columns
// has, and whether every row of `table` does: the table was tested against
// the data file loaded with it, and a file read later may have fewer.
inline bool RowFits(const FormulaRow& row, int dataChannelCount)
{
    for (const ChannelUse& use : ChannelsOf(row)) {
        if (!ChannelFits(use, dataChannelCount))
            return false;
    }
    return true;
}

inline bool TableFits(const FormulaTable& table, int dataChannelCount)
{
    for (const FormulaRow& row : table) {
        if (!RowFits(row, dataChannelCount))
            return false;
    }
    return true;
}

} // namespace quillon::detail
