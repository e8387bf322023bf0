// The file-system calls of POSIX systems: a folder handle for every name,
// unnamed temporary files where Linux has them, replacing by rename. Built
// everywhere but on Windows.
#include "FileSystem.h"

#include "FileSystemDetail.h"
#include "StopRequest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace quillon::filesystem {

using detail::SyncDescriptor;
using detail::TemporaryName;
using detail::unnamedTemporaries;

bool detail::SyncDescriptor(int descriptor)
{
    while (::fsync(descriptor) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}
namespace {

std::int64_t ModifiedNanoseconds(const struct stat& info)
{
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

FileIdentity IdentityFrom(const struct stat& info)
{
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modified = ModifiedNanoseconds(info);
    identity.known = true;
    return identity;
}

// Follows symbolic links from `path` to the entry that is written: an
// existing file, or the name a dangling link points to. Empty when the links
// go round in circles or cannot be read.
std::filesystem::path FollowLinks(std::filesystem::path path)
{
    // As many links as the system itself follows in one lookup.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size())
            return {};
        target.resize(static_cast<std::size_t>(length));
        const std::filesystem::path next(target);
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return {};
}

// The folder handle for names inside it; one that cannot be listed (write
// and search rights only) still serves as a handle for the lookups.
int OpenFolder(const std::filesystem::path& folder)
{
    const char* name = folder.empty() ? "." : folder.c_str();
    int descriptor = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    if (descriptor < 0 && errno == EACCES)
        descriptor = ::open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    return descriptor;
}

// A blocking open (of a pipe that waits for its reader) is broken off by a
// stop; other interruptions try again.
int OpenInPlace(int folder, const char* name, bool& stopped)
{
    for (;;) {
        const int descriptor = ::openat(folder, name, O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (descriptor >= 0 || errno != EINTR)
            return descriptor;
        if (stop::Requested()) {
            stopped = true;
            return -1;
        }
    }
}

// Gives the unnamed file `descriptor` the name `name` in `folder`.
bool LinkUnnamed(int descriptor, int folder, const char* name)
{
    // Through /proc any user may link the file; the direct call needs a
    // privilege on older kernels.
    const std::string procPath = "/proc/self/fd/" + std::to_string(descriptor);
    if (::linkat(AT_FDCWD, procPath.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno == EEXIST)
        return false;
#ifdef AT_EMPTY_PATH
    return ::linkat(descriptor, "", folder, name, AT_EMPTY_PATH) == 0;
#else
    return false;
#endif
}

} // namespace

std::FILE* OpenRegularFileForReading(const std::filesystem::path& path, std::uint64_t& size)
{
    // Without O_NONBLOCK, opening a pipe would wait for a writer that may
    // never come; it is refused below like any file that is not regular.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return nullptr;
    struct stat info;
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0
        || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "rb");
    if (!file) {
        ::close(descriptor);
        return nullptr;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

FileIdentity IdentityOf(std::FILE* file)
{
    struct stat info;
    if (!file || ::fstat(::fileno(file), &info) != 0)
        return {};
    return IdentityFrom(info);
}

bool StillTheSameFile(std::FILE* file, const std::filesystem::path& path, const FileIdentity& opened)
{
    if (!opened.known)
        return true;
    struct stat named;
    if (::stat(path.c_str(), &named) != 0)
        return false;
    return IdentityOf(file) == opened && IdentityFrom(named) == opened;
}

bool StandardOutputIsFile(const std::filesystem::path& path)
{
    struct stat output;
    struct stat named;
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::stat(path.c_str(), &named) == 0
        && output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}

OpenProblem OutputHandle::Open(const std::filesystem::path& path)
{
    Discard();
    stopped_ = false;
    const std::filesystem::path final = FollowLinks(path);
    const std::filesystem::path name = final.filename();
    if (name.empty() || name == "." || name == "..")
        return OpenProblem::Unreachable;
    folder_ = OpenFolder(final.parent_path());
    if (folder_ < 0)
        return OpenProblem::Unreachable;
    name_ = name.native();

    struct stat existing;
    if (::fstatat(folder_, name_.c_str(), &existing, 0) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            Discard();
            return OpenProblem::Unreachable;
        }
        if (!S_ISREG(existing.st_mode)) {
            // A device or a pipe cannot be replaced; its reader takes the
            // bytes as they come.
            descriptor_ = OpenInPlace(folder_, name_.c_str(), stopped_);
            ::close(folder_);
            folder_ = -1;
            if (descriptor_ < 0)
                return stopped_ ? OpenProblem::Stopped : OpenProblem::Unreachable;
            return OpenProblem::None;
        }
        // As the shell's "> FILE" would refuse it: with the user's own
        // rights, so that root keeps root's.
        if (::faccessat(folder_, name_.c_str(), W_OK, AT_EACCESS) != 0) {
            Discard();
            return OpenProblem::NotWritable;
        }
        existed_ = true;
    } else if (errno != ENOENT) {
        Discard();
        return OpenProblem::Unreachable;
    }

    // 0666 less the umask: the mode any new file of the user gets.
    descriptor_ = -1;
#ifdef O_TMPFILE
    // The unnamed file is named through /proc at the end; without /proc only
    // a privileged process can name it.
    if (unnamedTemporaries && (::access("/proc/self/fd", X_OK) == 0 || ::geteuid() == 0)) {
        descriptor_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        unnamed_ = descriptor_ >= 0;
    }
#endif
    // File systems without unnamed files: a named one, removed again on
    // every way out but a kill.
    for (int attempt = 0; descriptor_ < 0 && attempt < 100; ++attempt) {
        std::string candidate = TemporaryName();
        descriptor_ = ::openat(folder_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor_ >= 0)
            temporaryName_ = std::move(candidate);
        else if (errno != EEXIST)
            break;
    }
    if (descriptor_ < 0) {
        Discard();
        return OpenProblem::Unreachable;
    }
    replaces_ = true;
    if (existed_) {
        // The new file takes the old one's owner and group where the process
        // may give them (root may; a user may give a group of their own), and
        // its mode; the mode after the owner, which may clear set-id bits.
        if (::fchown(descriptor_, existing.st_uid, existing.st_gid) != 0)
            (void)::fchown(descriptor_, static_cast<uid_t>(-1), existing.st_gid);
        if (::fchmod(descriptor_, existing.st_mode & 07777) != 0) {
            Discard();
            return OpenProblem::Unreachable;
        }
    }
    return OpenProblem::None;
}

void OutputHandle::OpenStandardOutput()
{
    Discard();
    stopped_ = false;
    descriptor_ = STDOUT_FILENO;
    standardOutput_ = true;
}

bool OutputHandle::Write(const char* bytes, std::size_t size)
{
    if (descriptor_ < 0)
        return false;
    while (size > 0) {
        // Signals are caught without restarting calls, so a write that waits
        // for a pipe's reader ends with EINTR and the stop is seen here.
        if (stop::Requested()) {
            stopped_ = true;
            return false;
        }
        const ssize_t written = ::write(descriptor_, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false; // EFBIG beyond a file-size limit included
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void OutputHandle::StartWritingBack(std::uint64_t offset, std::uint64_t length)
{
#ifdef __linux__
    // A failure changes nothing: the sync at the end writes what is left.
    if (replaces_)
        ::sync_file_range(
            descriptor_, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)offset, (void)length;
#endif
}

bool OutputHandle::PutInPlace()
{
    if (unnamed_) {
        // A new output is given its name in one step; a name taken meanwhile
        // is replaced as an existing file is.
        if (!existed_ && LinkUnnamed(descriptor_, folder_, name_.c_str())) {
            unnamed_ = false;
        } else {
            for (int attempt = 0; unnamed_ && attempt < 100; ++attempt) {
                std::string candidate = TemporaryName();
                if (LinkUnnamed(descriptor_, folder_, candidate.c_str())) {
                    temporaryName_ = std::move(candidate);
                    unnamed_ = false;
                } else if (errno != EEXIST) {
                    break;
                }
            }
            if (unnamed_) {
                Discard();
                return false;
            }
        }
    }
    const bool closed = ::close(descriptor_) == 0;
    descriptor_ = -1;
    if (!closed
        || (!temporaryName_.empty()
            && ::renameat(folder_, temporaryName_.c_str(), folder_, name_.c_str()) != 0)) {
        Discard();
        return false;
    }
    temporaryName_.clear();
    // The new entry is durable only once the folder is synced; a failure
    // here leaves a complete file in place, so it is not reported.
    SyncDescriptor(folder_);
    replaces_ = existed_ = false;
    Close();
    return true;
}

void OutputHandle::Discard()
{
    if (!temporaryName_.empty() && folder_ >= 0)
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
    replaces_ = unnamed_ = existed_ = false;
    Close();
}

void OutputHandle::Close()
{
    if (descriptor_ >= 0 && !standardOutput_)
        ::close(descriptor_);
    descriptor_ = -1;
    standardOutput_ = false;
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
}

} // namespace quillon::filesystem
