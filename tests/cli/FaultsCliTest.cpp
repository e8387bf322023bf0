// quillon-cli when the world gets in the way: an output that cannot be
// written (a full disk, a missing folder, a path through a regular file, a
// folder in the output's place, a full standard output), a
// source that is gone or is a folder, and a run stopped by Ctrl-C or a kill.
// Each ends with exit status 1 and the window's message on standard error; an
// existing output keeps every byte and no temporary file stays behind.
#include "CliRunner.h"

#include "FullDisk.h"
#include "Messages.h"
#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

const std::string kOldOutput = "an earlier result\r\n";

// Three channels, enough rows that either command writes far more than the
// 16 KiB of the full disk.
std::string DataFile(int rows)
{
    std::string text = "1CH,2CH,3CH\r\nA,B,C\r\nm1,m2,m3\r\nkN,mm,mm\r\n";
    for (int i = 0; i < rows; ++i)
        text += std::to_string(i) + ".25," + std::to_string(i * 2) + ".5,-" + std::to_string(i) + "\r\n";
    return text;
}

// One command line per command that writes a file: extract and convert.
struct Command {
    const char* name;
    std::vector<std::string> (*arguments)(
        const fs::path& folder, const fs::path& source, const fs::path& output);
};

const Command kCommands[] = {
    { "extract",
        [](const fs::path&, const fs::path& source, const fs::path& output) {
            return std::vector<std::string> { "extract", source.string(), output.string(), "1,3" };
        } },
    { "convert",
        [](const fs::path& folder, const fs::path& source, const fs::path& output) {
            return std::vector<std::string> { "convert", (folder / "config.txt").string(), source.string(),
                output.string() };
        } },
};

class CliFaults : public testing::Test {
protected:
    void SetUp() override
    {
        WriteFileBytes(source(), DataFile(4000));
        WriteFileBytes(
            folder_ / "config.txt", kConfigurationMagic + "\r\nmemo\r\nT,1\r\nV,+,2,-,3,0,*,2,sum,mm\r\n");
    }
    fs::path source() const { return folder_ / "run1.csv"; }
    std::vector<std::string> Arguments(const Command& command, const fs::path& output) const
    {
        return command.arguments(folder_.path(), source(), output);
    }

    TempDir folder_;
};

void ExpectRefused(const CliRun& run, const Message& message)
{
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, message.text + "\n");
    EXPECT_EQ(run.out, "");
}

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
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "this system has no /dev/full";
    const std::vector<std::vector<std::string>> commandLines = {
        Arguments(kCommands[0], "-"),
        Arguments(kCommands[1], "-"),
        { "channels", source().string() },
        { "formulas", (folder_ / "config.txt").string(), source().string() },
    };
    for (const auto& arguments : commandLines) {
        SCOPED_TRACE(arguments[0]);
        const CliRun run = RunCli(arguments, WithStandardOutput("/dev/full"));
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

// A long command stopped from outside (Ctrl-C in the terminal, a kill from a
// batch system) must not leave its temporary file in the user's folder; the
// earlier output stays as it was.
TEST_F(CliFaults, InterruptedCommandLeavesNoTemporaryFile)
{
    // Big enough that the command is still writing when the signal arrives.
    WriteFileBytes(source(), DataFile(1000000));
    for (const int signal : { SIGINT, SIGTERM, SIGHUP }) {
        for (const Command& command : kCommands) {
            SCOPED_TRACE(std::string(command.name) + " stopped by signal " + std::to_string(signal));
            TempDir outputs;
            const fs::path output = outputs / "out.csv";
            WriteFileBytes(output, kOldOutput);

            const int watch = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(watch, 0);
            ASSERT_GE(inotify_add_watch(watch, outputs.path().c_str(), IN_CREATE), 0);

            const std::string program = QUILLON_CLI;
            std::vector<std::string> arguments = Arguments(command, output);
            std::vector<char*> argv { const_cast<char*>(program.c_str()) };
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                execv(program.c_str(), argv.data());
                _exit(127);
            }

            // The temporary file appearing means the command is writing.
            pollfd ready { watch, POLLIN, 0 };
            const bool created = poll(&ready, 1, 60000) == 1;
            close(watch);
            int status = 0;
            const bool stillRunning = waitpid(child, &status, WNOHANG) == 0;
            if (stillRunning)
                kill(child, signal);
            waitpid(child, &status, 0);
            if (!created || !stillRunning)
                GTEST_SKIP() << "the command ended before it could be interrupted";

            EXPECT_EQ(ReadFileBytes(output), kOldOutput);
            EXPECT_EQ(outputs.Entries(), std::vector<std::string> { "out.csv" });
            EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
}

// A file of gigabytes without a line feed (a disk image, a file of zero
// bytes picked by mistake) is one line to the line reader. Reading it must
// end in a refusal when memory runs out, never in an uncaught exception. The
// command runs with its address space limited to 256 MiB and meets a line of
// 1 GiB; the files are sparse and cost no disk.
TEST_F(CliFaults, LineLargerThanMemoryIsRefusedNotACrash)
{
#ifdef QUILLON_SHADOW_MEMORY_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot be set under this sanitizer";
#else
    const auto sparse = [](const fs::path& path, const std::string& head, off_t size) {
        WriteFileBytes(path, head);
        ASSERT_EQ(truncate(path.c_str(), size), 0);
    };
    const off_t oneGiB = off_t { 1 } << 30;
    const fs::path huge = folder_ / "huge.csv";
    const fs::path hugeConfig = folder_ / "huge-config.txt";
    const fs::path hugeData = folder_ / "huge-data.csv";
    sparse(huge, "", oneGiB);
    sparse(hugeConfig, kConfigurationMagic + "\r\nmemo\r\n", oneGiB);
    sparse(hugeData, DataFile(2), oneGiB);

    struct Case {
        std::vector<std::string> arguments;
        Message message;
    };
    const fs::path output = folder_ / "out.csv";
    const Case cases[] = {
        { { "channels", huge.string() }, messages::DataFileOpenFailed(huge) },
        { { "formulas", hugeConfig.string(), source().string() },
            messages::ConfigurationOpenFailed(hugeConfig) },
        { { "convert", (folder_ / "config.txt").string(), hugeData.string(), output.string() },
            messages::SourceReadFailed(hugeData) },
    };
    CliOptions limited = WithStandardOutput("/dev/null");
    limited.addressSpaceBytes = rlim_t { 256 } << 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const CliRun run = RunCli(c.arguments, limited);
        EXPECT_EQ(run.exitCode, 1) << "ended by signal " << run.signal;
        EXPECT_EQ(run.err, c.message.text + "\n");
        EXPECT_FALSE(fs::exists(output));
    }
#endif
}

} // namespace
} // namespace quillon::test
