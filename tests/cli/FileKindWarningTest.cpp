// quillon-cli's warning about a file that is not what the user thinks: a
// line on standard error, the command otherwise unchanged.
#include "CliRunner.h"

#include "Messages.h"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

using namespace std::string_literals;

TEST(CliFileKindWarning, WarnsAboutAPictureAndAUtf8FileAndKeepsTheExitStatus)
{
    TempDir folder;
    // A PNG opens as a one-channel data file, as the format says.
    const std::filesystem::path picture = folder / "picture.png";
    WriteFileBytes(picture, "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x20"s);
    CliRun run = RunCli({ "channels", picture.string() });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(
        run.err, "quillon-cli: warning: " + picture.string() + ": " + messages::NotDataFile().text + "\n");

    // A configuration saved as UTF-8: the warning, then the line-1 refusal.
    const std::filesystem::path config = folder / "utf8.txt";
    WriteFileBytes(config, "構成ファイル\r\nメモ\r\nT,1\r\n");
    run = RunCli({ "formulas", config.string(), CliFixture("six-channels.csv").string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
        "quillon-cli: warning: " + config.string() + ": " + messages::Utf8File().text + "\n"
            + messages::FormatError(1).text + "\n");

    // A code page 932 file says nothing more.
    run = RunCli({ "channels", CliFixture("six-channels.csv").string() });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
}

// The lines of standard error that warn of a file saved as UTF-8.
std::vector<std::string> Utf8Warnings(const std::string& err)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        const std::string line = err.substr(start, end - start);
        if (line.rfind("quillon-cli: warning: ", 0) == 0
            && line.find(messages::Utf8File().text) != std::string::npos)
            lines.push_back(line);
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return lines;
}

// The series form says it once per file: of each source that looks like
// UTF-8 or a picture, and of the configuration once for the whole series.
TEST(CliFileKindWarning, TheSeriesFormWarnsOfEachSourceAndOnceOfTheConfiguration)
{
    TempDir folder;
    const std::filesystem::path good = folder / "good.csv";
    WriteFileBytes(good, ReadFileBytes(CliFixture("six-channels.csv")));
    const std::filesystem::path utf8 = folder / "utf8.csv";
    WriteFileBytes(utf8, "1CH,2CH\r\n荷重,変位\r\n,\r\nkN,mm\r\n1,2\r\n");
    const std::filesystem::path out = folder / "out";
    std::filesystem::create_directory(out);

    CliRun run = RunCli({ "extract", "--into", out.string(), "1-2", good.string(), utf8.string() });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Utf8Warnings(run.err),
        std::vector<std::string> {
            "quillon-cli: warning: " + utf8.string() + ": " + messages::Utf8File().text });

    const std::filesystem::path config = folder / "utf8.txt";
    WriteFileBytes(config, "構成ファイル\r\nメモ\r\nT,1\r\n");
    const std::filesystem::path other = folder / "other.csv";
    WriteFileBytes(other, ReadFileBytes(good));
    run = RunCli({ "convert", "--into", out.string(), config.string(), good.string(), other.string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Utf8Warnings(run.err),
        std::vector<std::string> {
            "quillon-cli: warning: " + config.string() + ": " + messages::Utf8File().text });
}

} // namespace
} // namespace quillon::test
