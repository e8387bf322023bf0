// quillon-cli channels SOURCE: the channel grid of the window as a listing.
#include "Commands.h"

#include "FileKindWarning.h"
#include "Listing.h"
#include "LoadedSource.h"
#include "Outcome.h"

namespace quillon::cli {

int Channels(const ParsedArguments& arguments)
{
    const Argument& source = arguments.operands[0];
    const SourceOpening opening = OpenSource(source.path);
    if (opening.error)
        return Refused(*opening.error);
    PrintFileKindWarning(source.path, opening.source.kindWarning);
    std::string listing;
    for (const ChannelGridRow& row : opening.source.header.rows) {
        // Cells 0 to 4: table number, label, name, memo, unit (cell 5, the
        // selection mark, is always empty here).
        AppendListingLine(listing, std::span(row).first(5));
    }
    return FinishListing(listing);
}

} // namespace quillon::cli
