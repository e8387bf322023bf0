/*
 * Builds listing lines in a string and writes the finished text to standard output in one go.
 */
#include "Listing.h"

#include "Console.h"
#include "Cp932.h"
#include "Messages.h"
#include "Outcome.h"

#include <cstdio>

namespace quillon::cli {

void AppendListingLine(std::string& listing, std::span<const std::string> cells)
{
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
        if (cell > 0)
            listing += '\t';
        listing += Cp932ToUtf8(cells[cell]);
    }
    listing += '\n';
}

int FinishListing(std::string_view text)
{
    WriteText(stdout, text);
    // Buffered output may fail only when flushed, so the flush comes before success is reported;
    // ferror also catches an earlier failed write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return Refused(messages::OutputWriteFailed("-"));
    return kExitDone;
}

} // namespace quillon::cli
