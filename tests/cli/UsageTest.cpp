// The command line's own surface: help, version, and wrong usage (exit 2
// with the problem named and the usage lines).
#include "CliRunner.h"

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
