// "quillon-cli channels": the channel grid's first five columns as UTF-8
// lines, decoded from the file's code page 932.
#include "CliRunner.h"

#include "Messages.h"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

TEST(CliChannels, ListsEveryChannelAsTabSeparatedUtf8)
{
    const CliRun run = RunCli({ "channels", CliFixture("six-channels.csv").string() });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // 表 and ソ have 5C as second byte; ～ is U+FF5E and ＼ U+FF3C, as the
    // users' Windows shows them.
    EXPECT_EQ(run.out,
        "   1\t1CH\t荷重\t上段\tkN\n"
        "   2\t2CH\t変位①\t下段\tmm\n"
        "   3\t3CH\t表示\t\tmm\n"
        "   4\t4CH\tひずみ\t髙橋\tμ\n"
        "   5\t5CH\t温度\xEF\xBD\x9E\t㈱試験\t℃\n"
        "   6\t6CH\tｶﾅ名ソ\tメモ\xEF\xBC\xBC\t-\n");
}

TEST(CliChannels, TableNumbersKeepTheirFourPlacesBeyondNine)
{
    const CliRun run = RunCli({ "channels", CliFixture("twenty-channels.csv").string() });
    // Stops here on failure, because substr throws std::out_of_range when rfind finds nothing in
    // the output.
    ASSERT_EQ(run.exitCode, 0);
    // The two blanks before 20 fill the number to four places, the same width as "   1" in a
    // shorter table; the search from the end picks the last row.
    EXPECT_EQ(run.out.substr(run.out.rfind("  20\t")), "  20\t20CH\t点20\t\tmm\n");
}

TEST(CliChannels, MissingOrEmptyDataFileIsRefusedWithTheMessage)
{
    TempDir folder;
    WriteFileBytes(folder / "empty.csv", "");
    // Nothing creates this name, so opening it has to fail.
    const std::filesystem::path missing = folder / "無い.csv";

    CliRun run = RunCli({ "channels", missing.string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, messages::DataFileOpenFailed(missing).text + "\n");

    run = RunCli({ "channels", (folder / "empty.csv").string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::DataFileEmpty(folder / "empty.csv").text + "\n");

    // A folder given as the data file is refused as one that cannot be opened, not as an empty
    // one.
    run = RunCli({ "channels", folder.path().string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::DataFileOpenFailed(folder.path()).text + "\n");
}

TEST(CliChannels, FailedWriteToStandardOutputIsNoSuccess)
{
    if (!HasFullDevice())
        GTEST_SKIP() << kNoFullDevice;
    const CliRun run
        = RunCli({ "channels", CliFixture("six-channels.csv").string() }, WithStandardOutput(kFullDevice));
    // RunCli reads nothing back when standard output goes to a device, so only the exit code and
    // the message can tell of the failed write.
    EXPECT_EQ(run.exitCode, 1);
    // The command line names no output here, yet the message calls it "-", as it does for extract.
    EXPECT_EQ(run.err, messages::OutputWriteFailed("-").text + "\n");
}

} // namespace
} // namespace quillon::test
