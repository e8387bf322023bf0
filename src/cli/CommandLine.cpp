// The dispatcher: the program's own options, then the verb's arguments read
// by the verb's syntax and handed to the form they ask for.
#include "CommandLine.h"

#include "Commands.h"
#include "Console.h"
#include "Help.h"
#include "Listing.h"

#include <cstdio>

namespace quillon::cli {

int RunCommandLine(const std::vector<Argument>& arguments)
{
    if (arguments.empty())
        return WrongUsage("no command given");
    const std::string& word = arguments[0].text;
    if (word == "--help" || word == "-h")
        return FinishListing(Synopsis() + Help());
    if (word == "--version")
        return FinishListing("quillon-cli " QUILLON_VERSION_TEXT "\n");
    const Command* command = FindCommand(word);
    if (command == nullptr)
        return WrongUsage("unknown command " + Quoted(word));
    const ParsedArguments parsed = ParseArguments(command->syntax, std::span(arguments).subspan(1));
    if (parsed.problem)
        return WrongUsage(*parsed.problem);
    if (parsed.help)
        return FinishListing(VerbHelp(*command));
    return parsed.series ? command->runSeries(parsed) : command->run(parsed);
}

} // namespace quillon::cli
