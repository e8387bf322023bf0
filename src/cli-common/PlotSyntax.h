// The syntax of "quillon-cli plot", apart from the other verbs' because two
// programs read it: quillon-cli, which checks it and shows it in its help,
// and the plot program it starts, which reads the same arguments again.
#pragma once

#include "Syntax.h"

namespace quillon::cli {

inline constexpr OptionSyntax kYOption { "--y", "LIST", true,
    "the series to draw: channels as CHANNELS names them\n"
    "and, with --config, formula rows of CONFIG as\n"
    "F1,F3-F4" };
inline constexpr OptionSyntax kXOption { "--x", "CH", false,
    "draw them against the channel or formula row CH (an\n"
    "X-Y plot); without it, against the data row number" };
inline constexpr OptionSyntax kConfigOption { "--config", "CONFIG", false,
    "the configuration whose formula rows LIST may name;\n"
    "their values are the converted file's" };
inline constexpr OptionSyntax kSizeOption { "--size", "WxH", false,
    "the picture's size in pixels (default 1200x800, 16\n"
    "to 8192 each)" };
inline constexpr OptionSyntax kTitleOption { "--title", "TEXT", false, "a title above the plot" };
inline constexpr OptionSyntax kPlotOptions[]
    = { kYOption, kXOption, kConfigOption, kSizeOption, kTitleOption };

inline constexpr VerbSyntax kPlotSyntax { "plot", "SOURCE OUTPUT.png|OUTPUT.svg", kPlotOptions };

// How quillon-cli starts the plot program: this word and quillon-cli's
// process number, then the verb's arguments. The plot program writes the
// picture's bytes to its standard output, a pipe quillon-cli reads, and
// quillon-cli alone writes OUTPUT; so the picture never needs a temporary
// folder, and a plot program whose quillon-cli is gone can replace nothing.
inline constexpr const char* kPlotHandOver = "--picture-to-quillon-cli";

} // namespace quillon::cli
