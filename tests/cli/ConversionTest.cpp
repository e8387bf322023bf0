// "quillon-cli formulas" and "quillon-cli convert": the configuration loaded
// against the data file, listed as the formula grid shows it, and the
// converted data file written with the window's checks.
#include "CliRunner.h"

#include "Messages.h"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

const std::string kSix = CliFixture("six-channels.csv").string();
const std::string kConfig = CliFixture("config.txt").string();

TEST(CliFormulas, ListsEveryFormulaRowAsTabSeparatedUtf8)
{
    const CliRun run = RunCli({ "formulas", kConfig, kSix });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // T with two fields takes channel 1's name and unit; units are listed as
    // stored (the blank of "k N" goes only from the converted file).
    EXPECT_EQ(run.out,
        "   1\t荷重\tkN\t = CH[1]\n"
        "   2\t反転\tmm\t = -CH[2]\n"
        "   3\t差\tmm\t = (+CH[1]-CH[3])*2.\n"
        "   4\t比\t-\t = +CH[1]/(+CH[3]+CH[6])*10.\n"
        "   5\t合成\tk N\t = CH[1]*2.+CH[2]*(-0.5)+1.25\n");
}

TEST(CliFormulas, ConfigurationWithoutFormulasListsNothing)
{
    const CliRun run = RunCli({ "formulas", CliFixture("config-empty.txt").string(), kSix });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

// Refusals of the configuration load and of the data file under it: exit 1
// with exactly the window's message text, for both commands.
struct LoadRefusalCase {
    const char* name;
    std::string config;
    std::string source;
    Message message;
};

class CliConfigurationRefusal : public testing::TestWithParam<LoadRefusalCase> { };

TEST_P(CliConfigurationRefusal, ListingAndConversionAreRefusedWithTheMessage)
{
    TempDir folder;
    const CliRun listing = RunCli({ "formulas", GetParam().config, GetParam().source });
    EXPECT_EQ(listing.exitCode, 1);
    EXPECT_EQ(listing.out, "");
    EXPECT_EQ(listing.err, GetParam().message.text + "\n");

    const CliRun conversion
        = RunCli({ "convert", GetParam().config, GetParam().source, (folder / "out.csv").string() });
    EXPECT_EQ(conversion.exitCode, 1);
    EXPECT_EQ(conversion.err, GetParam().message.text + "\n");
    EXPECT_TRUE(folder.Entries().empty());
}

const fs::path kMissing = fs::temp_directory_path() / "quillon-no-such-file.txt";

INSTANTIATE_TEST_SUITE_P(Cases, CliConfigurationRefusal,
    testing::Values(LoadRefusalCase { "BadOperatorOnLine4", CliFixture("config-bad-operator.txt").string(),
                        kSix, messages::FormatError(4) },
        LoadRefusalCase { "ChannelTheFileLacks", CliFixture("config-bad-channel.txt").string(), kSix,
            messages::ChannelError() },
        LoadRefusalCase {
            "WrongFirstLine", CliFixture("config-bad-magic.txt").string(), kSix, messages::FormatError(1) },
        LoadRefusalCase {
            "MissingConfiguration", kMissing.string(), kSix, messages::ConfigurationOpenFailed(kMissing) },
        LoadRefusalCase {
            "MissingDataFile", kConfig, kMissing.string(), messages::DataFileOpenFailed(kMissing) },
        // Checked against the file given now: channel 6 of the configuration
        // is beyond a file of fewer columns.
        LoadRefusalCase { "DataFileWithFewerChannels", kConfig, CliFixture("six-channels-2-5.csv").string(),
            messages::ChannelError() }),
    [](const testing::TestParamInfo<LoadRefusalCase>& info) { return std::string(info.param.name); });

class CliConvert : public testing::Test {
protected:
    void SetUp() override
    {
        sourceBytes_ = ReadFileBytes(kSix);
        WriteFileBytes(source(), sourceBytes_);
    }

    fs::path source() const { return folder_ / "data.csv"; }

    TempDir folder_;
    std::string sourceBytes_;
};

TEST_F(CliConvert, WritesTheConvertedDataFileQuietly)
{
    const CliRun run = RunCli({ "convert", kConfig, source().string(), (folder_ / "converted").string() });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(
        ReadFileBytes(folder_ / "converted.csv"), ReadFileBytes(CliFixture("six-channels-converted.csv")));
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string> { "converted.csv", "data.csv" }));
}

TEST_F(CliConvert, DashWritesTheSameBytesToStandardOutput)
{
    const CliRun run = RunCli({ "convert", kConfig, source().string(), "-" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadFileBytes(CliFixture("six-channels-converted.csv")));
}

// A number is read wherever it starts in its field, after more than 4096
// bytes of blanks and tabs too (which once read as 0).
TEST_F(CliConvert, ReadsANumberAfterThousandsOfBlanks)
{
    WriteFileBytes(folder_ / "config.txt", kConfigurationMagic + "\r\nmemo\r\nT,1\r\nT,2\r\n");
    const CliRun run = RunCli({ "convert", (folder_ / "config.txt").string(),
        CliFixture("blanks-before-numbers.csv").string(), "-" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string dataLines = "1.000000,2.500000\r\n-3.000000,4.000000\r\n";
    ASSERT_GE(run.out.size(), dataLines.size());
    EXPECT_EQ(run.out.substr(run.out.size() - dataLines.size()), dataLines);
}

TEST_F(CliConvert, ReplacesAnExistingOutputFile)
{
    WriteFileBytes(folder_ / "out.txt", std::string(4096, 'x'));
    const CliRun run = RunCli({ "convert", kConfig, source().string(), (folder_ / "out.txt").string() });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(folder_ / "out.txt"), ReadFileBytes(CliFixture("six-channels-converted.csv")));
}

TEST_F(CliConvert, SourceAsOutputIsRefusedAndStaysWhole)
{
    std::vector<std::string> outputs = { source().string(), "Data" };
    if (kCanMakeSymbolicLinks) {
        fs::create_symlink(source(), folder_ / "link.csv");
        outputs.push_back("./link.csv");
    }
    const std::vector<std::string> before = folder_.Entries();
    for (const std::string& output : outputs) {
        const CliRun run
            = RunCli({ "convert", kConfig, source().string(), output }, InFolder(folder_.path()));
        EXPECT_EQ(run.exitCode, 1) << output;
        EXPECT_EQ(run.err, messages::SourceOverwrite().text + "\n") << output;
        EXPECT_EQ(ReadFileBytes(source()), sourceBytes_) << output;
        EXPECT_EQ(folder_.Entries(), before) << output;
    }
}

TEST_F(CliConvert, ConfigurationWithoutFormulasIsRefused)
{
    const CliRun run = RunCli({ "convert", CliFixture("config-empty.txt").string(), source().string(),
        (folder_ / "out.csv").string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::NoFormulas().text + "\n");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "data.csv" });
}

} // namespace
} // namespace quillon::test
