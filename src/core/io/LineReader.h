// Reading a file of the system line by line, as text-mode files are read on
// the users' machines: every carriage return byte is dropped wherever it
// stands, a Ctrl-Z byte (0x1A) ends the file, and the last line needs no line
// end. The file itself is opened in binary mode; we do the line-end handling
// ourselves so that it is the same on every platform.
#pragma once

#include "FileSystem.h"
#include "Progress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

namespace quillon {

// The Ctrl-Z byte that ends the text of a file read in text mode; nothing
// behind it belongs to the file.
inline constexpr char kEndOfText = 0x1A;

// Which bytes of a long field are kept when it is cut.
enum class FieldCut {
    Text, // its first bytes, as a header text shows them
    // Its first bytes after the blanks and tabs in front of it, which the
    // number reading passes over anyway: a number is read wherever it starts
    // in its field, and passing over blanks costs no memory.
    Number,
};

inline bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

class LineReader {
public:
    // Large reads keep the number of system calls small on files of hundreds
    // of megabytes; a longer line makes the buffer grow to hold it whole,
    // unless long lines are cut (CutLongLines).
    static constexpr std::size_t kBlockBytes = 256 * 1024;

    explicit LineReader(std::size_t blockBytes = kBlockBytes);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens a regular file for reading. False when it cannot be opened or is
    // not a regular file (a folder, for instance).
    bool Open(const std::filesystem::path& path);

    // Keeps memory bounded whatever a line's length: a line longer than the
    // block is cut as it is read, each field to its first `fieldBytes` bytes
    // and the line to its first `fields` fields (commas kept between them),
    // so that only what a reader of the fields uses is held. Lines within
    // the block are returned whole; callers cut their fields the same way
    // (CutField) for the same result at any block size.
    void CutLongLines(std::size_t fieldBytes, std::size_t fields, FieldCut cut = FieldCut::Text);

    // The next line without its line end and without carriage returns. A line
    // is returned whole whatever its length, unless long lines are cut. The
    // view stays valid until the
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
    // True when reading ended because a stop was requested (a signal), which
    // is seen between the blocks of however long a line.
    bool Stopped() const { return stopped_; }
    // True when reading ended because a line needed more memory than was left.
    bool OutOfMemory() const { return outOfMemory_; }
    // True when the file is still the one opened, with the size and
    // modification time it had then: nobody cut, grew or replaced it.
    bool Unchanged() const;
    // Bytes of the file consumed so far, and the file's size when opened; for
    // progress reports.
    std::uint64_t BytesConsumed() const { return consumed_; }
    std::uint64_t FileSize() const { return size_; }

private:
    // The next line without its line feed, or all whole lines with theirs.
    bool Take(std::string_view& piece, bool wholeLines);
    bool Fill();
    // Cuts the unfinished line's bytes from `from` to `to` in place; the new end.
    std::size_t Cut(std::size_t from, std::size_t to);

    std::FILE* file_ = nullptr;
    std::size_t blockBytes_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0; // first unconsumed byte in buffer_
    std::size_t end_ = 0; // one past the last valid byte in buffer_
    bool eof_ = false; // no more bytes: end of file or Ctrl-Z seen
    bool failed_ = false;
    bool stopped_ = false;
    bool outOfMemory_ = false;
    std::size_t cutFieldBytes_ = static_cast<std::size_t>(-1);
    std::size_t cutFields_ = static_cast<std::size_t>(-1);
    FieldCut cut_ = FieldCut::Text;
    // Of the unfinished line once it is cut: the end of its cut bytes, its
    // commas kept and the bytes kept of its last field.
    bool cutting_ = false;
    std::size_t cutTo_ = 0;
    std::size_t cutCommas_ = 0;
    std::size_t cutKept_ = 0;
    std::filesystem::path path_;
    filesystem::FileIdentity identity_;
    std::uint64_t consumed_ = 0;
    std::uint64_t size_ = 0;
};

// The bytes of a field that CutLongLines keeps of it.
inline std::string_view CutField(
    std::string_view field, std::size_t fieldBytes, FieldCut cut = FieldCut::Text)
{
    if (cut == FieldCut::Number) {
        while (!field.empty() && IsBlankOrTab(field.front()))
            field.remove_prefix(1);
    }
    return field.substr(0, fieldBytes);
}

// Tells `progress` how far a reader of the source has come: once for each new
// count of bytes, against the size the source had at opening, or the count
// where the source grew since. Returns false when `progress` says stop.
class ReadProgress {
public:
    ReadProgress(const Progress& progress, const LineReader& reader)
        : progress_(progress)
        , reader_(reader)
    {
    }

    bool operator()(std::uint64_t done)
    {
        if (!progress_ || done == reported_)
            return true;
        reported_ = done;
        return progress_(done, std::max(reader_.FileSize(), done));
    }

private:
    const Progress& progress_;
    const LineReader& reader_;
    std::uint64_t reported_ = 0;
};

} // namespace quillon
