/*
 * Builds usage text and operand names from the verb syntax tables. OptionsUsage renders an option
 * list, and the two form functions join it with the operands in usage-line order. The functions
 * share no state, so they can be called in any order.
 */
#include "Syntax.h"

#include <algorithm>

namespace quillon::cli {

namespace {

// Joins the non-empty pieces with single blanks.
std::string Joined(std::initializer_list<std::string_view> pieces)
{
    std::string joined;
    for (const std::string_view piece : pieces) {
        if (piece.empty())
            continue;
        if (!joined.empty())
            joined += ' ';
        joined += piece;
    }
    return joined;
}

} // namespace

std::string OptionsUsage(std::span<const OptionSyntax> options, bool seriesForm)
{
    std::string usage;
    for (const OptionSyntax& option : options) {
        if (seriesForm && option.singleFormOnly)
            continue;
        if (!usage.empty())
            usage += ' ';
        std::string shown(option.name);
        if (!option.value.empty()) {
            shown += ' ';
            shown += option.value;
        }
        usage += option.required ? shown : "[" + shown + "]";
    }
    return usage;
}

std::string SingleFormUsage(const VerbSyntax& verb)
{
    return Joined({ verb.operands, OptionsUsage(verb.options) });
}

std::string SeriesFormUsage(const VerbSyntax& verb)
{
    // The forms differ in order: here options come before the operands. For extract, which has no
    // options of its own, the empty middle piece is dropped without a doubled blank.
    return Joined({ OptionsUsage(kSeriesOptions), OptionsUsage(verb.options, true), verb.seriesOperands });
}

std::string OperandNames(std::string_view operands)
{
    std::string names;
    std::size_t start = 0;
    while (start < operands.size()) {
        std::size_t end = operands.find(' ', start);
        if (end == std::string_view::npos)
            end = operands.size();
        const std::string_view operand = operands.substr(start, end - start);
        // The name ends at the first character that is neither a capital nor an underscore:
        // "SOURCE..." gives "SOURCE".
        const auto letters = std::find_if(
            operand.begin(), operand.end(), [](char c) { return !((c >= 'A' && c <= 'Z') || c == '_'); });
        if (!names.empty())
            names += ' ';
        names.append(operand.begin(), letters);
        start = end + 1;
    }
    return names;
}

std::size_t OperandCount(std::string_view operands)
{
    if (operands.empty())
        return 0;
    // Counts blanks, so "SOURCE OUTPUT CHANNELS" gives 2 + 1 = 3; a doubled or trailing blank in a
    // table would add a false operand.
    return static_cast<std::size_t>(std::count(operands.begin(), operands.end(), ' ')) + 1;
}

} // namespace quillon::cli
