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
// the source (by name, or standard output that is the source file) is
// refused, since writing it would destroy the source; the source is opened
// and checked by `openSource` (false: it cannot be read), before anything is
// created; then the output is opened into `out`. Nothing when the export may
// go on; otherwise its refusal, with nothing left behind. The caller
// allocates what it needs before, so that a shortage of memory creates
// nothing.
std::optional<ExportResult> OpenExport(const std::filesystem::path& source, const OutputTarget& output,
    OutputFile& out, const std::function<bool()>& openSource);

// The end of an export whose every byte is written: commits `out`, or
// flushes it and hands it to the output's `handOver`. False when the commit
// or the flush failed; `OutputFailed` then says why.
bool CommitOrHandOver(OutputFile& out, const OutputTarget& output);

} // namespace quillon::detail
