// "quillon-cli extract/convert --into DIR": a generated series with sources
// refused on purpose, each source ending done or refused on its own, the
// outputs the same bytes as the single form writes.
#include "CliRunner.h"

#include "Messages.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSix = CliFixture("six-channels.csv");
const fs::path kTwenty = CliFixture("twenty-channels.csv");
const std::string kConfig = CliFixture("config.txt").string();

class CliSeries : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(folder_ / "series");
        fs::create_directory(folder_ / "out");
        fs::copy_file(kSix, series() / "s1.csv");
        fs::copy_file(kSix, series() / "s2.csv");
        fs::copy_file(kTwenty, series() / "s3.csv");
        WriteFileBytes(series() / "notes.txt", "not part of the series\n");
    }
    fs::path series() const { return folder_ / "series"; }
    fs::path out() const { return folder_ / "out"; }
    std::string Single(const std::vector<std::string>& arguments)
    {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }

    TempDir folder_;
};

TEST_F(CliSeries, AllDoneIsQuietAndEachOutputEqualsTheSingleForm)
{
    const CliRun extract = RunCli({ "extract", "--into", out().string(), "2-5", series().string() });
    EXPECT_EQ(extract.exitCode, 0);
    EXPECT_EQ(extract.out, "");
    // s3 has other channels: a warning, not a refusal.
    EXPECT_EQ(extract.err,
        "quillon-cli: warning: " + (series() / "s3.csv").string()
            + ": its channel labels differ from those of the series' first file\n");
    for (const char* name : { "s1", "s2", "s3" }) {
        const fs::path single = folder_ / (std::string(name) + "-single.csv");
        Single({ "extract", (series() / (std::string(name) + ".csv")).string(), single.string(), "2-5" });
        EXPECT_TRUE(ReadFileBytes(out() / (std::string(name) + "_ch.csv")) == ReadFileBytes(single)) << name;
    }

    fs::remove(series() / "s3.csv");
    const CliRun convert = RunCli({ "convert", "--jobs", "1", "--into", out().string(), kConfig,
        (series() / "s1.csv").string(), (series() / "s2.csv").string() });
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.err, "");
    const fs::path single = folder_ / "conv-single.csv";
    Single({ "convert", kConfig, (series() / "s1.csv").string(), single.string() });
    EXPECT_TRUE(ReadFileBytes(out() / "s1_conv.csv") == ReadFileBytes(single));
    EXPECT_TRUE(ReadFileBytes(out() / "s2_conv.csv") == ReadFileBytes(single));
    EXPECT_EQ(FolderEntries(out()),
        (std::vector<std::string> { "s1_ch.csv", "s1_conv.csv", "s2_ch.csv", "s2_conv.csv", "s3_ch.csv" }));
}

TEST_F(CliSeries, RefusedSourcesAreSkippedAndListedAtTheEnd)
{
    WriteFileBytes(series() / "s0-empty.csv", "");
    // Channel 8 is only in s3: s1 and s2 are refused, the empty file too.
    const CliRun run = RunCli({ "extract", "--into", out().string(), "--name", "{n}-{stem}", "7,8",
        series().string(), (folder_ / "missing.csv").string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(FolderEntries(out()), std::vector<std::string> { "4-s3.csv" });
    const std::string lacks
        = "CHANNELS: \"7\" is not a table number of the data file, which has channels 1 to 6";
    const std::string empty = messages::DataFileEmpty(series() / "s0-empty.csv").text;
    const std::string missing = messages::DataFileOpenFailed(folder_ / "missing.csv").text;
    EXPECT_EQ(run.err,
        "quillon-cli: warning: " + (series() / "s3.csv").string()
            + ": its channel labels differ from those of the series' first file\n"
            + "quillon-cli: " + (series() / "s0-empty.csv").string() + ": " + empty + "\n"
            + "quillon-cli: " + (series() / "s1.csv").string() + ": " + lacks + "\n"
            + "quillon-cli: " + (series() / "s2.csv").string() + ": " + lacks + "\n"
            + "quillon-cli: " + (folder_ / "missing.csv").string() + ": " + missing + "\n"
            + "quillon-cli: 1 of 5 files done, 4 refused\n");
}

TEST_F(CliSeries, AnOutputThatIsASourceIsRefusedForThatSourceOnly)
{
    // Into the sources' own folder under their own names: every one refused,
    // nothing changed.
    const CliRun run = RunCli({ "convert", "--into", series().string(), "--name", "{name}", kConfig,
        (series() / "s1.csv").string(), (series() / "s2.csv").string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(ReadFileBytes(series() / "s1.csv") == ReadFileBytes(kSix));
    const std::string overwrite = messages::SourceOverwrite().text;
    EXPECT_EQ(run.err,
        "quillon-cli: " + (series() / "s1.csv").string() + ": " + overwrite + "\n"
            + "quillon-cli: " + (series() / "s2.csv").string() + ": " + overwrite + "\n"
            + "quillon-cli: 0 of 2 files done, 2 refused\n");
}

struct SeriesUsageCase {
    const char* name;
    std::vector<std::string> arguments; // "OUT" and "SERIES" stand for the test's folders
    std::string problem;
};

class CliSeriesUsage : public CliSeries, public testing::WithParamInterface<SeriesUsageCase> { };

TEST_P(CliSeriesUsage, IsWrongUsageAndWritesNothing)
{
    // The folders' words replaced by their paths, in arguments and problem.
    const auto filled = [&](std::string text) {
        for (const auto& [word, path] :
            { std::pair { std::string("OUT"), out() }, std::pair { std::string("SERIES"), series() } }) {
            for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
                text.replace(at, word.size(), path.string());
        }
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(filled(argument));
    const std::string problem = filled(GetParam().problem);
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.exitCode, 2);
    // The names come back as the system writes them: on Windows the files
    // of a folder have "\\" where the test wrote "/".
    const auto preferred = [](std::string text) {
#ifdef _WIN32
        std::replace(text.begin(), text.end(), '/', '\\');
#endif
        return text;
    };
    EXPECT_EQ(preferred(FirstLine(run.err)), preferred("quillon-cli: " + problem));
    EXPECT_NE(run.err.find("Run 'quillon-cli --help' for the details.\n"), std::string::npos);
    EXPECT_TRUE(FolderEntries(out()).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, CliSeriesUsage,
    testing::Values(
        SeriesUsageCase { "Collision", { "extract", "--into", "OUT", "--name", "same", "1", "SERIES" },
            "\"SERIES/s1.csv\" and \"SERIES/s2.csv\" would both be written to \"OUT/same.csv\"" },
        SeriesUsageCase { "SameSourceTwice", { "extract", "--into", "OUT", "1", "SERIES", "SERIES/s2.csv" },
            "\"SERIES/s2.csv\" and \"SERIES/s2.csv\" would both be written to \"OUT/s2_ch.csv\"" },
        SeriesUsageCase { "UnknownField", { "extract", "--into", "OUT", "--name", "{Stem}", "1", "SERIES" },
            "--name \"{Stem}\": a field other than {stem}, {name} and {n}" },
        SeriesUsageCase { "MixedWithSingleForm",
            { "extract", "--name", "x", "SERIES/s1.csv", "OUT/a.csv", "1" },
            "--name, --jobs and --list belong to the series form: give --into DIR as well" },
        SeriesUsageCase { "NoSource", { "convert", "--into", "OUT", "config.txt" },
            "convert --into DIR takes CONFIG and at least one SOURCE" },
        SeriesUsageCase { "IntoNoFolder", { "extract", "--into", "SERIES/s1.csv", "1", "SERIES" },
            "--into \"SERIES/s1.csv\" is no folder" },
        SeriesUsageCase { "TwoJobs", { "extract", "--into", "OUT", "--jobs", "2", "1", "SERIES" },
            "--jobs takes 1 (one file at a time) in this version, not \"2\"" },
        SeriesUsageCase { "IntoTwice", { "extract", "--into", "OUT", "--into", "OUT", "1", "SERIES" },
            "--into given twice" },
        SeriesUsageCase { "BadChannels", { "extract", "--into", "OUT", "5-2", "SERIES" },
            "CHANNELS: the range \"5-2\" runs backwards; write it \"2-5\"" },
        SeriesUsageCase { "MissingList", { "extract", "--into", "OUT", "--list", "SERIES/none.txt", "1" },
            "cannot read \"SERIES/none.txt\"" },
        SeriesUsageCase {
            "EmptyFolder", { "extract", "--into", "OUT", "1", "OUT" }, "the series has no data files" }),
    [](const testing::TestParamInfo<SeriesUsageCase>& info) { return std::string(info.param.name); });

TEST_F(CliSeries, AListNamesTheSources)
{
    WriteFileBytes(folder_ / "list.txt",
        (series() / "s2.csv").string() + "\r\n\r\n" + (series() / "s1.csv").string() + "\n");
    const CliRun run = RunCli({ "extract", "--list", (folder_ / "list.txt").string(), "--into",
        out().string(), "--name", "{n}_{name}", "1" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FolderEntries(out()), (std::vector<std::string> { "1_s2.csv", "2_s1.csv" }));
}

} // namespace
} // namespace quillon::test
