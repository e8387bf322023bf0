// quillon-cli stopped from outside (Ctrl-C, a kill, a closed terminal) and
// run with its address space limited: signals, fork, inotify and resource
// limits are POSIX only.
#include "CliFaults.h"

#include "Sanitizers.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon::test {
namespace {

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
