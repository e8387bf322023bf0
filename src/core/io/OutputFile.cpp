#include "OutputFile.h"

#include "StopRequest.h"

#include <cstring>
#include <new>
#include <utility>

namespace quillon {

namespace {

// Few, large writes: an export of a hundred megabytes makes about a hundred.
constexpr std::size_t kBufferBytes = 1024 * 1024;
// Pieces at least this large are written without passing through the buffer.
constexpr std::size_t kDirectBytes = 64 * 1024;
// A new file goes on to the disk in steps of this size while it is written,
// rather than all at once in the sync that ends it.
constexpr std::uint64_t kWriteBackBytes = 8 * 1024 * 1024;

} // namespace

OutputFile::~OutputFile()
{
    if (open_)
        Abandon();
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle_(std::move(other.handle_))
    , buffer_(std::move(other.buffer_))
    , capacity_(std::exchange(other.capacity_, 0))
    , buffered_(std::exchange(other.buffered_, 0))
    , written_(other.written_)
    , writtenBack_(other.writtenBack_)
    , failure_(other.failure_)
    , open_(std::exchange(other.open_, false))
{
}

bool OutputFile::Open(const OutputTarget& target)
{
    if (open_)
        Abandon();
    failure_ = OutputFailure::None;
    buffered_ = 0;
    written_ = writtenBack_ = 0;
    stop::ReopenAfterCommit();

    // The buffer first: a shortage of memory must not leave a file behind.
    if (!buffer_) {
        buffer_.reset(new (std::nothrow) char[kBufferBytes]);
        if (!buffer_) {
            failure_ = OutputFailure::Memory;
            return false;
        }
        capacity_ = kBufferBytes;
    }
    if (target.standardOutput) {
        handle_.OpenStandardOutput();
    } else {
        switch (handle_.Open(target.path)) {
        case filesystem::OpenProblem::None:
            break;
        case filesystem::OpenProblem::Stopped:
            failure_ = OutputFailure::Stopped;
            return false;
        case filesystem::OpenProblem::InUse:
            failure_ = OutputFailure::InUse;
            return false;
        case filesystem::OpenProblem::Unreachable:
        case filesystem::OpenProblem::NotWritable:
            failure_ = OutputFailure::Write;
            return false;
        }
    }
    open_ = true;
    return true;
}

bool OutputFile::Write(std::string_view bytes)
{
    if (!open_ || failure_ != OutputFailure::None)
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

bool OutputFile::Flush()
{
    return open_ && FlushBuffer();
}

bool OutputFile::FlushBuffer()
{
    const std::size_t size = buffered_;
    buffered_ = 0;
    return size == 0 ? failure_ == OutputFailure::None : WriteOut(buffer_.get(), size);
}

bool OutputFile::WriteOut(const char* bytes, std::size_t size)
{
    if (!handle_.Write(bytes, size))
        return Fail();
    written_ += size;
    if (written_ - writtenBack_ >= kWriteBackBytes) {
        handle_.StartWritingBack(writtenBack_, written_ - writtenBack_);
        writtenBack_ = written_;
    }
    return true;
}

bool OutputFile::Fail()
{
    failure_ = handle_.Stopped() ? OutputFailure::Stopped
        : handle_.InUse()        ? OutputFailure::InUse
                                 : OutputFailure::Write;
    return false;
}

bool OutputFile::Commit(filesystem::StopAtCommit atStop)
{
    if (!open_)
        return false;
    if (!FlushBuffer() || !handle_.Commit(atStop)) {
        if (failure_ == OutputFailure::None)
            Fail();
        Abandon();
        return false;
    }
    open_ = false;
    return true;
}

void OutputFile::Abandon()
{
    handle_.Discard();
    buffered_ = 0;
    open_ = false;
}

} // namespace quillon
