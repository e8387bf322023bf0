#pragma once

#include "Messages.h"

#include <optional>

namespace quillon {

enum class ExportStatus {
    Done, // the output file is complete
    Refused, // nothing written; `message` says why
    Cancelled, // the progress callback said stop; no file left behind
};

struct ExportResult {
    ExportStatus status = ExportStatus::Done;
    std::optional<Message> message;
};

} // namespace quillon
