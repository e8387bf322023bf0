// The standard data file of the graphing program: comma-separated code page
// 932 text whose lines 1 to 4 hold, per data column, the channel label, the
// measuring-point name, the memo and the unit; every further line is one
// data row of measured values.
#pragma once

#include "Messages.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

// Lines 1 to 4 of a data file describe its columns; every further line is a
// data row. The header lines are copied and written whole even when empty.
inline constexpr std::size_t kHeaderLines = 4;

// The header of the loaded data file. Slot i belongs to data column i, which
// the user sees as table number i + 1. Every text is cut to a text slot (49
// bytes at a character boundary). The vectors hold DataChannelCount entries.
struct ChannelTable {
    int DataChannelCount = 0;
    std::vector<std::string> PointName;
    std::vector<std::string> ChannelMemo;
    std::vector<std::string> ChannelUnit;
};

// Header texts beyond this length are no label, name, memo or unit of a real
// file; they are kept and shown cut, so that a huge file picked by mistake
// (one line of gigabytes) costs no more memory than a normal one.
inline constexpr std::size_t kHeaderFieldBytes = 1024;

// One row of the channel grid: the table number as "%4d", the label, name,
// memo and unit as the file has them (cut only beyond kHeaderFieldBytes,
// which no real header text reaches), and the selection mark (empty after
// loading).
using ChannelGridRow = std::array<std::string, 6>;

struct DataFileHeader {
    ChannelTable table;
    std::vector<ChannelGridRow> rows;
};

struct DataFileHeaderResult {
    std::optional<Message> error; // set when the file cannot be read or is empty
    DataFileHeader header;
};

// Reads the four header lines. Header lines 2 to 4 with fewer fields than
// line 1, and files of fewer than four lines, give empty texts for what is
// missing; surplus fields are ignored. A file that cannot be opened or has no
// line 1 gives the message to show and an empty header. Memory stays bounded
// whatever the length of the header lines.
DataFileHeaderResult ReadDataFileHeader(const std::filesystem::path& path);

// The data rows of a data file an export has written: its lines after the
// four header lines (a last line without a line end counts). A file that
// cannot be read has none.
std::uint64_t CountDataRows(const std::filesystem::path& path);

// The table number as the grid shows it: printf "%4d".
std::string TableNumberText(int number);

} // namespace quillon
