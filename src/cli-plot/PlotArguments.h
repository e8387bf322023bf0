// The arguments of "quillon-cli plot": SOURCE, OUTPUT and the options, read
// as the other verbs read theirs (CHANNELS for the channels, "-" for
// standard output), before any file is opened.
#pragma once

#include "ChannelList.h"
#include "CommandLine.h"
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

// Reads the arguments after the verb. Options may come anywhere, each at
// most once; --y is required; formula rows need --config; --x is a single
// channel or formula row; --size is WxH within [kMinPictureSide,
// kMaxPictureSide]; OUTPUT ends in .png or .svg (any letter case) or is "-".
PlotArgumentsResult ParsePlotArguments(const std::vector<Argument>& arguments);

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
