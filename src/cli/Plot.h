// The plot verb of quillon-cli. Drawing needs Qt's GUI module, which the
// other verbs must do without: the picture is made by a program of its own,
// quillon-cli-plot, installed beside quillon-cli in the builds that have the
// window. quillon-cli only starts it and passes on what it reports.
#pragma once

#include "CommandLine.h"

#include <string_view>
#include <vector>

namespace quillon::cli {

// The plot verb's operands, for the usage lines.
inline constexpr std::string_view kPlotOperands
    = "SOURCE OUTPUT.png|OUTPUT.svg --y LIST [--x CH] [--config CONFIG] [--size WxH] [--title TEXT]";

// Runs quillon-cli-plot from quillon-cli's own folder (never through PATH)
// with the arguments after the verb and returns its exit status; a plot
// program ended by a signal ends this one by the same signal. The signals
// that stop a command reach the plot program, which cleans up as the exports
// do. When it reports wrong usage (2), `usageLines` prints the usage lines
// after its problem. Without the program (a build without the window, the
// Windows build): a line saying so, exit 2.
int RunPlot(const std::vector<Argument>& arguments, void (*usageLines)());

} // namespace quillon::cli
