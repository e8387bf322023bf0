// The few operating-system calls that the standard library does not offer:
// opening a file and asking what it is through the same handle, telling
// whether a file is still the one that was opened, and writing an output
// through a handle on its folder, so that the new file replaces the old one
// in one step and only when complete. Everything platform-specific of the
// core lives behind these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace quillon::filesystem {

// What a file was when it was opened: which file (device and number) and
// its size and modification time, as the open handle reported them.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // nanoseconds since the epoch
    bool known = false;

    bool operator==(const FileIdentity&) const = default;
};

// Opens `path` for binary reading when it is a regular file (checked on the
// open handle, so a folder or a device is refused). `size` receives the
// file's size. Null when the file cannot be opened or is not regular.
std::FILE* OpenRegularFileForReading(const std::filesystem::path& path, std::uint64_t& size);

// The identity of an open file; `known` stays false where it cannot be had.
FileIdentity IdentityOf(std::FILE* file);

// True when `path` still names the file opened as `file`, and that file has
// the size and modification time of `opened`: nobody cut, grew, rewrote or
// replaced it since. Always true when `opened` is not known.
bool StillTheSameFile(std::FILE* file, const std::filesystem::path& path, const FileIdentity& opened);

// True when standard output is the file `path` names (the same device and
// file number), as "cmd SOURCE - >> SOURCE" makes it.
bool StandardOutputIsFile(const std::filesystem::path& path);

// Why an output could not be opened.
enum class OpenProblem {
    None,
    Unreachable, // a folder of the path is missing or not a folder, a folder in the output's place, no access
    NotWritable, // an existing file that the user may not write (a read-only file)
    Stopped, // a stop was requested while the open waited (a pipe without a reader)
    InUse, // another program holds the existing output open so that it cannot be replaced (Windows)
};

// Whether a stop requested before an output's commit point cancels it. A
// single export's output is cancelled; a series commits the outputs it has
// written in full whatever comes, since a stop ends the series after the
// sources already done.
enum class StopAtCommit {
    Cancels,
    Ignored, // the stop neither cancels the commit nor is held back by it
};

// The file an export writes. A path that names nothing or a regular file
// gets a new file in the output's folder, with no name until it is complete
// where the system allows (so that nothing is left behind whatever ends the
// program), which then takes the output's place in one step. An existing
// device or pipe, and standard output, are written in place. Symbolic links
// are followed: the file they point to is created or replaced, the link
// stays. Every name is taken relative to a handle on the output's folder,
// so that a long path or a folder moved meanwhile changes nothing.
class OutputHandle {
public:
    OutputHandle() = default;
    ~OutputHandle(); // discards an output that was not committed
    OutputHandle(const OutputHandle&) = delete;
    OutputHandle& operator=(const OutputHandle&) = delete;
    // The new file goes with the handle (a series commits it on another
    // thread); the handle moved from holds nothing.
    OutputHandle(OutputHandle&& other) noexcept;
    OutputHandle& operator=(OutputHandle&& other) noexcept;

    OpenProblem Open(const std::filesystem::path& path);
    // Standard output, in binary so that CR LF passes unchanged.
    void OpenStandardOutput();

    // Writes every byte. False on a write failure (a full disk, a file-size
    // limit, a closed pipe) and when a stop was requested: Stopped() tells.
    bool Write(const char* bytes, std::size_t size);

    // Asks the system to start writing `length` bytes of a new file from
    // `offset` to the disk, without waiting, so that the sync at the end
    // finds little left to do. Only a hint.
    void StartWritingBack(std::uint64_t offset, std::uint64_t length);

    // Syncs the new file and puts it in the output's place: the commit point
    // of the export. False when that failed or (unless `atStop` says it is
    // ignored) a stop came first; the old output is then as it was and
    // nothing is left behind.
    bool Commit(StopAtCommit atStop = StopAtCommit::Cancels);

    // Removes the new file; the output stays as it was.
    void Discard();

    bool Stopped() const { return stopped_; }
    // True when the output could not be replaced because another program
    // holds it open (Windows; a spreadsheet program keeps its files open).
    bool InUse() const { return inUse_; }
    // True when a new file replaces the output (not a device, pipe or standard output).
    bool ReplacesFile() const { return replaces_; }
    // True when the new file has no name yet (the system's unnamed temporary files).
    bool Unnamed() const { return unnamed_; }

private:
#ifdef _WIN32
    // The open itself; Open tells a failure that a stop caused from the others.
    OpenProblem OpenFile(const std::filesystem::path& path);
#endif
    // Gives the synced new file the output's name; false, with the new
    // file discarded, when that failed.
    bool PutInPlace();
    void Close();

    int descriptor_ = -1;
    bool standardOutput_ = false;
    bool replaces_ = false;
    bool unnamed_ = false;
    bool existed_ = false; // a file of the output's name was there at opening
    bool stopped_ = false;
    bool inUse_ = false;
#ifdef _WIN32
    std::filesystem::path final_;
    std::filesystem::path temporary_;
#else
    int folder_ = -1; // the output's folder
    std::string name_; // the output's name in it
    std::string temporaryName_; // the new file's name while it has one
#endif
};

// For tests: false makes new outputs use named temporary files, as on a file
// system without unnamed ones.
void UseUnnamedTemporaryFiles(bool use);

} // namespace quillon::filesystem
