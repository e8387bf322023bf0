#include "OutputFile.h"

#include "FileSystem.h"

#include <cstring>
#include <system_error>

namespace quillon {

namespace {

// Few, large writes: an export of a hundred megabytes makes about a hundred.
constexpr std::size_t kBufferBytes = 1024 * 1024;
// Pieces at least this large are written without passing through the buffer.
constexpr std::size_t kDirectBytes = 64 * 1024;
// A temporary file goes on to the disk in steps of this size while it is
// written, rather than all at once in the sync that ends it.
constexpr std::uint64_t kWriteBackBytes = 8 * 1024 * 1024;

} // namespace

OutputFile::~OutputFile()
{
    if (open_)
        Abandon();
}

bool OutputFile::Open(const OutputTarget& target)
{
    if (open_)
        Abandon();
    target_ = target;
    final_.clear();
    temporary_.clear();
    failed_ = false;
    direct_ = false;
    buffered_ = 0;
    written_ = writtenBack_ = 0;

    if (target.standardOutput) {
        file_ = filesystem::StandardOutputBinary();
        direct_ = true;
    } else {
        const filesystem::OutputInfo info = filesystem::InspectOutput(target.path);
        switch (info.kind) {
        case filesystem::OutputKind::Unreachable:
            return false;
        case filesystem::OutputKind::Other:
            // A device or a pipe cannot be replaced; its reader takes the bytes as they come.
            file_ = filesystem::OpenForWritingInPlace(info.finalPath);
            direct_ = true;
            break;
        case filesystem::OutputKind::Missing:
        case filesystem::OutputKind::Regular:
            final_ = info.finalPath;
            file_ = filesystem::CreateTemporaryFile(final_.parent_path(), info.permissions, temporary_);
            if (file_)
                std::setvbuf(file_, nullptr, _IONBF, 0); // our buffer does the blocking
            break;
        }
        if (!file_)
            return false;
    }
    if (!buffer_) {
        buffer_.reset(new char[kBufferBytes]);
        capacity_ = kBufferBytes;
    }
    open_ = true;
    return true;
}

bool OutputFile::Write(std::string_view bytes)
{
    if (!open_ || failed_)
        return false;
    if (bytes.size() > capacity_ - buffered_ && !FlushBuffer())
        return false;
    // A caller that blocks its own output hands over large pieces: they go
    // out as they are, without a copy.
    if (buffered_ == 0 && bytes.size() >= kDirectBytes)
        return WriteOut(bytes.data(), bytes.size());
    std::memcpy(buffer_.get() + buffered_, bytes.data(), bytes.size());
    buffered_ += bytes.size();
    return true;
}

bool OutputFile::FlushBuffer()
{
    const std::size_t size = buffered_;
    buffered_ = 0;
    return size == 0 ? !failed_ : WriteOut(buffer_.get(), size);
}

bool OutputFile::WriteOut(const char* bytes, std::size_t size)
{
    if (std::fwrite(bytes, 1, size, file_) != size) {
        failed_ = true;
        return false;
    }
    written_ += size;
    if (!direct_ && written_ - writtenBack_ >= kWriteBackBytes) {
        filesystem::StartWritingBack(file_, writtenBack_, written_ - writtenBack_);
        writtenBack_ = written_;
    }
    return true;
}

bool OutputFile::Commit()
{
    if (!open_)
        return false;
    bool done = FlushBuffer() && std::fflush(file_) == 0;
    if (done && !direct_) {
        done = filesystem::SyncToDisk(file_);
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        done = done && closed && filesystem::ReplaceFileAtomically(temporary_, final_);
    }
    if (!done) {
        failed_ = true;
        Abandon();
        return false;
    }
    CloseFile();
    temporary_.clear();
    open_ = false;
    return true;
}

void OutputFile::Abandon()
{
    CloseFile();
    if (!temporary_.empty()) {
        std::error_code error;
        std::filesystem::remove(temporary_, error);
        temporary_.clear();
    }
    buffered_ = 0;
    open_ = false;
}

void OutputFile::CloseFile()
{
    if (file_ && file_ != stdout)
        std::fclose(file_);
    file_ = nullptr;
}

} // namespace quillon
