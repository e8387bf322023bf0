// quillon-cli: the batch front end. It calls the same core functions as the
// window, with the same checks and messages, and prints what the window
// would show.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::cli {

enum ExitStatus {
    kExitDone = 0,
    kExitRefused = 1, // the system's message on standard error
    kExitUsage = 2, // the problem and the usage lines on standard error
};

// One command-line argument: its text in UTF-8 (verbs, CHANNELS, messages)
// and the file name it gives when it names a file. On POSIX both are the
// argument's bytes; on Windows the path keeps the wide text unchanged.
struct Argument {
    std::string text;
    std::filesystem::path path;
};

// Runs the command given by the arguments after the program name and returns
// the exit status. Listings and "-" outputs go to standard output, messages
// to standard error.
int RunCommandLine(const std::vector<Argument>& arguments);

} // namespace quillon::cli
