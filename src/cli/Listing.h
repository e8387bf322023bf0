// The listings of channels and formulas, and anything else quillon-cli
// prints on standard output for the user to read.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quillon::cli {

// One line of a listing: the cells, code page 932 decoded to UTF-8, joined
// by TAB.
void AppendListingLine(std::string& listing, std::span<const std::string> cells);

// Writes `text` to standard output and returns kExitDone; a failed write (a
// full disk behind a redirection) must not pass for success: the output
// message, kExitRefused.
int FinishListing(std::string_view text);

} // namespace quillon::cli
