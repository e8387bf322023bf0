// quillon-cli stopped from outside (Ctrl-C, a kill, a closed terminal),
// held inside a system call, and run with its address space or its file
// size limited: signals, fork, /proc and resource limits are POSIX only.
#include "CliFaults.h"

#include "Sanitizers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace quillon::test {
namespace {

// Waits for the child `pid` to reach a state, looking every few
// milliseconds for at most ten seconds; false when it never did (or ended).
bool WaitFor(pid_t pid, const std::function<bool()>& reached)
{
    for (int i = 0; i < 2000; ++i) {
        if (reached())
            return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != 0)
            return false;
        usleep(5000);
    }
    return false;
}

// What the kernel says the process waits in, e.g. "pipe_write".
std::string WaitChannel(pid_t pid)
{
    std::string text;
    try {
        text = ReadFileBytes("/proc/" + std::to_string(pid) + "/wchan");
    } catch (const std::exception&) {
    }
    return text;
}

// True when the process has a file of `folder` open (a new output being
// written, named or not).
bool HasFileOpenIn(pid_t pid, const fs::path& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const fs::path target = fs::read_symlink(entry.path(), error);
        if (!error && target.native().rfind(folder.native() + "/", 0) == 0)
            return true;
    }
    return false;
}

// The status the child ended with; a child still running after ten seconds
// is killed and reported as a failure.
int WaitForEnd(pid_t pid)
{
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return status;
        usleep(5000);
    }
    ADD_FAILURE() << "the command was still running ten seconds after the signal";
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return status;
}

// A long command stopped from outside (Ctrl-C in the terminal, a kill from a
// batch system) must not leave its new file in the user's folder, and ends
// by the signal; the earlier output stays as it was.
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
            const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
            const pid_t child = StartCli(Arguments(command, output), devNull);
            close(devNull);
            const bool writing = WaitFor(child, [&] { return HasFileOpenIn(child, outputs.path()); });
            kill(child, signal);
            const int status = WaitForEnd(child);
            if (!writing && WIFEXITED(status) && WEXITSTATUS(status) == 0)
                GTEST_SKIP() << "the command ended before it could be interrupted";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
            EXPECT_TRUE(ReadFileBytes(output) == kOldOutput);
            EXPECT_EQ(outputs.Entries(), std::vector<std::string> { "out.csv" });
        }
    }
}

// Ctrl-C or a kill while the command waits on its output, a pipe without a
// reader or a full one, ends it at once by that signal, not when (if ever)
// the reader comes.
TEST_F(CliFaults, StopEndsACommandWaitingOnItsOutput)
{
    WriteFileBytes(source(), DataFile(100000));
    const fs::path fifo = folder_ / "pipe.csv";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Wait {
        const char* name;
        bool standardOutput; // a full pipe as standard output; else the FIFO as OUTPUT
        std::vector<std::string> channels; // what the kernel calls the wait
    };
    const Wait waits[] = {
        { "a pipe without a reader as OUTPUT", false, { "wait_for_partner", "fifo_open" } },
        { "a full pipe as standard output", true, { "pipe_write" } },
    };
    for (const Wait& wait : waits) {
        for (const int signal : { SIGINT, SIGTERM }) {
            for (const Command& command : kCommands) {
                SCOPED_TRACE(
                    std::string(command.name) + " to " + wait.name + ", signal " + std::to_string(signal));
                int pipeEnds[2];
                ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
                const pid_t child
                    = StartCli(Arguments(command, wait.standardOutput ? fs::path("-") : fifo), pipeEnds[1]);
                close(pipeEnds[1]);
                const bool waiting = WaitFor(child, [&] {
                    const std::string channel = WaitChannel(child);
                    for (const std::string& name : wait.channels) {
                        if (channel.find(name) != std::string::npos)
                            return true;
                    }
                    return false;
                });
                kill(child, signal);
                const int status = WaitForEnd(child);
                close(pipeEnds[0]);
                if (!waiting)
                    GTEST_SKIP() << "cannot see the command wait (no /proc/PID/wchan?)";
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
                EXPECT_TRUE(fs::is_fifo(fifo));
            }
        }
    }
}

// A series stopped while it waits on one source's output (a pipe without a
// reader where that output goes): the outputs done stay as the single form
// writes them, the one waited on is not touched, the rest are not started,
// and the program ends by the signal.
TEST_F(CliFaults, StoppedSeriesKeepsTheOutputsDoneAndStartsNoMore)
{
    const fs::path series = folder_ / "series";
    fs::create_directory(series);
    for (const char* name : { "a.csv", "b.csv", "c.csv" })
        WriteFileBytes(series / name, DataFile(100));
    for (const int signal : { SIGINT, SIGTERM }) {
        for (const Command& command : kCommands) {
            SCOPED_TRACE(std::string(command.name) + ", signal " + std::to_string(signal));
            const std::string suffix = command.name == std::string("extract") ? "_ch.csv" : "_conv.csv";
            TempDir outputs;
            ASSERT_EQ(mkfifo((outputs / ("b" + suffix)).c_str(), 0600), 0);
            const std::vector<std::string> single
                = command.arguments(folder_.path(), series / "a.csv", folder_ / "a-single.csv");
            ASSERT_EQ(RunCli(single).exitCode, 0);
            // The series form takes the single form's CHANNELS or CONFIG.
            std::vector<std::string> arguments = { command.name, "--into", outputs.path().string(),
                command.name == std::string("extract") ? single[3] : single[1], series.string() };
            const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
            const pid_t child = StartCli(arguments, devNull);
            close(devNull);
            const bool waiting = WaitFor(child, [&] {
                const std::string channel = WaitChannel(child);
                return channel.find("wait_for_partner") != std::string::npos
                    || channel.find("fifo_open") != std::string::npos;
            });
            kill(child, signal);
            const int status = WaitForEnd(child);
            if (!waiting)
                GTEST_SKIP() << "cannot see the command wait (no /proc/PID/wchan?)";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
            EXPECT_EQ(outputs.Entries(), (std::vector<std::string> { "a" + suffix, "b" + suffix }));
            EXPECT_TRUE(ReadFileBytes(outputs / ("a" + suffix)) == ReadFileBytes(folder_ / "a-single.csv"));
            EXPECT_TRUE(fs::is_fifo(outputs / ("b" + suffix)));
        }
    }
}

#if defined(__linux__) && defined(SYS_fsync) && defined(SYS_renameat)

const fs::path kStrace = "/usr/bin/strace";

// What a command held by strace in a system call did after a signal.
struct HeldRun {
    bool held = false; // the signal came while a thread was held in the call
    int status = 0; // of strace, which ends as the command did
    std::string err; // the command's standard error
};

// Runs quillon-cli under strace, which holds a thread of it for a second in
// the `when`th call of `call` that thread makes (entering it or returning
// from it, as `delay` says), and sends SIGTERM to the command once a thread
// has been in that call for a fifth of a second (longer than the calls not
// held take) and `ready` says so. The commit-point tests hold the command
// at the moment they test with it.
HeldRun SignalWhileHeld(
    const std::vector<std::string>& command, const char* call, const char* delay, long number, int when,
    const std::function<bool()>& ready = [] { return true; })
{
    // Under AddressSanitizer the leak check at exit attaches to the process
    // with ptrace, which strace holds already: it is left out here (every
    // other test checks for leaks).
    const char* const asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0";
    std::vector<std::string> arguments = { kStrace.string(), "-f", "-o", "/dev/null", "-E", asanOptions, "-e",
        std::string("trace=") + call, "-e",
        std::string("inject=") + call + ":" + delay + "=1000000:when=" + std::to_string(when), QUILLON_CLI };
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    TempDir capture;
    const std::string errPath = (capture / "stderr").string();
    HeldRun run;
    const pid_t tracer = fork();
    if (tracer < 0) {
        ADD_FAILURE() << "fork failed";
        return run;
    }
    if (tracer == 0) {
        const int devNull = open("/dev/null", O_RDWR);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(devNull, 0), dup2(devNull, 1), dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The command is the tracer's child; one of its threads is held.
    pid_t traced = 0;
    const auto inCall = [&] {
        std::error_code error;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(traced) + "/task", error)) {
            std::string syscall;
            try {
                syscall = ReadFileBytes(task.path() / "syscall");
            } catch (const std::exception&) {
                continue;
            }
            if (std::atol(syscall.c_str()) == number)
                return true;
        }
        return false;
    };
    int looksInCall = 0; // looks, 5 ms apart, that found a thread in the call
    run.held = WaitFor(tracer, [&] {
        std::string children;
        try {
            children = ReadFileBytes(
                "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children");
        } catch (const std::exception&) {
            return false;
        }
        traced = static_cast<pid_t>(std::atol(children.c_str()));
        looksInCall = traced > 0 && inCall() && ready() ? looksInCall + 1 : 0;
        return looksInCall >= 40;
    });
    if (run.held)
        kill(traced, SIGTERM);
    run.status = WaitForEnd(tracer);
    run.err = ReadFileBytes(errPath);
    return run;
}

#endif

// The commit point is the rename of the new file over the old one. A signal
// that comes before it, while the new file is synced, cancels: the program
// ends by the signal and the old output stays. One that comes right after
// it is too late: the command reports success with the new output in place.
// strace holds the command inside the system call while the signal is sent.
TEST_F(CliFaults, SignalBeforeTheCommitPointCancelsAndAfterItIsTooLate)
{
#if defined(__linux__) && defined(SYS_fsync) && defined(SYS_renameat)
    if (!fs::exists(kStrace))
        GTEST_SKIP() << "strace is not installed";
    struct Moment {
        const char* name;
        const char* call;
        const char* delay;
        long number;
        bool cancels;
    };
    const Moment moments[] = {
        { "while the new file is synced", "fsync", "delay_enter", SYS_fsync, true },
        { "right after the rename", "renameat", "delay_exit", SYS_renameat, false },
    };
    for (const Moment& moment : moments) {
        for (const Command& command : kCommands) {
            SCOPED_TRACE(std::string(command.name) + ", signal " + moment.name);
            TempDir outputs;
            const fs::path output = outputs / "out.csv";
            WriteFileBytes(output, kOldOutput);
            const HeldRun run
                = SignalWhileHeld(Arguments(command, output), moment.call, moment.delay, moment.number, 1);
            if (!run.held)
                GTEST_SKIP() << "cannot hold the command in " << moment.call << " (strace not permitted?)";
            const int status = run.status;
            if (moment.cancels) {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
                EXPECT_TRUE(ReadFileBytes(output) == kOldOutput);
            } else {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
                const std::string written = ReadFileBytes(output);
                EXPECT_EQ(
                    FirstLine(written), std::string(command.name) == "extract" ? "1CH,3CH\r" : "1CH,2CH\r");
            }
            EXPECT_EQ(outputs.Entries(), std::vector<std::string> { "out.csv" });
        }
    }
#else
    GTEST_SKIP() << "needs Linux system call numbers";
#endif
}

// A series commits every output whose bytes are all written, whatever signal
// comes. A signal that arrives once the last source is written, while its
// output is synced or once it is in place, stops nothing: the series ends as
// it would without it, status 0, every output in place, and says so with its
// count. (Once, it ended by the signal with nothing said.) strace holds the
// thread that commits the outputs in the sync of the last output's file
// (its third fsync) or of the folder once the output is in place (its
// fourth), while the signal is sent.
TEST_F(CliFaults, SeriesSignalledAfterItsLastSourceIsWrittenEndsWell)
{
#if defined(__linux__) && defined(SYS_fsync) && defined(SYS_renameat)
    if (!fs::exists(kStrace))
        GTEST_SKIP() << "strace is not installed";
    const fs::path series = folder_ / "series";
    fs::create_directory(series);
    for (const char* name : { "a.csv", "b.csv" })
        WriteFileBytes(series / name, DataFile(100));
    const struct {
        const char* name;
        int fsync; // of the committing thread: two per output, the file's and then the folder's
        std::size_t inPlace; // outputs in place meanwhile
    } moments[]
        = { { "while the last output is synced", 3, 1 }, { "once the last output is in place", 4, 2 } };
    for (const auto& moment : moments) {
        for (const Command& command : kCommands) {
            const bool extract = std::string(command.name) == "extract";
            const std::string jobs = extract ? "1" : "2";
            SCOPED_TRACE(std::string(command.name) + " with " + jobs + " jobs, signal " + moment.name);
            const std::string suffix = extract ? "_ch.csv" : "_conv.csv";
            const std::vector<std::string> single
                = command.arguments(folder_.path(), series / "a.csv", folder_ / "a-single.csv");
            ASSERT_EQ(RunCli(single).exitCode, 0);
            TempDir outputs;
            const std::vector<std::string> arguments = { command.name, "--jobs", jobs, "--into",
                outputs.path().string(), extract ? single[3] : single[1], series.string() };
            // With two jobs either output may be written, and committed,
            // first.
            const HeldRun run = SignalWhileHeld(arguments, "fsync", "delay_enter", SYS_fsync, moment.fsync,
                [&] { return outputs.Entries().size() == moment.inPlace; });
            if (!run.held)
                GTEST_SKIP() << "cannot hold the series in fsync (strace not permitted?)";
            EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << "status " << run.status;
            EXPECT_EQ(run.err, "quillon-cli: 2 of 2 files done, 0 refused\n");
            EXPECT_EQ(outputs.Entries(), (std::vector<std::string> { "a" + suffix, "b" + suffix }));
            for (const char* name : { "a", "b" })
                EXPECT_TRUE(
                    ReadFileBytes(outputs / (name + suffix)) == ReadFileBytes(folder_ / "a-single.csv"));
        }
    }
#else
    GTEST_SKIP() << "needs Linux system call numbers";
#endif
}

// An empty OUTPUT (an unset shell variable) or one ending in "/" names no
// file; with ".csv" appended it would write a hidden ".csv". Both are wrong
// usage and write nothing. Disabled until the command line calls
// LacksFileName.
TEST_F(CliFaults, OutputWithoutANameIsWrongUsage)
{
    fs::create_directory(folder_ / "results");
    const std::vector<std::string> before = folder_.Entries();
    for (const std::string output : { "", "results/" }) {
        for (const Command& command : kCommands) {
            SCOPED_TRACE(std::string(command.name) + " to \"" + output + "\"");
            std::vector<std::string> arguments = Arguments(command, "x");
            for (std::string& argument : arguments) {
                if (argument == "x")
                    argument = output;
            }
            const CliRun run = RunCli(arguments, InFolder(folder_.path()));
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(folder_.Entries(), before);
            EXPECT_TRUE(fs::is_empty(folder_ / "results"));
        }
    }
}

// A file-size limit (ulimit -f) smaller than the output is a failed write:
// the message, exit status 1, the earlier output kept and nothing left.
TEST_F(CliFaults, FileSizeLimitIsAFailedWrite)
{
    CliOptions limited;
    limited.fileSizeBytes = 8192;
    TempDir outputs;
    const fs::path output = outputs / "out.csv";
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        WriteFileBytes(output, kOldOutput);
        const CliRun run = RunCli(Arguments(command, output), limited);
        EXPECT_EQ(run.signal, 0);
        ExpectRefused(run, messages::OutputWriteFailed(output));
        EXPECT_EQ(ReadFileBytes(output), kOldOutput);
        EXPECT_EQ(outputs.Entries(), std::vector<std::string> { "out.csv" });
    }
}

// A file of gigabytes without a line feed (a disk image, a file of zero
// bytes picked by mistake) is one line to the line reader. Reading it must
// end in a refusal when memory runs out, never in an uncaught exception, and
// where only the start of each field is used (the channel list, the
// conversion), in a result. The command runs with its address space limited to 256 MiB and
// meets a line of 1 GiB; the files are sparse and cost no disk.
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
        { { "formulas", hugeConfig.string(), source().string() },
            messages::ConfigurationOpenFailed(hugeConfig) },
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

    // The conversion holds a data line only as far as its formulas read it:
    // the line of zero bytes is one more line of results.
    const CliRun converted = RunCli(
        { "convert", (folder_ / "config.txt").string(), hugeData.string(), output.string() }, limited);
    EXPECT_EQ(converted.exitCode, 0) << "ended by signal " << converted.signal << ": " << converted.err;
    const std::string written = fs::exists(output) ? ReadFileBytes(output) : std::string();
    EXPECT_TRUE(written.ends_with("\r\n0.000000,0.000000\r\n"))
        << written.substr(written.size() > 60 ? written.size() - 60 : 0);

    // The header reader keeps memory bounded: the one "label" of the file
    // of zero bytes is listed, cut to 1024 bytes.
    limited.standardOutput.clear();
    const CliRun listed = RunCli({ "channels", huge.string() }, limited);
    EXPECT_EQ(listed.exitCode, 0) << "ended by signal " << listed.signal;
    EXPECT_EQ(listed.out, "   1\t" + std::string(1024, '\0') + "\t\t\t\n");
#endif
}

// Under a small address space (ulimit -v) a command either does its whole
// work or says that memory ran short: never a crash or an abort, never a
// temporary file left behind, and the old output kept unless the new one is
// complete. The limits step from too small to start the program to plenty,
// through the sizes where the output buffer, the read block or the
// converting threads no longer fit.
TEST_F(CliFaults, SmallAddressSpaceEndsInAResultOrTheMemoryMessage)
{
#ifdef QUILLON_SHADOW_MEMORY_SANITIZER
    GTEST_SKIP() << "an address-space limit cannot be set under this sanitizer";
#else
    // Several blocks, so that the conversion starts its threads.
    WriteFileBytes(source(), DataFile(40000));
    const fs::path outputs = folder_ / "outputs";
    fs::create_directory(outputs);
    const fs::path output = outputs / "out.csv";
    for (const Command& command : kCommands) {
        SCOPED_TRACE(command.name);
        ASSERT_EQ(RunCli(Arguments(command, output)).exitCode, 0);
        const std::string expected = ReadFileBytes(output);
        int memoryMessages = 0;
        for (std::uint64_t mebibytes = 4; mebibytes <= 40; mebibytes += 2) {
            SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
            WriteFileBytes(output, kOldOutput);
            CliOptions limited;
            limited.addressSpaceBytes = mebibytes << 20;
            const CliRun run = RunCli(Arguments(command, output), limited);
            if (run.exitCode == 127 && run.err.find("shared librar") != std::string::npos)
                continue; // too small for the program to start at all
            EXPECT_EQ(run.signal, 0);
            if (run.exitCode == 0) {
                EXPECT_EQ(ReadFileBytes(output), expected);
            } else {
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_EQ(run.err, messages::OutOfMemory().text + "\n");
                EXPECT_EQ(ReadFileBytes(output), kOldOutput);
                ++memoryMessages;
            }
            EXPECT_EQ(FolderEntries(outputs), std::vector<std::string> { "out.csv" });
        }
        EXPECT_GT(memoryMessages, 0) << "no limit was tight enough to meet the shortage";
    }
#endif
}

} // namespace
} // namespace quillon::test
