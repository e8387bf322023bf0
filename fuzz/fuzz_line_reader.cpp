// The line reader and the header reader on any file. The reader must give
// exactly the lines of the text-mode rules (no carriage return anywhere,
// nothing after a Ctrl-Z, a last line without line end kept), whatever the
// length of a line against the reader's blocks, whether they come one by one
// or in runs (with the buffers exchanged or not); the header reader must give
// one column per field of line 1 and texts cut to the slot size.
#include "DataFile.h"
#include "FuzzSupport.h"
#include "LineReader.h"
#include "Messages.h"
#include "TextSlot.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace quillon;
using namespace quillon::fuzz;

namespace {

// A long first line puts the input's own bytes across the reader's first
// block boundary.
constexpr std::size_t kReaderBlock = LineReader::kBlockBytes;

void CheckLineReader(const std::filesystem::path& path, const std::vector<std::string>& expected)
{
    LineReader reader;
    QUILLON_FUZZ_CHECK(reader.Open(path));
    std::string_view line;
    std::size_t count = 0;
    while (reader.Next(line)) {
        QUILLON_FUZZ_CHECK(count < expected.size(), "more lines than the file has");
        QUILLON_FUZZ_CHECK(line == expected[count], "line differs");
        QUILLON_FUZZ_CHECK(line.find('\r') == std::string_view::npos);
        QUILLON_FUZZ_CHECK(line.find('\n') == std::string_view::npos);
        QUILLON_FUZZ_CHECK(line.find('\x1A') == std::string_view::npos);
        ++count;
    }
    QUILLON_FUZZ_CHECK(!reader.Failed());
    QUILLON_FUZZ_CHECK(count == expected.size(), "fewer lines than the file has");
    // The end stays the end.
    QUILLON_FUZZ_CHECK(!reader.Next(line));
}

// The same lines in runs of whole lines, from blocks of `blockBytes`; with
// `exchange` each run's buffer is handed over and kept, and the runs are cut
// into lines only at the end.
void CheckRuns(const std::filesystem::path& path, const std::vector<std::string>& expected,
    std::size_t blockBytes, bool exchange)
{
    LineReader reader(blockBytes);
    QUILLON_FUZZ_CHECK(reader.Open(path));
    std::vector<std::vector<char>> kept;
    std::vector<std::string> runs;
    std::vector<std::string_view> views;
    std::string_view run;
    while (reader.NextLines(run)) {
        QUILLON_FUZZ_CHECK(!run.empty(), "an empty run");
        if (exchange) {
            kept.emplace_back();
            QUILLON_FUZZ_CHECK(reader.ExchangeBuffer(kept.back()));
            views.push_back(run);
        } else {
            runs.emplace_back(run);
        }
    }
    QUILLON_FUZZ_CHECK(!reader.Failed());
    QUILLON_FUZZ_CHECK(!reader.NextLines(run));
    for (const std::string_view view : views)
        runs.emplace_back(view);
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        std::string_view rest = runs[r];
        // Every run but the last ends with a line feed.
        QUILLON_FUZZ_CHECK(r + 1 == runs.size() || rest.back() == '\n', "a run ends inside a line");
        while (!rest.empty()) {
            const std::size_t lineFeed = rest.find('\n');
            lines.emplace_back(rest.substr(0, lineFeed));
            rest.remove_prefix(lineFeed == std::string_view::npos ? rest.size() : lineFeed + 1);
        }
    }
    QUILLON_FUZZ_CHECK(lines == expected, "the runs hold other lines");
}

void CheckHeader(const std::filesystem::path& path, const std::vector<std::string>& lines)
{
    const DataFileHeaderResult result = ReadDataFileHeader(path);
    if (lines.empty()) {
        QUILLON_FUZZ_CHECK(result.error == messages::DataFileEmpty(path));
        QUILLON_FUZZ_CHECK(result.header.table.DataChannelCount == 0 && result.header.rows.empty());
        return;
    }
    QUILLON_FUZZ_CHECK(!result.error);
    std::vector<std::string> fields[4];
    for (std::size_t i = 0; i < 4 && i < lines.size(); ++i)
        fields[i] = ModelSplitLine(lines[i]);
    // An empty line 1 still has one column, with an empty label.
    const std::size_t count = fields[0].empty() ? 1 : fields[0].size();
    const ChannelTable& table = result.header.table;
    QUILLON_FUZZ_CHECK(table.DataChannelCount == static_cast<int>(count));
    QUILLON_FUZZ_CHECK(result.header.rows.size() == count);
    QUILLON_FUZZ_CHECK(table.PointName.size() == count && table.ChannelMemo.size() == count
        && table.ChannelUnit.size() == count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& row = result.header.rows[i];
        QUILLON_FUZZ_CHECK(row[0] == TableNumberText(static_cast<int>(i + 1)));
        QUILLON_FUZZ_CHECK(row[5].empty());
        for (std::size_t k = 0; k < 4; ++k) {
            // Every text as the file has it, only a huge one cut.
            const std::string whole
                = i < fields[k].size() ? fields[k][i].substr(0, kHeaderFieldBytes) : std::string();
            QUILLON_FUZZ_CHECK(row[k + 1] == whole, "grid text is not the whole field");
        }
        const std::string* slots[3] = { &table.PointName[i], &table.ChannelMemo[i], &table.ChannelUnit[i] };
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string& slot = *slots[k];
            const std::string& whole = row[k + 2];
            QUILLON_FUZZ_CHECK(slot.size() <= kTextSlotBytes, slot);
            QUILLON_FUZZ_CHECK(whole.compare(0, slot.size(), slot) == 0, "slot is not a prefix of the field");
            if (whole.size() <= kTextSlotBytes)
                QUILLON_FUZZ_CHECK(slot == whole, "a short field was cut");
            else
                QUILLON_FUZZ_CHECK(slot.size() >= kTextSlotBytes - 1, "more than one character cut");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    const std::uint8_t shape = bytes.Take();
    std::string file;
    if ((shape & 0x31) == 0x31) {
        // A long first line (with or without its line end) ending just before
        // or after the block boundary. Only some inputs get it: fresh memory
        // is slow, and most of the checks need no long line.
        const std::size_t offset = static_cast<std::size_t>(bytes.Take()) * 16;
        file.assign(kReaderBlock - 2048 + offset, (shape & 4) ? '\r' : 'x');
        if (shape & 2)
            file.push_back('\n');
    }
    file.append(bytes.Rest());

    const std::filesystem::path path = Scratch::Get() / "source.csv";
    WriteFileBytes(path, file);
    const std::vector<std::string> lines = ModelLines(file);
    CheckLineReader(path, lines);
    // Tiny blocks only for small files: each block is a read of its own.
    static constexpr std::size_t kRunBlocks[] = { 1, 3, 17, kReaderBlock };
    CheckRuns(path, lines, file.size() > 4096 ? kReaderBlock : kRunBlocks[shape >> 6], (shape & 8) != 0);
    CheckHeader(path, lines);
    return 0;
}
