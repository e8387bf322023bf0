// How a command of the command line ends: its exit status, and the words it
// leaves on standard error when it does not succeed.
#pragma once

#include "ExportResult.h"
#include "Messages.h"

#include <string_view>

namespace quillon::cli {

enum ExitStatus {
    kExitDone = 0,
    kExitRefused = 1, // the system's message on standard error
    kExitUsage = 2, // the problem and the usage lines on standard error
};

// Prints the message's text alone on standard error, as the window's message
// box shows it (the title names only the kind of error); returns kExitRefused.
int Refused(const Message& message);

// The exit status of a finished export or write: done, or refused with its
// message printed; a cancel (a stop) is kExitRefused with nothing printed,
// the caller then ending by the signal.
int ExitStatusOf(const ExportResult& result);

// Whether the program has a little memory to start with. Started with its
// address space all but used up (ulimit -v), a program may not even have
// the C++ runtime's reserve for exceptions, and its first shortage would end
// it with an abort. Without that memory, the memory message is printed
// (which takes none) and false returned: the program ends with kExitRefused.
bool EnoughMemoryToStart();

// Prints "quillon-cli: PROBLEM" on standard error; returns kExitUsage.
// quillon-cli follows it with its usage lines (WrongUsage).
int UsageProblem(std::string_view problem);

} // namespace quillon::cli
