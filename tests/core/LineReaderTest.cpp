#include "LineReader.h"
#include "StopRequest.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace quillon {
namespace {

using namespace std::string_literals;

std::vector<std::string> ReadAll(const std::filesystem::path& path)
{
    LineReader reader;
    EXPECT_TRUE(reader.Open(path));
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.Next(line))
        lines.emplace_back(line);
    EXPECT_FALSE(reader.Failed());
    EXPECT_FALSE(reader.Next(line)); // stays at the end
    return lines;
}

enum class Runs { Read, Exchanged };

// The lines of every run NextLines gives, cut at their line feeds. Each run
// must hold whole lines: all but the file's last end in a line feed. With
// Runs::Exchanged every run's buffer is exchanged for a new one and kept, and
// the runs are cut only at the end, when all of them must still be intact.
std::vector<std::string> ReadAllInRuns(
    const std::filesystem::path& path, std::size_t blockBytes, Runs how = Runs::Read)
{
    LineReader reader(blockBytes);
    EXPECT_TRUE(reader.Open(path));
    std::deque<std::vector<char>> buffers;
    std::vector<std::string_view> runs;
    std::vector<std::string> lines;
    bool lastLineSeen = false;
    const auto cut = [&](std::string_view run) {
        EXPECT_FALSE(run.empty());
        EXPECT_FALSE(lastLineSeen) << "a run after a line without a line feed";
        while (!run.empty()) {
            const std::size_t lineFeed = run.find('\n');
            lines.emplace_back(run.substr(0, lineFeed));
            lastLineSeen = lineFeed == std::string_view::npos;
            run.remove_prefix(lastLineSeen ? run.size() : lineFeed + 1);
        }
    };
    std::string_view run;
    while (reader.NextLines(run)) {
        if (how == Runs::Read) {
            cut(run);
            continue;
        }
        // Exchanged buffers, some of them empty and some too large.
        buffers.emplace_back(buffers.size() % 3 == 1 ? 3 * blockBytes : 0, 'x');
        EXPECT_TRUE(reader.ExchangeBuffer(buffers.back()));
        runs.push_back(run);
    }
    for (const std::string_view kept : runs)
        cut(kept);
    EXPECT_FALSE(reader.Failed());
    EXPECT_FALSE(reader.NextLines(run)); // stays at the end
    return lines;
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(LineReaderTest, ReadsLinesAsATextModeReadDoes)
{
    const ReadCase cases[] = {
        { "empty file", "", {} },
        { "ctrl-z first",
            "\x1A"
            "a\n",
            {} },
        { "carriage returns only", "\r\r", {} },
        { "crlf", "a,b\r\nc\r\n", { "a,b", "c" } },
        { "lf", "a,b\nc\n", { "a,b", "c" } },
        { "no final line end", "a\nb", { "a", "b" } },
        { "carriage returns anywhere", "\ra\rb\r\r\n\r\nc\r", { "ab", "", "c" } },
        { "empty lines kept", "\n\nx\n\n", { "", "", "x", "" } },
        { "ctrl-z mid-line",
            "a\nbc\x1A"
            "d\ne\n",
            { "a", "bc" } },
        { "ctrl-z after a line end",
            "a\n\x1A"
            "b\n",
            { "a" } },
        { "nul is an ordinary byte", "a\0b\n\0"s, { "a\0b"s, "\0"s } },
        { "shift-jis", "\x8D\xD7\x89\xD7\r\n\x95\x5C\n", { "\x8D\xD7\x89\xD7", "\x95\x5C" } },
    };
    test::TempDir dir;
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFileBytes(dir / "data.csv", c.bytes);
        EXPECT_EQ(ReadAll(dir / "data.csv"), c.lines);
        // Runs of lines, with blocks small enough to end anywhere in a line.
        for (const std::size_t blockBytes : { 1, 2, 3, 5, 4096 }) {
            SCOPED_TRACE(blockBytes);
            EXPECT_EQ(ReadAllInRuns(dir / "data.csv", blockBytes), c.lines);
            EXPECT_EQ(ReadAllInRuns(dir / "data.csv", blockBytes, Runs::Exchanged), c.lines);
        }
    }
}

TEST(LineReaderTest, ReturnsLinesLongerThanTheBlockWhole)
{
    // Several times the reader's block, with carriage returns spread through
    // it that must vanish wherever a block boundary falls.
    std::string longLine;
    for (int i = 0; i < 300000; ++i)
        longLine += (i % 7 == 0) ? "\r" : std::to_string(i % 10);
    std::string expected;
    for (char c : longLine)
        if (c != '\r')
            expected += c;
    test::TempDir dir;
    test::WriteFileBytes(dir / "long.csv", "head\r\n" + longLine + "\r\ntail");
    const std::vector<std::string> lines = ReadAll(dir / "long.csv");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "head");
    EXPECT_EQ(lines[1], expected);
    EXPECT_EQ(lines[2], "tail");
    EXPECT_EQ(ReadAllInRuns(dir / "long.csv", 1000), lines);
    EXPECT_EQ(ReadAllInRuns(dir / "long.csv", 1000, Runs::Exchanged), lines);
}

TEST(LineReaderTest, GivesTheRestAsRunsAfterSingleLines)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "data.csv", "h1\r\nh2\r\nd1\r\n\r\nd3");
    LineReader reader;
    ASSERT_TRUE(reader.Open(dir / "data.csv"));
    std::string_view piece;
    ASSERT_TRUE(reader.Next(piece));
    EXPECT_EQ(piece, "h1");
    ASSERT_TRUE(reader.Next(piece));
    EXPECT_EQ(piece, "h2");
    ASSERT_TRUE(reader.NextLines(piece));
    EXPECT_EQ(piece, "d1\n\nd3");
    EXPECT_FALSE(reader.Next(piece));
    EXPECT_FALSE(reader.Failed());
}

TEST(LineReaderTest, ReportsSizeAndBytesConsumed)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "data.csv", "1,2\r\n3,4\r\n");
    LineReader reader;
    ASSERT_TRUE(reader.Open(dir / "data.csv"));
    EXPECT_EQ(reader.FileSize(), 10u);
    std::string_view line;
    while (reader.Next(line)) { }
    EXPECT_EQ(reader.BytesConsumed(), 10u);
}

TEST(LineReaderTest, RefusesWhatIsNotARegularFile)
{
    test::TempDir dir;
    LineReader reader;
    EXPECT_FALSE(reader.Open(dir / "missing.csv"));
    EXPECT_FALSE(reader.Open(dir.path()));
    std::string_view line;
    EXPECT_FALSE(reader.Next(line));
    EXPECT_FALSE(reader.Failed());
}

// The lines of a file read with long lines cut, by Next and by NextLines
// (cut at their line feeds), which must agree.
std::vector<std::string> ReadCut(const std::filesystem::path& path, std::size_t blockBytes, bool runs)
{
    LineReader reader(blockBytes);
    EXPECT_TRUE(reader.Open(path));
    reader.CutLongLines(8, 3);
    std::vector<std::string> lines;
    std::string_view piece;
    while (runs ? reader.NextLines(piece) : reader.Next(piece)) {
        if (!runs) {
            lines.emplace_back(piece);
            continue;
        }
        while (!piece.empty()) {
            const std::size_t lineFeed = piece.find('\n');
            lines.emplace_back(piece.substr(0, lineFeed));
            piece.remove_prefix(lineFeed == std::string_view::npos ? piece.size() : lineFeed + 1);
        }
    }
    EXPECT_FALSE(reader.Failed());
    return lines;
}

// Lines longer than the block are cut as they are read: each field to its
// first bytes, the line to its first fields. Lines within the block come
// whole. Carriage returns are gone before anything is counted.
TEST(LineReaderTest, CutsLinesLongerThanTheBlockToTheFieldsThatAreUsed)
{
    const std::string longField(100, 'x');
    std::string withReturns; // 40 digits once the carriage returns are gone
    for (int i = 0; i < 40; ++i)
        withReturns += std::to_string((i + 1) % 10) + "\r";
    const struct {
        const char* name;
        std::string line;
        std::string read; // with a block of 32 bytes, 8 bytes a field, 3 fields
    } cases[] = {
        { "short line", "1.5,2.5,3.5,4.5", "1.5,2.5,3.5,4.5" },
        { "one long field", longField, "xxxxxxxx" },
        { "long fields", "123456789012," + longField + ",3," + longField, "12345678,xxxxxxxx,3" },
        { "many short fields", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18", "1,2,3" },
        { "empty fields", std::string(40, ','), ",," },
        { "carriage returns inside", withReturns + ",x", "12345678,x" },
        { "a double-byte character at the cut", "1234567\x93\x78" + longField, "1234567\x93" },
    };
    test::TempDir dir;
    std::string file = "head\r\n";
    std::vector<std::string> expected = { "head" };
    for (const auto& c : cases) {
        file += c.line + "\r\n";
        expected.push_back(c.read);
    }
    file += longField; // the last line, without a line end
    expected.push_back("xxxxxxxx");
    test::WriteFileBytes(dir / "data.csv", file);
    for (const bool runs : { false, true }) {
        SCOPED_TRACE(runs ? "NextLines" : "Next");
        const std::vector<std::string> lines = ReadCut(dir / "data.csv", 32, runs);
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(
                i == 0 || i > std::size(cases) ? std::string("first or last line") : cases[i - 1].name);
            EXPECT_EQ(lines[i], expected[i]);
        }
    }
}

// Cut for numbers, a field keeps its first bytes from where its number
// starts: the blanks and tabs in front cost no memory and are passed over,
// however many there are. CutField gives the same of a line read whole.
TEST(LineReaderTest, CutsANumberFieldFromWhereItsNumberStarts)
{
    const std::string blanks(100, ' ');
    std::string blanksAndTabs;
    for (int i = 0; i < 30; ++i)
        blanksAndTabs += " \t";
    const struct {
        const char* name;
        std::string line;
        std::string read; // with a block of 32 bytes, 8 bytes a field, 3 fields
    } cases[] = {
        { "blanks before a number", blanks + "12.5", "12.5" },
        { "blanks and tabs before numbers", blanksAndTabs + "-3," + blanksAndTabs + "7", "-3,7" },
        { "blanks inside a number are kept", "1" + blanks + "2", "1       " },
        { "fields of blanks only", blanks + "," + blanks + ",5," + blanks + "9", ",,5" },
        { "a long number", blanks + "1234567890123", "12345678" },
    };
    test::TempDir dir;
    std::string file = "head\r\n";
    for (const auto& c : cases)
        file += c.line + "\r\n";
    test::WriteFileBytes(dir / "data.csv", file);
    LineReader reader(32);
    ASSERT_TRUE(reader.Open(dir / "data.csv"));
    reader.CutLongLines(8, 3, FieldCut::Number);
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(reader.Next(line));
        EXPECT_EQ(line, c.read);
        const std::string_view first = std::string_view(c.line).substr(0, c.line.find(','));
        EXPECT_EQ(CutField(first, 8, FieldCut::Number), c.read.substr(0, c.read.find(',')));
    }
    EXPECT_FALSE(reader.Next(line));
    EXPECT_FALSE(reader.Failed());
}

// However long a line is, a stop is seen between its blocks.
TEST(LineReaderTest, StopIsSeenInsideALongLine)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "data.csv", "head\r\n" + std::string(100000, '7') + "\r\n");
    stop::Reset();
    LineReader reader(64);
    ASSERT_TRUE(reader.Open(dir / "data.csv"));
    std::string_view line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "head");
    stop::Request(SIGINT);
    EXPECT_FALSE(reader.Next(line));
    EXPECT_TRUE(reader.Failed());
    EXPECT_TRUE(reader.Stopped());
    stop::Reset();
}

#ifndef _WIN32

// A source cut, grown, rewritten or replaced while it is read is no longer
// the file that was opened.
TEST(LineReaderTest, TellsWhetherTheFileIsStillTheOneOpened)
{
    const struct {
        const char* name;
        void (*change)(const std::filesystem::path&);
        bool unchanged;
    } cases[] = {
        { "left alone", [](const std::filesystem::path&) {}, true },
        { "cut short", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 10); }, false },
        { "grown", [](const std::filesystem::path& p) { std::ofstream(p, std::ios::app) << "5,6\r\n"; },
            false },
        { "rewritten in place, same size",
            [](const std::filesystem::path& p) {
                std::fstream(p, std::ios::in | std::ios::out | std::ios::binary) << "9";
                const timespec times[2] = { { 0, UTIME_OMIT }, { 1, 0 } };
                ::utimensat(AT_FDCWD, p.c_str(), times, 0);
            },
            false },
        { "replaced by another file",
            [](const std::filesystem::path& p) {
                test::WriteFileBytes(p.string() + ".new", test::ReadFileBytes(p));
                std::filesystem::rename(p.string() + ".new", p);
            },
            false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto path = dir / "data.csv";
        test::WriteFileBytes(path, "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n1,2\r\n3,4\r\n");
        LineReader reader;
        ASSERT_TRUE(reader.Open(path));
        std::string_view line;
        ASSERT_TRUE(reader.Next(line));
        c.change(path);
        while (reader.Next(line)) { }
        EXPECT_EQ(reader.Unchanged(), c.unchanged);
    }
}

#endif

} // namespace
} // namespace quillon
