#include "Outcome.h"

#include "Console.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quillon::cli {

int Refused(const Message& message)
{
    WriteText(stderr, message.text + "\n");
    return kExitRefused;
}

int ExitStatusOf(const ExportResult& result)
{
    if (result.status == ExportStatus::Done)
        return kExitDone;
    return result.message ? Refused(*result.message) : kExitRefused;
}

bool EnoughMemoryToStart()
{
    // Given back at once; the heap keeps it for the program's first needs.
    // (malloc: the runtime's operator new without exceptions throws one
    // inside.)
    constexpr std::size_t kStartingBytes = 64 * 1024;
    if (void* const memory = std::malloc(kStartingBytes)) {
        std::free(memory);
        return true;
    }
    const std::string_view text = messages::OutOfMemoryText();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    return false;
}

int UsageProblem(std::string_view problem)
{
    WriteText(stderr, "quillon-cli: " + std::string(problem) + "\n");
    return kExitUsage;
}

} // namespace quillon::cli
