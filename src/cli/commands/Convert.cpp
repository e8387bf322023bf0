// quillon-cli convert CONFIG SOURCE OUTPUT: the window's conversion; and its
// series form.
#include "Commands.h"

#include "ConvertedExport.h"
#include "Help.h"
#include "Outcome.h"
#include "Series.h"
#include "SingleExport.h"
#include "SourceAndConfiguration.h"

namespace quillon::cli {

// The order of checks decides which message the user sees: the output name is judged before any
// file is loaded, then the configuration and source are loaded, and the target is resolved against
// the source path last.
int Convert(const ParsedArguments& arguments)
{
    const Argument& source = arguments.operands[1];
    const Argument& output = arguments.operands[2];
    if (const auto problem = OutputNameProblem(output))
        return WrongUsage(*problem);
    const LoadedConfiguration loaded = LoadConfigurationFor(arguments.operands[0], source);
    if (loaded.error)
        return Refused(*loaded.error);
    OutputTarget target;
    if (const auto refusal = ResolveOutput(output, source.path, target))
        return Refused(*refusal);
    // The export gets the source by its path; the loaded source supplies only the channel count
    // and the formulas.
    return RunExport([&](const Progress& progress) {
        return ExportConvertedFile(
            source.path, loaded.source.ChannelCount(), loaded.source.formulas, target, progress);
    });
}

// RunSeries takes the first operand as CONFIG and the rest as sources.
int ConvertSeries(const ParsedArguments& arguments)
{
    return RunSeries(SeriesKind::Conversion, arguments);
}

} // namespace quillon::cli
