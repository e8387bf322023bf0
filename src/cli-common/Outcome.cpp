#include "Outcome.h"

#include "Console.h"

#include <cstdio>
#include <string>

namespace quillon::cli {

int Refused(const Message& message)
{
    WriteText(stderr, message.text + "\n");
    return kExitRefused;
}

int UsageProblem(std::string_view problem)
{
    WriteText(stderr, "quillon-cli: " + std::string(problem) + "\n");
    return kExitUsage;
}

} // namespace quillon::cli
