#include "LineConverter.h"

#include "ByteScan.h"
#include "ConfigurationChannels.h"
#include "FormulasKernel.h"
#include "LineReader.h"
#include "Numbers.h"

#include <algorithm>
#include <bit>

namespace quillon::detail {

char* WriteResultCell(char* out, const FormulaResult& result)
{
    if (!result) {
        *out = '0'; // kind X's zero denominator
        return out + 1;
    }
    return WriteFixed6(out, *result);
}

LineConverter::LineConverter(const FormulaTable& table)
    : table_(table)
{
    highest_ = static_cast<std::size_t>(std::max<std::int32_t>(HighestChannel(table), 0));
    std::vector<bool> read(highest_ + 1, false);
    for (const FormulaRow& row : table) {
        for (const ChannelUse& use : ChannelsOf(row)) {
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
    line_.resize(table.size() * (kResultCellFastBytes + 1) + 2);
}

// Finds the commas around the channels read, counting all commas up to the
// one that ends the highest channel read (and perhaps a few more). The
// trimmed split numbers its fields by the commas as well and only drops
// blanks, tabs and line feeds in front of them, which the number reading
// skips anyway. False when the line has no field at all (empty, or only
// blanks and tabs: lines from the line reader hold no line feed).
inline bool LineConverter::FindCommas(std::string_view line)
{
    const char* const data = line.data();
    const std::size_t size = line.size();
    const std::size_t wanted = highest_;
    std::size_t* const commas = commas_.data();
    std::size_t count = 0;
    std::size_t pos = 0;
    // A block of 64 bytes is taken whole: up to 64 commas past `wanted`, for
    // which `commas_` has room. A block whose commas are all between fields
    // that are not read is only counted.
    const auto take = [&](std::uint64_t mask, std::size_t blockStart) {
        const std::size_t found = scan::generic::CountBits(mask);
        if (found != 0 && AnyNeeded(count, found)) {
            for (std::size_t at = count; mask != 0; mask &= mask - 1)
                commas[at++] = blockStart + static_cast<std::size_t>(std::countr_zero(mask));
        }
        count += found;
    };
    for (; pos + 64 <= size && count < wanted; pos += 64)
        take(scan::generic::Commas64(data + pos), pos);
#ifdef QUILLON_HAVE_SSE2
    for (; pos + 16 <= size && count < wanted; pos += 16)
        take(scan::generic::Commas16(data + pos), pos);
#endif
    for (; pos < size && count < wanted; ++pos) {
        if (data[pos] == ',')
            commas[count++] = pos;
    }
    commaCount_ = count;
    return count > 0
        || !std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

// Whether any of the `found` commas from number `first` on (first below the
// highest channel, found at most 64) is around a field that is read.
inline bool LineConverter::AnyNeeded(std::size_t first, std::size_t found) const
{
    const std::size_t word = first / 64;
    const unsigned bit = first % 64;
    std::uint64_t bits = neededCommas_[word] >> bit;
    if (bit != 0)
        bits |= neededCommas_[word + 1] << (64 - bit);
    return found == 64 ? bits != 0 : (bits & ((std::uint64_t { 1 } << found) - 1)) != 0;
}

// The text of channel k (from 1) of the line FindCommas looked at: the bytes
// between two commas; empty for a channel the line lacks.
inline std::string_view LineConverter::Field(std::string_view line, std::size_t k) const
{
    if (k > commaCount_ + 1)
        return {};
    const std::size_t start = k == 1 ? 0 : commas_[k - 2] + 1;
    const std::size_t end = k <= commaCount_ ? commas_[k - 1] : line.size();
    return line.substr(start, end - start);
}

inline bool LineConverter::ReadChannels(std::string_view line)
{
    if (!FindCommas(line))
        return false;
    for (const std::size_t k : channelsRead_)
        values_[k] = ReadReal(CutField(Field(line, k), kFieldBytes, FieldCut::Number));
    return true;
}

FormulaResult LineConverter::Value(std::size_t row) const
{
    const std::size_t highest = highest_;
    const double* values = values_.data();
    return EvaluateFormulaWith(table_[row], [values, highest](std::int32_t channel) {
        return channel >= 1 && static_cast<std::size_t>(channel) <= highest ? values[channel] : 0.0;
    });
}

bool LineConverter::Convert(std::string_view line, std::string& out)
{
    if (!ReadChannels(line))
        return false;
    const std::size_t highest = highest_;
    const double* values = values_.data();
    const auto value = [values, highest](std::int32_t channel) {
        return channel >= 1 && static_cast<std::size_t>(channel) <= highest ? values[channel] : 0.0;
    };
    // The cells are written straight into the line buffer, which holds the
    // longest fast text of every cell; a cell that needs the general
    // formatting flushes what is gathered and goes to `out`.
    char* const begin = line_.data();
    char* p = begin;
    for (std::size_t j = 0; j < table_.size(); ++j) {
        if (j > 0)
            *p++ = ',';
        const FormulaResult result = EvaluateFormulaWith(table_[j], value);
        char* const end = WriteResultCell(p, result);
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

// Out of line: ReadChannels is inline in this file only, for Convert's sake.
bool LineConverter::Read(std::string_view line)
{
    return ReadChannels(line);
}

bool LineConverter::Evaluate(std::string_view line, std::vector<FormulaResult>& values)
{
    if (!ReadChannels(line))
        return false;
    values.resize(table_.size());
    for (std::size_t j = 0; j < table_.size(); ++j)
        values[j] = Value(j);
    return true;
}

} // namespace quillon::detail
