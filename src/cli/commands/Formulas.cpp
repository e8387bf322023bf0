// quillon-cli formulas CONFIG SOURCE: the window's formula grid as a listing.
#include "Commands.h"

#include "Listing.h"
#include "Outcome.h"
#include "SourceAndConfiguration.h"

namespace quillon::cli {

int Formulas(const ParsedArguments& arguments)
{
    const LoadedConfiguration loaded = LoadConfigurationFor(arguments.operands[0], arguments.operands[1]);
    if (loaded.error)
        return Refused(*loaded.error);
    std::string listing;
    for (const FormulaListingRow& row : loaded.source.listing)
        AppendListingLine(listing, row);
    return FinishListing(listing);
}

} // namespace quillon::cli
