#include "SelectedExport.h"
#include "LineReader.h"
#include "ReferenceExtraction.h"
#include "SelectedExportDetail.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quillon {
namespace {

namespace fs = std::filesystem;

using Names = std::vector<std::string>;

const fs::path kFixtures = fs::path(QUILLON_FIXTURES) / "data";

// Table numbers (1-based, as the user marks them) to the flags the export takes.
std::vector<bool> Marked(std::size_t channelCount, std::initializer_list<int> tableNumbers)
{
    std::vector<bool> selected(channelCount, false);
    for (int number : tableNumbers)
        selected[static_cast<std::size_t>(number - 1)] = true;
    return selected;
}

// The plain way to the same bytes: each line through the line reader and
// SplitLine, one output field per selected column.
std::string ReferenceExport(const fs::path& source, const std::vector<bool>& selected)
{
    LineReader reader;
    EXPECT_TRUE(reader.Open(source));
    std::string out;
    std::string_view line;
    for (std::size_t index = 0; reader.Next(line); ++index)
        test::AppendExtractedLine(out, index, line, selected);
    return out;
}

TEST(SelectedExportTest, CopiesTheMarkedColumnsOfEveryLine)
{
    test::TempDir dir;
    const ExportResult result = ExportSelectedChannels(
        kFixtures / "six-columns.csv", Marked(6, { 2, 5 }), OutputTarget::File(dir / "out.csv"));
    EXPECT_EQ(result.status, ExportStatus::Done);
    EXPECT_FALSE(result.message.has_value());
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"),
        "2CH,5CH\r\n"
        "\x95\xCF\x88\xCA\x82\x50,\x89\xF1\x93\x5D\x8A\x70\r\n" // 変位１,回転角
        "\x83\x81\x83\x82"
        "2,\x83\x81\x83\x82"
        "5\r\n" // メモ2,メモ5
        "mm,rad\r\n"
        "  0.001,0.00010\r\n"
        "  0.002,0.00020\r\n"
        "  0.004,0.00030\r\n");
    // Bare line feeds in the source give the same CR LF output.
    ASSERT_EQ(ExportSelectedChannels(
                  kFixtures / "six-columns-lf.csv", Marked(6, { 2, 5 }), OutputTarget::File(dir / "lf.csv"))
                  .status,
        ExportStatus::Done);
    EXPECT_EQ(test::ReadFileBytes(dir / "lf.csv"), test::ReadFileBytes(dir / "out.csv"));
    EXPECT_EQ(dir.Entries(), (Names { "lf.csv", "out.csv" }));
}

TEST(SelectedExportTest, WritesExactBytesForEveryLineShape)
{
    const struct {
        const char* name;
        std::string source;
        std::vector<bool> selected;
        std::string output;
    } cases[] = {
        { "last line without line end", "a,b,c\nd,e,f\nm,n,o\nu,v,w\n1,2,3", Marked(3, { 1, 3 }),
            "a,c\r\nd,f\r\nm,o\r\nu,w\r\n1,3\r\n" },
        { "blanks kept, carriage returns dropped", "a,b\r\n, x ,\r\n\r\n\r\n 1 ,\t2\r\r\n",
            Marked(2, { 1, 2 }), "a,b\r\n, x \r\n,\r\n,\r\n 1 ,\t2\r\n" },
        { "short lines give empty fields", "a,b,c\nd,e,f\nm,n,o\nu,v,w\n1\n1,2\n", Marked(3, { 1, 3 }),
            "a,c\r\nd,f\r\nm,o\r\nu,w\r\n1,\r\n1,\r\n" },
        { "short line before the first marked column", "a,b,c\nd,e,f\nm,n,o\nu,v,w\n1\n", Marked(3, { 2, 3 }),
            "b,c\r\ne,f\r\nn,o\r\nv,w\r\n,\r\n" },
        { "empty header lines kept, empty data lines dropped", "a,b\n\n\r\n\n\n1,2\n\r\n\n3,4\n\n",
            Marked(2, { 1, 2 }), "a,b\r\n,\r\n,\r\n,\r\n1,2\r\n3,4\r\n" },
        { "a line of blanks or commas is not empty", "a,b\nc,d\ne,f\ng,h\n \n,\n", Marked(2, { 2 }),
            "b\r\nd\r\nf\r\nh\r\n\r\n\r\n" },
        { "ctrl-z ends the source",
            "a,b\nc,d\ne,f\ng,h\n1,2\n3,\x1A"
            "4\n5,6\n",
            Marked(2, { 1, 2 }), "a,b\r\nc,d\r\ne,f\r\ng,h\r\n1,2\r\n3,\r\n" },
        { "columns beyond the table are never written", "a,b\nc,d\ne,f\ng,h\n1,2,3,4\n", Marked(2, { 2 }),
            "b\r\nd\r\nf\r\nh\r\n2\r\n" },
        { "fewer than four lines", "a,b\r\nc,d", Marked(2, { 2 }), "b\r\nd\r\n" },
        { "empty source", "", Marked(2, { 1 }), "" },
        { "shift-jis with ascii second bytes",
            "\x95\x5C,\x83\x7C\n"
            "a,b\n"
            "c,d\n"
            "e,f\n",
            Marked(2, { 2 }), "\x83\x7C\r\nb\r\nd\r\nf\r\n" },
        { "nul bytes copied", std::string("a\0,b\n", 5), Marked(2, { 1 }), std::string("a\0\r\n", 4) },
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFileBytes(dir / "source.csv", c.source);
        const ExportResult result
            = ExportSelectedChannels(dir / "source.csv", c.selected, OutputTarget::File(dir / "out.csv"));
        ASSERT_EQ(result.status, ExportStatus::Done);
        EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), c.output);
        EXPECT_EQ(ReferenceExport(dir / "source.csv", c.selected), c.output);
    }
}

TEST(SelectedExportTest, StreamsLinesLongerThanItsBuffers)
{
    // One 5 MB field in a marked column and one in an unmarked one.
    const std::string big(5 * 1024 * 1024, '7');
    test::TempDir dir;
    test::WriteFileBytes(
        dir / "source.csv", "1CH,2CH\r\nA,B\r\nm,n\r\nu,v\r\n" + big + ",1\r\n2," + big + "\r\n");
    ASSERT_EQ(
        ExportSelectedChannels(dir / "source.csv", Marked(2, { 1 }), OutputTarget::File(dir / "out.csv"))
            .status,
        ExportStatus::Done);
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "1CH\r\nA\r\nm\r\nu\r\n" + big + "\r\n2\r\n");
}

TEST(SelectedExportTest, RefusesToWriteOverItsSource)
{
    test::TempDir dir;
    const fs::path source = dir / "Data.csv";
    const std::string bytes = "1CH,2CH\r\nA,B\r\nm,n\r\nu,v\r\n1,2\r\n";
    test::WriteFileBytes(source, bytes);
    fs::create_hard_link(source, dir / "hard.csv");
    std::vector<fs::path> outputs = { dir / "DATA.CSV", dir / "hard.csv", dir / "." / "Data.csv" };
    Names entries = { "Data.csv", "hard.csv" };
    if (test::kCanMakeSymbolicLinks) {
        fs::create_symlink(source, dir / "soft.csv");
        outputs.push_back(dir / "soft.csv");
        entries.push_back("soft.csv");
    }
    for (const fs::path& output : outputs) {
        SCOPED_TRACE(output.string());
        const ExportResult result
            = ExportSelectedChannels(source, Marked(2, { 1 }), OutputTarget::File(output));
        EXPECT_EQ(result.status, ExportStatus::Refused);
        EXPECT_EQ(result.message, messages::SourceOverwrite());
        EXPECT_EQ(test::ReadFileBytes(source), bytes);
    }
    EXPECT_EQ(dir.Entries(), entries);
}

TEST(SelectedExportTest, AnUnreadableSourceCreatesNothing)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "out.csv", "old\r\n");
    fs::create_directory(dir / "folder.csv");
    const fs::path sources[] = { dir / "missing.csv", dir / "folder.csv" };
    for (const fs::path& source : sources) {
        SCOPED_TRACE(source.string());
        for (const fs::path& output : { dir / "new.csv", dir / "out.csv" }) {
            const ExportResult result
                = ExportSelectedChannels(source, Marked(1, { 1 }), OutputTarget::File(output));
            EXPECT_EQ(result.status, ExportStatus::Refused);
            EXPECT_EQ(result.message, messages::SourceReadFailed(source));
        }
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "out.csv"), "old\r\n");
    EXPECT_EQ(dir.Entries(), (Names { "folder.csv", "out.csv" }));
    EXPECT_EQ(messages::SourceReadFailed(dir / "missing.csv").text,
        "元ファイルを読み込むことができません　　　\n" + messages::DisplayPath(dir / "missing.csv"));
}

TEST(SelectedExportTest, AnOutputThatCannotBeCreatedIsReported)
{
    test::TempDir dir;
    test::WriteFileBytes(dir / "source.csv", "1CH\r\n");
    const fs::path output = dir / "missing" / "out.csv";
    const ExportResult result
        = ExportSelectedChannels(dir / "source.csv", Marked(1, { 1 }), OutputTarget::File(output));
    EXPECT_EQ(result.status, ExportStatus::Refused);
    EXPECT_EQ(result.message, messages::OutputWriteFailed(output));
    EXPECT_EQ(dir.Entries(), Names { "source.csv" });
}

TEST(SelectedExportTest, CancellingLeavesNoFileAndKeepsAnExistingOne)
{
    test::TempDir dir;
    std::string source = "1CH,2CH\r\nA,B\r\nm,n\r\nu,v\r\n";
    for (int i = 0; i < 1000; ++i)
        source += std::to_string(i) + "," + std::to_string(i * 2) + "\r\n";
    test::WriteFileBytes(dir / "source.csv", source);
    test::WriteFileBytes(dir / "old.csv", "old\r\n");
    for (const char* name : { "new.csv", "old.csv" }) {
        SCOPED_TRACE(name);
        int calls = 0;
        const ExportResult result = detail::ExportSelectedChannelsInBlocks(
            dir / "source.csv", Marked(2, { 2 }), OutputTarget::File(dir / name),
            [&](std::uint64_t, std::uint64_t) { return ++calls < 3; }, 1000);
        EXPECT_EQ(result.status, ExportStatus::Cancelled);
        EXPECT_FALSE(result.message.has_value());
        EXPECT_EQ(calls, 3);
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "old.csv"), "old\r\n");
    EXPECT_EQ(dir.Entries(), (Names { "old.csv", "source.csv" }));
}

TEST(SelectedExportTest, ReportsProgressForEveryBlock)
{
    test::TempDir dir;
    const std::string source = "1CH\r\nA\r\nm\r\nu\r\n" + std::string(9990, '1') + "\r\n"; // 10006 bytes
    test::WriteFileBytes(dir / "source.csv", source);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    const ExportResult result = detail::ExportSelectedChannelsInBlocks(
        dir / "source.csv", Marked(1, { 1 }), OutputTarget::File(dir / "out.csv"),
        [&](std::uint64_t done, std::uint64_t total) {
            reports.emplace_back(done, total);
            return true;
        },
        4096);
    EXPECT_EQ(result.status, ExportStatus::Done);
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected { { 4096, 10006 }, { 8192, 10006 },
        { 10006, 10006 } };
    EXPECT_EQ(reports, expected);
}


TEST(SelectedExportTest, CarriageReturnsAndLineEndsAtEveryWindowPosition)
{
    // The source is scanned in 64-byte windows: put each pattern at every
    // position of two windows, inside marked and unmarked fields.
    const char* const patterns[] = { "\r\r", "\r\n", "\r,", ",\r", "\r\n\r\n", ",\n", "\n\r", ",,\r\n" };
    const std::vector<bool> selections[] = { { true, true, true }, { true, false, false },
        { false, true, false }, { false, false, true }, { false, true, true } };
    const std::unique_ptr<test::TempDir> scratch = test::TempDir::InMemory();
    const test::TempDir& dir = *scratch;
    for (const char* pattern : patterns) {
        for (std::size_t offset = 0; offset < 140; ++offset) {
            const std::string bytes
                = "1," + std::string(offset, 'a') + pattern + "b,c\r\nd,e\n,\r\n1,2,3\r\n";
            test::WriteFileBytes(dir / "source.csv", bytes);
            for (const std::vector<bool>& selected : selections) {
                const std::string expected = ReferenceExport(dir / "source.csv", selected);
                for (std::size_t blockBytes : { std::size_t { 1 << 20 }, std::size_t { 100 } }) {
                    for (detail::Road road : { detail::Road::Best, detail::Road::Generic }) {
                        SCOPED_TRACE(testing::PrintToString(bytes) + " block " + std::to_string(blockBytes)
                            + (road == detail::Road::Best ? " best" : " generic"));
                        ASSERT_EQ(detail::ExportSelectedChannelsInBlocks(dir / "source.csv", selected,
                                      OutputTarget::File(dir / "out.csv"), {}, blockBytes,
                                      detail::kExportOutputBytes, road)
                                      .status,
                            ExportStatus::Done);
                        ASSERT_EQ(test::ReadFileBytes(dir / "out.csv"), expected);
                    }
                }
            }
        }
    }
}

// Random bytes from the pieces of data files: separators, line ends, carriage
// returns, blanks, double-byte characters with an ASCII second byte.
std::string RandomBytes(std::mt19937& random, int pieceCount)
{
    const char* const pieces[] = { ",", ",", ",", "\n", "\n", "\r", "\r\n", "a", "1", "12.5", " ", "\t",
        "\x89\xD7", "\x95\x5C", "\x83\x7C" };
    std::string bytes;
    for (int i = 0; i < pieceCount; ++i)
        bytes += pieces[random() % std::size(pieces)];
    return bytes;
}

// Lines shaped like a data file's: many fields of a few bytes, CR LF or LF,
// now and then an empty line, a short line or a stray carriage return.
std::string RandomDataLines(std::mt19937& random, int lineCount, int columnCount)
{
    const char* const pieces[] = { "1", "-", ".", "5", " ", "a", "\x89\xD7", "\x95\x5C" };
    std::string bytes;
    for (int line = 0; line < lineCount; ++line) {
        const int fields = random() % 8 == 0 ? static_cast<int>(random() % (columnCount + 2)) : columnCount;
        for (int field = 0; field < fields; ++field) {
            if (field > 0)
                bytes += ',';
            // Some lines of mostly empty fields: many commas in one window.
            const int length = static_cast<int>(random()
                % (random() % 20 == 0   ? 80
                        : line % 3 == 0 ? 2
                                        : 12));
            for (int i = 0; i < length; ++i)
                bytes += random() % 200 == 0 ? "\r" : pieces[random() % std::size(pieces)];
        }
        bytes += random() % 2 == 0 ? "\r\n" : "\n";
    }
    return bytes;
}

TEST(SelectedExportTest, StreamingMatchesTheLineByLineReferenceOnRandomFiles)
{
    std::mt19937 random(20100830);
    const std::unique_ptr<test::TempDir> scratch = test::TempDir::InMemory();
    const test::TempDir& dir = *scratch;
    const fs::path source = dir / "source.csv";
    const fs::path output = dir / "out.csv";
    const std::size_t blockSizes[] = { 1, 2, 3, 5, 7, 63, 64, 65, 200, 1000, 4096, 1 << 20 };
    for (int round = 0; round < 240; ++round) {
        std::string bytes;
        std::vector<bool> selected;
        if (round % 2 == 0) {
            bytes = RandomBytes(random, static_cast<int>(random() % (round % 8 == 0 ? 1500 : 120)));
            selected.resize(random() % 10);
        } else {
            const int columns = 1 + static_cast<int>(random() % (round % 3 == 0 ? 120 : 40));
            bytes = RandomDataLines(random, static_cast<int>(random() % 60), columns);
            selected.resize(columns);
        }
        for (std::size_t i = 0; i < selected.size(); ++i)
            selected[i] = random() % (round % 3 == 0 ? 2 : 6) == 0;
        // Now and then a Ctrl-Z somewhere in the file.
        if (round % 5 == 0 && !bytes.empty())
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % bytes.size()), '\x1A');
        test::WriteFileBytes(source, bytes);
        const std::string expected = ReferenceExport(source, selected);
        for (std::size_t blockBytes : blockSizes) {
            if (blockBytes * 1000 < bytes.size())
                continue; // a read per byte of a long file adds time, not cases
            // Small output buffers make writes fall inside lines and fields;
            // both quick roads run on every file.
            const std::size_t outputBytes = round % 3 == 0 ? 64 : round % 3 == 1 ? 150 : 1 << 20;
            for (detail::Road road : { detail::Road::Best, detail::Road::Generic }) {
                SCOPED_TRACE("round " + std::to_string(round) + ", block " + std::to_string(blockBytes)
                    + (road == detail::Road::Best ? ", best" : ", generic"));
                const ExportResult result = detail::ExportSelectedChannelsInBlocks(
                    source, selected, OutputTarget::File(output), {}, blockBytes, outputBytes, road);
                ASSERT_EQ(result.status, ExportStatus::Done);
                ASSERT_EQ(test::ReadFileBytes(output), expected);
            }
        }
    }
}

} // namespace
} // namespace quillon
