#include "FileSystem.h"

#include "StopRequest.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include "WindowsHeaders.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace quillon::filesystem {

namespace {

std::atomic<bool> unnamedTemporaries = true;

// A name no other writer in the folder is using; the exclusive create below
// retries on the rare collision.
std::string TemporaryName()
{
    thread_local std::mt19937_64 random([] {
        std::random_device device;
        const auto now
            = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return (static_cast<std::uint64_t>(device()) << 32) ^ device() ^ now;
    }());
    static const char digits[] = "0123456789abcdef";
    std::string name = ".quillon-";
    std::uint64_t value = random();
    for (int i = 0; i < 16; ++i) {
        name += digits[value & 0xF];
        value >>= 4;
    }
    name += ".tmp";
    return name;
}

} // namespace

void UseUnnamedTemporaryFiles(bool use)
{
    unnamedTemporaries = use;
}

OutputHandle::~OutputHandle()
{
    Discard();
}

OutputHandle::OutputHandle(OutputHandle&& other) noexcept
{
    *this = std::move(other);
}

OutputHandle& OutputHandle::operator=(OutputHandle&& other) noexcept
{
    if (this == &other)
        return *this;
    Discard();
    descriptor_ = std::exchange(other.descriptor_, -1);
    standardOutput_ = std::exchange(other.standardOutput_, false);
    replaces_ = std::exchange(other.replaces_, false);
    unnamed_ = std::exchange(other.unnamed_, false);
    existed_ = std::exchange(other.existed_, false);
    stopped_ = std::exchange(other.stopped_, false);
    inUse_ = std::exchange(other.inUse_, false);
#ifdef _WIN32
    final_ = std::exchange(other.final_, {});
    temporary_ = std::exchange(other.temporary_, {});
#else
    folder_ = std::exchange(other.folder_, -1);
    name_ = std::exchange(other.name_, {});
    temporaryName_ = std::exchange(other.temporaryName_, {});
#endif
    return *this;
}

#ifdef _WIN32

std::FILE* OpenRegularFileForReading(const std::filesystem::path& path, std::uint64_t& size)
{
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return nullptr;
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        return nullptr;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

FileIdentity IdentityOf(std::FILE* file)
{
    FileIdentity identity;
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return identity;
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.modified
        = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32)
            | info.ftLastWriteTime.dwLowDateTime);
    identity.known = true;
    return identity;
}

bool StillTheSameFile(std::FILE* file, const std::filesystem::path& path, const FileIdentity& opened)
{
    if (!opened.known)
        return true;
    std::FILE* again = _wfopen(path.c_str(), L"rb");
    if (!again)
        return false;
    const FileIdentity named = IdentityOf(again);
    std::fclose(again);
    return IdentityOf(file) == opened && named == opened;
}

bool StandardOutputIsFile(const std::filesystem::path& path)
{
    std::FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file)
        return false;
    const FileIdentity named = IdentityOf(file);
    std::fclose(file);
    FileIdentity output;
    BY_HANDLE_FILE_INFORMATION info;
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!named.known || handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return false;
    return info.dwVolumeSerialNumber == named.device
        && ((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow) == named.inode;
}

namespace {

// True when another program holds `path` open without letting it be deleted
// or renamed, as a spreadsheet program does with the CSV file it shows: the
// output could then not be replaced at the end, so it is refused before
// anything is written.
bool HeldOpenElsewhere(const std::filesystem::path& path)
{
    const HANDLE probe
        = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(probe);
    return false;
}

// The new file, hidden while it is written so that a folder window does not
// show a half-written file; others may read it meanwhile. -1 when the name
// is taken (`taken`) or the file cannot be created.
int CreateHiddenFile(const std::filesystem::path& path, bool& taken)
{
    const HANDLE file
        = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return -1;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        DeleteFileW(path.c_str());
    }
    return descriptor;
}

} // namespace

OpenProblem OutputHandle::Open(const std::filesystem::path& path)
{
    Discard();
    stopped_ = inUse_ = false;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
        return OpenProblem::Unreachable;
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        descriptor_ = _wopen(path.c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
        return descriptor_ < 0 ? OpenProblem::Unreachable : OpenProblem::None;
    }
    existed_ = std::filesystem::exists(status);
    if (existed_ && (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY))
        return OpenProblem::NotWritable;
    final_ = existed_ && std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))
        ? std::filesystem::canonical(path, error)
        : path;
    if (final_.empty())
        final_ = path;
    if (existed_ && HeldOpenElsewhere(final_)) {
        inUse_ = true;
        return OpenProblem::InUse;
    }
    std::filesystem::path folder = final_.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        return OpenProblem::Unreachable;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate
            = folder.empty() ? std::filesystem::path(TemporaryName()) : folder / TemporaryName();
        bool taken = false;
        descriptor_ = CreateHiddenFile(candidate, taken);
        if (taken)
            continue;
        if (descriptor_ < 0)
            return OpenProblem::Unreachable;
        temporary_ = candidate;
        replaces_ = true;
        return OpenProblem::None;
    }
    return OpenProblem::Unreachable;
}

void OutputHandle::OpenStandardOutput()
{
    Discard();
    stopped_ = inUse_ = false;
    _setmode(1, _O_BINARY);
    descriptor_ = 1;
    standardOutput_ = true;
}

bool OutputHandle::Write(const char* bytes, std::size_t size)
{
    if (descriptor_ < 0)
        return false;
    if (stop::Requested()) {
        stopped_ = true;
        return false;
    }
    while (size > 0) {
        const unsigned piece = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        const int written = _write(descriptor_, bytes, piece);
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void OutputHandle::StartWritingBack(std::uint64_t, std::uint64_t)
{
}

namespace {

bool SyncDescriptor(int descriptor)
{
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
}

// Why a replacement failed: another program holds the output open (denying
// deletion, or with the file mapped), rather than a read-only output or a
// failing disk.
bool ReplacementBlockedByAnotherProgram(DWORD error, const std::filesystem::path& output)
{
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_USER_MAPPED_FILE)
        return true;
    if (error != ERROR_ACCESS_DENIED)
        return false;
    const DWORD attributes = GetFileAttributesW(output.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

} // namespace

bool OutputHandle::PutInPlace()
{
    const bool closed = _close(descriptor_) == 0;
    descriptor_ = -1;
    // The output must not stay hidden: the attribute goes before the rename,
    // which keeps the new file's attributes.
    if (!closed || !SetFileAttributesW(temporary_.c_str(), FILE_ATTRIBUTE_NORMAL)) {
        Discard();
        return false;
    }
    if (!MoveFileExW(
            temporary_.c_str(), final_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        inUse_ = ReplacementBlockedByAnotherProgram(GetLastError(), final_);
        Discard();
        return false;
    }
    temporary_.clear();
    replaces_ = false;
    return true;
}

void OutputHandle::Discard()
{
    Close();
    if (!temporary_.empty()) {
        _wremove(temporary_.c_str());
        temporary_.clear();
    }
    replaces_ = existed_ = false;
}

void OutputHandle::Close()
{
    if (descriptor_ >= 0 && !standardOutput_)
        _close(descriptor_);
    descriptor_ = -1;
    standardOutput_ = false;
}

#else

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

bool SyncDescriptor(int descriptor)
{
    while (::fsync(descriptor) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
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

#endif

bool OutputHandle::Commit(StopAtCommit atStop)
{
    if (descriptor_ < 0)
        return false;
    if (replaces_ && !SyncDescriptor(descriptor_)) {
        Discard();
        return false;
    }
    // The commit point: a stop that came before it cancels; after it, the
    // new file goes in place whatever arrives.
    if (atStop == StopAtCommit::Cancels && !stop::PassCommitPoint()) {
        stopped_ = true;
        Discard();
        return false;
    }
    if (!replaces_) {
        Close();
        return true;
    }
    return PutInPlace();
}

} // namespace quillon::filesystem
