// The few operating-system calls that the standard library does not offer:
// opening a file and asking what it is through the same handle, creating a
// temporary file exclusively, syncing it to the disk and renaming it over
// another. Everything platform-specific of the core lives behind these.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace quillon::filesystem {

// Opens `path` for binary reading when it is a regular file (checked on the
// open handle, so a folder or a device is refused). `size` receives the
// file's size. Null when the file cannot be opened or is not regular.
std::FILE* OpenRegularFileForReading(const std::filesystem::path& path, std::uint64_t& size);

enum class OutputKind {
    Missing, // nothing of that name: a new file
    Regular, // an existing regular file, to be replaced whole
    Other, // an existing device, pipe or the like: written in place
    Unreachable // a folder of the path is missing or not a folder, or no access
};

struct OutputInfo {
    OutputKind kind = OutputKind::Unreachable;
    std::filesystem::path finalPath; // where the bytes land: links followed
    unsigned permissions = 0; // of the existing regular file
};

// What writing to `path` would meet. A symbolic link is followed, so that
// replacing the file keeps the link.
OutputInfo InspectOutput(const std::filesystem::path& path);

// Creates a new, empty file with a unique name in `folder` (the current
// folder when empty), exclusively, opened for binary writing. When
// `permissions` is nonzero the file gets them; otherwise the usual mode for a
// new file. `created` receives its path. Null on failure.
std::FILE* CreateTemporaryFile(
    const std::filesystem::path& folder, unsigned permissions, std::filesystem::path& created);

// Opens an existing device or pipe for binary writing, without truncating.
std::FILE* OpenForWritingInPlace(const std::filesystem::path& path);

// Standard output, switched to binary so that CR LF passes unchanged.
std::FILE* StandardOutputBinary();

// Asks the system to start writing `length` bytes of the file from `offset`
// to the disk, without waiting for them, so that the sync at the end of a
// large output finds little left to do. Only a hint: where the system has no
// such call nothing happens, and the sync still does all of it.
void StartWritingBack(std::FILE* file, std::uint64_t offset, std::uint64_t length);

// Pushes the file's bytes to the disk (fsync); true on success.
bool SyncToDisk(std::FILE* file);

// Renames `from` over `to` in one step; the folder entry is synced too.
bool ReplaceFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace quillon::filesystem
