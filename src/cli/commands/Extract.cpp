// quillon-cli extract SOURCE OUTPUT CHANNELS: the window's save of the marked
// channels; and its series form.
#include "Commands.h"

#include "ChannelList.h"
#include "ChannelSelection.h"
#include "FileKindWarning.h"
#include "Help.h"
#include "LoadedSource.h"
#include "Outcome.h"
#include "SelectedExport.h"
#include "Series.h"
#include "SingleExport.h"

namespace quillon::cli {

int Extract(const ParsedArguments& arguments)
{
    const Argument& source = arguments.operands[0];
    const Argument& output = arguments.operands[1];
    // A malformed list or output name is wrong usage whatever the file holds.
    const ChannelListResult list = ParseChannelList(arguments.operands[2].text);
    if (list.problem)
        return WrongUsage(*list.problem);
    if (const auto problem = OutputNameProblem(output))
        return WrongUsage(*problem);

    const SourceOpening opening = OpenSource(source.path);
    if (opening.error)
        return Refused(*opening.error);
    PrintFileKindWarning(source.path, opening.source.kindWarning);
    const ChannelMarks marks = MarkChannels(list.ranges, opening.source.ChannelCount());
    if (marks.refusal)
        return Refused(*marks.refusal);
    if (const auto refusal = CheckSelectionForExport(marks.selectedCount))
        return Refused(*refusal);

    OutputTarget target;
    if (const auto refusal = ResolveOutput(output, source.path, target))
        return Refused(*refusal);
    return RunExport([&](const Progress& progress) {
        return ExportSelectedChannels(source.path, marks.selected, target, progress);
    });
}

int ExtractSeries(const ParsedArguments& arguments)
{
    return RunSeries(SeriesKind::Extraction, arguments);
}

} // namespace quillon::cli
