// Running the built quillon-cli as a user's shell would: its standard output
// and standard error captured into files, standard input empty, in a chosen
// working folder. POSIX starts it with fork and exec, Windows with
// CreateProcessW and a command line quoted as the C runtime splits it.
#pragma once

#include "TestSupport.h"

#ifdef _WIN32
#include "WindowsHeaders.h"
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon::test {

// A file name given as UTF-8 text, as the tests write Japanese names. (A
// path made from a narrow string takes it in the C library's locale on
// Windows, while path::string() there gives UTF-8.)
inline std::filesystem::path Utf8Path(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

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
    std::uint64_t addressSpaceBytes = 0; // a limit on the program's address space (POSIX); 0: none
    std::uint64_t fileSizeBytes = 0; // a limit on the size of files it writes (ulimit -f; POSIX); 0: none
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

#ifdef _WIN32

// One argument as the C runtime's command-line splitting gives it back:
// quoted, with the backslashes before a quote (and before the closing quote)
// doubled and the quote itself escaped.
inline void AppendQuotedArgument(std::wstring& line, const std::wstring& argument)
{
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The arguments are UTF-8 texts, as path::string() gives them with mingw's
// library.
inline CliRun RunCli(const std::vector<std::string>& arguments, const CliOptions& options = {})
{
    if (options.addressSpaceBytes != 0 || options.fileSizeBytes != 0)
        throw std::logic_error("process limits are POSIX tests");
    TempDir capture;
    const std::filesystem::path outPath
        = options.standardOutput.empty() ? capture / "stdout" : options.standardOutput;
    const std::filesystem::path errPath = capture / "stderr";
    const std::filesystem::path program = std::filesystem::absolute(QUILLON_CLI);

    std::wstring line;
    AppendQuotedArgument(line, program.native());
    for (const std::string& argument : arguments) {
        line += L' ';
        AppendQuotedArgument(line, Utf8Path(argument).native());
    }

    SECURITY_ATTRIBUTES inherited { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    const auto open = [&](const std::filesystem::path& path, DWORD access, DWORD disposition) {
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, disposition,
            FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const HANDLE in = open(L"NUL", GENERIC_READ, OPEN_EXISTING);
    const HANDLE out
        = options.closedStandardOutput ? INVALID_HANDLE_VALUE : open(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    const HANDLE err = open(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    const auto closeAll = [&] {
        for (const HANDLE handle : { in, out, err }) {
            if (handle != INVALID_HANDLE_VALUE)
                CloseHandle(handle);
        }
    };
    if (in == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE
        || (out == INVALID_HANDLE_VALUE && !options.closedStandardOutput)) {
        closeAll();
        throw std::runtime_error("cannot open the files to capture the output in");
    }

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process {};
    const std::wstring folder = options.workingFolder.native();
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
        CREATE_NO_WINDOW, nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    const DWORD startError = started ? 0 : GetLastError();
    closeAll();
    if (!started)
        throw std::runtime_error("CreateProcessW failed: error " + std::to_string(startError));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    CliRun run;
    // A crash ends the process with an exception code such as 0xC0000005.
    run.exitCode = code <= 255 ? static_cast<int>(code) : -1;
    if (options.standardOutput.empty() && !options.closedStandardOutput)
        run.out = ReadFileBytes(outPath);
    // Standard error is a text stream, which ends lines in CR LF on Windows;
    // the tests compare the texts with the LF of the other systems.
    const std::string text = ReadFileBytes(errPath);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            run.err += text[i];
    }
    return run;
}

#else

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
        const rlim_t bytes = static_cast<rlim_t>(options.addressSpaceBytes);
        const rlimit limit { bytes, bytes };
        if (options.addressSpaceBytes != 0 && setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(127);
        const rlim_t fileBytes = static_cast<rlim_t>(options.fileSizeBytes);
        const rlimit fileSize { fileBytes, fileBytes };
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

#endif

// A device on which every write fails as on a full disk, for standard output:
// /dev/full where the system has one (Windows has none).
inline const std::filesystem::path kFullDevice = "/dev/full";
inline bool HasFullDevice()
{
#ifdef _WIN32
    return false;
#else
    return std::filesystem::exists(kFullDevice);
#endif
}
inline constexpr const char* kNoFullDevice = "this system has no /dev/full";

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
