#include "DataFile.h"

#include "FieldSplit.h"
#include "LineReader.h"
#include "TextSlot.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <new>
#include <string_view>

namespace quillon {

std::uint64_t CountDataRows(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::uint64_t lines = 0;
    char last = '\n';
    char block[1 << 16];
    while (in) {
        in.read(block, sizeof block);
        const std::streamsize got = in.gcount();
        lines += static_cast<std::uint64_t>(std::count(block, block + got, '\n'));
        if (got > 0)
            last = block[got - 1];
    }
    if (last != '\n')
        ++lines;
    return lines > kHeaderLines ? lines - kHeaderLines : 0;
}

std::string TableNumberText(int number)
{
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%4d", number);
    return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

namespace {

DataFileHeaderResult ReadHeader(const std::filesystem::path& path)
{
    DataFileHeaderResult result;
    LineReader reader;
    if (!reader.Open(path)) {
        result.error = messages::DataFileOpenFailed(path);
        return result;
    }
    reader.CutLongLines(kHeaderFieldBytes, static_cast<std::size_t>(-1));

    // Lines 1 to 4: labels, point names, memos, units. A line the file does
    // not have stays empty; every view is copied before the next read.
    std::string lines[4];
    int linesRead = 0;
    std::string_view line;
    while (linesRead < 4 && reader.Next(line))
        lines[linesRead++].assign(line);
    if (reader.Failed()) {
        result.error = reader.OutOfMemory() ? messages::OutOfMemory() : messages::DataFileOpenFailed(path);
        return result;
    }
    if (linesRead == 0) {
        result.error = messages::DataFileEmpty(path);
        return result;
    }

    FieldList fields[4];
    for (int i = 0; i < 4; ++i)
        SplitLine(lines[i], fields[i]);
    // Line 1 sets the number of columns: its commas plus one, so an empty
    // line 1 still has one column, whose label is empty.
    const std::size_t count = fields[0].size() > 0 ? fields[0].size() : 1;

    ChannelTable& table = result.header.table;
    table.DataChannelCount = static_cast<int>(count);
    table.PointName.reserve(count);
    table.ChannelMemo.reserve(count);
    table.ChannelUnit.reserve(count);
    result.header.rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto cut
            = [&fields, i](int line) { return std::string(CutField(fields[line][i], kHeaderFieldBytes)); };
        table.PointName.push_back(ToTextSlot(fields[1][i]));
        table.ChannelMemo.push_back(ToTextSlot(fields[2][i]));
        table.ChannelUnit.push_back(ToTextSlot(fields[3][i]));
        result.header.rows.push_back(
            { TableNumberText(static_cast<int>(i + 1)), cut(0), cut(1), cut(2), cut(3), std::string() });
    }
    return result;
}

} // namespace

DataFileHeaderResult ReadDataFileHeader(const std::filesystem::path& path)
{
    // Header texts are bounded, but a header of millions of columns can
    // still need more memory than is left: the message then names memory.
    try {
        return ReadHeader(path);
    } catch (const std::bad_alloc&) {
        DataFileHeaderResult result;
        result.error = messages::OutOfMemory();
        return result;
    }
}

} // namespace quillon
