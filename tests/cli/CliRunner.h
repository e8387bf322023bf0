// Running the built quillon-cli as a user's shell would: its standard output
// and standard error captured into files, standard input empty, in a chosen
// working folder.
#pragma once

#include "../core/TestFiles.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon::test {

struct CliRun {
    int exitCode = -1; // -1 when the program did not exit normally (a crash)
    int signal = 0; // the signal that ended it, if one did
    std::string out;
    std::string err;
};

struct CliOptions {
    std::filesystem::path workingFolder; // empty: the test's own
    std::filesystem::path standardOutput; // empty: captured; otherwise e.g. /dev/full
    bool closedStandardOutput = false; // as "cmd >&-" leaves it
    rlim_t addressSpaceBytes = 0; // a limit on the program's address space; 0: none
    rlim_t fileSizeBytes = 0; // a limit on the size of files it writes (ulimit -f); 0: none
};

inline CliOptions InFolder(const std::filesystem::path& folder)
{
    CliOptions options;
    options.workingFolder = folder;
    return options;
}

inline CliOptions WithStandardOutput(const std::filesystem::path& file)
{
    CliOptions options;
    options.standardOutput = file;
    return options;
}

// The argument vector of an exec of `program`, pointing into the strings
// given, which must outlive it; made before fork, as little may be done after.
inline std::vector<char*> ExecArguments(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

inline CliRun RunCli(const std::vector<std::string>& arguments, const CliOptions& options = {})
{
    TempDir capture;
    const std::string outPath
        = options.standardOutput.empty() ? (capture / "stdout").string() : options.standardOutput.string();
    const std::string errPath = (capture / "stderr").string();
    const std::string program = QUILLON_CLI;
    const std::string folder = options.workingFolder.string();

    // Everything the child needs is prepared before fork: after it, only
    // calls that are safe in a forked child.
    std::vector<char*> argv = ExecArguments(program, arguments);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        if (options.closedStandardOutput)
            close(1);
        const rlimit limit { options.addressSpaceBytes, options.addressSpaceBytes };
        if (options.addressSpaceBytes != 0 && setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(127);
        const rlimit fileSize { options.fileSizeBytes, options.fileSizeBytes };
        if (options.fileSizeBytes != 0 && setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            _exit(127);
        if (!folder.empty() && chdir(folder.c_str()) != 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    }

    CliRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (options.standardOutput.empty())
        run.out = ReadFileBytes(outPath);
    run.err = ReadFileBytes(errPath);
    return run;
}

// Starts quillon-cli without waiting for it, standard output going to
// `standardOutput` (a descriptor the child takes over) and standard error to
// /dev/null; for tests that act on the running program. The process id.
inline pid_t StartCli(const std::vector<std::string>& arguments, int standardOutput)
{
    const std::string program = QUILLON_CLI;
    std::vector<char*> argv = ExecArguments(program, arguments);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int err = open("/dev/null", O_WRONLY);
        if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(standardOutput, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

inline std::filesystem::path CliFixture(const std::string& name)
{
    return std::filesystem::path(QUILLON_FIXTURES) / "cli" / name;
}

// The first line of a text, without its line feed.
inline std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

} // namespace quillon::test
