/*
 * Turns the operands and option texts of a parsed plot command into typed settings, checking them
 * without opening a file. The checks run in a fixed order and the first one that fails ends the
 * reading, so a message names one problem at a time. Settings whose option was not given keep the
 * defaults of PlotArguments. A result with a problem may be partly filled, so look at the problem
 * before using the arguments.
 */
#include "PlotArguments.h"

#include "OutputName.h"
#include "PlotSyntax.h"
#include "SeriesArguments.h"

#include <algorithm>
#include <string_view>

namespace quillon::cli {

PlotArgumentsResult ReadPlotArguments(const ParsedArguments& arguments)
{
    PlotArgumentsResult result;
    PlotArguments& plot = result.arguments;
    // Captures result by reference and returns a copy of it, so that each check below can fail in
    // a single return statement.
    const auto problem = [&](std::string text) {
        result.problem = std::move(text);
        return result;
    };
    const auto text = [&arguments](const OptionSyntax& option) -> std::optional<std::string> {
        if (const Argument* const value = arguments.Value(option))
            return value->text;
        return std::nullopt;
    };
    // Indexed without a check: the caller must pass arguments that ParseArguments read without a
    // problem and without stopping at --help, or the two operands may not be there.
    plot.source = arguments.operands[0];
    plot.output = arguments.operands[1];
    if (const Argument* const config = arguments.Value(kConfigOption))
        plot.config = *config;
    const std::optional<std::string> yText = text(kYOption), xText = text(kXOption),
                                     sizeText = text(kSizeOption), titleText = text(kTitleOption);

    // Only a missing --y is caught here; one given with a blank value is reported by ParseSeries.
    if (!yText)
        return problem("plot needs --y LIST, the series to draw");
    if (auto wrong = ParseSeries("--y", *yText, plot.y))
        return problem(*wrong);
    if (xText) {
        SeriesRange x;
        if (auto wrong = ParseOneSeries("--x", *xText, x))
            return problem(*wrong);
        plot.x = x;
    }
    if (!plot.config) {
        for (const SeriesRange& series : plot.y) {
            if (series.source == PlotSeries::Source::Formula)
                return problem(
                    "--y: formula rows such as " + Quoted(series.range.firstText) + " need --config CONFIG");
        }
        if (plot.x && plot.x->source == PlotSeries::Source::Formula)
            return problem(
                "--x: formula rows such as " + Quoted(plot.x->range.firstText) + " need --config CONFIG");
    }

    if (sizeText) {
        const std::string& size = *sizeText;
        // "1200x800" splits at index 4 into "1200" and "800". In "1200x800x2" the second side is
        // "800x2", which fails the digit test.
        const std::size_t times = size.find_first_of("xX");
        const auto side = [&](std::string_view digits, int& out) {
            if (digits.empty() || digits.size() > 5
                || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return false;
            // At most five digits get here, so std::stoi can neither throw nor overflow.
            out = std::stoi(std::string(digits));
            return out >= kMinPictureSide && out <= kMaxPictureSide;
        };
        if (times == std::string::npos || !side(std::string_view(size).substr(0, times), plot.width)
            || !side(std::string_view(size).substr(times + 1), plot.height)) {
            return problem("--size " + Quoted(size) + " is no size WxH in pixels, each from "
                + std::to_string(kMinPictureSide) + " to " + std::to_string(kMaxPictureSide)
                + " (e.g. 1200x800)");
        }
    }
    if (titleText)
        plot.title = *titleText;

    // "-" has neither ending, so it must be handled before the tests that would refuse it.
    if (plot.output.text == "-") {
        plot.format = PictureFormat::Png;
    } else if (LacksFileName(plot.output.path)) {
        return problem(
            "OUTPUT " + Quoted(plot.output.text) + " names no file; give a file name such as loops.png");
    } else if (EndsWithIgnoringCase(plot.output.text, ".png")) {
        plot.format = PictureFormat::Png;
    } else if (EndsWithIgnoringCase(plot.output.text, ".svg")) {
        plot.format = PictureFormat::Svg;
    } else {
        return problem("OUTPUT " + Quoted(plot.output.text)
            + " must end in .png or .svg, which says the picture's format (or be - for PNG on standard "
              "output)");
    }
    return result;
}

} // namespace quillon::cli
