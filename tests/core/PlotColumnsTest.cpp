#include "PlotData.h"

#include "Configuration.h"
#include "ConvertedExport.h"
#include "DataFile.h"
#include "FormulaRows.h"
#include "LineReader.h"
#include "Numbers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {
namespace {

const std::filesystem::path kPlotFixtures = std::filesystem::path(QUILLON_FIXTURES) / "plot";
const std::filesystem::path kConfigFixtures = std::filesystem::path(QUILLON_FIXTURES) / "config";

PlotSeries Channel(int number)
{
    return { PlotSeries::Source::Channel, number };
}

PlotSeries Formula(int number)
{
    return { PlotSeries::Source::Formula, number };
}

FormulaRow T(int channel)
{
    FormulaRow row;
    row.Kind = test::KindLetter('T');
    row.Ch1 = channel;
    return row;
}

// (ch1 + ch2) / (ch3 - ch3): always the zero denominator, written "0".
FormulaRow ZeroDenominator()
{
    FormulaRow row;
    row.Kind = test::KindLetter('X');
    row.Sign1 = '+', row.Ch1 = 1, row.Sign2 = '+', row.Ch2 = 2;
    row.Sign3 = '+', row.Ch3 = 3, row.Sign4 = '-', row.Ch4 = 3;
    row.Op1 = '*', row.Coef6 = 1;
    return row;
}

// 0.1 ch1 + 0.3 ch2 + 1/3: results with more than six decimals.
FormulaRow Weighted()
{
    FormulaRow row;
    row.Kind = test::KindLetter('Y');
    row.Ch1 = 1, row.Coef6 = 0.1f, row.Ch2 = 2, row.Coef7 = 0.3f, row.Coef1 = 1.0f / 3.0f;
    return row;
}

// Floats compared by their bits, so that -0 and 0 differ and a failure shows
// the row.
std::vector<std::uint32_t> Bits(const std::vector<float>& values)
{
    std::vector<std::uint32_t> bits;
    for (const float value : values)
        bits.push_back(std::bit_cast<std::uint32_t>(value));
    return bits;
}

// The data rows of a file as plain, slow rules say: the text up to a Ctrl-Z,
// carriage returns gone, the lines after the fourth that hold more than
// blanks and tabs, split at every comma.
std::vector<std::vector<std::string>> DataRows(const std::string& bytes)
{
    std::string text = bytes.substr(0, bytes.find(kEndOfText));
    std::erase(text, '\r');
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    for (std::size_t n = 0; start < text.size(); ++n) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (n < kHeaderLines || line.find_first_not_of(" \t") == std::string::npos)
            continue;
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t comma = line.find(',', from);
            fields.push_back(
                line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Column `k` (from 1) of those rows, each field read as a number; a field a
// row lacks reads 0.
std::vector<float> ColumnOf(const std::vector<std::vector<std::string>>& rows, std::size_t k)
{
    std::vector<float> column;
    for (const auto& fields : rows)
        column.push_back(k <= fields.size() ? ToSingle(ReadReal(fields[k - 1])) : 0.0f);
    return column;
}

class PlotColumnsTest : public ::testing::Test {
protected:
    // The cells of every column of the converted file the export writes.
    std::vector<std::vector<float>> ConvertedCells(
        const std::filesystem::path& source, int dataChannelCount, const FormulaTable& table)
    {
        const std::filesystem::path converted = folder_ / "converted.csv";
        const ExportResult result
            = ExportConvertedFile(source, dataChannelCount, table, OutputTarget::File(converted));
        EXPECT_EQ(result.status, ExportStatus::Done);
        const auto rows = DataRows(test::ReadFileBytes(converted));
        std::vector<std::vector<float>> columns;
        for (std::size_t k = 1; k <= table.size(); ++k)
            columns.push_back(ColumnOf(rows, k));
        return columns;
    }

    PlotColumns Read(const std::filesystem::path& source, int dataChannelCount, const FormulaTable* table,
        const std::vector<PlotSeries>& series, const Progress& progress = {})
    {
        PlotColumns columns;
        const ExportResult result
            = ReadPlotColumns(source, dataChannelCount, table, series, columns, progress);
        EXPECT_EQ(result.status, ExportStatus::Done);
        EXPECT_FALSE(result.message) << result.message->text;
        EXPECT_EQ(columns.series, series);
        EXPECT_EQ(columns.values.size(), series.size());
        return columns;
    }

    test::TempDir folder_;
};

// Every field form the loggers write, and the lines that are no rows: empty
// and blank lines give none, a short line reads 0 for the channels it lacks,
// extra fields are ignored, a Ctrl-Z ends the file.
TEST_F(PlotColumnsTest, ChannelsHoldTheValuesOfTheDataLines)
{
    const PlotColumns columns = Read(
        kPlotFixtures / "odd-lines.csv", 3, nullptr, { Channel(1), Channel(2), Channel(3), Channel(1) });
    const std::vector<float> first = { -12.345f, 0.25f, 7.0f, 0.0f, 0.0f, 1.0f, 9.0f };
    EXPECT_EQ(Bits(columns.values[0]), Bits(first));
    EXPECT_EQ(Bits(columns.values[1]), Bits({ 0.00123f, -58.0f, 0.0f, 0.0f, 5.0f, 2.0f, 8.0f }));
    EXPECT_EQ(Bits(columns.values[2]), Bits({ 1.5e-3f, 123.4f, 0.0f, -4e-7f, 0.0f, 3.0f, 7.0f }));
    EXPECT_EQ(Bits(columns.values[3]), Bits(first));
    EXPECT_EQ(columns.Rows(), 7u);
}

// A formula row's values are its cells in the converted file, not the
// unrounded results: -0.0000004 passed through is "-0.000000" there, a zero
// denominator "0", a third "0.333333".
TEST_F(PlotColumnsTest, FormulaRowsHoldTheCellsOfTheConvertedFile)
{
    const std::filesystem::path source = kPlotFixtures / "odd-lines.csv";
    const FormulaTable table = { T(3), ZeroDenominator(), Weighted() };
    const PlotColumns columns
        = Read(source, 3, &table, { Formula(3), Channel(3), Formula(1), Formula(2), Formula(3) });
    const auto cells = ConvertedCells(source, 3, table);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(Bits(columns.values[0]), Bits(cells[2]));
    EXPECT_EQ(Bits(columns.values[2]), Bits(cells[0]));
    EXPECT_EQ(Bits(columns.values[3]), Bits(cells[1]));
    EXPECT_EQ(Bits(columns.values[4]), Bits(cells[2]));
    // The file's cells themselves, read by hand.
    EXPECT_EQ(Bits(columns.values[2]), Bits({ 1.5e-3f, 123.4f, 0.0f, -0.0f, 0.0f, 3.0f, 7.0f }));
    EXPECT_EQ(Bits(columns.values[3]), Bits(std::vector<float>(7, 0.0f)));
    EXPECT_EQ(columns.values[0][2], ToSingle(ReadReal("1.033333"))); // 0.1 * 7 + 1/3
    // The channel itself keeps what its field says.
    EXPECT_EQ(columns.values[1][3], -4e-7f);
}

// The sample and the fixture of every formula kind: every channel is its
// data lines' fields, every formula row the converted file's cells.
TEST_F(PlotColumnsTest, EveryChannelAndFormulaOfTheSamples)
{
    struct Case {
        const char* name;
        std::filesystem::path data;
        std::filesystem::path configuration;
    };
    const std::filesystem::path samples = QUILLON_SAMPLES;
    const Case cases[] = {
        { "sample", samples / std::filesystem::path(u8"載荷試験サンプル.csv"),
            samples / std::filesystem::path(u8"構成サンプル.txt") },
        { "every kind", kConfigFixtures / "every-kind-source.csv", kConfigFixtures / "every-kind.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFileHeaderResult header = ReadDataFileHeader(c.data);
        ASSERT_FALSE(header.error);
        const ConfigurationResult loaded = LoadConfiguration(c.configuration, header.header.table);
        ASSERT_FALSE(loaded.error) << loaded.error->text;
        const int channels = header.header.table.DataChannelCount;
        const int formulas = static_cast<int>(loaded.table.size());
        std::vector<PlotSeries> series;
        for (int k = formulas; k >= 1; --k)
            series.push_back(Formula(k));
        for (int k = 1; k <= channels; ++k)
            series.push_back(Channel(k));
        const PlotColumns columns = Read(c.data, channels, &loaded.table, series);

        const auto rows = DataRows(test::ReadFileBytes(c.data));
        const auto cells = ConvertedCells(c.data, channels, loaded.table);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(columns.Rows(), rows.size());
        for (int k = 1; k <= formulas; ++k) {
            SCOPED_TRACE("formula row " + std::to_string(k));
            EXPECT_EQ(Bits(columns.values[static_cast<std::size_t>(formulas - k)]),
                Bits(cells[static_cast<std::size_t>(k - 1)]));
        }
        for (int k = 1; k <= channels; ++k) {
            SCOPED_TRACE("channel " + std::to_string(k));
            EXPECT_EQ(Bits(columns.values[static_cast<std::size_t>(formulas + k - 1)]),
                Bits(ColumnOf(rows, static_cast<std::size_t>(k))));
        }
    }
}

// Files without data rows: only the header, fewer lines than the header, a
// header and blank lines.
TEST_F(PlotColumnsTest, FilesWithoutDataRowsGiveNoRows)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "header only", "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n" },
        { "header without its last line end", "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm" },
        { "two lines", "1CH,2CH\r\nA,B\r\n" },
        { "empty", "" },
        { "blank lines", "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n\r\n  \r\n\t\n" },
        { "rows behind a Ctrl-Z",
            "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n\x1a"
            "1,2\r\n" },
    };
    const FormulaTable table = { T(2) };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteFileBytes(folder_ / "source.csv", c.bytes);
        const PlotColumns columns = Read(folder_ / "source.csv", 2, &table, { Channel(2), Formula(1) });
        ASSERT_EQ(columns.values.size(), 2u);
        EXPECT_TRUE(columns.values[0].empty());
        EXPECT_TRUE(columns.values[1].empty());
        EXPECT_EQ(columns.Rows(), 0u);
    }
}

// Refused before the source is read, with the conversion's messages, and
// nothing of an earlier reading left in the columns.
TEST_F(PlotColumnsTest, RefusalsLeaveTheColumnsEmpty)
{
    const std::filesystem::path source = kPlotFixtures / "odd-lines.csv";
    const FormulaTable table = { T(1), ZeroDenominator() };
    const FormulaTable empty;
    const struct {
        const char* name;
        std::filesystem::path source;
        int dataChannelCount;
        const FormulaTable* table;
        std::vector<PlotSeries> series;
        Message message;
    } cases[] = {
        { "channel beyond the file", source, 3, &table, { Channel(1), Channel(4) },
            messages::ChannelError() },
        { "channel 0", source, 3, nullptr, { Channel(0) }, messages::ChannelError() },
        { "formula row beyond the table", source, 3, &table, { Formula(3) }, messages::NoFormulas() },
        { "formula row 0", source, 3, &table, { Formula(0) }, messages::NoFormulas() },
        { "formula without a table", source, 3, nullptr, { Channel(1), Formula(1) }, messages::NoFormulas() },
        { "formula of an empty table", source, 3, &empty, { Formula(1) }, messages::NoFormulas() },
        // The table was loaded with a file of three channels; the one
        // loaded now has two.
        { "formula reading beyond the file", source, 2, &table, { Formula(2) }, messages::ChannelError() },
        // The first series that cannot be read decides the message.
        { "channel beyond the file before a formula row beyond the table", source, 3, &table,
            { Channel(4), Formula(3) }, messages::ChannelError() },
        { "formula row beyond the table before a channel beyond the file", source, 3, &table,
            { Formula(3), Channel(4) }, messages::NoFormulas() },
        { "missing source", folder_ / "gone.csv", 3, &table, { Channel(1) },
            messages::SourceReadFailed(folder_ / "gone.csv") },
        { "folder as source", folder_.path(), 3, &table, { Formula(1) },
            messages::SourceReadFailed(folder_.path()) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlotColumns columns;
        columns.series = { Channel(1) };
        columns.values = { { 1.0f, 2.0f } };
        const ExportResult result = ReadPlotColumns(c.source, c.dataChannelCount, c.table, c.series, columns);
        EXPECT_EQ(result.status, ExportStatus::Refused);
        ASSERT_TRUE(result.message);
        EXPECT_EQ(*result.message, c.message);
        EXPECT_TRUE(columns.series.empty());
        EXPECT_TRUE(columns.values.empty());
    }
}

// A file of many blocks and more rows than one piece of the gathered
// columns: row r holds r and -r.
std::string ManyRows(int count)
{
    std::string bytes = "1CH,2CH,3CH\r\nA,B,C\r\nm1,m2,m3\r\nkN,mm,mm\r\n";
    for (int r = 1; r <= count; ++r)
        bytes += std::to_string(r) + ",-" + std::to_string(r) + ",  0.000125 \r\n";
    return bytes;
}

TEST_F(PlotColumnsTest, ManyBlocksKeepEveryRowInOrderAndReportProgress)
{
    constexpr int kRows = 150000; // more than two pieces of 65536 rows, 3 MB
    const std::string bytes = ManyRows(kRows);
    test::WriteFileBytes(folder_ / "source.csv", bytes);
    const FormulaTable table = { ZeroDenominator(), T(2) };
    std::vector<std::uint64_t> reports;
    const Progress progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, bytes.size());
        reports.push_back(done);
        return true;
    };
    const PlotColumns columns
        = Read(folder_ / "source.csv", 3, &table, { Channel(1), Formula(2), Channel(3) }, progress);
    ASSERT_EQ(columns.Rows(), static_cast<std::size_t>(kRows));
    for (std::size_t r = 0; r < columns.Rows(); ++r) {
        const auto expected = static_cast<float>(r + 1);
        if (columns.values[0][r] != expected || columns.values[1][r] != -expected
            || columns.values[2][r] != 0.000125f) {
            ADD_FAILURE() << "row " << r + 1 << ": " << columns.values[0][r] << ", " << columns.values[1][r]
                          << ", " << columns.values[2][r];
            break;
        }
    }
    ASSERT_GE(reports.size(), 2u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), bytes.size());
}

TEST_F(PlotColumnsTest, CancelStopsTheReadingAndLeavesNothing)
{
    test::WriteFileBytes(folder_ / "source.csv", ManyRows(150000));
    int calls = 0;
    const Progress stop = [&](std::uint64_t, std::uint64_t) {
        ++calls;
        return false;
    };
    PlotColumns columns;
    const ExportResult result
        = ReadPlotColumns(folder_ / "source.csv", 3, nullptr, { Channel(1), Channel(2) }, columns, stop);
    EXPECT_EQ(result.status, ExportStatus::Cancelled);
    EXPECT_FALSE(result.message);
    EXPECT_EQ(calls, 1); // not read on to the end
    EXPECT_TRUE(columns.values.empty());
    EXPECT_TRUE(columns.series.empty());
}

#ifndef _WIN32

// Lines read from a file that is cut or grown meanwhile are not the file's:
// refused as the exports refuse them. (Cut and grown while the reader holds
// it open, as the line reader's own test does it: on POSIX systems.)
TEST_F(PlotColumnsTest, SourceChangedWhileReadIsRefused)
{
    const std::filesystem::path source = folder_ / "source.csv";
    const std::string bytes = ManyRows(150000);
    for (const bool grow : { false, true }) {
        SCOPED_TRACE(grow ? "grown" : "cut");
        test::WriteFileBytes(source, bytes);
        bool changed = false;
        const Progress change = [&](std::uint64_t, std::uint64_t) {
            if (!changed) {
                std::filesystem::resize_file(source, grow ? bytes.size() + 100 : bytes.size() / 2);
                changed = true;
            }
            return true;
        };
        PlotColumns columns;
        const ExportResult result = ReadPlotColumns(source, 3, nullptr, { Channel(1) }, columns, change);
        EXPECT_EQ(result.status, ExportStatus::Refused);
        ASSERT_TRUE(result.message);
        EXPECT_EQ(*result.message, messages::SourceChanged(source));
        EXPECT_TRUE(columns.values.empty());
    }
}

#endif

// A data line of megabytes is held only as far as the channels read it: its
// first field, cut to the conversion's field length, still reads its number.
TEST_F(PlotColumnsTest, AVeryLongLineReadsAsTheConversionReadsIt)
{
    const std::string longField = "  42.5" + std::string(3 * LineReader::kBlockBytes, ' ');
    const std::string bytes = "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n1,2\r\n" + longField + ",-3\r\n4,5\r\n";
    test::WriteFileBytes(folder_ / "source.csv", bytes);
    const FormulaTable table = { T(1), T(2) };
    const PlotColumns columns
        = Read(folder_ / "source.csv", 2, &table, { Channel(1), Channel(2), Formula(1) });
    const auto cells = ConvertedCells(folder_ / "source.csv", 2, table);
    EXPECT_EQ(Bits(columns.values[0]), Bits({ 1.0f, 42.5f, 4.0f }));
    EXPECT_EQ(Bits(columns.values[1]), Bits({ 2.0f, -3.0f, 5.0f }));
    EXPECT_EQ(Bits(columns.values[2]), Bits(cells[0]));
    EXPECT_EQ(Bits(columns.values[2]), Bits({ 1.0f, 42.5f, 4.0f }));
}

// A number after more blanks than a field is read to is read, in a short
// line and in one that is cut as it is read, as the conversion reads it.
TEST_F(PlotColumnsTest, ANumberAfterThousandsOfBlanksIsRead)
{
    const std::string blanks(5000, ' ');
    const std::string longBlanks(3 * LineReader::kBlockBytes, '\t');
    const std::string bytes = "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n" + blanks + "1," + blanks + "2\r\n"
        + longBlanks + "3," + longBlanks + "-4\r\n";
    test::WriteFileBytes(folder_ / "source.csv", bytes);
    const FormulaTable table = { T(1), T(2) };
    const PlotColumns columns
        = Read(folder_ / "source.csv", 2, &table, { Channel(1), Channel(2), Formula(2) });
    EXPECT_EQ(Bits(columns.values[0]), Bits({ 1.0f, 3.0f }));
    EXPECT_EQ(Bits(columns.values[1]), Bits({ 2.0f, -4.0f }));
    EXPECT_EQ(Bits(columns.values[2]), Bits(ConvertedCells(folder_ / "source.csv", 2, table)[1]));
}

} // namespace
} // namespace quillon
