// quillon-cli on Windows when another program has the output: a read-only
// output and one held open (as a spreadsheet program holds the CSV file it
// shows) are refused with their own messages, the old output keeps every
// byte and no temporary file stays behind.
#include "CliFaults.h"

#include "WindowsHeaders.h"

namespace quillon::test {
namespace {

TEST_F(CliFaults, ReadOnlyOutputIsRefused)
{
    const fs::path output = folder_ / "out.csv";
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        WriteFileBytes(output, kOldOutput);
        ASSERT_TRUE(SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_READONLY));
        const std::vector<std::string> before = folder_.Entries();
        ExpectRefused(RunCli(Arguments(command, output)), messages::OutputWriteFailed(output));
        EXPECT_EQ(folder_.Entries(), before);
        ASSERT_TRUE(SetFileAttributesW(output.c_str(), FILE_ATTRIBUTE_NORMAL));
        EXPECT_EQ(ReadFileBytes(output), kOldOutput);
    }
}

// The spreadsheet program opens the file for reading and writing and lets
// others read and write it, but not delete or rename it.
TEST_F(CliFaults, OutputHeldOpenByAnotherProgramIsRefusedAsInUse)
{
    const fs::path output = folder_ / "out.csv";
    WriteFileBytes(output, kOldOutput);
    const std::vector<std::string> before = folder_.Entries();
    const HANDLE held = CreateFileW(output.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        ExpectRefused(RunCli(Arguments(command, output)), messages::OutputInUse(output));
        EXPECT_EQ(folder_.Entries(), before);
    }
    CloseHandle(held);
    EXPECT_EQ(ReadFileBytes(output), kOldOutput);
    // Once it is closed, the output is replaced as usual.
    const CliRun run = RunCli(Arguments(kCommands[0], output));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadFileBytes(output), kOldOutput);
    EXPECT_EQ(folder_.Entries(), before);
}

} // namespace
} // namespace quillon::test
