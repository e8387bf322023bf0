// Writing an export so that it never leaves a half-written or emptied file:
// the bytes go to a temporary file in the output's folder, which replaces the
// output only when every byte is written and flushed. An output that exists
// and is not a regular file (a device, a pipe) is written to directly and
// never replaced; standard output likewise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace quillon {

struct OutputTarget {
    std::filesystem::path path;
    bool standardOutput = false; // write to standard output instead of `path`

    static OutputTarget File(std::filesystem::path p) { return { std::move(p), false }; }
    static OutputTarget StandardOutput() { return { {}, true }; }
};

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // abandons an output that was not committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file (or opens the device or standard output).
    bool Open(const OutputTarget& target);
    // Buffered; false once any write has failed.
    bool Write(std::string_view bytes);
    // Flushes, syncs and renames the temporary file over the output.
    bool Commit();
    // Removes the temporary file; the output stays as it was.
    void Abandon();

private:
    bool FlushBuffer();
    // Writes straight to the file and starts writing a temporary file back
    // to the disk every few megabytes.
    bool WriteOut(const char* bytes, std::size_t size);

    void CloseFile();

    OutputTarget target_;
    std::filesystem::path final_; // the file the temporary replaces (links followed)
    std::filesystem::path temporary_;
    std::unique_ptr<char[]> buffer_; // left uninitialised: only what is written is touched
    std::size_t capacity_ = 0;
    std::size_t buffered_ = 0;
    std::FILE* file_ = nullptr;
    std::uint64_t written_ = 0; // bytes in the file so far
    std::uint64_t writtenBack_ = 0; // of those, the bytes already sent on to the disk
    bool direct_ = false; // device, pipe or standard output: no temporary
    bool failed_ = false;
    bool open_ = false;
};

} // namespace quillon
