#include "SelectedExport.h"

#include "FileSystem.h"
#include "OutputName.h"
#include "SelectedExportDetail.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string_view>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QUILLON_HAVE_SSE2 1
#endif

// A second quick road for x86-64 processors with AVX2, BMI2 and POPCNT,
// chosen when the program runs; GCC and Clang compile it from the same
// source under a target option.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLON_HAVE_AVX2_ROAD 1
#if defined(__clang__)
#define QUILLON_BEGIN_AVX2_ROAD                                                                              \
    _Pragma("clang attribute push(__attribute__((target(\"avx2,bmi,bmi2,popcnt\"))), apply_to = function)")
#define QUILLON_END_AVX2_ROAD _Pragma("clang attribute pop")
#else
#define QUILLON_BEGIN_AVX2_ROAD _Pragma("GCC push_options") _Pragma("GCC target(\"avx2,bmi,bmi2,popcnt\")")
#define QUILLON_END_AVX2_ROAD _Pragma("GCC pop_options")
#endif
#endif

namespace quillon {

namespace {

// For each byte value, the positions of its set bits in order.
constexpr auto kBitsOfByte = [] {
    std::array<std::array<unsigned char, 8>, 256> table {};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned found = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((value >> bit) & 1)
                table[value][found++] = static_cast<unsigned char>(bit);
        }
    }
    return table;
}();

// The position of set bit number `index` (from 0, lowest first) of `bits`,
// which has more set bits than `index`. Branch-free: byte sums of the bits,
// their running totals by one multiplication, the byte where the total
// passes `index`, and the bit inside that byte from a table.
inline unsigned SelectBit(std::uint64_t bits, unsigned index)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t sums = bits - ((bits >> 1) & 0x5555555555555555ULL);
    sums = (sums & 0x3333333333333333ULL) + ((sums >> 2) & 0x3333333333333333ULL);
    sums = (sums + (sums >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    const std::uint64_t totals = sums * ones; // byte i: set bits in bytes 0 to i (64 at most)
    // High bit of byte i set when that total is `index` or less.
    const std::uint64_t atOrBelow = ~((totals | highs) - (index + 1) * ones) & highs;
    const auto byte = static_cast<unsigned>(((atOrBelow >> 7) * ones) >> 56);
    const auto before = static_cast<unsigned>(((totals << 8) >> (8 * byte)) & 0xFF);
    return 8 * byte + kBitsOfByte[(bits >> (8 * byte)) & 0xFF][index - before];
}

// The high bit of each byte of `word` that equals `byte`, exactly (no false
// hits from borrows between bytes).
inline std::uint64_t HighBitsWhereEqual(std::uint64_t word, unsigned char byte)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = word ^ (0x0101010101010101ULL * byte);
    return ~(((x & low7) + low7) | x | low7);
}

// Gathers the high bit of byte k into bit k.
inline std::uint64_t GatherHighBits(std::uint64_t highBits)
{
    return ((highBits >> 7) * 0x0102040810204080ULL) >> 56;
}

// Eight bytes at a time in a 64-bit word, for processors without SSE2.
inline detail::FieldMasks ScanMasksWordwise(const char* p)
{
    if constexpr (std::endian::native != std::endian::little) {
        return detail::ScanFieldMasksBytewise(p);
    } else {
        detail::FieldMasks masks;
        for (int i = 0; i < 8; ++i) {
            std::uint64_t word;
            std::memcpy(&word, p + 8 * i, 8);
            masks.commas |= GatherHighBits(HighBitsWhereEqual(word, ',')) << (8 * i);
            masks.lineFeeds |= GatherHighBits(HighBitsWhereEqual(word, '\n')) << (8 * i);
            masks.returns |= GatherHighBits(HighBitsWhereEqual(word, '\r')) << (8 * i);
        }
        return masks;
    }
}

#ifdef QUILLON_HAVE_SSE2

// The 16 bits of one 16-byte compare, placed at `shift`.
inline std::uint64_t MaskBits(__m128i hits, int shift)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(hits))) << shift;
}

inline detail::FieldMasks ScanMasks(const char* p)
{
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    detail::FieldMasks masks;
    masks.commas = MaskBits(_mm_cmpeq_epi8(a, comma), 0) | MaskBits(_mm_cmpeq_epi8(b, comma), 16)
        | MaskBits(_mm_cmpeq_epi8(c, comma), 32) | MaskBits(_mm_cmpeq_epi8(d, comma), 48);
    masks.lineFeeds = MaskBits(_mm_cmpeq_epi8(a, lineFeed), 0) | MaskBits(_mm_cmpeq_epi8(b, lineFeed), 16)
        | MaskBits(_mm_cmpeq_epi8(c, lineFeed), 32) | MaskBits(_mm_cmpeq_epi8(d, lineFeed), 48);
    masks.returns = MaskBits(_mm_cmpeq_epi8(a, carriageReturn), 0)
        | MaskBits(_mm_cmpeq_epi8(b, carriageReturn), 16) | MaskBits(_mm_cmpeq_epi8(c, carriageReturn), 32)
        | MaskBits(_mm_cmpeq_epi8(d, carriageReturn), 48);
    return masks;
}

#else

inline detail::FieldMasks ScanMasks(const char* p)
{
    return ScanMasksWordwise(p);
}

#endif

} // namespace

namespace detail {

unsigned SelectSetBit(std::uint64_t bits, unsigned index)
{
    return SelectBit(bits, index);
}

FieldMasks ScanFieldMasksWordwise(const char* p)
{
    return ScanMasksWordwise(p);
}

FieldMasks ScanFieldMasksBytewise(const char* p)
{
    FieldMasks masks;
    for (int i = 0; i < 64; ++i) {
        if (p[i] == ',')
            masks.commas |= std::uint64_t { 1 } << i;
        if (p[i] == '\n')
            masks.lineFeeds |= std::uint64_t { 1 } << i;
        if (p[i] == '\r')
            masks.returns |= std::uint64_t { 1 } << i;
    }
    return masks;
}

} // namespace detail

namespace {

constexpr char kCtrlZ = 0x1A;
constexpr std::uint64_t kHeaderLines = 4;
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

class ColumnExtractor;

// The quick road over the whole lines of a block from `begin` (a line start)
// to `size`.
using QuickRoad = void (*)(ColumnExtractor&, const char* data, std::size_t begin, std::size_t size);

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
// state the blocks share: the line's column, whether it has a byte yet, and
// its number. A field or a line may so span any number of blocks, and memory
// stays the two buffers whatever the length of a line.
//
// Output of a line: each marked field followed by a comma, the last comma
// replaced by CR LF. The field-by-field road writes a comma in front of each
// marked field instead; at the hand-over from the quick road a comma that
// no marked field follows yet is taken back.
class ColumnExtractor {
public:
    ColumnExtractor(
        const std::vector<bool>& selected, OutputFile& output, std::size_t outputBytes, QuickRoad road)
        : output_(output)
        , count_(selected.size())
        , usable_(std::max<std::size_t>(outputBytes, 64))
        , buffer_(new char[usable_ + kOutputSlack]) // touched only as far as it fills
        , road_(road)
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

    // `data` holds `size` bytes of the source, with kScanSlack readable bytes behind them.
    void Block(const char* data, std::size_t size)
    {
        std::size_t pos = 0;
        if (column_ != 0 || lineHasBytes_) {
            const void* lineFeed = std::memchr(data, '\n', size);
            pos = lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data) + 1 : size;
            FieldByField(data, 0, pos);
        }
        if (pos < size)
            road_(*this, data, pos, size);
    }

    // The end of the source: a last line without a line end still counts.
    bool Finish()
    {
        if (lineHasBytes_)
            EndLine();
        Flush();
        return !failed_;
    }

    bool Failed() const { return failed_; }

    // For the quick road (SelectedExportRoad.inc), compiled once for every
    // processor and once for those with AVX2.
    std::size_t Clamped(std::size_t column) const { return column < count_ ? column : count_; }
    bool IsSelected(std::size_t column) const { return selected_[Clamped(column)] != 0; }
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

    // The end of a line on the quick road: the current field was written
    // without its comma.
    char* EndWholeLine(char* out, std::size_t column, const char* line, std::size_t length)
    {
        ++lineNumber_;
        // A data row with nothing in it carries no values; the header lines
        // always go out so that the file keeps its four-line header.
        if (lineNumber_ > kHeaderLines && column == 0 && OnlyCarriageReturns(line, length))
            return out;
        // The current column and every marked column the line lacks get a
        // comma (empty fields); the last comma becomes the line end.
        std::size_t commas = selectedAfter_[Clamped(column)] + (IsSelected(column) ? 1 : 0);
        if (commas <= 16 && Room(out) >= 18) {
            std::memcpy(out, ",,,,,,,,,,,,,,,,", 16);
            out += commas;
            commas = 0;
        }
        while (commas + 2 > Room(out)) {
            const std::size_t now = std::min(commas, Room(out));
            std::memset(out, ',', now);
            out = FlushKeepingLast(out + now);
            commas -= now;
        }
        std::memset(out, ',', commas);
        out += commas;
        if (selectedCount_ > 0)
            --out;
        out[0] = '\r';
        out[1] = '\n';
        return out + 2;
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

    // Free bytes of the usable part of the output buffer from `out` on.
    std::size_t Room(const char* out) const
    {
        const char* const end = buffer_.get() + usable_;
        return out < end ? static_cast<std::size_t>(end - out) : 0;
    }

    char* FlushAll(char* out)
    {
        used_ = static_cast<std::size_t>(out - buffer_.get());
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

    OutputFile& output_;
    std::size_t count_; // columns of the table
    std::size_t usable_; // output bytes gathered before a write
    std::vector<unsigned char> selected_; // count_ + 1 flags
    std::vector<std::size_t> selectedAfter_;
    std::vector<std::size_t> nextSelected_;
    std::size_t selectedCount_ = 0;
    std::size_t firstSelected_ = 0;
    std::size_t skipFrom_ = 1;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::size_t column_ = 0;
    bool lineHasBytes_ = false;
    std::uint64_t lineNumber_ = 0;
    bool failed_ = false;
    QuickRoad road_;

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
            if (!lineHasBytes_) {
                // The start of a line: carriage returns vanish, and a line
                // feed before any other byte ends an empty line.
                const char byte = data[pos];
                if (byte == '\r' || byte == '\n') {
                    ++pos;
                    if (byte == '\n')
                        EndLine();
                    continue;
                }
                lineHasBytes_ = true;
            }
            if (!loaded || pos >= base + 64) {
                base = pos;
                const detail::FieldMasks masks = ScanMasks(data + base);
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

            if (column_ >= skipFrom_) {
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

            if (IsSelected(column_)) {
                // Copy the field's bytes up to its comma, line feed or carriage return.
                const std::uint64_t ends = commas | lineEnds;
                if (ends == 0) {
                    Append(data + pos, windowEnd - pos);
                    pos = windowEnd;
                    continue;
                }
                const std::size_t at = ByteAfter(base, ends) - 1;
                Append(data + pos, at - pos);
                pos = at + 1;
                if (data[at] == ',')
                    NextColumn(1);
                else if (data[at] == '\n')
                    EndLine();
                continue;
            }

            // An unmarked column: count commas up to the next marked column,
            // within this line (up to its first line-end byte).
            const std::size_t wanted = nextSelected_[Clamped(column_)] - column_;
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
            column_ += passed;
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
        column_ += commas;
        if (column_ != firstSelected_ && IsSelected(column_))
            Append(",", 1);
    }

    // The end of a line on the field-by-field road: the marked columns the
    // line lacks are written as empty fields.
    void EndLine()
    {
        ++lineNumber_;
        if (lineHasBytes_ || lineNumber_ <= kHeaderLines) {
            std::size_t owed = selectedAfter_[Clamped(column_)];
            if (firstSelected_ > column_ && owed > 0)
                --owed; // the first marked field has no comma in front
            for (std::size_t i = 0; i < owed; ++i)
                Append(",", 1);
            Append("\r\n", 2);
        }
        column_ = 0;
        lineHasBytes_ = false;
    }

    void Append(const char* bytes, std::size_t count)
    {
        char* const out = buffer_.get() + used_;
        used_ = static_cast<std::size_t>(PutLong(out, bytes, count) - buffer_.get());
    }

    void Flush()
    {
        if (used_ > 0 && !output_.Write(std::string_view(buffer_.get(), used_)))
            failed_ = true;
        used_ = 0;
    }
};

// The quick road for every processor.
namespace generic {

inline detail::FieldMasks ScanWindow(const char* p)
{
    return ScanMasks(p);
}

// Bits set in a 64-bit word, without the popcount instruction that the
// baseline x86-64 processor lacks.
inline unsigned CountBits(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
}

#include "SelectedExportRoad.inc"

} // namespace generic

#ifdef QUILLON_HAVE_AVX2_ROAD

QUILLON_BEGIN_AVX2_ROAD

// The quick road for processors with AVX2: a window in two 32-byte compares,
// bit counts and scans in single instructions.
namespace avx2 {

inline std::uint64_t MaskBits(__m256i low, __m256i high, __m256i byte)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte)))
        | static_cast<std::uint64_t>(
              static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte))))
        << 32;
}

inline detail::FieldMasks ScanWindow(const char* p)
{
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    detail::FieldMasks masks;
    masks.commas = MaskBits(low, high, _mm256_set1_epi8(','));
    masks.lineFeeds = MaskBits(low, high, _mm256_set1_epi8('\n'));
    masks.returns = MaskBits(low, high, _mm256_set1_epi8('\r'));
    return masks;
}

inline unsigned CountBits(std::uint64_t x)
{
    return static_cast<unsigned>(__builtin_popcountll(x));
}

#include "SelectedExportRoad.inc"

} // namespace avx2

QUILLON_END_AVX2_ROAD

bool ProcessorHasAvx2Road()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")
        && __builtin_cpu_supports("popcnt");
}

#endif

QuickRoad ChooseRoad(detail::Road road)
{
#ifdef QUILLON_HAVE_AVX2_ROAD
    static const bool hasAvx2 = ProcessorHasAvx2Road();
    if (road == detail::Road::Best && hasAvx2)
        return avx2::WholeLines;
#endif
    (void)road;
    return generic::WholeLines;
}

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

ExportResult Refusal(Message message)
{
    return { ExportStatus::Refused, std::move(message) };
}

} // namespace

namespace detail {

ExportResult ExportSelectedChannelsInBlocks(const std::filesystem::path& source,
    const std::vector<bool>& selected, const OutputTarget& output, const Progress& progress,
    std::size_t blockBytes, std::size_t outputBytes, Road road)
{
    blockBytes = std::max<std::size_t>(blockBytes, 1);
    const std::filesystem::path outputName = output.standardOutput ? std::filesystem::path("-") : output.path;
    // Opening the output with O_TRUNC semantics would empty the source itself.
    if (!output.standardOutput && NamesSourceFile(output.path, source))
        return Refusal(messages::SourceOverwrite());

    // The source is opened and its first block read before anything is created.
    SourceFile in;
    std::uint64_t total = 0;
    in.file = filesystem::OpenRegularFileForReading(source, total);
    if (!in.file)
        return Refusal(messages::SourceReadFailed(source));
    std::setvbuf(in.file, nullptr, _IONBF, 0);
    // A small file needs no large block; one byte more than its size lets
    // the first read see the end of the file.
    if (total < blockBytes)
        blockBytes = static_cast<std::size_t>(total) + 1;
    const std::unique_ptr<char[]> buffer(new char[blockBytes + kScanSlack]);
    char* const block = buffer.get();
    std::size_t got = 0;
    if (!ReadBlock(in.file, block, blockBytes, got))
        return Refusal(messages::SourceReadFailed(source));

    OutputFile out;
    if (!out.Open(output))
        return Refusal(messages::OutputWriteFailed(outputName));
    ColumnExtractor extractor(selected, out, outputBytes, ChooseRoad(road));
    std::uint64_t done = 0;
    for (;;) {
        done += got;
        bool ended = got < blockBytes;
        // A Ctrl-Z ends the text: nothing behind it is copied.
        std::size_t size = got;
        if (const void* ctrlZ = std::memchr(block, kCtrlZ, got)) {
            size = static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - block);
            ended = true;
        }
        extractor.Block(block, size);
        if (extractor.Failed()) {
            out.Abandon();
            return Refusal(messages::OutputWriteFailed(outputName));
        }
        if (progress && !progress(done, std::max(total, done))) {
            out.Abandon();
            return { ExportStatus::Cancelled, std::nullopt };
        }
        if (ended)
            break;
        if (!ReadBlock(in.file, block, blockBytes, got)) {
            out.Abandon();
            return Refusal(messages::SourceReadFailed(source));
        }
    }
    if (!extractor.Finish() || !out.Commit()) {
        out.Abandon();
        return Refusal(messages::OutputWriteFailed(outputName));
    }
    return { ExportStatus::Done, std::nullopt };
}

} // namespace detail

namespace detail {

FieldMasks ScanFieldMasks(const char* p, Road road)
{
#ifdef QUILLON_HAVE_AVX2_ROAD
    if (road == Road::Best && ProcessorHasAvx2Road())
        return avx2::ScanWindow(p);
#endif
    (void)road;
    return generic::ScanWindow(p);
}

} // namespace detail

ExportResult ExportSelectedChannels(const std::filesystem::path& source, const std::vector<bool>& selected,
    const OutputTarget& output, const Progress& progress)
{
    return detail::ExportSelectedChannelsInBlocks(
        source, selected, output, progress, detail::kExportBlockBytes, detail::kExportOutputBytes);
}

} // namespace quillon
