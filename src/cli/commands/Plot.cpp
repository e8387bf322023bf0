// quillon-cli plot: drawing needs Qt's GUI module, which the other verbs
// must do without, so the picture is made by a program of its own,
// quillon-cli-plot, installed beside quillon-cli in the builds that have the
// window. quillon-cli starts it (from its own folder, never through PATH)
// with the arguments after the verb, passes on the stop signals it gets,
// and ends as the plot program ends: by the same signal, or with its exit
// status, after its wrong usage with the usage lines. Without the program
// (a build without the window, the Windows build): a line saying so, exit 2.
#include "Commands.h"

#include "Console.h"
#include "Help.h"
#include "Outcome.h"

#include <string>

#ifndef _WIN32
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
// command goes on to it (a kill of quillon-cli alone, say by a batch system),
// and quillon-cli waits for it to clean up.
volatile std::sig_atomic_t gPlotProgram = 0;

extern "C" void PassOnStopSignal(int signal)
{
    const int saved = errno;
    if (gPlotProgram > 0)
        ::kill(static_cast<pid_t>(gPlotProgram), signal);
    errno = saved;
}

constexpr int kStopSignals[] = { SIGINT, SIGTERM, SIGHUP };

// Passes the stop signals on while it lives; a signal quillon-cli was
// started with ignored (nohup) stays ignored, and the plot program inherits
// that.
class PassOnStops {
public:
    PassOnStops()
    {
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            struct sigaction action { };
            action.sa_handler = PassOnStopSignal;
            sigemptyset(&action.sa_mask);
            installed_[i] = sigaction(kStopSignals[i], nullptr, &earlier_[i]) == 0
                && earlier_[i].sa_handler != SIG_IGN && sigaction(kStopSignals[i], &action, nullptr) == 0;
        }
    }
    ~PassOnStops()
    {
        gPlotProgram = 0;
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            if (installed_[i])
                sigaction(kStopSignals[i], &earlier_[i], nullptr);
        }
    }
    PassOnStops(const PassOnStops&) = delete;
    PassOnStops& operator=(const PassOnStops&) = delete;

private:
    struct sigaction earlier_[std::size(kStopSignals)] {};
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

} // namespace

int Plot(const ParsedArguments& arguments)
{
    const std::filesystem::path program = PlotProgram();
    if (program.empty())
        return Unavailable();

    // Its own name, then the arguments after the verb, byte for byte.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const Argument& argument : arguments.given)
        argv.push_back(const_cast<char*>(argument.text.c_str()));
    argv.push_back(nullptr);

    // The handlers are in place before it starts, so that no stop is lost
    // between its start and the wait.
    std::fflush(stdout);
    std::fflush(stderr);
    PassOnStops passing;
    sigset_t stops;
    sigset_t earlierMask;
    sigemptyset(&stops);
    for (const int signal : kStopSignals)
        sigaddset(&stops, signal);
    sigprocmask(SIG_BLOCK, &stops, &earlierMask);
    // The plot program starts with the mask quillon-cli had.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &earlierMask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failed = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed == 0)
        gPlotProgram = static_cast<std::sig_atomic_t>(child);
    sigprocmask(SIG_SETMASK, &earlierMask, nullptr);
    if (failed != 0) {
        WriteText(stderr,
            "quillon-cli: " + program.string() + " cannot be started: " + std::strerror(failed) + "\n");
        return kExitRefused;
    }

    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return kExitRefused;
    }
    gPlotProgram = 0;
    if (WIFSIGNALED(status)) {
        // Ended by a stop: quillon-cli ends the same way, as a shell expects.
        const int signal = WTERMSIG(status);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return 128 + signal;
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : kExitRefused;
    if (code == kExitUsage)
        PrintUsageLines();
    return code;
}

#endif

} // namespace quillon::cli
