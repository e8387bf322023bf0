// The command line's own surface: help, version, and wrong usage (exit 2
// with the problem named and the usage lines).
#include "CliRunner.h"

#include "Messages.h"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

const std::string kSynopsis
    = "Usage: quillon-cli channels SOURCE\n"
      "       quillon-cli extract  SOURCE OUTPUT CHANNELS\n"
      "       quillon-cli extract  --into DIR [--name PATTERN] [--jobs N] [--list FILE] [--progress] "
      "CHANNELS SOURCE...\n"
      "       quillon-cli formulas CONFIG SOURCE\n"
      "       quillon-cli convert  CONFIG SOURCE OUTPUT\n"
      "       quillon-cli convert  --into DIR [--name PATTERN] [--jobs N] [--list FILE] [--progress] "
      "CONFIG SOURCE...\n"
      "       quillon-cli plot     SOURCE OUTPUT.png|OUTPUT.svg --y LIST [--x CH] [--config CONFIG] "
      "[--size WxH] [--title TEXT]\n"
      "       quillon-cli loops    SOURCE OUTPUT --x CH --y CH [--config CONFIG] [--rows A-B] [--band D] "
      "[--envelope FILE]\n"
      "       quillon-cli loops    --into DIR [--name PATTERN] [--jobs N] [--list FILE] [--progress] --x CH "
      "--y CH [--config CONFIG] [--band D] SOURCE...\n"
      "       quillon-cli --help | --version\n";

TEST(CliUsage, HelpPrintsTheUsageAndTheRulesOnStandardOutput)
{
    for (const char* option : { "--help", "-h" }) {
        const CliRun run = RunCli({ option });
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_EQ(run.err, "") << option;
        EXPECT_EQ(run.out.substr(0, kSynopsis.size()), kSynopsis) << option;
        // The parts a user looks for: the CHANNELS syntax, "-", the ".csv"
        // rule and the exit codes.
        for (const char* part : { "2,5,9-12", "Run 'quillon-cli COMMAND --help'", "write 2-5, not 5-2",
                 "\"-\" writes to standard output", "gets \".csv\" appended",
                 "Exit status:\n  0  done\n  1  refused", "2  wrong usage",
                 "formula rows of\n      CONFIG as F1,F3-F4" })
            EXPECT_NE(run.out.find(part), std::string::npos) << option << ": " << part;
    }
}

// "quillon-cli VERB --help" (or -h, anywhere after the command) is the
// command's own help on standard output, status 0: its usage lines first,
// then its options; never wrong usage, and never a file named "--help".
struct VerbHelpCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string usage; // the first lines of standard output
    std::vector<std::string> options; // each named in the help
};

class CliVerbHelp : public testing::TestWithParam<VerbHelpCase> { };

TEST_P(CliVerbHelp, PrintsTheCommandsUsageAndOptions)
{
    TempDir folder;
    const CliRun run = RunCli(GetParam().arguments, InFolder(folder.path()));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.substr(0, GetParam().usage.size()), GetParam().usage);
    for (const std::string& option : GetParam().options)
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    EXPECT_TRUE(folder.Entries().empty());
}

const std::string kSeriesOptions = "--into DIR [--name PATTERN] [--jobs N] [--list FILE] [--progress] ";

INSTANTIATE_TEST_SUITE_P(Cases, CliVerbHelp,
    testing::Values(
        VerbHelpCase { "Channels", { "channels", "--help" }, "Usage: quillon-cli channels SOURCE\n\n", {} },
        VerbHelpCase { "Extract", { "extract", "--help" },
            "Usage: quillon-cli extract SOURCE OUTPUT CHANNELS\n       quillon-cli extract " + kSeriesOptions
                + "CHANNELS SOURCE...\n\n",
            { "--into", "--name", "--jobs", "--list", "--progress" } },
        VerbHelpCase {
            "Formulas", { "formulas", "-h" }, "Usage: quillon-cli formulas CONFIG SOURCE\n\n", {} },
        VerbHelpCase { "Convert", { "convert", "--help" },
            "Usage: quillon-cli convert CONFIG SOURCE OUTPUT\n       quillon-cli convert " + kSeriesOptions
                + "CONFIG SOURCE...\n\n",
            { "--into", "--name", "--jobs", "--list", "--progress" } },
        VerbHelpCase { "Plot", { "plot", "--help" },
            "Usage: quillon-cli plot SOURCE OUTPUT.png|OUTPUT.svg --y LIST [--x CH] [--config CONFIG] "
            "[--size WxH] [--title TEXT]\n\n",
            { "--y", "--x", "--config", "--size", "--title" } },
        // After other arguments, and with a series option: still the help.
        VerbHelpCase { "AfterOperands", { "extract", "missing.csv", "out.csv", "1", "--help" },
            "Usage: quillon-cli extract SOURCE OUTPUT CHANNELS\n", {} },
        VerbHelpCase { "InTheSeriesForm", { "convert", "--into", "out", "--help" },
            "Usage: quillon-cli convert CONFIG SOURCE OUTPUT\n", {} }),
    [](const testing::TestParamInfo<VerbHelpCase>& info) { return std::string(info.param.name); });

// The SYNOPSIS of a manual page as man shows it, one line per ".br": the
// arguments of .B and .I joined by blanks, those of .BR, .RB, .IR and the
// like run together, escapes and font changes taken out, blanks collapsed.
std::vector<std::string> ManualSynopsis(const std::string& page)
{
    const auto plain = [](std::string_view roff) {
        std::string text;
        for (std::size_t i = 0; i < roff.size(); ++i) {
            if (roff[i] != '\\' || i + 1 == roff.size()) {
                text += roff[i];
            } else if (roff[i + 1] == 'f') {
                i += 2; // a font change: \fB, \fI, \fR
            } else {
                text += roff[++i]; // \- is a hyphen, \\ a backslash
            }
        }
        return text;
    };
    // A macro's arguments: separated by blanks, a quoted one kept whole.
    const auto split = [](std::string_view text) {
        std::vector<std::string> arguments;
        for (std::size_t i = 0; i < text.size();) {
            if (text[i] == ' ') {
                ++i;
            } else if (text[i] == '"') {
                const std::size_t close = text.find('"', i + 1);
                arguments.emplace_back(text.substr(i + 1, close - i - 1));
                i = close == std::string_view::npos ? text.size() : close + 1;
            } else {
                const std::size_t blank = std::min(text.find(' ', i), text.size());
                arguments.emplace_back(text.substr(i, blank - i));
                i = blank;
            }
        }
        return arguments;
    };
    std::vector<std::string> lines(1);
    bool inSynopsis = false;
    std::size_t start = 0;
    for (std::size_t end = page.find('\n'); end != std::string::npos; end = page.find('\n', start)) {
        const std::string_view line = std::string_view(page).substr(start, end - start);
        start = end + 1;
        if (line.starts_with(".SH")) {
            if (inSynopsis)
                break;
            inSynopsis = line == ".SH SYNOPSIS";
            continue;
        }
        if (!inSynopsis)
            continue;
        if (line == ".br") {
            lines.emplace_back();
            continue;
        }
        std::string words;
        if (!line.starts_with(".")) {
            words = plain(line);
        } else {
            const std::size_t blank = std::min(line.find(' '), line.size());
            const std::string_view macro = line.substr(0, blank);
            const bool alternating = macro.size() == 3;
            for (const std::string& argument : split(line.substr(blank))) {
                if (!alternating && !words.empty())
                    words += ' ';
                words += plain(argument);
            }
        }
        if (!lines.back().empty())
            lines.back() += ' ';
        lines.back() += words;
    }
    return lines;
}

// The usage lines that --help prints, without "Usage:" and the alignment.
std::vector<std::string> HelpSynopsis(const std::string& help)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = help.find('\n'); end != std::string::npos && end > start;
         end = help.find('\n', start)) {
        std::string line = help.substr(start, end - start);
        start = end + 1;
        if (line.starts_with("Usage: "))
            line.erase(0, 7);
        std::string collapsed;
        for (const char c : line) {
            if (c != ' ' || (!collapsed.empty() && collapsed.back() != ' '))
                collapsed += c;
        }
        lines.push_back(collapsed);
    }
    return lines;
}

// The installed manual page repeats the usage lines of --help, every form
// and option of every command; a command or option added to the one and not
// the other fails here.
TEST(CliUsage, ManualPageSynopsisIsTheHelpsUsage)
{
    const CliRun run = RunCli({ "--help" });
    ASSERT_EQ(run.exitCode, 0);
    const std::vector<std::string> help = HelpSynopsis(run.out);
    ASSERT_GE(help.size(), 6u);
    EXPECT_EQ(help.front(), "quillon-cli channels SOURCE");
    EXPECT_EQ(ManualSynopsis(ReadFileBytes(QUILLON_MANUAL_PAGE)), help);
}

// "--" ends the options: after it, "--help" is a file's name.
TEST(CliUsage, DoubleDashMakesTheRestOperands)
{
    TempDir folder;
    const CliRun run = RunCli({ "channels", "--", "--help" }, InFolder(folder.path()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::DataFileOpenFailed("--help").text + "\n");
    EXPECT_EQ(run.out, "");
}

TEST(CliUsage, VersionPrintsTheProgramVersion)
{
    const CliRun run = RunCli({ "--version" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "quillon-cli " QUILLON_VERSION_TEXT "\n");
    EXPECT_EQ(run.err, "");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string problem;
};

class CliWrongUsage : public testing::TestWithParam<UsageCase> { };

TEST_P(CliWrongUsage, ExitsWithTwoNamingTheProblem)
{
    const CliRun run = RunCli(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
        "quillon-cli: " + GetParam().problem + "\n" + kSynopsis
            + "Run 'quillon-cli --help' for the details.\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, CliWrongUsage,
    testing::Values(UsageCase { "NoArguments", {}, "no command given" },
        UsageCase { "UnknownCommand", { "list", "a.csv" }, "unknown command \"list\"" },
        UsageCase { "UnknownOption", { "--verbose" }, "unknown command \"--verbose\"" },
        UsageCase { "CommandInOtherCase", { "CHANNELS", "a.csv" }, "unknown command \"CHANNELS\"" },
        UsageCase { "UnknownOptionOfACommand", { "channels", "--verbose", "a.csv" },
            "channels has no option \"--verbose\"" },
        UsageCase { "SeriesOptionOfACommandWithoutSeries", { "formulas", "--into", "d", "c.txt", "a.csv" },
            "formulas has no option \"--into\"" },
        UsageCase { "ChannelsWithoutSource", { "channels" }, "channels takes SOURCE (1 argument), 0 given" },
        UsageCase { "ChannelsWithTwo", { "channels", "a.csv", "b.csv" },
            "channels takes SOURCE (1 argument), 2 given" },
        UsageCase { "ExtractWithoutChannels", { "extract", "a.csv", "b.csv" },
            "extract takes SOURCE OUTPUT CHANNELS (3 arguments), 2 given" },
        UsageCase { "FormulasWithOne", { "formulas", "c.txt" },
            "formulas takes CONFIG SOURCE (2 arguments), 1 given" },
        UsageCase { "ConvertWithFour", { "convert", "c.txt", "a.csv", "b.csv", "1" },
            "convert takes CONFIG SOURCE OUTPUT (3 arguments), 4 given" }),
    [](const testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillon::test
