#include "LineReader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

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

} // namespace
} // namespace quillon
