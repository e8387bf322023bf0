#include "FileSystem.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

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

// A name no other writer in the folder is using; the exclusive create below
// retries on the rare collision.
std::filesystem::path TemporaryName()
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
    return std::filesystem::path(name);
}

std::filesystem::path FolderOf(const std::filesystem::path& path)
{
    const std::filesystem::path parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

} // namespace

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

OutputInfo InspectOutput(const std::filesystem::path& path)
{
    OutputInfo info;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_regular_file(status)) {
        info.kind = OutputKind::Regular;
        info.finalPath = std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))
            ? std::filesystem::canonical(path, error)
            : path;
        if (info.finalPath.empty())
            info.finalPath = path;
    } else if (std::filesystem::is_directory(status)) {
        info.kind = OutputKind::Unreachable;
    } else if (std::filesystem::exists(status)) {
        info.kind = OutputKind::Other;
        info.finalPath = path;
    } else if (std::filesystem::is_directory(FolderOf(path), error)) {
        info.kind = OutputKind::Missing;
        info.finalPath = path;
    }
    return info;
}

std::FILE* CreateTemporaryFile(
    const std::filesystem::path& folder, unsigned permissions, std::filesystem::path& created)
{
    (void)permissions; // Windows keeps no Unix mode bits
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = folder.empty() ? TemporaryName() : folder / TemporaryName();
        int descriptor = -1;
        const errno_t failure = _wsopen_s(&descriptor, candidate.c_str(),
            _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, _S_IREAD | _S_IWRITE);
        if (failure == EEXIST)
            continue;
        if (failure != 0)
            return nullptr;
        std::FILE* file = _wfdopen(descriptor, L"wb");
        if (!file) {
            _close(descriptor);
            _wremove(candidate.c_str());
            return nullptr;
        }
        created = candidate;
        return file;
    }
    return nullptr;
}

std::FILE* OpenForWritingInPlace(const std::filesystem::path& path)
{
    return _wfopen(path.c_str(), L"wb");
}

std::FILE* StandardOutputBinary()
{
    _setmode(_fileno(stdout), _O_BINARY);
    return stdout;
}

void StartWritingBack(std::FILE*, std::uint64_t, std::uint64_t) { }

bool SyncToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && _commit(_fileno(file)) == 0;
}

bool ReplaceFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

#else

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

OutputInfo InspectOutput(const std::filesystem::path& path)
{
    OutputInfo info;
    struct stat target;
    if (::stat(path.c_str(), &target) == 0) {
        if (S_ISREG(target.st_mode)) {
            info.kind = OutputKind::Regular;
            info.permissions = static_cast<unsigned>(target.st_mode & 07777);
            info.finalPath = path;
            struct stat link;
            if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
                // Replace the file the link points to, not the link itself.
                std::error_code error;
                std::filesystem::path resolved = std::filesystem::canonical(path, error);
                if (!error)
                    info.finalPath = std::move(resolved);
            }
        } else if (!S_ISDIR(target.st_mode)) {
            info.kind = OutputKind::Other;
            info.finalPath = path;
        }
        return info;
    }
    if (errno != ENOENT)
        return info; // a folder on the way is a file, or no access
    struct stat folder;
    if (::stat(FolderOf(path).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
        info.kind = OutputKind::Missing;
        info.finalPath = path;
    }
    return info;
}

std::FILE* CreateTemporaryFile(
    const std::filesystem::path& folder, unsigned permissions, std::filesystem::path& created)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate = folder.empty() ? TemporaryName() : folder / TemporaryName();
        // 0666 less the umask: the mode any new file of the user gets.
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return nullptr;
        }
        if (permissions != 0 && ::fchmod(descriptor, static_cast<mode_t>(permissions)) != 0) {
            ::close(descriptor);
            ::unlink(candidate.c_str());
            return nullptr;
        }
        std::FILE* file = ::fdopen(descriptor, "wb");
        if (!file) {
            ::close(descriptor);
            ::unlink(candidate.c_str());
            return nullptr;
        }
        created = candidate;
        return file;
    }
    return nullptr;
}

std::FILE* OpenForWritingInPlace(const std::filesystem::path& path)
{
    // No O_TRUNC and no O_CREAT: the device or pipe exists and stays what it is.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (!file)
        ::close(descriptor);
    return file;
}

std::FILE* StandardOutputBinary()
{
    return stdout;
}

void StartWritingBack(std::FILE* file, std::uint64_t offset, std::uint64_t length)
{
#ifdef __linux__
    // A failure changes nothing: the sync at the end writes what is left.
    ::sync_file_range(::fileno(file), static_cast<off_t>(offset), static_cast<off_t>(length),
        SYNC_FILE_RANGE_WRITE);
#else
    (void)file, (void)offset, (void)length;
#endif
}

bool SyncToDisk(std::FILE* file)
{
    return std::fflush(file) == 0 && ::fsync(::fileno(file)) == 0;
}

bool ReplaceFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return false;
    // The rename itself is durable only once the folder is synced; a failure
    // here leaves a complete file in place, so it is not reported.
    const int folder = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

#endif

} // namespace quillon::filesystem
