// "quillon-cli extract": the CHANNELS list, the checks and refusals of the
// save-selection command, the ".csv" rule, and the bytes written.
#include "CliRunner.h"

#include "Messages.h"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

// A scratch folder holding a copy of the six-channel fixture as data.csv, so
// that a test can check the source is never touched and nothing else appears.
class CliExtract : public testing::Test {
protected:
    void SetUp() override
    {
        // The bytes are kept in memory as well as in the copy, so that a later comparison shows a
        // change to the copy.
        sourceBytes_ = ReadFileBytes(CliFixture("six-channels.csv"));
        WriteFileBytes(source(), sourceBytes_);
    }

    fs::path source() const { return folder_ / "data.csv"; }
    void ExpectSourceUntouched() const { EXPECT_EQ(ReadFileBytes(source()), sourceBytes_); }

    // GoogleTest builds a new fixture object for each test, so each one starts with a fresh folder
    // that holds data.csv alone.
    TempDir folder_;
    std::string sourceBytes_;
};

TEST_F(CliExtract, WritesTheMarkedColumnsInTableOrderQuietly)
{
    // The list is given backwards on purpose: the expected file has column 2 before column 5, so
    // the order comes from the table and not from the list.
    const CliRun run = RunCli({ "extract", source().string(), (folder_ / "out.csv").string(), "5,2" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadFileBytes(folder_ / "out.csv"), ReadFileBytes(CliFixture("six-channels-2-5.csv")));
    // The full listing also shows that no temporary file is left beside the output.
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string> { "data.csv", "out.csv" }));
    ExpectSourceUntouched();
}

TEST_F(CliExtract, DashWritesTheSameBytesToStandardOutput)
{
    const CliRun run = RunCli({ "extract", source().string(), "-", "2,5" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadFileBytes(CliFixture("six-channels-2-5.csv")));
    // The listing shows that "-" was not taken as a file name.
    EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "data.csv" });
}

TEST_F(CliExtract, ReplacesAnExistingOutputFile)
{
    WriteFileBytes(
        folder_ / "out.csv", "an older, longer file that must not show through\r\n\r\n\r\n\r\n\r\n");
    // The name is given without its extension, so the old out.csv is replaced only if ".csv" is
    // added before the file is opened.
    const CliRun run = RunCli({ "extract", source().string(), (folder_ / "out").string(), "2,5" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(folder_ / "out.csv"), ReadFileBytes(CliFixture("six-channels-2-5.csv")));
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string> { "data.csv", "out.csv" }));
}

struct NameCase {
    const char* name;
    // The output argument as typed, then the file expected to appear, both relative to the scratch
    // folder and in UTF-8.
    std::string chosen;
    std::string written;
};

class CliExtractName : public CliExtract, public testing::WithParamInterface<NameCase> { };

TEST_P(CliExtractName, AppendsCsvOnlyWhenTheNameHasNoExtension)
{
    // Needed by the case "run.d/out": the full stop in the folder's name must not pass for an
    // extension of the file. The other cases ignore the folder.
    fs::create_directory(folder_ / "run.d");
    // The chosen names are relative, so the program has to run in the scratch folder for the files
    // to land there.
    const CliRun run
        = RunCli({ "extract", source().string(), GetParam().chosen, "2,5" }, InFolder(folder_.path()));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFileBytes(folder_ / Utf8Path(GetParam().written)),
        ReadFileBytes(CliFixture("six-channels-2-5.csv")));
}

// "out." stays as it is, since a bare full stop at the end already counts as an extension; only a
// file name with no full stop gets ".csv".
INSTANTIATE_TEST_SUITE_P(Cases, CliExtractName,
    testing::Values(NameCase { "NoExtension", "out", "out.csv" },
        NameCase { "OtherExtensionStays", "out.txt", "out.txt" },
        NameCase { "BareFullStopStays", "out.", "out." },
        NameCase { "FullStopInTheFolderDoesNotCount", "run.d/out", "run.d/out.csv" },
        NameCase { "JapaneseName", "抽出", "抽出.csv" }),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// CHANNELS lists that are valid: the first output line shows which columns
// were written, and in which order.
struct ListCase {
    const char* name;
    std::string channels;
    // The expected first line of the output, without its CR LF.
    std::string labels;
};

class CliExtractList : public CliExtract, public testing::WithParamInterface<ListCase> { };

TEST_P(CliExtractList, SelectsTheColumnsInTableOrder)
{
    const CliRun run = RunCli({ "extract", source().string(), "-", GetParam().channels });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("\r\n")), GetParam().labels);
}

// The list works as a set: "4-6,1-2,5,2-3" names 2 and 5 twice, yet each column is written once,
// in table order. Blanks are allowed around a number and around the hyphen, so " 2 , 4 - 5\t"
// gives 2, 4 and 5.
INSTANTIATE_TEST_SUITE_P(Cases, CliExtractList,
    testing::Values(ListCase { "One", "3", "3CH" }, ListCase { "ReverseOrder", "6,1", "1CH,6CH" },
        ListCase { "Repeats", "3,3,3", "3CH" }, ListCase { "Range", "2-4", "2CH,3CH,4CH" },
        ListCase { "RangeOfOne", "6-6", "6CH" }, ListCase { "Everything", "1-6", "1CH,2CH,3CH,4CH,5CH,6CH" },
        ListCase { "OverlappingRangesAndNumbers", "4-6,1-2,5,2-3", "1CH,2CH,3CH,4CH,5CH,6CH" },
        ListCase { "LeadingZeros", "006,01", "1CH,6CH" },
        ListCase { "BlanksAroundNumbers", " 2 , 4 - 5\t", "2CH,4CH,5CH" }),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// CHANNELS lists that are wrong usage: exit 2, the first line of standard
// error names the problem, nothing is written.
struct BadListCase {
    const char* name;
    std::string channels;
    // What follows "quillon-cli: CHANNELS: " on the first line of standard error.
    std::string problem;
};

class CliExtractBadList : public CliExtract, public testing::WithParamInterface<BadListCase> { };

TEST_P(CliExtractBadList, IsWrongUsageNamingTheItem)
{
    const CliRun run
        = RunCli({ "extract", source().string(), (folder_ / "out.csv").string(), GetParam().channels });
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(FirstLine(run.err), "quillon-cli: CHANNELS: " + GetParam().problem);
    // The leading line feed in the search makes sure that the usage text starts on a line of its
    // own, after the problem.
    EXPECT_NE(run.err.find("\nUsage: quillon-cli channels SOURCE\n"), std::string::npos);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "data.csv" });
}

// This ending follows the offending item alone, in quotes: "2,x" is reported as "x".
const std::string kNotNumber = " is neither a table number nor a range FIRST-LAST";
// This one follows the whole list as typed, blanks included, because an empty item has no text of
// its own to quote.
const std::string kEmptyItem = " has an empty item (two commas in a row, or a comma at the start or the end)";

// These cases mark the limits of the syntax. Blanks may surround a number but not split it, so "1
// 2" is refused. A sign is no part of a number, so "-3" is a range without a start and not a
// negative number. A reversed range is reported with its ends swapped into the right order instead
// of being accepted silently.
INSTANTIATE_TEST_SUITE_P(Cases, CliExtractBadList,
    testing::Values(BadListCase { "Letters", "2,x", "\"x\"" + kNotNumber },
        BadListCase { "ChannelLabel", "2CH", "\"2CH\"" + kNotNumber },
        BadListCase { "OpenRangeEnd", "3-", "\"3-\"" + kNotNumber },
        BadListCase { "OpenRangeStart", "-3", "\"-3\"" + kNotNumber },
        BadListCase { "PlusSign", "+3", "\"+3\"" + kNotNumber },
        BadListCase { "Decimal", "2.5", "\"2.5\"" + kNotNumber },
        BadListCase { "TwoHyphens", "1-2-3", "\"1-2-3\"" + kNotNumber },
        BadListCase { "BlankInsideNumber", "1 2", "\"1 2\"" + kNotNumber },
        BadListCase { "ReversedRange", "5-2", "the range \"5-2\" runs backwards; write it \"2-5\"" },
        BadListCase { "DoubleComma", "2,,5", "\"2,,5\"" + kEmptyItem },
        BadListCase { "LeadingComma", ",2", "\",2\"" + kEmptyItem },
        BadListCase { "TrailingComma", "2,", "\"2,\"" + kEmptyItem },
        BadListCase { "CommaAlone", " , ", "\" , \"" + kEmptyItem }),
    [](const testing::TestParamInfo<BadListCase>& info) { return std::string(info.param.name); });

// A well-formed list naming a channel the file lacks depends on the file,
// not on the command line: a refusal (exit 1) with the message the window's
// series gives, naming the first number outside as written.
struct MissingChannelCase {
    const char* name;
    std::string channels;
    // The number as the message has to quote it, kept as text because it may be too large for an
    // integer type.
    std::string number;
};

class CliExtractMissingChannel : public CliExtract,
                                 public testing::WithParamInterface<MissingChannelCase> { };

TEST_P(CliExtractMissingChannel, IsRefusedNamingTheChannel)
{
    const CliRun run
        = RunCli({ "extract", source().string(), (folder_ / "out.csv").string(), GetParam().channels });
    EXPECT_EQ(run.exitCode, 1);
    // The 6 is the channel count of the fixture, which the message gives as the upper end of the
    // valid numbers.
    EXPECT_EQ(run.err, messages::ChannelMissing(GetParam().number, 6).text + "\n");
    // The same message spelled out, so that a change of its wording in the message function fails
    // here although the line above would still pass.
    EXPECT_EQ(run.err, "チャンネル " + GetParam().number + " がありません（このファイルは 1～6）\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "data.csv" });
    ExpectSourceUntouched();
}

// A range is judged by its written ends: "5-9" is refused for 9, not for 7, the first column the
// file lacks, and "0-3" for 0. The twenty nines exceed 64 bits, yet they count as a missing
// channel (exit 1) and not as a malformed list (exit 2), and come back digit for digit.
INSTANTIATE_TEST_SUITE_P(Cases, CliExtractMissingChannel,
    testing::Values(MissingChannelCase { "Zero", "0", "0" },
        MissingChannelCase { "AboveTheCount", "2,7", "7" },
        MissingChannelCase { "RangeEndAboveTheCount", "5-9", "9" },
        MissingChannelCase { "RangeFromZero", "0-3", "0" },
        MissingChannelCase { "HugeNumber", "99999999999999999999", "99999999999999999999" }),
    [](const testing::TestParamInfo<MissingChannelCase>& info) { return std::string(info.param.name); });

TEST_F(CliExtract, MalformedListIsWrongUsageEvenBeforeTheFileIsRead)
{
    // Both the source and the list are wrong. Exit 2 shows that the list's syntax is checked
    // first; opening the source first would end in the refusal with exit 1.
    const CliRun run = RunCli({ "extract", (folder_ / "missing.csv").string(), "-", "5-2" });
    EXPECT_EQ(run.exitCode, 2);
}

// Refusals: exit 1, exactly the message text the window shows, nothing
// written and the source untouched.
TEST_F(CliExtract, EmptyListIsRefusedAsNoChannelSelected)
{
    // Blanks alone mean that nothing was selected, a refusal with exit 1, whereas a lone comma is
    // an empty item and wrong usage with exit 2.
    for (const char* channels : { "", "  " }) {
        const CliRun run = RunCli({ "extract", source().string(), (folder_ / "out.csv").string(), channels });
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, messages::NoChannelSelected().text + "\n");
        EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "data.csv" });
    }
}

TEST_F(CliExtract, SixteenChannelsPassSeventeenAreRefused)
{
    const fs::path twenty = folder_ / "twenty.csv";
    WriteFileBytes(twenty, ReadFileBytes(CliFixture("twenty-channels.csv")));

    // The limit counts different columns, not mentions: the range gives sixteen, and the repeated
    // 3 and 16 add none.
    CliRun run = RunCli({ "extract", twenty.string(), "-", "1-16,3,16" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find("\r\n")),
        "1CH,2CH,3CH,4CH,5CH,6CH,7CH,8CH,9CH,10CH,11CH,12CH,13CH,"
        "14CH,15CH,16CH");
    // Cuts out the last line. The output ends in CR LF at size - 2, so the search starts at size -
    // 3 to skip it and finds the line end before; adding 2 steps past that one. In "a\r\nb\r\n",
    // six characters long, it finds position 1 and the cut starts at 3, leaving "b\r\n".
    EXPECT_EQ(run.out.substr(run.out.rfind("\r\n", run.out.size() - 3) + 2),
        "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16\r\n");

    // Seventeen different columns, all of which the file has, so that the count alone causes the
    // refusal.
    run = RunCli({ "extract", twenty.string(), (folder_ / "out.csv").string(), "1-16,20" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::TooManyChannels().text + "\n");
    // Only the output is looked for, since twenty.csv is in the folder as well as data.csv.
    EXPECT_FALSE(fs::exists(folder_ / "out.csv"));
}

TEST_F(CliExtract, MissingSourceIsRefusedWithoutCreatingTheOutput)
{
    const fs::path missing = folder_ / "missing.csv";
    const CliRun run = RunCli({ "extract", missing.string(), (folder_ / "out.csv").string(), "1" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::DataFileOpenFailed(missing).text + "\n");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "data.csv" });
}

TEST_F(CliExtract, OutputThatCannotBeWrittenIsRefused)
{
    // The parent folder does not exist, and the listing below shows that the program does not
    // create it.
    const fs::path unreachable = folder_ / "no-such-folder" / "out.csv";
    CliRun run = RunCli({ "extract", source().string(), unreachable.string(), "2" });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::OutputWriteFailed(unreachable).text + "\n");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "data.csv" });
    ExpectSourceUntouched();
}

TEST_F(CliExtract, FullStandardOutputIsRefused)
{
    if (!HasFullDevice())
        GTEST_SKIP() << kNoFullDevice;
    // A write to this device fails as on a full disk, so the command has to report it instead of
    // ending with exit 0.
    const CliRun run = RunCli({ "extract", source().string(), "-", "2" }, WithStandardOutput(kFullDevice));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::OutputWriteFailed("-").text + "\n");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "data.csv" });
    ExpectSourceUntouched();
}

// Every way of naming the source as the output is refused, and the source
// keeps its bytes. The program runs in the scratch folder, so relative names
// are relative to it.
struct SourceNameCase {
    const char* name;
    // Passed as it stands, except "SOURCE", which stands for the full path of the copy, known only
    // when the test runs.
    std::string output;
};

class CliExtractSourceName : public CliExtract, public testing::WithParamInterface<SourceNameCase> { };

TEST_P(CliExtractSourceName, IsRefusedAndTheSourceStaysWhole)
{
    const bool throughALink = GetParam().output == "link.csv";
    // Only the link case is skipped where links cannot be made; the others still run.
    if (throughALink && !kCanMakeSymbolicLinks)
        GTEST_SKIP() << kNoSymbolicLinks;
    if (throughALink)
        fs::create_symlink(source(), folder_ / "link.csv");
    // "sub/../data.csv" needs this folder: POSIX resolves each part of a path, so a missing "sub"
    // would make the name lead nowhere.
    fs::create_directory(folder_ / "sub");
    const std::string output = GetParam().output == "SOURCE" ? source().string() : GetParam().output;
    // Taken after the link and the folder are made, so that a difference at the end can only come
    // from the program.
    const std::vector<std::string> before = folder_.Entries();

    // The source is given by its full path and the output mostly by a relative one, so comparing
    // the two texts would not be enough to refuse them.
    const CliRun run = RunCli({ "extract", source().string(), output, "2" }, InFolder(folder_.path()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, messages::SourceOverwrite().text + "\n");
    ExpectSourceUntouched();
    EXPECT_EQ(folder_.Entries(), before);
}

// "DATA.CSV" is refused on every system, even where the file system tells letter case apart.
// "data" is refused because it becomes data.csv before the check.
INSTANTIATE_TEST_SUITE_P(Cases, CliExtractSourceName,
    testing::Values(SourceNameCase { "SameText", "SOURCE" }, SourceNameCase { "OtherCase", "DATA.CSV" },
        SourceNameCase { "WithoutExtension", "data" }, SourceNameCase { "RelativePath", "./data.csv" },
        SourceNameCase { "ThroughAFolder", "sub/../data.csv" }, SourceNameCase { "Symlink", "link.csv" }),
    [](const testing::TestParamInfo<SourceNameCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillon::test
