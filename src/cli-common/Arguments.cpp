/*
 * Sorts a verb's command-line arguments into operands and options, or into one wrong-usage text.
 * ParseArguments walks them once from left to right and stops at the first problem or at a request
 * for help. Rules that depend on the whole line wait until the walk is over. The lookup and the
 * problem texts draw on the same syntax tables.
 */
#include "Arguments.h"

#include <algorithm>

namespace quillon::cli {

namespace {

// Compares names, not addresses, so a verb's own option that shares a series option's name counts
// as one too.
bool IsSeriesOption(const OptionSyntax& option)
{
    return std::any_of(std::begin(kSeriesOptions), std::end(kSeriesOptions),
        [&option](const OptionSyntax& series) { return series.name == option.name; });
}

// The verb's own options come first and hide a series option of the same name. Null means the verb
// doesn't know the name.
const OptionSyntax* FindOption(const VerbSyntax& verb, std::string_view name)
{
    const auto named = [name](const OptionSyntax& option) { return option.name == name; };
    if (const auto own = std::find_if(verb.options.begin(), verb.options.end(), named);
        own != verb.options.end())
        return &*own;
    if (!verb.HasSeriesForm())
        return nullptr;
    const auto series = std::find_if(std::begin(kSeriesOptions), std::end(kSeriesOptions), named);
    return series != std::end(kSeriesOptions) ? series : nullptr;
}

// "--name, --jobs, --list and --progress belong to the series form: give
// --into DIR as well".
std::string SeriesFormWithoutInto()
{
    std::string others;
    const std::size_t count = std::size(kSeriesOptions);
    // Starts at 1 because entry 0 is the option the closing words ask for. With five entries, i =
    // 2 and 3 put a comma before the name and i = 4 puts " and ".
    for (std::size_t i = 1; i < count; ++i) {
        if (i > 1)
            others += i + 1 == count ? " and " : ", ";
        others += kSeriesOptions[i].name;
    }
    return others + " belong to the series form: give " + OptionsUsage(std::span(kSeriesOptions, 1))
        + " as well";
}

// The wrong-usage text of a single form given other than its operands.
std::string CountProblem(const VerbSyntax& verb, std::size_t given)
{
    const std::size_t wanted = OperandCount(verb.operands);
    const std::string count = std::to_string(wanted);
    const std::string plural = wanted == 1 ? "" : "s";
    std::string takes = std::string(verb.name) + " takes ";
    if (verb.options.empty())
        takes += std::string(verb.operands) + " (" + count + " argument" + plural + ")";
    else
        takes += OperandNames(verb.operands) + " and the options " + OptionsUsage(verb.options) + " (" + count
            + " operand" + plural + ")";
    return takes + ", " + std::to_string(given) + " given";
}

} // namespace

std::string Quoted(std::string_view text)
{
    // Built piece by piece: "\"" + std::string(...) draws a false -Wrestrict
    // from GCC 12 in optimised builds.
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

bool ParsedArguments::Given(const OptionSyntax& option) const
{
    return Value(option) != nullptr;
}

// The pointer leads into this object's own options, so it must not outlive them. An option without
// a value still gives a non-null pointer, which Given relies on.
const Argument* ParsedArguments::Value(const OptionSyntax& option) const
{
    for (const auto& [name, value] : options) {
        if (name == option.name)
            return &value;
    }
    return nullptr;
}

ParsedArguments ParseArguments(const VerbSyntax& verb, std::span<const Argument> arguments)
{
    ParsedArguments parsed;
    parsed.verb = &verb;
    parsed.given = arguments;
    // Moves the result out, so each caller must return at once and not touch parsed again.
    const auto problem = [&parsed](std::string text) {
        parsed.problem = std::move(text);
        return std::move(parsed);
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& text = arguments[i].text;
        // Other texts with a single dash, such as "-" or "-5", are operands.
        if (optionsEnded || !(text.starts_with("--") || text == "-h")) {
            parsed.operands.push_back(arguments[i]);
            continue;
        }
        if (text == "--") {
            optionsEnded = true;
            continue;
        }
        if (text == "--help" || text == "-h") {
            parsed.help = true;
            return parsed;
        }
        const OptionSyntax* option = FindOption(verb, text);
        if (option == nullptr)
            return problem(std::string(verb.name) + " has no option " + Quoted(text));
        if (parsed.Given(*option)) {
            // The series form has always said it more briefly; scripts may
            // look for either text.
            return problem(text + (IsSeriesOption(*option) ? " given twice" : " is given twice"));
        }
        Argument value;
        // The next argument is taken whatever it looks like: "--into --name" makes "--name" the
        // value.
        if (!option->value.empty()) {
            if (i + 1 == arguments.size())
                return problem(text + " needs a value");
            value = arguments[++i];
        }
        parsed.options.emplace_back(option->name, std::move(value));
        parsed.series = parsed.series || IsSeriesOption(*option);
    }
    // Checked only now, as --into may come after the other series options.
    if (parsed.series && !parsed.Given(kIntoOption))
        return problem(SeriesFormWithoutInto());
    for (const auto& [name, value] : parsed.options) {
        const OptionSyntax* option = FindOption(verb, name);
        if (parsed.series && option && option->singleFormOnly)
            return problem(std::string(name) + " is for one SOURCE, not for the series form (--into)");
    }
    // The series form may have any number of operands as far as this check goes.
    if (!parsed.series && parsed.operands.size() != OperandCount(verb.operands))
        return problem(CountProblem(verb, parsed.operands.size()));
    return parsed;
}

} // namespace quillon::cli
