/*
 * Reads lists of channels and formula rows in two stages, because the counts that limit them are
 * known only once files are open. ParseSeries works on the text alone and yields ranges in the
 * order written; ParseOneSeries narrows that to a single series. ResolveSeries later checks the
 * ranges against the counts and expands them into separate series. Each stage stops at its first
 * problem and words it with the option's name.
 */
#include "SeriesArguments.h"

#include "Arguments.h"

#include <algorithm>
#include <cstdint>

namespace quillon::cli {

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending)
{
    if (text.size() < ending.size())
        return false;
    // Only the text's characters are lowered, and only A to Z, so an ending passed with capitals
    // would not match them. The size check above keeps the start iterator inside the text.
    return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
        [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b); });
}

namespace {

std::string_view TrimBlanks(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsFormulaLetter(char c)
{
    return c == 'F' || c == 'f';
}

// A table or row number: decimal digits only, read (and saturated) as the
// channel list reads them.
bool ReadNumber(std::string_view digits, std::uint64_t& value)
{
    // These tests also protect front() below: an empty text would give ParseChannelList no ranges,
    // while digits alone give exactly one.
    if (digits.empty()
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = ParseChannelList(digits).ranges.front().first;
    return true;
}

} // namespace

std::optional<std::string> ParseSeries(
    const char* option, std::string_view text, std::vector<SeriesRange>& out)
{
    // Unlike the channel list, where a blank text selects nothing, a blank series list is a
    // problem.
    if (TrimBlanks(text).empty())
        return std::string(option) + " names no series";
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item = TrimBlanks(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (item.empty()) {
            return std::string(option) + ": " + Quoted(text)
                + " has an empty item (two commas in a row, or a comma at the start or the end)";
        }
        SeriesRange series;
        std::string_view numbers = item;
        // The letter of the first number decides the source for the whole item, and front() is
        // valid because empty items were turned away above.
        if (IsFormulaLetter(item.front())) {
            series.source = PlotSeries::Source::Formula;
            numbers.remove_prefix(1);
        }
        const std::size_t hyphen = numbers.find('-');
        const std::string_view firstText = TrimBlanks(numbers.substr(0, hyphen));
        std::string_view lastText
            = hyphen == std::string_view::npos ? firstText : TrimBlanks(numbers.substr(hyphen + 1));
        // The second letter is optional, so "F3-F4" and "F3-4" mean the same rows. In "3-F4" the
        // letter stays, and ReadNumber then refuses the item.
        if (hyphen != std::string_view::npos && series.source == PlotSeries::Source::Formula
            && !lastText.empty() && IsFormulaLetter(lastText.front()))
            lastText.remove_prefix(1);
        ChannelRange& range = series.range;
        if (!ReadNumber(firstText, range.first) || !ReadNumber(lastText, range.last)) {
            return std::string(option) + ": " + Quoted(item)
                + " is neither a table number, a range FIRST-LAST, a formula row F1 nor a range F1-F2";
        }
        // The letter goes back as a capital on both ends, whatever was typed: "f4-3" is reported
        // as backwards with the suggestion "F3-F4".
        const std::string letter = series.source == PlotSeries::Source::Formula ? "F" : "";
        range.firstText = letter + std::string(firstText);
        range.lastText = letter + std::string(lastText);
        if (range.first > range.last) {
            return std::string(option) + ": the range " + Quoted(item) + " runs backwards; write it "
                + Quoted(range.lastText + "-" + range.firstText);
        }
        // Items are appended as they are read, so out keeps the earlier ones when a later item is
        // a problem.
        out.push_back(std::move(series));
        if (comma == std::string_view::npos)
            return std::nullopt;
        start = comma + 1;
    }
}
std::optional<std::string> ParseOneSeries(const char* option, std::string_view text, SeriesRange& out)
{
    std::vector<SeriesRange> items;
    if (auto wrong = ParseSeries(option, text, items))
        return wrong;
    // Compares the numbers rather than looking for a hyphen: "3-3" passes as one series, while
    // "3,3" is two items and is refused. out is left alone on a problem.
    if (items.size() != 1 || items.front().range.first != items.front().range.last)
        return std::string(option) + " " + Quoted(text)
            + " names more than one series; give one channel or formula row";
    out = items.front();
    return std::nullopt;
}

SeriesListResult ResolveSeries(
    const char* option, const std::vector<SeriesRange>& ranges, int channelCount, int formulaCount)
{
    SeriesListResult result;
    for (const SeriesRange& item : ranges) {
        const bool formula = item.source == PlotSeries::Source::Formula;
        // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
        // limit.
        const auto count = static_cast<std::uint64_t>(std::max(formula ? formulaCount : channelCount, 0));
        const std::string* outside = nullptr;
        if (item.range.first < 1 || item.range.first > count)
            outside = &item.range.firstText;
        else if (item.range.last > count)
            outside = &item.range.lastText;
        // With 3 formula rows, "F2-F5" starts inside the table but ends outside, so the message
        // quotes "F5". Series of earlier items remain in the result, so the caller must check the
        // problem first.
        if (outside) {
            if (formula) {
                result.problem = std::string(option) + ": " + Quoted(*outside)
                    + " is not a formula row of CONFIG, which has "
                    + (count == 0        ? std::string("none")
                            : count == 1 ? std::string("row F1 only")
                                         : "rows F1 to F" + std::to_string(count));
            } else {
                result.problem = std::string(option) + ": " + Quoted(*outside)
                    + " is not a table number of the data file, which has "
                    + (count == 1 ? std::string("channel 1 only") : "channels 1 to " + std::to_string(count));
            }
            return result;
        }
        // The check above bounds number by an int count, so the cast keeps its value. "2-3,3"
        // gives 2 and 3: a repeat keeps its first place in the order.
        for (std::uint64_t number = item.range.first; number <= item.range.last; ++number) {
            const PlotSeries series { item.source, static_cast<int>(number) };
            if (std::find(result.series.begin(), result.series.end(), series) == result.series.end())
                result.series.push_back(series);
        }
    }
    return result;
}

} // namespace quillon::cli
