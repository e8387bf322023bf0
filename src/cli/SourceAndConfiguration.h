// A data file's header and a configuration loaded against it, as formulas
// and convert need them, with the warnings about the files' kinds.
#pragma once

#include "Arguments.h"
#include "LoadedSource.h"
#include "Messages.h"

#include <optional>

namespace quillon::cli {

struct LoadedConfiguration {
    std::optional<Message> error; // the refusal of either file
    LoadedSource source; // with the configuration loaded
};

// The data file's header, then the configuration against it.
LoadedConfiguration LoadConfigurationFor(const Argument& config, const Argument& source);

} // namespace quillon::cli
