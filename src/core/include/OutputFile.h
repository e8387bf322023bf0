// Writing an export so that it never leaves a half-written or emptied file:
// the bytes go to a new file in the output's folder (unnamed while it is
// written, where the system allows), which replaces the output only when
// every byte is written and synced. An output that exists and is not a
// regular file (a device, a pipe) is written to directly and never replaced;
// standard output likewise.
#pragma once

#include "ExportResult.h"
#include "FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace quillon {

class OutputFile;

struct OutputTarget {
    std::filesystem::path path;
    bool standardOutput = false; // write to standard output instead of `path`
    // When set, an export that has written and flushed every byte hands its
    // output over here instead of committing it, and reports it done: a
    // series commits each output on a thread of its own, so that the sync
    // of one file is waited for while the next source is read.
    std::function<void(OutputFile&&)> handOver;

    static OutputTarget File(std::filesystem::path p)
    {
        OutputTarget target;
        target.path = std::move(p);
        return target;
    }
    static OutputTarget StandardOutput()
    {
        OutputTarget target;
        target.standardOutput = true;
        return target;
    }
};

// Why an output failed, for the message the export shows.
enum class OutputFailure {
    None,
    Write, // cannot be created, opened or written: the output message
    Memory, // no memory for the output's buffer; nothing was created
    Stopped, // a stop was requested (a signal): the export is cancelled
    InUse, // another program holds the output open (Windows): the in-use message
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // abandons an output that was not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // The open output goes with it, to be committed or abandoned there.
    OutputFile(OutputFile&& other) noexcept;

    // Takes the buffer, then creates the new file (or opens the device or
    // standard output); nothing is created when the memory is short. An
    // existing regular file the user may not write is refused.
    bool Open(const OutputTarget& target);
    // Buffered; false once any write has failed or a stop was requested.
    bool Write(std::string_view bytes);
    // Writes out what the buffer holds; false once any write has failed.
    bool Flush();
    // Flushes and syncs the new file and puts it in the output's place: the
    // commit point. A stop requested before it cancels (unless `atStop` says
    // it is ignored); after it the output is complete and Commit is true.
    bool Commit(filesystem::StopAtCommit atStop = filesystem::StopAtCommit::Cancels);
    // Removes the new file; the output stays as it was.
    void Abandon();

    OutputFailure Failure() const { return failure_; }

private:
    bool FlushBuffer();
    // Writes straight to the file and starts writing a new file back to the
    // disk every few megabytes.
    bool WriteOut(const char* bytes, std::size_t size);
    bool Fail();

    filesystem::OutputHandle handle_;
    std::unique_ptr<char[]> buffer_; // left uninitialised: only what is written is touched
    std::size_t capacity_ = 0;
    std::size_t buffered_ = 0;
    std::uint64_t written_ = 0; // bytes in the file so far
    std::uint64_t writtenBack_ = 0; // of those, the bytes already sent on to the disk
    OutputFailure failure_ = OutputFailure::None;
    bool open_ = false;
};

// What a failed open, write or commit of `out` means to the user, as every
// export says it: a shortage of memory, a stop (Cancelled, no message), an
// output another program holds (Windows), or the output message, which names
// standard output "-".
ExportResult OutputFailed(const OutputFile& out, const OutputTarget& output);

} // namespace quillon
