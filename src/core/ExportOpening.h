// What both exports do before they write a byte, in one place, so that they
// refuse the same things in the same order with the same messages. Private
// to the core.
#pragma once

#include "ExportResult.h"
#include "OutputFile.h"

#include <filesystem>
#include <functional>
#include <optional>

namespace quillon::detail {

// The name an export's messages give its output: "-" for standard output.
std::filesystem::path OutputDisplayName(const OutputTarget& output);

// A refusal: nothing was written, `message` says why.
ExportResult Refusal(Message message);

// The opening checks, in the order the user meets them: an output that names
// the source is refused (writing it would empty the source); the source is
// opened and checked by `openSource` (false: it cannot be read), before
// anything is created; then the output is opened into `out`. Nothing when
// the export may go on; otherwise its refusal, with nothing left behind.
std::optional<ExportResult> OpenExport(const std::filesystem::path& source, const OutputTarget& output,
    OutputFile& out, const std::function<bool()>& openSource);

} // namespace quillon::detail
