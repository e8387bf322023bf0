// The arguments of "quillon-cli plot", read by the plot's syntax as every
// verb's are: SOURCE, OUTPUT and the options' values, understood as the
// other verbs understand theirs (CHANNELS for the channels, "-" for standard
// output), before any file is opened.
#pragma once

#include "Arguments.h"
#include "ChannelList.h"
#include "PlotData.h"
#include "SeriesArguments.h"

#include <optional>
#include <string>
#include <vector>

namespace quillon::cli {

enum class PictureFormat { Png, Svg };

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

} // namespace quillon::cli
