/*
 * Turns OUTPUT into an export target and runs one export under the stop signals.
 */
#include "SingleExport.h"

#include "Outcome.h"
#include "OutputName.h"
#include "StopSignals.h"

namespace quillon::cli {

std::optional<std::string> OutputNameProblem(const Argument& output)
{
    // "-" is let through first, since it means standard output and not a file.
    if (output.text != "-" && LacksFileName(output.path))
        return "OUTPUT " + Quoted(output.text) + " names no file; give a file name such as run1.csv";
    return std::nullopt;
}

std::optional<Message> ResolveOutput(
    const Argument& output, const std::filesystem::path& source, OutputTarget& target)
{
    if (output.text == "-") {
        target = OutputTarget::StandardOutput();
        return std::nullopt;
    }
    OutputNameResult name = ResolveOutputName(output.path, source);
    // On a refusal `target` is left as it was, so callers must check the result before using it.
    if (name.error)
        return name.error;
    target = OutputTarget::File(std::move(name.path));
    return std::nullopt;
}

int RunExport(const std::function<ExportResult(const Progress& progress)>& exportFile)
{
    StopSignals stop;
    const ExportResult result = exportFile(stop.CancelOnSignal());
    // A pending signal ends the program here, before the cancelled export is reported as a
    // failure.
    stop.EndIfSignalled();
    // Cancelled without a signal to end by: never reported as success.
    return ExitStatusOf(result);
}

} // namespace quillon::cli
