// quillon-cli: the batch front end. It calls the same core functions as the
// window, with the same checks and messages, and prints what the window
// would show.
#pragma once

#include "Arguments.h"

#include <vector>

namespace quillon::cli {

// Runs the command given by the arguments after the program name and returns
// the exit status. Listings and "-" outputs go to standard output, messages
// to standard error.
int RunCommandLine(const std::vector<Argument>& arguments);

} // namespace quillon::cli
