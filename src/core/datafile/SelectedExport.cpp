#include "SelectedExport.h"

#include "ByteScan.h"
#include "DataFile.h"
#include "ExportOpening.h"
#include "FileSystem.h"
#include "LineReader.h"
#include "SelectedExportDetail.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace quillon {

namespace {

// The scan reads whole 64-byte windows, and short fields are copied 16 bytes
// at a time; the block keeps this much readable slack behind its end.
constexpr std::size_t kScanSlack = 64;
// Room kept free in the output buffer at the start of each window: the short
// fields, commas and the 16-byte copies of one window fit in it.
constexpr std::size_t kOutputSlack = 512;

bool OnlyCarriageReturns(const char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] != '\r')
            return false;
    }
    return true;
}

// Which columns are marked, and what the roads need to know of that at every
// column; fixed once made.
class SelectionTables {
public:
    explicit SelectionTables(const std::vector<bool>& selected)
        : count_(selected.size())
    {
        // Index count_ stands for every column past the table: never marked.
        selected_.assign(count_ + 1, 0);
        for (std::size_t i = 0; i < count_; ++i)
            selected_[i] = selected[i] ? 1 : 0;
        firstSelected_ = count_;
        std::size_t last = count_;
        for (std::size_t i = 0; i < count_; ++i) {
            if (selected_[i]) {
                if (firstSelected_ == count_)
                    firstSelected_ = i;
                last = i;
                ++selectedCount_;
            }
        }
        // Past the last marked column nothing of the line is written, and a
        // comma has been seen, so the line has a byte.
        skipFrom_ = last < count_ ? last + 1 : 1;
        // Per column c: the marked columns after it, and the next one (a
        // column no line reaches when there is none).
        selectedAfter_.assign(count_ + 1, 0);
        nextSelected_.assign(count_ + 1, static_cast<std::size_t>(-1));
        for (std::size_t c = count_; c-- > 0;) {
            selectedAfter_[c] = selectedAfter_[c + 1] + selected_[c + 1];
            nextSelected_[c] = selected_[c + 1] ? c + 1 : nextSelected_[c + 1];
        }
    }

    // Columns of the table.
    std::size_t Count() const { return count_; }
    // Every column past the table counts as the one after the last.
    std::size_t Clamped(std::size_t column) const { return column < count_ ? column : count_; }
    bool IsSelected(std::size_t column) const { return selected_[Clamped(column)] != 0; }
    // Count() + 1 flags, 1 for a marked column; indexed by a clamped column.
    const unsigned char* Marks() const { return selected_.data(); }
    // Per clamped column, the next marked one.
    const std::size_t* NextMarked() const { return nextSelected_.data(); }
    std::size_t NextMarkedAfter(std::size_t column) const { return nextSelected_[Clamped(column)]; }
    // How many marked columns follow `column`.
    std::size_t MarkedAfter(std::size_t column) const { return selectedAfter_[Clamped(column)]; }
    std::size_t MarkedCount() const { return selectedCount_; }
    // The first marked column, or Count() when none is.
    std::size_t FirstMarked() const { return firstSelected_; }
    // From this column on nothing more of a line is written.
    std::size_t SkipFrom() const { return skipFrom_; }

private:
    std::size_t count_;
    std::vector<unsigned char> selected_;
    std::vector<std::size_t> selectedAfter_;
    std::vector<std::size_t> nextSelected_;
    std::size_t selectedCount_ = 0;
    std::size_t firstSelected_ = 0;
    std::size_t skipFrom_ = 1;
};

// The output, gathered in a buffer of `outputBytes` (and slack behind it for
// the 16-byte copies) before each write. The roads write through a pointer
// into it, which they hand back with every call that may flush.
class OutputBuffer {
public:
    OutputBuffer(OutputFile& output, std::size_t outputBytes)
        : output_(output)
        , usable_(std::max<std::size_t>(outputBytes, 64))
        , buffer_(new char[usable_ + kOutputSlack]) // touched only as far as it fills
    {
    }

    char* Start() const { return buffer_.get(); }
    // Where the usable part ends; the buffer stays where it is across writes.
    char* End() const { return buffer_.get() + usable_; }
    // Where the next byte goes, between two calls of the roads.
    char* Cursor() const { return buffer_.get() + used_; }
    void SetCursor(char* out) { used_ = static_cast<std::size_t>(out - buffer_.get()); }

    // Free bytes of the usable part from `out` on.
    std::size_t Room(const char* out) const
    {
        const char* const end = End();
        return out < end ? static_cast<std::size_t>(end - out) : 0;
    }

    // A marked field without its comma (the last of a line); short ones are
    // copied 16 bytes at once.
    char* PutLast(char* out, const char* bytes, std::size_t length)
    {
        if (length <= 16) {
            std::memcpy(out, bytes, 16);
            return out + length;
        }
        return PutLong(out, bytes, length);
    }

    // A marked field and its comma; short ones are copied 16 bytes at once.
    char* PutField(char* out, const char* bytes, std::size_t length)
    {
        if (length <= 16) {
            std::memcpy(out, bytes, 16);
            out[length] = ',';
            return out + length + 1;
        }
        out = PutLong(out, bytes, length);
        *out = ',';
        return out + 1;
    }

    // Copies a field of any length; flushes first when it does not fit,
    // writes it straight through when it is larger than the buffer.
    char* PutLong(char* out, const char* bytes, std::size_t length)
    {
        if (length > Room(out)) {
            out = FlushAll(out);
            if (length > Room(out)) {
                if (!output_.Write(std::string_view(bytes, length)))
                    failed_ = true;
                return out;
            }
        }
        std::memcpy(out, bytes, length);
        return out + length;
    }

    char* FlushAll(char* out)
    {
        SetCursor(out);
        Flush();
        return buffer_.get();
    }

    // On the quick road the last byte written may be a comma that the line's
    // end takes back: it stays in the buffer.
    char* FlushKeepingLast(char* out)
    {
        if (out == buffer_.get())
            return out;
        const char last = out[-1];
        out = FlushAll(out - 1);
        *out = last;
        return out + 1;
    }

    // Appends at the cursor.
    void Append(const char* bytes, std::size_t count) { SetCursor(PutLong(Cursor(), bytes, count)); }

    void Flush()
    {
        if (used_ > 0 && !output_.Write(std::string_view(buffer_.get(), used_)))
            failed_ = true;
        used_ = 0;
    }

    bool Failed() const { return failed_; }

private:
    OutputFile& output_;
    std::size_t usable_; // output bytes gathered before a write
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

// Where the export stands in the source's lines between two blocks.
struct LineCursor {
    std::size_t column = 0; // the column of the field being read
    bool lineHasBytes = false; // the line so far holds more than carriage returns
    std::uint64_t lineNumber = 0; // lines ended so far
};

// Where the quick road stands inside a block.
struct RoadPosition {
    char* out; // the next output byte
    std::size_t column; // the column of the field being read
    std::size_t lineStart; // where the current line began in the block
    std::size_t fieldStart; // where the current field began
};

// The end of a line on the quick road: the field that ends it was written
// without its comma. The current column and every marked column the line
// lacks get a comma (empty fields); the last comma becomes the line end.
char* EndWholeLine(const SelectionTables& tables, OutputBuffer& buffer, LineCursor& cursor, char* out,
    std::size_t column, const char* line, std::size_t length)
{
    ++cursor.lineNumber;
    // A data row with nothing in it carries no values; the header lines
    // always go out so that the file keeps its four-line header.
    if (cursor.lineNumber > kHeaderLines && column == 0 && OnlyCarriageReturns(line, length))
        return out;
    std::size_t commas = tables.MarkedAfter(column) + (tables.IsSelected(column) ? 1 : 0);
    if (commas <= 16 && buffer.Room(out) >= 18) {
        std::memcpy(out, ",,,,,,,,,,,,,,,,", 16);
        out += commas;
        commas = 0;
    }
    while (commas + 2 > buffer.Room(out)) {
        const std::size_t now = std::min(commas, buffer.Room(out));
        std::memset(out, ',', now);
        out = buffer.FlushKeepingLast(out + now);
        commas -= now;
    }
    std::memset(out, ',', commas);
    out += commas;
    if (tables.MarkedCount() > 0)
        --out;
    out[0] = '\r';
    out[1] = '\n';
    return out + 2;
}

// The quick road over the whole lines of a block from `begin` (a line start)
// to `size`; it leaves the line open at the block's end to the cursor.
using QuickRoad = void (*)(const SelectionTables& tables, OutputBuffer& buffer, LineCursor& cursor,
    const char* data, std::size_t begin, std::size_t size);

// The quick road for every processor.
namespace generic_road {

using scan::generic::CountBits;
using scan::generic::FieldMasks64;

#include "SelectedExportRoad.inc"

} // namespace generic_road

#ifdef QUILLON_HAVE_AVX2_ROAD

QUILLON_BEGIN_AVX2_ROAD

// The quick road for processors with AVX2: a window in two 32-byte compares,
// bit counts in single instructions.
namespace avx2_road {

using scan::avx2::CountBits;
using scan::avx2::FieldMasks64;

#include "SelectedExportRoad.inc"

} // namespace avx2_road

QUILLON_END_AVX2_ROAD

#endif

QuickRoad ChooseRoad(detail::Road road)
{
#ifdef QUILLON_HAVE_AVX2_ROAD
    if (road == detail::Road::Best && scan::ProcessorHasAvx2())
        return avx2_road::WholeLines;
#endif
    (void)road;
    return generic_road::WholeLines;
}

// Turns the source's bytes, block by block, into the output's bytes.
//
// Lines that start inside a block take the quick road (SelectedExportRoad.inc)
// a 64-byte window at a time: the window's commas are counted, which tells
// the columns whose fields end in it, and only the marked ones among those
// are found and copied (16 bytes at a time). A window without line ends and
// without a marked field is passed over. A carriage return anywhere but
// before a line feed splits a field; a window that holds one is taken comma
// by comma instead.
//
// A line that straddles a block boundary is finished field by field with the
// state the blocks share (the LineCursor): the line's column, whether it has
// a byte yet, and its number. A field or a line may so span any number of
// blocks, and memory stays the two buffers whatever the length of a line.
//
// Output of a line: each marked field followed by a comma, the last comma
// replaced by CR LF. The field-by-field road writes a comma in front of each
// marked field instead; at the hand-over from the quick road a comma that
// no marked field follows yet is taken back.
class ColumnExtractor {
public:
    ColumnExtractor(
        const std::vector<bool>& selected, OutputFile& output, std::size_t outputBytes, QuickRoad road)
        : tables_(selected)
        , buffer_(output, outputBytes)
        , road_(road)
    {
    }

    // `data` holds `size` bytes of the source, with kScanSlack readable bytes behind them.
    void Block(const char* data, std::size_t size)
    {
        std::size_t pos = 0;
        if (cursor_.column != 0 || cursor_.lineHasBytes) {
            const void* lineFeed = std::memchr(data, '\n', size);
            pos = lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data) + 1 : size;
            FieldByField(data, 0, pos);
        }
        if (pos < size)
            road_(tables_, buffer_, cursor_, data, pos, size);
    }

    // The end of the source: a last line without a line end still counts.
    bool Finish()
    {
        if (cursor_.lineHasBytes)
            EndLine();
        buffer_.Flush();
        return !buffer_.Failed();
    }

    bool Failed() const { return buffer_.Failed(); }

private:
    // The field-by-field road over [begin, end), from any state.
    void FieldByField(const char* data, std::size_t begin, std::size_t end)
    {
        // The 64-byte window of the source whose field ends are known.
        std::size_t base = begin;
        std::uint64_t windowCommas = 0;
        std::uint64_t windowLineEnds = 0; // line feeds and carriage returns
        bool loaded = false;
        std::size_t pos = begin;
        while (pos < end) {
            if (!cursor_.lineHasBytes) {
                // The start of a line: carriage returns vanish, and a line
                // feed before any other byte ends an empty line.
                const char byte = data[pos];
                if (byte == '\r' || byte == '\n') {
                    ++pos;
                    if (byte == '\n')
                        EndLine();
                    continue;
                }
                cursor_.lineHasBytes = true;
            }
            if (!loaded || pos >= base + 64) {
                base = pos;
                const scan::FieldMasks masks = scan::generic::FieldMasks64(data + base);
                windowCommas = masks.commas;
                windowLineEnds = masks.lineFeeds | masks.returns;
                if (end - base < 64) {
                    const std::uint64_t inside = (std::uint64_t { 1 } << (end - base)) - 1;
                    windowCommas &= inside;
                    windowLineEnds &= inside;
                }
                loaded = true;
            }
            const std::uint64_t from = ~std::uint64_t { 0 } << (pos - base);
            const std::uint64_t commas = windowCommas & from;
            const std::uint64_t lineEnds = windowLineEnds & from;
            const std::size_t windowEnd = std::min(base + 64, end);

            if (cursor_.column >= tables_.SkipFrom()) {
                // Nothing more of this line is written: on to its line feed.
                if (lineEnds == 0) {
                    const void* lineFeed = std::memchr(data + windowEnd, '\n', end - windowEnd);
                    if (!lineFeed)
                        return;
                    pos = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data) + 1;
                    EndLine();
                    continue;
                }
                pos = ByteAfter(base, lineEnds);
                if (data[pos - 1] == '\n')
                    EndLine();
                continue;
            }

            if (tables_.IsSelected(cursor_.column)) {
                // Copy the field's bytes up to its comma, line feed or carriage return.
                const std::uint64_t ends = commas | lineEnds;
                if (ends == 0) {
                    buffer_.Append(data + pos, windowEnd - pos);
                    pos = windowEnd;
                    continue;
                }
                const std::size_t at = ByteAfter(base, ends) - 1;
                buffer_.Append(data + pos, at - pos);
                pos = at + 1;
                if (data[at] == ',')
                    NextColumn(1);
                else if (data[at] == '\n')
                    EndLine();
                continue;
            }

            // An unmarked column: count commas up to the next marked column,
            // within this line (up to its first line-end byte).
            const std::size_t wanted = tables_.NextMarkedAfter(cursor_.column) - cursor_.column;
            std::uint64_t candidates = lineEnds != 0 ? commas & ((lineEnds & (~lineEnds + 1)) - 1) : commas;
            std::size_t passed = 0;
            std::uint64_t last = 0;
            while (candidates != 0 && passed < wanted) {
                last = candidates;
                candidates &= candidates - 1;
                ++passed;
            }
            if (passed == wanted) {
                pos = ByteAfter(base, last);
                NextColumn(passed);
                continue;
            }
            cursor_.column += passed;
            if (lineEnds != 0) {
                pos = ByteAfter(base, lineEnds);
                if (data[pos - 1] == '\n')
                    EndLine();
                continue;
            }
            pos = windowEnd;
        }
    }

    // The position after the lowest set bit of a window's mask.
    static std::size_t ByteAfter(std::size_t base, std::uint64_t mask)
    {
        return base + static_cast<std::size_t>(std::countr_zero(mask)) + 1;
    }

    // `commas` commas passed; a marked column that starts here is preceded
    // by a comma unless it is the first marked one.
    void NextColumn(std::size_t commas)
    {
        cursor_.column += commas;
        if (cursor_.column != tables_.FirstMarked() && tables_.IsSelected(cursor_.column))
            buffer_.Append(",", 1);
    }

    // The end of a line on the field-by-field road: the marked columns the
    // line lacks are written as empty fields.
    void EndLine()
    {
        ++cursor_.lineNumber;
        if (cursor_.lineHasBytes || cursor_.lineNumber <= kHeaderLines) {
            std::size_t owed = tables_.MarkedAfter(cursor_.column);
            if (tables_.FirstMarked() > cursor_.column && owed > 0)
                --owed; // the first marked field has no comma in front
            for (std::size_t i = 0; i < owed; ++i)
                buffer_.Append(",", 1);
            buffer_.Append("\r\n", 2);
        }
        cursor_.column = 0;
        cursor_.lineHasBytes = false;
    }

    const SelectionTables tables_;
    OutputBuffer buffer_;
    LineCursor cursor_;
    QuickRoad road_;
};

struct SourceFile {
    std::FILE* file = nullptr;
    ~SourceFile()
    {
        if (file)
            std::fclose(file);
    }
};

// Fills the block as far as the file goes. False on a read error.
bool ReadBlock(std::FILE* file, char* block, std::size_t blockBytes, std::size_t& got)
{
    got = std::fread(block, 1, blockBytes, file);
    // The window scans read past the bytes read; they find zeros there.
    std::memset(block + got, 0, kScanSlack);
    return got == blockBytes || !std::ferror(file);
}

ExportResult ExtractInBlocks(const std::filesystem::path& source, const std::vector<bool>& selected,
    const OutputTarget& output, const Progress& progress, std::size_t blockBytes, std::size_t outputBytes,
    detail::Road road)
{
    blockBytes = std::max<std::size_t>(blockBytes, 1);

    // The source is opened and its first block read, and both buffers are
    // allocated, before anything is created. The block keeps its size
    // whatever size the source claims at opening: files of /proc say 0.
    SourceFile in;
    std::uint64_t total = 0;
    filesystem::FileIdentity opened;
    const std::unique_ptr<char[]> buffer(new char[blockBytes + kScanSlack]);
    char* const block = buffer.get();
    std::size_t got = 0;
    const auto openSource = [&] {
        in.file = filesystem::OpenRegularFileForReading(source, total);
        if (!in.file)
            return false;
        std::setvbuf(in.file, nullptr, _IONBF, 0);
        opened = filesystem::IdentityOf(in.file);
        return ReadBlock(in.file, block, blockBytes, got);
    };
    OutputFile out;
    ColumnExtractor extractor(selected, out, outputBytes, ChooseRoad(road));
    if (auto refusal = detail::OpenExport(source, output, out, openSource))
        return *refusal;
    const auto abandon = [&out](ExportResult result) {
        out.Abandon();
        return result;
    };
    std::uint64_t done = 0;
    for (;;) {
        done += got;
        bool ended = got < blockBytes;
        // A Ctrl-Z ends the text: nothing behind it is copied.
        std::size_t size = got;
        if (const void* ctrlZ = std::memchr(block, kEndOfText, got)) {
            size = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - block);
            ended = true;
        }
        extractor.Block(block, size);
        if (extractor.Failed())
            return abandon(OutputFailed(out, output));
        if (progress && !progress(done, std::max(total, done)))
            return abandon({ ExportStatus::Cancelled, std::nullopt });
        if (ended)
            break;
        if (!ReadBlock(in.file, block, blockBytes, got))
            return abandon(detail::Refusal(messages::SourceReadFailed(source)));
    }
    // A source cut short or rewritten while it was read gave lines that are
    // not the file's: the old output stays.
    if (!filesystem::StillTheSameFile(in.file, source, opened))
        return abandon(detail::Refusal(messages::SourceChanged(source)));
    if (!extractor.Finish() || !detail::CommitOrHandOver(out, output))
        return abandon(OutputFailed(out, output));
    return { ExportStatus::Done, std::nullopt };
}

} // namespace

namespace detail {

ExportResult ExportSelectedChannelsInBlocks(const std::filesystem::path& source,
    const std::vector<bool>& selected, const OutputTarget& output, const Progress& progress,
    std::size_t blockBytes, std::size_t outputBytes, Road road)
{
    // Whatever was created is removed as the objects go; a shortage of
    // memory is said as such.
    try {
        return ExtractInBlocks(source, selected, output, progress, blockBytes, outputBytes, road);
    } catch (const std::bad_alloc&) {
        return Refusal(messages::OutOfMemory());
    }
}

} // namespace detail

ExportResult ExportSelectedChannels(const std::filesystem::path& source, const std::vector<bool>& selected,
    const OutputTarget& output, const Progress& progress)
{
    return detail::ExportSelectedChannelsInBlocks(
        source, selected, output, progress, detail::kExportBlockBytes, detail::kExportOutputBytes);
}

} // namespace quillon
