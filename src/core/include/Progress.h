#pragma once

#include <cstdint>
#include <functional>

namespace quillon {

// Called now and then by a long export with the source bytes done and the
// source's size. Returning false cancels the export; a cancelled export
// leaves no file behind. An empty function means no reports.
using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

} // namespace quillon
