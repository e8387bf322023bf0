#include "LineReader.h"

#include "FileSystem.h"
#include "StopRequest.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace quillon {

LineReader::LineReader(std::size_t blockBytes)
    : blockBytes_(std::max<std::size_t>(blockBytes, 1))
{
}

LineReader::~LineReader()
{
    if (file_)
        std::fclose(file_);
}

bool LineReader::Open(const std::filesystem::path& path)
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    begin_ = end_ = 0;
    eof_ = failed_ = stopped_ = outOfMemory_ = false;
    cutting_ = false;
    cutTo_ = 0;
    consumed_ = size_ = 0;
    file_ = filesystem::OpenRegularFileForReading(path, size_);
    if (!file_) {
        eof_ = true;
        return false;
    }
    path_ = path;
    identity_ = filesystem::IdentityOf(file_);
    // Our own buffer does the blocking; a second one in the stream would only copy.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_.resize(blockBytes_);
    return true;
}

void LineReader::CutLongLines(std::size_t fieldBytes, std::size_t fields, FieldCut cut)
{
    cutFieldBytes_ = fieldBytes;
    cutFields_ = std::max<std::size_t>(fields, 1);
    cut_ = cut;
}

bool LineReader::Unchanged() const
{
    return file_ && filesystem::StillTheSameFile(file_, path_, identity_);
}

std::size_t LineReader::Cut(std::size_t from, std::size_t to)
{
    char* const data = buffer_.data();
    std::size_t out = from;
    for (std::size_t in = from; in < to; ++in) {
        if (data[in] == ',') {
            if (++cutCommas_ >= cutFields_) {
                cutKept_ = cutFieldBytes_; // the fields after the last kept one are dropped
                continue;
            }
            data[out++] = ',';
            cutKept_ = 0;
        } else if (cutKept_ == 0 && cut_ == FieldCut::Number && IsBlankOrTab(data[in])) {
            // Still in front of the field's number: passed over.
        } else if (cutKept_ < cutFieldBytes_) {
            data[out++] = data[in];
            ++cutKept_;
        }
    }
    return out;
}

bool LineReader::Next(std::string_view& line)
{
    return Take(line, false);
}

bool LineReader::NextLines(std::string_view& lines)
{
    return Take(lines, true);
}

bool LineReader::ExchangeBuffer(std::vector<char>& spare)
{
    const std::size_t rest = end_ - begin_;
    const std::size_t size = std::max(blockBytes_, rest);
    try {
        // A spare that one long line made large goes back to a block's size.
        if (spare.capacity() > 2 * size)
            std::vector<char>().swap(spare);
        spare.resize(size);
    } catch (const std::bad_alloc&) {
        failed_ = outOfMemory_ = true;
        return false;
    }
    if (rest > 0)
        std::memcpy(spare.data(), buffer_.data() + begin_, rest);
    buffer_.swap(spare);
    begin_ = 0;
    end_ = rest;
    return true;
}

bool LineReader::Take(std::string_view& piece, bool wholeLines)
{
    if (!file_)
        return false;
    std::size_t scanned = begin_;
    for (;;) {
        // Only the bytes read since the last look can hold a new line feed.
        const std::string_view fresh(buffer_.data() + scanned, end_ - scanned);
        // Once the file is read to its end, every line left is whole. A line
        // that is being cut comes alone.
        const std::size_t found = !wholeLines || cutting_ ? fresh.find('\n')
            : eof_                                        ? std::string_view::npos
                                                          : fresh.rfind('\n');
        const bool lineFeed = found != std::string_view::npos;
        if (lineFeed || (cutting_ && eof_ && !failed_)) {
            const std::size_t at = lineFeed ? scanned + found : end_;
            std::size_t lineEnd = at;
            if (cutting_) {
                // The rest of a line being cut is cut too; its line feed
                // follows the cut bytes.
                lineEnd = Cut(cutTo_, at);
                cutting_ = false;
                if (wholeLines && lineFeed)
                    buffer_[lineEnd++] = '\n';
            } else if (wholeLines) {
                ++lineEnd;
            }
            piece = std::string_view(buffer_.data() + begin_, lineEnd - begin_);
            begin_ = lineFeed ? at + 1 : end_;
            return true;
        }
        if (eof_ || failed_) {
            if (failed_ || begin_ == end_)
                return false;
            piece = std::string_view(buffer_.data() + begin_, end_ - begin_); // last line, no line end
            begin_ = end_;
            return true;
        }
        // However long a line, a stop is seen between its blocks.
        if (stop::Requested()) {
            failed_ = stopped_ = true;
            return false;
        }
        // Keep the unfinished line at the front and read more behind it.
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            if (cutting_)
                cutTo_ -= begin_;
            begin_ = 0;
        }
        if (end_ == buffer_.size() && cutFieldBytes_ != static_cast<std::size_t>(-1)) {
            // A line longer than the block: from here on it is cut as it comes.
            if (!cutting_) {
                cutting_ = true;
                cutTo_ = cutCommas_ = cutKept_ = 0;
            }
            cutTo_ = end_ = Cut(cutTo_, end_);
        }
        scanned = end_;
        if (end_ == buffer_.size()) {
            // A line is held whole; one larger than the memory left is a
            // read failure, not the end of the program.
            try {
                buffer_.resize(buffer_.size() * 2);
            } catch (const std::bad_alloc&) {
                failed_ = outOfMemory_ = true;
                return false;
            }
        }
        if (!Fill())
            return false;
    }
}

bool LineReader::Fill()
{
    char* const start = buffer_.data() + end_;
    const std::size_t wanted = buffer_.size() - end_;
    std::size_t got = std::fread(start, 1, wanted, file_);
    consumed_ += got;
    if (got < wanted) {
        if (std::ferror(file_)) {
            failed_ = true;
            return false;
        }
        eof_ = true;
    }
    // A Ctrl-Z ends the text: nothing behind it is read.
    if (const void* ctrlZ = std::memchr(start, kEndOfText, got)) {
        got = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - start);
        eof_ = true;
    }
    // Carriage returns are dropped wherever they stand, as a text-mode read does.
    char* const stop = start + got;
    char* out = static_cast<char*>(std::memchr(start, '\r', got));
    if (out) {
        for (const char* in = out; in < stop;) {
            const char* cr
                = static_cast<const char*>(std::memchr(in, '\r', static_cast<std::size_t>(stop - in)));
            const char* pieceEnd = cr ? cr : stop;
            const std::size_t piece = static_cast<std::size_t>(pieceEnd - in);
            std::memmove(out, in, piece);
            out += piece;
            in = cr ? cr + 1 : stop;
        }
        got = static_cast<std::size_t>(out - start);
    }
    end_ += got;
    return true;
}

} // namespace quillon
