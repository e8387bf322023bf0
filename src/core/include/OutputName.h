// Naming the output file of both exports.
#pragma once

#include "Messages.h"
#include "OutputFile.h"

#include <filesystem>
#include <optional>

namespace quillon {

// Appends ".csv" when the last component of the name has no full stop; any
// extension, even a bare full stop ("out."), stays. Separators are this
// platform's ("/" here; "\", "/" and the drive colon on Windows).
std::filesystem::path WithDefaultExtension(const std::filesystem::path& chosen);

// True when `output` names the data file `source`: the same text with ASCII
// letters compared without case, or the same file reached another way (a
// link, a relative path, another spelling).
bool NamesSourceFile(const std::filesystem::path& output, const std::filesystem::path& source);

// The same for an export's target: standard output names the source when it
// is that very file ("- >> SOURCE"), as cat refuses an input that is its
// output. The exports refuse either with the source-overwrite message.
bool OutputNamesSourceFile(const OutputTarget& output, const std::filesystem::path& source);

// True when the chosen name has no last part to name a file by: empty (an
// unset shell variable) or ending in a separator ("results/"). The default
// extension would make a hidden ".csv" of it; the command line refuses it
// as wrong usage.
bool LacksFileName(const std::filesystem::path& chosen);

struct OutputNameResult {
    std::filesystem::path path; // the name with the default extension applied
    std::optional<Message> error; // the source-overwrite refusal
};

// The default extension, then the refusal of the source's own name.
OutputNameResult ResolveOutputName(const std::filesystem::path& chosen, const std::filesystem::path& source);

} // namespace quillon
