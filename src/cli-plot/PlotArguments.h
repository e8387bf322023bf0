// The arguments of "quillon-cli plot", read by the plot's syntax as every
// verb's are: SOURCE, OUTPUT and the options' values, understood as the
// other verbs understand theirs (CHANNELS for the channels, "-" for standard
// output), before any file is opened.
#pragma once

#include "Arguments.h"
#include "ChannelList.h"
#include "PlotData.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon::cli {

enum class PictureFormat { Png, Svg };

// One item of --y or --x: table numbers of channels, or formula rows
// ("F3-F4"), as written.
struct SeriesRange {
    PlotSeries::Source source = PlotSeries::Source::Channel;
    ChannelRange range;
};

struct PlotArguments {
    Argument source;
    Argument output; // "-": PNG on standard output
    PictureFormat format = PictureFormat::Png;
    std::vector<SeriesRange> y;
    std::optional<SeriesRange> x; // none: against the data row number
    std::optional<Argument> config;
    int width = 1200;
    int height = 800;
    std::string title; // UTF-8
};

struct PlotArgumentsResult {
    std::optional<std::string> problem; // wrong usage
    PlotArguments arguments;
};

inline constexpr int kMinPictureSide = 16;
inline constexpr int kMaxPictureSide = 8192;

// The plot's arguments as ParseArguments read them by kPlotSyntax (without
// a problem): --y is required; formula rows need --config; --x is a single
// channel or formula row; --size is WxH within [kMinPictureSide,
// kMaxPictureSide]; OUTPUT ends in .png or .svg (any letter case) or is "-".
PlotArgumentsResult ReadPlotArguments(const ParsedArguments& arguments);

// The series the ranges name, in the order written, each once; a problem
// (wrong usage) when a number is no channel of a file of `channelCount`
// columns or no row of a table of `formulaCount` rows.
struct SeriesListResult {
    std::optional<std::string> problem;
    std::vector<PlotSeries> series;
};
SeriesListResult ResolveSeries(
    const char* option, const std::vector<SeriesRange>& ranges, int channelCount, int formulaCount);

} // namespace quillon::cli
