// quillon-cli plot: drawing needs Qt's GUI module, which the other verbs
// must do without, so the picture is made by a program of its own,
// quillon-cli-plot, installed beside quillon-cli in the builds that have the
// window. quillon-cli checks the arguments, opens OUTPUT as every export
// does, and starts the plot program (from its own folder, never through
// PATH) with a pipe for the picture's bytes; it writes them into the new
// file and commits it only when the plot program ended well. Stops are
// passed on to the plot program, and quillon-cli ends as it ends: by the
// same signal, or with its exit status, after its wrong usage with the
// usage lines. Without the program (a build without the window, the
// Windows build): a line saying so, exit 2.
#include "Commands.h"

#include "Console.h"
#include "Help.h"
#include "Outcome.h"

#include <string>

#ifndef _WIN32
#include "Messages.h"
#include "OutputFile.h"
#include "OutputName.h"
#include "PlotArguments.h"
#include "PlotSyntax.h"
#include "StopSignals.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

extern char** environ;
#endif

namespace quillon::cli {

namespace {

int Unavailable()
{
    WriteText(stderr,
        "quillon-cli: plot is unavailable in this build: it needs the program quillon-cli-plot beside "
        "quillon-cli, which is built and installed with the window\n");
    return kExitUsage;
}

} // namespace

#ifdef _WIN32

// The Windows build has no Qt to draw with.
int Plot(const ParsedArguments&)
{
    return Unavailable();
}

#else

namespace {

// The plot program while it runs, for the handlers: a stop meant for the
// command goes on to it (a kill of quillon-cli alone, say by a batch
// system), and then to the stop handling of the export, which breaks off the
// read of the pipe and cancels the output.
volatile std::sig_atomic_t gPlotProgram = 0;

constexpr int kStopSignals[] = { SIGINT, SIGTERM, SIGHUP };
struct sigaction gEarlier[std::size(kStopSignals)] {};

extern "C" void PassOnStopSignal(int signal)
{
    const int saved = errno;
    if (gPlotProgram > 0)
        ::kill(static_cast<pid_t>(gPlotProgram), signal);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        if (kStopSignals[i] == signal && gEarlier[i].sa_handler != SIG_DFL
            && gEarlier[i].sa_handler != SIG_IGN)
            gEarlier[i].sa_handler(signal);
    }
    errno = saved;
}

// Passes the stop signals on while it lives, on top of the handlers of
// StopSignals; a signal quillon-cli was started with ignored (nohup) stays
// ignored, and the plot program inherits that.
class PassOnStops {
public:
    PassOnStops()
    {
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            struct sigaction action { };
            action.sa_handler = PassOnStopSignal;
            sigemptyset(&action.sa_mask);
            installed_[i] = sigaction(kStopSignals[i], nullptr, &gEarlier[i]) == 0
                && gEarlier[i].sa_handler != SIG_IGN && sigaction(kStopSignals[i], &action, nullptr) == 0;
        }
    }
    ~PassOnStops()
    {
        gPlotProgram = 0;
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            if (installed_[i])
                sigaction(kStopSignals[i], &gEarlier[i], nullptr);
        }
    }
    PassOnStops(const PassOnStops&) = delete;
    PassOnStops& operator=(const PassOnStops&) = delete;

private:
    bool installed_[std::size(kStopSignals)] {};
};

// quillon-cli-plot in quillon-cli's own folder; empty when it is not there.
std::filesystem::path PlotProgram()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty())
        return {};
    std::filesystem::path program = self.parent_path() / "quillon-cli-plot";
    struct stat status { };
    if (::stat(program.c_str(), &status) != 0 || !S_ISREG(status.st_mode)
        || ::access(program.c_str(), X_OK) != 0)
        return {};
    return program;
}

// The plot program started with its standard output on the write end of
// `pipe`; 0 and the reason when it cannot be.
pid_t StartPlotProgram(const std::filesystem::path& program, const ParsedArguments& arguments, int pipe,
    const sigset_t& mask, int& failed)
{
    // Its own name, the hand-over and quillon-cli's process number, then the
    // arguments after the verb, byte for byte.
    const std::string parent = std::to_string(::getpid());
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    argv.push_back(const_cast<char*>(kPlotHandOver));
    argv.push_back(const_cast<char*>(parent.c_str()));
    for (const Argument& argument : arguments.given)
        argv.push_back(const_cast<char*>(argument.text.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe, STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? child : 0;
}

} // namespace

int Plot(const ParsedArguments& arguments)
{
    const std::filesystem::path program = PlotProgram();
    if (program.empty())
        return Unavailable();
    // Everything the command line alone can tell is checked before any file
    // is opened; the series are checked by the plot program against the
    // source's header.
    const PlotArgumentsResult parsed = ReadPlotArguments(arguments);
    if (parsed.problem)
        return WrongUsage(*parsed.problem);
    const PlotArguments& plot = parsed.arguments;
    const OutputTarget target
        = plot.output.text == "-" ? OutputTarget::StandardOutput() : OutputTarget::File(plot.output.path);
    if (OutputNamesSourceFile(target, plot.source.path))
        return Refused(messages::SourceOverwrite());

    // The output is opened before the long read, so that one that cannot be
    // written is refused at once; it replaces an earlier file only once the
    // picture is complete.
    StopSignals stop;
    OutputFile out;
    if (!out.Open(target)) {
        const int status = ExitStatusOf(OutputFailed(out, target));
        stop.EndIfSignalled();
        return status;
    }
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        const int error = errno;
        out.Abandon();
        WriteText(stderr,
            "quillon-cli: " + program.string() + " cannot be started: " + std::strerror(error) + "\n");
        return kExitRefused;
    }

    // The handlers are in place before it starts, so that no stop is lost
    // between its start and the wait; it starts with the mask quillon-cli had.
    std::fflush(stdout);
    std::fflush(stderr);
    PassOnStops passing;
    sigset_t stops;
    sigset_t earlierMask;
    sigemptyset(&stops);
    for (const int signal : kStopSignals)
        sigaddset(&stops, signal);
    sigprocmask(SIG_BLOCK, &stops, &earlierMask);
    int failed = 0;
    const pid_t child = StartPlotProgram(program, arguments, pipeEnds[1], earlierMask, failed);
    if (child > 0)
        gPlotProgram = static_cast<std::sig_atomic_t>(child);
    sigprocmask(SIG_SETMASK, &earlierMask, nullptr);
    ::close(pipeEnds[1]);
    if (child == 0) {
        ::close(pipeEnds[0]);
        out.Abandon();
        WriteText(stderr,
            "quillon-cli: " + program.string() + " cannot be started: " + std::strerror(failed) + "\n");
        return kExitRefused;
    }

    // The picture's bytes, into the new file as they come. A stop breaks off
    // the read; the plot program, which got the stop too, then ends and the
    // pipe runs dry.
    bool written = true;
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], block, sizeof block);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            written = false;
            break;
        }
        if (written && !out.Write(std::string_view(block, static_cast<std::size_t>(got)))) {
            // The output cannot take the picture: the plot program's work is
            // wasted, and it is ended.
            written = false;
            ::kill(child, SIGKILL);
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            status = -1;
            break;
        }
    }
    gPlotProgram = 0;

    if (!written) {
        const int refused = ExitStatusOf(OutputFailed(out, target));
        out.Abandon();
        stop.EndIfSignalled();
        return refused;
    }
    if (status != -1 && WIFSIGNALED(status)) {
        out.Abandon();
        const int signal = WTERMSIG(status);
        if (std::find(std::begin(kStopSignals), std::end(kStopSignals), signal) == std::end(kStopSignals)) {
            // Not a stop (a crash, the system's kill for want of memory):
            // said, not passed on as if the user had stopped the command.
            WriteText(stderr,
                "quillon-cli: " + program.string() + " ended by signal " + std::to_string(signal) + " ("
                    + ::strsignal(signal) + "); nothing was written\n");
            stop.EndIfSignalled();
            return kExitRefused;
        }
        // Ended by a stop: quillon-cli ends the same way, as a shell expects.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return 128 + signal;
    }
    const int code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : kExitRefused;
    if (code != kExitDone) {
        // The plot program has said why.
        out.Abandon();
        stop.EndIfSignalled();
        if (code == kExitUsage)
            PrintUsageLines();
        return code;
    }
    if (!out.Commit()) {
        const int refused = ExitStatusOf(OutputFailed(out, target));
        out.Abandon();
        stop.EndIfSignalled();
        return refused;
    }
    stop.EndIfSignalled();
    return kExitDone;
}

#endif

} // namespace quillon::cli
