// The entry point: the arguments as file names and UTF-8 texts, then the
// command. Everything else is in CommandLine.cpp.
#include "CommandLine.h"
#include "Outcome.h"
#include "StopSignals.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include "Wildcards.h"

#include <fcntl.h>
#include <io.h>

// Windows hands the arguments over as UTF-16: the paths keep them whole (a
// narrow string would lose what the ANSI code page cannot hold), the texts
// are their UTF-8 form. Exports to "-" write code page 932 bytes unchanged,
// so standard output is switched to binary (no LF to CR LF translation); a
// console gets its text as UTF-16 (Console.cpp). Windows shells leave "*.csv"
// to the program, so wildcards are expanded here, ignoring letter case as
// the file system does.
int wmain(int argc, wchar_t** argv)
{
    _setmode(_fileno(stdout), _O_BINARY);
    if (!quillon::cli::EnoughMemoryToStart())
        return quillon::cli::kExitRefused;
    std::vector<quillon::cli::Argument> arguments;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path path(argv[i]);
        const std::u8string utf8 = path.u8string();
        arguments.push_back({ std::string(utf8.begin(), utf8.end()), std::move(path) });
    }
    return quillon::cli::RunCommandLine(quillon::cli::ExpandWildcards(arguments, true));
}
#else
// On POSIX the argument's bytes are the file name, whatever their encoding.
int main(int argc, char** argv)
{
    // A file-size limit smaller than an output is a failed write, reported
    // like a full disk, not a silent end of the program.
    quillon::cli::IgnoreFileSizeSignal();
    if (!quillon::cli::EnoughMemoryToStart())
        return quillon::cli::kExitRefused;
    std::vector<quillon::cli::Argument> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back({ argv[i], std::filesystem::path(argv[i]) });
    return quillon::cli::RunCommandLine(arguments);
}
#endif
