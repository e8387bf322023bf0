/*
 * Turns the CHANNELS text into selection flags in two steps. Parsing looks at the text alone,
 * stops at the first item it cannot read and hands back ranges that keep the numbers' wording.
 * Marking checks those ranges against the column count of a file before it sets a flag. Whether a
 * number exists in the file is therefore decided only in the second step.
 */
#include "ChannelList.h"

#include "Arguments.h"

#include <limits>

namespace quillon::cli {

namespace {

std::string_view TrimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool ReadNumber(std::string_view text, std::uint64_t& value)
{
    if (text.empty())
        return false;
    // Below this ceiling (4294967295) value * 10 + 9 fits easily in 64 bits, so a long run of
    // digits cannot overflow. A value that has reached the ceiling does not drop below it again.
    constexpr std::uint64_t kCeiling = std::numeric_limits<std::uint32_t>::max();
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Saturate: any number this large is out of range anyway, and the
        // message quotes the text as written.
        value = value >= kCeiling ? kCeiling : value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

} // namespace

ChannelListResult ParseChannelList(std::string_view text)
{
    ChannelListResult result;
    // Tested before the loop, which would report a blank text as an empty item.
    if (TrimBlanks(text).empty())
        return result;

    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string_view raw
            = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        const std::string_view item = TrimBlanks(raw);
        if (item.empty()) {
            result.problem = "CHANNELS: " + Quoted(text)
                + " has an empty item (two commas in a row, or a comma at the start or the end)";
            return result;
        }

        ChannelRange range;
        const std::size_t hyphen = item.find('-');
        // Without a hyphen, substr(0, npos) is the whole item. "-5" leaves an empty first text and
        // "1-2-3" the last text "2-3"; ReadNumber refuses both.
        const std::string_view firstText = TrimBlanks(item.substr(0, hyphen));
        const std::string_view lastText
            = hyphen == std::string_view::npos ? firstText : TrimBlanks(item.substr(hyphen + 1));
        if (!ReadNumber(firstText, range.first) || !ReadNumber(lastText, range.last)) {
            result.problem
                = "CHANNELS: " + Quoted(item) + " is neither a table number nor a range FIRST-LAST";
            return result;
        }
        if (range.first > range.last) {
            result.problem = "CHANNELS: the range " + Quoted(item) + " runs backwards; write it "
                + Quoted(std::string(lastText) + "-" + std::string(firstText));
            return result;
        }
        range.firstText = firstText;
        range.lastText = lastText;
        result.ranges.push_back(std::move(range));

        if (comma == std::string_view::npos)
            break;
        // After "2," start equals text.size(), where substr is still allowed and gives an empty
        // view, so the next round reports the empty item.
        start = comma + 1;
    }
    return result;
}

ChannelMarks MarkChannels(const std::vector<ChannelRange>& ranges, int channelCount)
{
    ChannelMarks marks;
    const auto count = static_cast<std::uint64_t>(channelCount < 0 ? 0 : channelCount);
    for (const ChannelRange& range : ranges) {
        const std::string* outside = nullptr;
        if (range.first < 1 || range.first > count)
            outside = &range.firstText;
        else if (range.last > count)
            outside = &range.lastText;
        if (outside) {
            marks.refusal = messages::ChannelMissing(*outside, channelCount);
            return marks;
        }
    }

    // Every range now lies within 1 to count, which keeps the index number - 1 valid. With 4
    // columns, "2,2-3" gives the flags 0, 1, 1, 0 and the count 2.
    marks.selected.assign(count, false);
    for (const ChannelRange& range : ranges) {
        for (std::uint64_t number = range.first; number <= range.last; ++number) {
            if (!marks.selected[number - 1]) {
                marks.selected[number - 1] = true;
                ++marks.selectedCount;
            }
        }
    }
    return marks;
}

} // namespace quillon::cli
