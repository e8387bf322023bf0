// The file-system calls of Windows: wide paths, sharing modes, hidden
// temporary files replaced with MoveFileExW. Built on Windows only.
#include "FileSystem.h"

#include "FileSystemDetail.h"
#include "StopRequest.h"
#include "WindowsHeaders.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

namespace quillon::filesystem {

using detail::SyncDescriptor;
using detail::TemporaryName;

bool detail::SyncDescriptor(int descriptor)
{
    const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    return file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
}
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
    const OpenProblem problem = OpenFile(path);
    // An open that waits (for a network share that does not answer) is
    // cancelled by a stop (StopSignals cancels the calls the exporting
    // threads wait in): it failed because of the stop.
    if (problem == OpenProblem::Unreachable && stop::Requested()) {
        stopped_ = true;
        return OpenProblem::Stopped;
    }
    return problem;
}

OpenProblem OutputHandle::OpenFile(const std::filesystem::path& path)
{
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

} // namespace quillon::filesystem
