// The series that the command line's options name, as plot and loops read
// them: channels by their table numbers and ranges as CHANNELS writes them,
// and formula rows of the configuration as F1 or F3-F4.
#pragma once

#include "ChannelList.h"
#include "PlotData.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::cli {

// One item of a series list: table numbers of channels, or formula rows
// ("F3-F4"), as written.
struct SeriesRange {
    PlotSeries::Source source = PlotSeries::Source::Channel;
    ChannelRange range;
};

// The items of `text`, the value of `option` (--y LIST), in the order
// written; the problem (wrong usage) when one is neither.
std::optional<std::string> ParseSeries(
    const char* option, std::string_view text, std::vector<SeriesRange>& out);

// The one channel or formula row of `text` (--x CH); the problem when it is
// none or names more than one.
std::optional<std::string> ParseOneSeries(const char* option, std::string_view text, SeriesRange& out);

// The series the ranges name, in the order written, each once; a problem
// (wrong usage) when a number is no channel of a file of `channelCount`
// columns or no row of a table of `formulaCount` rows.
struct SeriesListResult {
    std::optional<std::string> problem;
    std::vector<PlotSeries> series;
};
SeriesListResult ResolveSeries(
    const char* option, const std::vector<SeriesRange>& ranges, int channelCount, int formulaCount);

// Whether `text` ends in `ending` (lower case), letter case aside: ".PNG".
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending);

} // namespace quillon::cli
