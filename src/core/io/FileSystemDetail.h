// What the platform halves of the file-system unit share.
#pragma once

#include <atomic>
#include <string>

namespace quillon::filesystem::detail {

// Whether an output's new file may be made without a name (Linux's
// O_TMPFILE); tests turn it off to see the named temporary file's road.
extern std::atomic<bool> unnamedTemporaries;

// A name no other writer in the folder is using, ".quillon-<16 hex
// digits>.tmp"; the exclusive create that uses it retries on the rare
// collision.
std::string TemporaryName();

// Writes a file's data through to the disk (fsync, FlushFileBuffers); false
// when the system says it could not.
bool SyncDescriptor(int descriptor);

} // namespace quillon::filesystem::detail
