/*
 * Brackets an export: OpenExport runs before the first byte and CommitOrHandOver after the last,
 * while OutputFailed turns the failure recorded in the output file into the result to report.
 */
#include "ExportOpening.h"

#include "OutputName.h"

#include <utility>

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
    if (OutputNamesSourceFile(output, source))
        return Refusal(messages::SourceOverwrite());
    if (!openSource())
        return Refusal(messages::SourceReadFailed(source));
    if (!out.Open(output))
        return OutputFailed(out, output);
    return std::nullopt;
}

bool CommitOrHandOver(OutputFile& out, const OutputTarget& output)
{
    if (!output.handOver)
        return out.Commit();
    // Flushed while `out` is still held here, so that a failed last write returns false and
    // OutputFailed can still read its cause from `out`.
    if (!out.Flush())
        return false;
    // From here on `out` is moved from; true then means handed over, not committed.
    output.handOver(std::move(out));
    return true;
}

} // namespace quillon::detail

namespace quillon {

ExportResult OutputFailed(const OutputFile& out, const OutputTarget& output)
{
    using detail::OutputDisplayName;
    using detail::Refusal;
    switch (out.Failure()) {
    case OutputFailure::Memory:
        return Refusal(messages::OutOfMemory());
    case OutputFailure::Stopped:
        return { ExportStatus::Cancelled, std::nullopt };
    case OutputFailure::InUse:
        return Refusal(messages::OutputInUse(OutputDisplayName(output)));
    // Without a recorded cause the result is still a refusal, with the general write message.
    case OutputFailure::None:
    case OutputFailure::Write:
        break;
    }
    return Refusal(messages::OutputWriteFailed(OutputDisplayName(output)));
}

} // namespace quillon
