// The CHANNELS argument of "quillon-cli extract": table numbers and ranges,
// e.g. "2,5,9-12", turned into the selection flags of the export.
#pragma once

#include "Messages.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::cli {

// One item of the list: a table number (first == last) or a range, with the
// numbers' texts as written, for messages.
struct ChannelRange {
    std::uint64_t first = 0; // saturates far above any channel count
    std::uint64_t last = 0;
    std::string firstText;
    std::string lastText;
};

struct ChannelListResult {
    std::optional<std::string> problem; // what is wrong with the text, for a usage error
    std::vector<ChannelRange> ranges;
};

// Items are separated by commas; an item is a number or FIRST-LAST with
// FIRST <= LAST; numbers are decimal digits only; blanks and tabs around
// numbers are ignored. An empty or blank list has no items (nothing
// selected); an empty item ("2,,5", "2,", ",2") is a problem.
ChannelListResult ParseChannelList(std::string_view text);

struct ChannelMarks {
    std::optional<Message> refusal; // a number that is no channel of the file
    std::vector<bool> selected; // one flag per data column
    int selectedCount = 0; // repeats counted once
};

// The flags for a file of `channelCount` data columns (table numbers 1 to
// channelCount). A number beyond them depends on the file, not on the
// command line: the file is refused, as the window's series refuses it.
ChannelMarks MarkChannels(const std::vector<ChannelRange>& ranges, int channelCount);

} // namespace quillon::cli
