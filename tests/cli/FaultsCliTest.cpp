// quillon-cli when the world gets in the way: an output that cannot be
// written (a full disk, a missing folder, a path through a regular file, a
// folder in the output's place, a full or closed standard output) and a
// source that is gone or is a folder. Each ends with exit status 1 and the
// window's message on standard error; an existing output keeps every byte and
// no temporary file stays behind. Interruptions and memory limits are in
// FaultsCliPosixTest.cpp.
#include "CliFaults.h"

#include "FullDisk.h"

#include <array>

namespace quillon::test {
namespace {

TEST_F(CliFaults, FullDiskKeepsTheExistingOutputAndLeavesNoTemporaryFile)
{
    TempDir disk;
    FullDisk full(disk.path());
    if (!full.Mounted())
        GTEST_SKIP() << "no full disk to test with: " << full.Problem();
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        const fs::path output = disk / "out.csv";
        WriteFileBytes(output, kOldOutput);
        ExpectRefused(RunCli(Arguments(command, output)), messages::OutputWriteFailed(output));
        EXPECT_EQ(ReadFileBytes(output), kOldOutput);
        EXPECT_EQ(disk.Entries(), std::vector<std::string> { "out.csv" });

        fs::remove(output);
        ExpectRefused(RunCli(Arguments(command, output)), messages::OutputWriteFailed(output));
        EXPECT_TRUE(disk.Entries().empty());
    }
}

TEST_F(CliFaults, UnwritablePlacesAreRefusedAndCreateNothing)
{
    WriteFileBytes(folder_ / "file.csv", "a regular file\r\n");
    fs::create_directory(folder_ / "folder.csv");
    const std::vector<std::string> before = folder_.Entries();
    // A device such as /dev/full cannot be named here: without an extension
    // it gets ".csv" like any other name. Standard output is the way to one.
    const std::array<fs::path, 3> places = {
        folder_ / "missing" / "out.csv",
        folder_ / "file.csv" / "out.csv",
        folder_ / "folder.csv",
    };
    for (const Command& command : kCommands) {
        for (const fs::path& output : places) {
            SCOPED_TRACE(std::string(command.name) + " to " + output.string());
            ExpectRefused(RunCli(Arguments(command, output)), messages::OutputWriteFailed(output));
            EXPECT_EQ(folder_.Entries(), before);
            EXPECT_EQ(ReadFileBytes(folder_ / "file.csv"), "a regular file\r\n");
            EXPECT_TRUE(fs::is_empty(folder_ / "folder.csv"));
        }
    }
}

// "-" writes to standard output; a full one (a redirection to a full disk)
// must not pass for success. The listings go the same way.
TEST_F(CliFaults, FullStandardOutputIsRefused)
{
    if (!HasFullDevice())
        GTEST_SKIP() << kNoFullDevice;
    const std::vector<std::vector<std::string>> commandLines = {
        Arguments(kCommands[0], "-"),
        Arguments(kCommands[1], "-"),
        { "channels", source().string() },
        { "formulas", (folder_ / "config.txt").string(), source().string() },
    };
    for (const auto& arguments : commandLines) {
        SCOPED_TRACE(arguments[0]);
        const CliRun run = RunCli(arguments, WithStandardOutput(kFullDevice));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, messages::OutputWriteFailed("-").text + "\n");
    }
}

// A command whose standard output was closed by its caller ("cmd >&-"):
// every write to it fails, which must not pass for success either.
TEST_F(CliFaults, ClosedStandardOutputIsRefused)
{
    const std::vector<std::vector<std::string>> commandLines = {
        Arguments(kCommands[0], "-"),
        Arguments(kCommands[1], "-"),
        { "channels", source().string() },
    };
    CliOptions closed;
    closed.closedStandardOutput = true;
    for (const auto& arguments : commandLines) {
        SCOPED_TRACE(arguments[0]);
        const CliRun run = RunCli(arguments, closed);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, messages::OutputWriteFailed("-").text + "\n");
    }
}

TEST_F(CliFaults, SourceGoneOrAFolderIsRefusedBeforeAnythingIsWritten)
{
    const fs::path output = folder_ / "out.csv";
    WriteFileBytes(output, kOldOutput);
    const fs::path gone = folder_ / "gone.csv";
    const fs::path folder = folder_ / "folder.csv";
    fs::create_directory(folder);
    const std::vector<std::string> before = folder_.Entries();
    for (const fs::path& source : { gone, folder }) {
        const std::vector<std::vector<std::string>> commandLines = {
            { "extract", source.string(), output.string(), "1" },
            { "convert", (folder_ / "config.txt").string(), source.string(), output.string() },
            { "channels", source.string() },
            { "formulas", (folder_ / "config.txt").string(), source.string() },
        };
        for (const auto& arguments : commandLines) {
            SCOPED_TRACE(arguments[0] + " of " + source.string());
            ExpectRefused(RunCli(arguments), messages::DataFileOpenFailed(source));
            EXPECT_EQ(ReadFileBytes(output), kOldOutput);
            EXPECT_EQ(folder_.Entries(), before);
        }
    }
}

} // namespace
} // namespace quillon::test
