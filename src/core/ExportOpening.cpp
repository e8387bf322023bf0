/*
 * Starts an export in a fixed order, overwrite check, source, then output, and turns the first
 * failure into a refusal.
 */
#include "ExportOpening.h"

#include "OutputName.h"

namespace quillon::detail {

std::filesystem::path OutputDisplayName(const OutputTarget& output)
{
    return output.standardOutput ? std::filesystem::path("-") : output.path;
}

ExportResult Refusal(Message message)
{
    return { ExportStatus::Refused, std::move(message) };
}

std::optional<ExportResult> OpenExport(const std::filesystem::path& source, const OutputTarget& output,
    OutputFile& out, const std::function<bool()>& openSource)
{
    // Standard output has no path that could name the source.
    if (!output.standardOutput && NamesSourceFile(output.path, source))
        return Refusal(messages::SourceOverwrite());
    if (!openSource())
        return Refusal(messages::SourceReadFailed(source));
    // Opened last, so an unreadable source is refused before any output is created.
    if (!out.Open(output))
        return Refusal(messages::OutputWriteFailed(OutputDisplayName(output)));
    // Empty means go on: `out` is open.
    return std::nullopt;
}

} // namespace quillon::detail
