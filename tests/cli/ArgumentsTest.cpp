// The one argument parser of both command-line programs, on the syntax of a
// verb with options of its own and a series form as well (as "loops" will
// have): what is an option, an operand, the help, and each kind of wrong
// usage with its exact text.
#include "Arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::cli {
namespace {

// The third field marks a required option, which usage prints without brackets. An empty value
// name, as in kQuiet, makes a switch that takes no value. A final true keeps the option out of the
// series form.
constexpr OptionSyntax kX { "--x", "CH", true, "x\n" };
constexpr OptionSyntax kY { "--y", "CH", true, "y\n" };
constexpr OptionSyntax kConfig { "--config", "CONFIG", false, "config\n" };
constexpr OptionSyntax kQuiet { "--quiet", "", false, "quiet\n" };
constexpr OptionSyntax kRows { "--rows", "A-B", false, "rows\n", true }; // the single form's only
constexpr OptionSyntax kLoopsOptions[] = { kX, kY, kConfig, kQuiet, kRows };
// The fourth field gives the verb its series form. kCopy has neither that nor options, so it shows
// how the parser treats a verb with operands alone.
constexpr VerbSyntax kLoops { "loops", "SOURCE OUTPUT", kLoopsOptions, "SOURCE..." };
constexpr VerbSyntax kCopy { "copy", "SOURCE OUTPUT CHANNELS" };

// Builds each argument with both its text and the same text as a path, the two parts the parser's
// input carries.
std::vector<Argument> Arguments(const std::vector<std::string>& texts)
{
    std::vector<Argument> arguments;
    for (const std::string& text : texts)
        arguments.push_back({ text, std::filesystem::path(text) });
    return arguments;
}

std::vector<std::string> Texts(const std::vector<Argument>& arguments)
{
    std::vector<std::string> texts;
    for (const Argument& argument : arguments)
        texts.push_back(argument.text);
    return texts;
}

TEST(ArgumentsTest, UsageLinesComeFromTheSyntax)
{
    // Options appear in the order of kLoopsOptions, after the operands here but before them in the
    // series form.
    EXPECT_EQ(
        SingleFormUsage(kLoops), "SOURCE OUTPUT --x CH --y CH [--config CONFIG] [--quiet] [--rows A-B]");
    // The verb's options before the sources, those of the single form left out.
    EXPECT_EQ(SeriesFormUsage(kLoops),
        "--into DIR [--name PATTERN] [--jobs N] [--list FILE] [--progress] --x CH --y CH [--config CONFIG] "
        "[--quiet] SOURCE...");
    EXPECT_EQ(SingleFormUsage(kCopy), "SOURCE OUTPUT CHANNELS");
    // Names lose what follows them: "OUTPUT.png|OUTPUT.svg" counts as one operand, OUTPUT, and
    // "SOURCE..." becomes SOURCE.
    EXPECT_EQ(
        OperandNames("SOURCE OUTPUT.png|OUTPUT.svg CHANNELS SOURCE..."), "SOURCE OUTPUT CHANNELS SOURCE");
}

struct ReadCase {
    // Becomes part of the test's name, so it must be unique within the suite and made of letters
    // and digits.
    const char* name;
    const VerbSyntax* verb;
    std::vector<std::string> arguments;
    std::vector<std::string> operands;
    std::vector<std::pair<std::string, std::string>> values; // option, value ("" for a switch)
    bool series = false;
    bool help = false;
};

class ArgumentsRead : public testing::TestWithParam<ReadCase> { };

TEST_P(ArgumentsRead, GivesTheOperandsAndTheOptions)
{
    const ReadCase& c = GetParam();
    const std::vector<Argument> arguments = Arguments(c.arguments);
    const ParsedArguments parsed = ParseArguments(*c.verb, arguments);
    // The message is evaluated only when the check fails, so the problem is read only when there
    // is one.
    ASSERT_FALSE(parsed.problem) << *parsed.problem;
    EXPECT_EQ(parsed.help, c.help);
    EXPECT_EQ(parsed.series, c.series);
    // The given list keeps every argument, including option values, "--" and whatever follows a
    // help option: "a", "-h", "--nonsense" counts as three.
    EXPECT_EQ(parsed.given.size(), c.arguments.size());
    // A help request ends the comparison here, so the empty operand and value lists in the help
    // cases state no expectation.
    if (c.help)
        return;
    EXPECT_EQ(Texts(parsed.operands), c.operands);
    std::vector<std::pair<std::string, std::string>> values;
    // Options are compared in the order they were typed, not that of the syntax: the first case
    // expects --y before --x. A switch is listed with an empty text.
    for (const auto& [name, value] : parsed.options)
        values.emplace_back(name, value.text);
    EXPECT_EQ(values, c.values);
}

// An option that takes a value takes the next argument unread, so "--x --help" sets --x and asks
// for no help. The first "--" is dropped and what follows is operands, even "-h". Without it, copy
// still accepts "-3" and "-x" as operands. SeriesFormWithoutOperands leaves out the required --x
// and --y and still expects no problem: parsing does not check for required options or for sources
// in the series form. Help likewise wins over missing operands and over an unknown option after
// it.
INSTANTIATE_TEST_SUITE_P(Cases, ArgumentsRead,
    testing::Values(
        ReadCase { "OptionsAnywhere", &kLoops, { "--y", "2", "a.csv", "--x", "1", "out.png", "--quiet" },
            { "a.csv", "out.png" }, { { "--y", "2" }, { "--x", "1" }, { "--quiet", "" } } },
        ReadCase { "ValuesAreTakenWhateverTheyAre", &kLoops, { "a", "b", "--x", "--help", "--y", "-" },
            { "a", "b" }, { { "--x", "--help" }, { "--y", "-" } } },
        ReadCase {
            "DashAndNegativeNumbersAreOperands", &kCopy, { "-", "-3", "-x" }, { "-", "-3", "-x" }, {} },
        ReadCase {
            "DoubleDashEndsTheOptions", &kCopy, { "a", "--", "--help", "-h" }, { "a", "--help", "-h" }, {} },
        ReadCase { "SeriesForm", &kLoops,
            { "--into", "out", "--x", "1", "--y", "2", "--jobs", "2", "--progress", "s1", "s2" },
            { "s1", "s2" },
            { { "--into", "out" }, { "--x", "1" }, { "--y", "2" }, { "--jobs", "2" }, { "--progress", "" } },
            true },
        ReadCase { "SeriesFormWithoutOperands", &kLoops, { "--list", "l.txt", "--into", "out" }, {},
            { { "--list", "l.txt" }, { "--into", "out" } }, true },
        ReadCase { "Help", &kCopy, { "--help" }, {}, {}, false, true },
        ReadCase { "ShortHelpAfterOperands", &kLoops, { "a", "-h", "--nonsense" }, {}, {}, false, true }),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct ProblemCase {
    const char* name;
    const VerbSyntax* verb;
    std::vector<std::string> arguments;
    std::string problem;
};

class ArgumentsProblem : public testing::TestWithParam<ProblemCase> { };

TEST_P(ArgumentsProblem, IsWrongUsageNamingIt)
{
    const std::vector<Argument> arguments = Arguments(GetParam().arguments);
    const ParsedArguments parsed = ParseArguments(*GetParam().verb, arguments);
    // Must stop the test on failure, since the next line reads the problem's text.
    ASSERT_TRUE(parsed.problem);
    EXPECT_EQ(*parsed.problem, GetParam().problem);
    EXPECT_FALSE(parsed.help);
}

// The texts are compared whole, so a change of wording must be made here too. Only operands are
// counted: in "a b c --x 1" the option and its value are left out, giving 3 where 2 are wanted.
// For copy, which has no series form, --into is just an unknown option. A repeated series option
// is worded without the "is" that a verb's own option gets. Adjacent string pieces join into one
// text, so the split inside "[--rows A-B]" does not show.
INSTANTIATE_TEST_SUITE_P(Cases, ArgumentsProblem,
    testing::Values(
        ProblemCase { "UnknownOption", &kCopy, { "a", "--verbose" }, "copy has no option \"--verbose\"" },
        ProblemCase {
            "SeriesOptionOfAVerbWithoutSeries", &kCopy, { "--into", "d" }, "copy has no option \"--into\"" },
        ProblemCase { "OwnOptionTwice", &kLoops, { "a", "b", "--x", "1", "--x", "2" }, "--x is given twice" },
        ProblemCase { "SwitchTwice", &kLoops, { "--quiet", "a", "b", "--quiet" }, "--quiet is given twice" },
        ProblemCase { "SeriesOptionTwice", &kLoops, { "--into", "d", "--into", "d" }, "--into given twice" },
        ProblemCase { "NoValue", &kLoops, { "a", "b", "--config" }, "--config needs a value" },
        ProblemCase { "SeriesOptionWithoutInto", &kLoops, { "--jobs", "2", "a", "b" },
            "--name, --jobs, --list and --progress belong to the series form: give --into DIR as well" },
        ProblemCase { "TooFewOperands", &kCopy, { "a", "b" },
            "copy takes SOURCE OUTPUT CHANNELS (3 arguments), 2 given" },
        ProblemCase { "TooManyOperandsWithOptions", &kLoops, { "a", "b", "c", "--x", "1" },
            "loops takes SOURCE OUTPUT and the options --x CH --y CH [--config CONFIG] [--quiet] [--rows "
            "A-B] "
            "(2 operands), 3 given" },
        ProblemCase { "SingleFormOptionInTheSeriesForm", &kLoops, { "--into", "d", "--rows", "1-2", "a" },
            "--rows is for one SOURCE, not for the series form (--into)" }),
    [](const testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillon::cli
