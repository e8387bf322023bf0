#include "ConvertedExport.h"

#include "ConfigurationChannels.h"
#include "ConvertedExportDetail.h"
#include "ConvertedExportNumbers.h"
#include "FormulasKernel.h"
#include "LineReader.h"
#include "Numbers.h"
#include "OutputName.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QUILLON_CONVERT_SSE2 1
#endif

namespace quillon {

namespace {

ExportResult Refusal(Message message)
{
    return { ExportStatus::Refused, std::move(message) };
}

// One header line: a cell per formula row, joined by commas.
template <class Cell> void AppendHeaderLine(std::string& out, const FormulaTable& table, Cell&& cell)
{
    for (std::size_t j = 0; j < table.size(); ++j) {
        if (j > 0)
            out.push_back(',');
        cell(out, j, table[j]);
    }
    out += "\r\n";
}

std::string HeaderLines(const FormulaTable& table)
{
    std::string out;
    // The columns of the converted file are numbered in output order,
    // whatever source channels they came from.
    AppendHeaderLine(out, table, [](std::string& line, std::size_t j, const FormulaRow&) {
        line += std::to_string(j + 1);
        line += "CH";
    });
    AppendHeaderLine(
        out, table, [](std::string& line, std::size_t, const FormulaRow& row) { line += row.FormulaName; });
    AppendHeaderLine(
        out, table, [](std::string& line, std::size_t, const FormulaRow& row) { line += row.FormulaMemo; });
    // Units lose their blanks (0x20 only: tabs and the ideographic space 81 40
    // stay; no second byte of a double-byte character is 0x20).
    AppendHeaderLine(out, table, [](std::string& line, std::size_t, const FormulaRow& row) {
        for (const char c : row.FormulaUnit) {
            if (c != ' ')
                line.push_back(c);
        }
    });
    return out;
}

// Turns one data line into one line of results. Only the fields up to the
// highest channel the formulas read are cut out, and every channel read is
// parsed once per line, however many formulas use it.
class LineConverter {
public:
    explicit LineConverter(const FormulaTable& table)
        : table_(table)
    {
        highest_ = static_cast<std::size_t>(std::max<std::int32_t>(HighestChannel(table), 0));
        std::vector<bool> read(highest_ + 1, false);
        for (const FormulaRow& row : table) {
            for (const detail::ChannelUse& use : detail::ChannelsOf(row)) {
                if (use.number >= 1)
                    read[static_cast<std::size_t>(use.number)] = true;
            }
        }
        for (std::size_t k = 1; k <= highest_; ++k) {
            if (read[k])
                channelsRead_.push_back(k);
        }
        // Room for the commas of one 64-byte block past the highest channel.
        commas_.resize(highest_ + 64);
        // The commas around each field read: comma k - 2 starts channel k,
        // comma k - 1 ends it.
        neededCommas_.assign(highest_ / 64 + 2, 0);
        for (const std::size_t k : channelsRead_) {
            for (std::size_t c = k >= 2 ? k - 2 : 0; c <= k - 1; ++c)
                neededCommas_[c / 64] |= std::uint64_t { 1 } << (c % 64);
        }
        values_.assign(highest_ + 1, 0.0);
        // Each cell's fast "%f" text and its comma, then the line end.
        line_.resize(table.size() * (detail::kFixed6FastBytes + 1) + 2);
    }

    // Appends the line of results; false, with nothing appended, for a data
    // line without fields (empty, or only blanks and tabs).
    bool Convert(std::string_view line, std::string& out)
    {
        if (!FindCommas(line))
            return false;
        for (const std::size_t k : channelsRead_)
            values_[k] = ReadReal(Field(line, k));
        const std::size_t highest = highest_;
        const double* values = values_.data();
        const auto value = [values, highest](std::int32_t channel) {
            return channel >= 1 && static_cast<std::size_t>(channel) <= highest ? values[channel] : 0.0;
        };
        // The cells are written straight into the line buffer, which holds
        // the longest fast "%f" text of every cell; a cell that needs the
        // general formatting flushes what is gathered and goes to `out`.
        char* const begin = line_.data();
        char* p = begin;
        for (std::size_t j = 0; j < table_.size(); ++j) {
            if (j > 0)
                *p++ = ',';
            const FormulaResult result = detail::EvaluateFormulaWith(table_[j], value);
            if (!result) {
                *p++ = '0'; // kind X's zero denominator
                continue;
            }
            char* const end = detail::WriteFixed6(p, *result);
            if (end != nullptr) {
                p = end;
                continue;
            }
            out.append(begin, p);
            p = begin;
            AppendFixed(out, *result, 6);
        }
        *p++ = '\r';
        *p++ = '\n';
        out.append(begin, p);
        return true;
    }

private:
    // Finds the commas around the channels read, counting all commas up to
    // the one that ends the highest channel read (and perhaps a few more).
    // The trimmed split numbers its fields by the commas as well and only
    // drops blanks, tabs and line feeds in front of them, which the number
    // reading skips anyway. False when the line has no field at all (empty,
    // or only blanks and tabs: lines from the line reader hold no line feed).
    bool FindCommas(std::string_view line)
    {
        const char* const data = line.data();
        const std::size_t size = line.size();
        const std::size_t wanted = highest_;
        std::size_t* const commas = commas_.data();
        std::size_t count = 0;
        std::size_t pos = 0;
        // A block is taken whole: up to 64 commas past `wanted`, for which
        // `commas_` has room. A block whose commas are all between fields
        // that are not read is only counted.
        const auto take = [&](std::uint64_t mask, std::size_t blockStart) {
            const auto found = static_cast<std::size_t>(std::popcount(mask));
            if (found != 0 && AnyNeeded(count, found)) {
                for (std::size_t at = count; mask != 0; mask &= mask - 1)
                    commas[at++] = blockStart + static_cast<std::size_t>(std::countr_zero(mask));
            }
            count += found;
        };
#ifdef QUILLON_CONVERT_SSE2
        const __m128i comma = _mm_set1_epi8(',');
        const auto commasIn16 = [&](std::size_t at) -> std::uint64_t {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
        };
        for (; pos + 64 <= size && count < wanted; pos += 64) {
            take(commasIn16(pos) | commasIn16(pos + 16) << 16 | commasIn16(pos + 32) << 32
                    | commasIn16(pos + 48) << 48,
                pos);
        }
        for (; pos + 16 <= size && count < wanted; pos += 16)
            take(commasIn16(pos), pos);
#endif
        for (; pos < size && count < wanted; ++pos) {
            if (data[pos] == ',')
                commas[count++] = pos;
        }
        commaCount_ = count;
        return count > 0 || !IsBlank(line);
    }

    // Whether any of the `found` commas from number `first` on (first below
    // the highest channel, found at most 64) is around a field that is read.
    bool AnyNeeded(std::size_t first, std::size_t found) const
    {
        const std::size_t word = first / 64;
        const unsigned bit = first % 64;
        std::uint64_t bits = neededCommas_[word] >> bit;
        if (bit != 0)
            bits |= neededCommas_[word + 1] << (64 - bit);
        return found == 64 ? bits != 0 : (bits & ((std::uint64_t { 1 } << found) - 1)) != 0;
    }

    // The text of channel k (from 1) of the line FindCommas looked at: the
    // bytes between two commas; empty for a channel the line lacks.
    std::string_view Field(std::string_view line, std::size_t k) const
    {
        if (k > commaCount_ + 1)
            return {};
        const std::size_t start = k == 1 ? 0 : commas_[k - 2] + 1;
        const std::size_t end = k <= commaCount_ ? commas_[k - 1] : line.size();
        return line.substr(start, end - start);
    }

    static bool IsBlank(std::string_view line)
    {
        return std::all_of(
            line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
    }

    const FormulaTable& table_;
    std::size_t highest_ = 0;
    std::vector<std::size_t> channelsRead_;
    std::vector<std::size_t> commas_;
    std::vector<std::uint64_t> neededCommas_; // bit c: comma number c is around a field read
    std::size_t commaCount_ = 0;
    std::vector<double> values_;
    std::vector<char> line_;
};

// A run of whole source lines and the lines of results made from it.
struct Batch {
    std::vector<char> buffer; // the line reader's buffer that holds `lines`
    std::string_view lines;
    std::string results;
    std::uint64_t consumed = 0; // source bytes read when the run was taken, for progress
    bool done = false;
    bool failed = false; // out of memory while converting
};

// Converts every line of the batch's run; false when memory ran out.
bool ConvertBatch(LineConverter& converter, Batch& batch) noexcept
{
    try {
        batch.results.clear();
        std::string_view rest = batch.lines;
        while (!rest.empty()) {
            const std::size_t lineFeed = rest.find('\n');
            converter.Convert(rest.substr(0, lineFeed), batch.results);
            rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Threads that convert batches side by side while the calling thread reads
// the source, writes the results in order and, while it waits for the
// oldest batch, converts queued ones itself. Without threads (a small
// source, a single processor, or none could be started) a batch is converted
// when it is handed in. Batches handed in must outlive the crew.
class ConversionCrew {
public:
    ConversionCrew(const FormulaTable& table, unsigned threads)
        : inline_(table)
    {
        converters_.reserve(threads);
        for (unsigned n = 0; n < threads; ++n)
            converters_.emplace_back(table);
        for (LineConverter& converter : converters_) {
            try {
                threads_.emplace_back([this, &converter] { Work(converter); });
            } catch (const std::system_error&) {
                break; // the threads started so far share the work
            }
        }
    }

    ~ConversionCrew()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            queue_.clear();
        }
        work_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    ConversionCrew(const ConversionCrew&) = delete;
    ConversionCrew& operator=(const ConversionCrew&) = delete;

    // How many batches may be in hand at once: enough to keep every thread
    // busy while the results of the oldest are written.
    std::size_t Depth() const { return threads_.empty() ? 1 : 2 * threads_.size(); }

    void Start(Batch& batch)
    {
        if (threads_.empty()) {
            batch.failed = !ConvertBatch(inline_, batch);
            batch.done = true;
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            batch.done = false;
            queue_.push_back(&batch);
        }
        work_.notify_one();
    }

    // Waits until the batch is converted. Meanwhile the calling thread
    // converts batches that no thread has taken yet, rather than idling.
    void WaitFor(Batch& batch)
    {
        std::unique_lock lock(mutex_);
        while (!batch.done) {
            if (!queue_.empty()) {
                Batch* other = queue_.front();
                queue_.pop_front();
                lock.unlock();
                const bool converted = ConvertBatch(inline_, *other);
                lock.lock();
                other->failed = !converted;
                other->done = true;
                continue;
            }
            finished_.wait(lock);
        }
    }

private:
    void Work(LineConverter& converter)
    {
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                batch = queue_.front();
                queue_.pop_front();
            }
            const bool converted = ConvertBatch(converter, *batch);
            {
                const std::lock_guard lock(mutex_);
                batch->failed = !converted;
                batch->done = true;
            }
            finished_.notify_all();
        }
    }

    LineConverter inline_;
    std::vector<LineConverter> converters_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable finished_;
    std::deque<Batch*> queue_;
    bool stopping_ = false;
};

} // namespace

void AppendResultCell(std::string& out, const FormulaResult& result)
{
    if (!result) {
        out.push_back('0'); // kind X's zero denominator
        return;
    }
    AppendFixed(out, *result, 6);
}

ExportResult ExportConvertedFile(const std::filesystem::path& source, int dataChannelCount,
    const FormulaTable& table, const OutputTarget& output, const Progress& progress)
{
    // Threads pay off only on a source of more than one block, and only with
    // a second processor to run them.
    unsigned threads = std::min(std::thread::hardware_concurrency(), 8u);
    if (threads < 2)
        threads = 0;
    return detail::ExportConvertedFileInBlocks(
        source, dataChannelCount, table, output, progress, LineReader::kBlockBytes, threads);
}

namespace detail {

ExportResult ExportConvertedFileInBlocks(const std::filesystem::path& source, int dataChannelCount,
    const FormulaTable& table, const OutputTarget& output, const Progress& progress, std::size_t blockBytes,
    unsigned threads)
{
    const std::filesystem::path outputName = output.standardOutput ? std::filesystem::path("-") : output.path;

    // Without formulas every line would be empty and the header has no cell.
    if (table.empty())
        return Refusal(messages::NoFormulas());
    // The table was tested against the data file loaded with it; the file
    // loaded now may have fewer columns.
    for (const FormulaRow& row : table) {
        for (const detail::ChannelUse& use : detail::ChannelsOf(row)) {
            if (!detail::ChannelFits(use, dataChannelCount))
                return Refusal(messages::ChannelError());
        }
    }
    if (!output.standardOutput && NamesSourceFile(output.path, source))
        return Refusal(messages::SourceOverwrite());

    // The source is opened and its header read before anything is created.
    LineReader reader(blockBytes);
    if (!reader.Open(source))
        return Refusal(messages::SourceReadFailed(source));
    std::string_view line;
    for (std::size_t n = 0; n < kHeaderLines && reader.Next(line); ++n) { }
    if (reader.Failed())
        return Refusal(messages::SourceReadFailed(source));

    OutputFile out;
    if (!out.Open(output))
        return Refusal(messages::OutputWriteFailed(outputName));
    const auto refuse = [&out](Message message) {
        out.Abandon();
        return Refusal(std::move(message));
    };
    const auto cancel = [&out]() -> ExportResult {
        out.Abandon();
        return { ExportStatus::Cancelled, std::nullopt };
    };
    if (!out.Write(HeaderLines(table)))
        return refuse(messages::OutputWriteFailed(outputName));

    std::uint64_t reported = 0;
    const auto report = [&](std::uint64_t done) {
        if (!progress || done == reported)
            return true;
        reported = done;
        return progress(done, std::max(reader.FileSize(), done));
    };

    // A ring of batches: the oldest is written while the others convert.
    // The crew is declared after the ring so that it stops first.
    const bool oneBlock = reader.FileSize() <= blockBytes;
    std::vector<Batch> ring;
    ConversionCrew crew(table, oneBlock ? 0 : threads);
    ring.resize(crew.Depth());
    std::size_t started = 0;
    std::size_t written = 0;
    // Writes the oldest batch in hand; an empty message when that went well.
    const auto writeOldest = [&]() -> std::optional<ExportResult> {
        Batch& batch = ring[written % ring.size()];
        crew.WaitFor(batch);
        ++written;
        if (batch.failed)
            return refuse(messages::SourceReadFailed(source));
        if (!out.Write(batch.results))
            return refuse(messages::OutputWriteFailed(outputName));
        if (!report(batch.consumed))
            return cancel();
        return std::nullopt;
    };

    std::string_view lines;
    while (reader.NextLines(lines)) {
        if (started - written == ring.size()) {
            if (auto stop = writeOldest())
                return *stop;
        }
        Batch& batch = ring[started % ring.size()];
        if (!reader.ExchangeBuffer(batch.buffer))
            return refuse(messages::SourceReadFailed(source));
        batch.lines = lines;
        batch.consumed = reader.BytesConsumed();
        crew.Start(batch);
        ++started;
    }
    if (reader.Failed())
        return refuse(messages::SourceReadFailed(source));
    while (written < started) {
        if (auto stop = writeOldest())
            return *stop;
    }
    if (!report(reader.BytesConsumed()))
        return cancel();
    if (!out.Commit())
        return refuse(messages::OutputWriteFailed(outputName));
    return { ExportStatus::Done, std::nullopt };
}

} // namespace detail

} // namespace quillon
