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

} // namespace
} // namespace quillon::test
