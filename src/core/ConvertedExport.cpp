#include "ConvertedExport.h"

#include "ConfigurationChannels.h"
#include "ConvertedExportNumbers.h"
#include "FormulasKernel.h"
#include "LineReader.h"
#include "Numbers.h"
#include "OutputName.h"

#include <algorithm>
#include <bit>
#include <string_view>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define QUILLON_CONVERT_SSE2 1
#endif

namespace quillon {

namespace {

constexpr int kHeaderLines = 4;
// Output is gathered into chunks of this size and handed over whole.
constexpr std::size_t kChunkBytes = 1024 * 1024;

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
        fields_.resize(highest_);
        values_.assign(highest_ + 1, 0.0);
        // Cell j starts at most 33 j bytes in (each cell before it is a fast
        // "%f" text of at most 32 bytes and a comma) and WriteFixed6 fills 32
        // bytes there; then the line end.
        line_.resize(table.size() * 33 + 2);
    }

    // Appends the line of results; false, with nothing appended, for a data
    // line without fields (empty, or only blanks and tabs).
    bool Convert(std::string_view line, std::string& out)
    {
        if (!CutFields(line))
            return false;
        for (const std::size_t k : channelsRead_)
            values_[k] = ReadReal(fields_[k - 1]);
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
    // The text of each channel up to the highest one read: the bytes between
    // two commas. The trimmed split numbers its fields by the commas as well
    // and only drops blanks, tabs and line feeds in front of them, which the
    // number reading skips anyway; a channel the line lacks is an empty text
    // and reads 0. False when the line has no field at all (empty, or only
    // blanks and tabs: lines from the line reader hold no line feed).
    bool CutFields(std::string_view line)
    {
        const char* const data = line.data();
        const std::size_t size = line.size();
        const std::size_t wanted = highest_;
        std::size_t count = 0;
        std::size_t start = 0;
        std::size_t pos = 0;
#ifdef QUILLON_CONVERT_SSE2
        const __m128i comma = _mm_set1_epi8(',');
        for (; pos + 16 <= size && count < wanted; pos += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
            auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
            while (mask != 0 && count < wanted) {
                const std::size_t at = pos + static_cast<std::size_t>(std::countr_zero(mask));
                fields_[count++] = std::string_view(data + start, at - start);
                start = at + 1;
                mask &= mask - 1;
            }
        }
#endif
        for (; pos < size && count < wanted; ++pos) {
            if (data[pos] == ',') {
                fields_[count++] = std::string_view(data + start, pos - start);
                start = pos + 1;
            }
        }
        if (count < wanted) {
            if (count == 0 && IsBlank(line))
                return false;
            fields_[count++] = std::string_view(data + start, size - start);
            for (; count < wanted; ++count)
                fields_[count] = std::string_view();
        }
        return true;
    }

    static bool IsBlank(std::string_view line)
    {
        return std::all_of(
            line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
    }

    const FormulaTable& table_;
    std::size_t highest_ = 0;
    std::vector<std::size_t> channelsRead_;
    std::vector<std::string_view> fields_;
    std::vector<double> values_;
    std::vector<char> line_;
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
    LineReader reader;
    if (!reader.Open(source))
        return Refusal(messages::SourceReadFailed(source));
    std::string_view line;
    for (int n = 0; n < kHeaderLines && reader.Next(line); ++n) { }
    if (reader.Failed())
        return Refusal(messages::SourceReadFailed(source));

    OutputFile out;
    if (!out.Open(output))
        return Refusal(messages::OutputWriteFailed(outputName));

    std::string chunk = HeaderLines(table);
    chunk.reserve(kChunkBytes + 4096);
    LineConverter converter(table);
    std::uint64_t reported = 0;
    const auto report = [&]() {
        const std::uint64_t done = reader.BytesConsumed();
        if (!progress || done == reported)
            return true;
        reported = done;
        return progress(done, std::max(reader.FileSize(), done));
    };

    while (reader.Next(line)) {
        converter.Convert(line, chunk);
        if (chunk.size() >= kChunkBytes) {
            if (!out.Write(chunk)) {
                out.Abandon();
                return Refusal(messages::OutputWriteFailed(outputName));
            }
            chunk.clear();
        }
        if (!report()) {
            out.Abandon();
            return { ExportStatus::Cancelled, std::nullopt };
        }
    }
    if (reader.Failed()) {
        out.Abandon();
        return Refusal(messages::SourceReadFailed(source));
    }
    if (!report()) {
        out.Abandon();
        return { ExportStatus::Cancelled, std::nullopt };
    }
    if (!out.Write(chunk) || !out.Commit()) {
        out.Abandon();
        return Refusal(messages::OutputWriteFailed(outputName));
    }
    return { ExportStatus::Done, std::nullopt };
}

} // namespace quillon
