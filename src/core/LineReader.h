// Reading a file of the system line by line, as text-mode files are read on
// the users' machines: every carriage return byte is dropped wherever it
// stands, a Ctrl-Z byte (0x1A) ends the file, and the last line needs no line
// end. The file itself is opened in binary mode; we do the line-end handling
// ourselves so that it is the same on every platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quillon {

// The Ctrl-Z byte that ends the text of a file read in text mode; nothing
// behind it belongs to the file.
inline constexpr char kEndOfText = 0x1A;

class LineReader {
public:
    // Large reads keep the number of system calls small on files of hundreds
    // of megabytes; a longer line makes the buffer grow to hold it whole.
    static constexpr std::size_t kBlockBytes = 256 * 1024;

    explicit LineReader(std::size_t blockBytes = kBlockBytes);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens a regular file for reading. False when it cannot be opened or is
    // not a regular file (a folder, for instance).
    bool Open(const std::filesystem::path& path);

    // The next line without its line end and without carriage returns. A line
    // is returned whole whatever its length. The view stays valid until the
    // next call. False at the end of the file (or at a Ctrl-Z byte) and after
    // a read error; Failed() tells the two apart.
    bool Next(std::string_view& line);

    // The lines after the last one returned, as many as are whole in the
    // buffer (at least one), each with its line feed; the file's last line
    // may lack it. Carriage returns are gone, as in Next. The view stays valid
    // until the next call; false as for Next. Both calls may be mixed.
    bool NextLines(std::string_view& lines);

    // Hands the buffer that holds the lines of the last NextLines call over
    // to the caller in exchange for `spare`, so that those lines stay valid
    // without a copy while reading goes on; `spare` is resized as needed.
    // Only the unfinished line behind them is copied, into the new buffer.
    bool ExchangeBuffer(std::vector<char>& spare);

    bool Failed() const { return failed_; }
    // Bytes of the file consumed so far, and the file's size when opened; for
    // progress reports.
    std::uint64_t BytesConsumed() const { return consumed_; }
    std::uint64_t FileSize() const { return size_; }

private:
    // The next line without its line feed, or all whole lines with theirs.
    bool Take(std::string_view& piece, bool wholeLines);
    bool Fill();

    std::FILE* file_ = nullptr;
    std::size_t blockBytes_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // first unconsumed byte in buffer_
    std::size_t end_ = 0; // one past the last valid byte in buffer_
    bool eof_ = false; // no more bytes: end of file or Ctrl-Z seen
    bool failed_ = false;
    std::uint64_t consumed_ = 0;
    std::uint64_t size_ = 0;
};

} // namespace quillon
