/*
 * Checks the export that turns a source data file into a new file with one column per formula,
 * looking at the written bytes, the status and message, and the names left in the folder. The
 * fixture keeps a source and an output path in a temporary folder: one helper writes the source
 * and exports it, the other exports the source already there with a chosen block size and thread
 * count. Formula rows are mostly built by hand, without the loader. For random input the expected
 * lines come from a plain split and evaluation of each line, which the export must match byte for
 * byte.
 */
#include "ConvertedExport.h"

#include "Configuration.h"
#include "ConvertedExportDetail.h"
#include "DataFile.h"
#include "FormulaRows.h"
#include "Formulas.h"
#include "FieldSplit.h"
#include "LineReader.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quillon {
namespace {

const std::filesystem::path kFixtures = std::filesystem::path(QUILLON_FIXTURES) / "config";

// The four header lines of a source data file of three columns.
const std::string kSourceHeader = "1CH,2CH,3CH\r\nA,B,C\r\nm1,m2,m3\r\nkN,mm,mm\r\n";

// The texts default to empty because many tests look only at the data lines. Unlike the loader,
// this does not fill in the name or unit of the channel.
FormulaRow T(int channel, std::string name = "", std::string unit = "", std::string memo = "")
{
    FormulaRow row;
    row.Kind = test::KindLetter('T');
    row.Ch1 = channel;
    row.FormulaName = std::move(name);
    row.FormulaUnit = std::move(unit);
    row.FormulaMemo = std::move(memo);
    return row;
}

// Ch2 is left at 0, so channel ch1 alone forms the numerator, and multiplying by 1 leaves the
// quotient as it is. X(1, 2, '-', 2) has channel 2 minus channel 2 below the line, a denominator
// of 0 for any data.
FormulaRow X(int ch1, int ch3, char sign4, int ch4)
{
    FormulaRow row;
    row.Kind = test::KindLetter('X');
    row.Sign1 = '+', row.Ch1 = ch1, row.Sign2 = '+';
    row.Sign3 = '+', row.Ch3 = ch3, row.Sign4 = sign4, row.Ch4 = ch4;
    row.Op1 = '*', row.Coef6 = 1;
    return row;
}

// Gives k1 times the first channel plus k2 times the second plus c. The channels are stored in Ch1
// and Ch2, but their factors in Coef6 and Coef7 and the constant in Coef1. Ch3 and Ch4 stay 0,
// which means not used.
FormulaRow Y(int ch1, float k1, int ch2, float k2, float c)
{
    FormulaRow row;
    row.Kind = test::KindLetter('Y');
    row.Ch1 = ch1, row.Coef6 = k1, row.Ch2 = ch2, row.Coef7 = k2, row.Coef1 = c;
    return row;
}

class ConvertedExport : public ::testing::Test {
protected:
    std::filesystem::path source() const { return folder_ / "source.csv"; }
    std::filesystem::path output() const { return folder_ / "converted.csv"; }

    // The default count of 3 matches kSourceHeader. Tests that read higher channels must pass a
    // larger count, or the export refuses the table before it reads any data.
    ExportResult Export(const std::string& sourceBytes, const FormulaTable& table, int dataChannelCount = 3,
        const Progress& progress = {})
    {
        test::WriteFileBytes(source(), sourceBytes);
        return ExportConvertedFile(source(), dataChannelCount, table, OutputTarget::File(output()), progress);
    }

    // The export of the source written before, read in blocks of the given
    // size and converted on that many threads.
    ExportResult ExportInBlocks(const FormulaTable& table, int dataChannelCount, std::size_t blockBytes,
        unsigned threads, const Progress& progress = {})
    {
        // The source must have been written before, as this call only reads it. Small blocks make
        // lines run across block ends, which the public call with its own block size would seldom
        // do on short input.
        return detail::ExportConvertedFileInBlocks(
            source(), dataChannelCount, table, OutputTarget::File(output()), progress, blockBytes, threads);
    }

    // The data lines the export wrote, after its four header lines.
    std::string DataLines() const
    {
        const std::string bytes = test::ReadFileBytes(output());
        std::size_t pos = 0;
        // The step of 2 passes over CR LF. The output must hold its four header lines, so call
        // this only after the export has been found done.
        for (int n = 0; n < 4; ++n)
            pos = bytes.find("\r\n", pos) + 2;
        return bytes.substr(pos);
    }

    test::TempDir folder_;
};

void ExpectDone(const ExportResult& result)
{
    EXPECT_EQ(result.status, ExportStatus::Done);
    // The message is dereferenced only when the expectation fails, which is when there is one.
    EXPECT_FALSE(result.message) << result.message->text;
}

void ExpectRefused(const ExportResult& result, const Message& message)
{
    EXPECT_EQ(result.status, ExportStatus::Refused);
    // In a helper the assertion ends only the helper, not the calling test; that is enough to keep
    // the next line from dereferencing a missing message.
    ASSERT_TRUE(result.message);
    EXPECT_EQ(*result.message, message);
}

TEST_F(ConvertedExport, HeaderLinesComeFromTheTable)
{
    // A T row of source channel 3 heads the first column "1CH".
    const FormulaTable table
        = { T(3, "load", " kN", "memo one"), T(1, "disp", "m m", ""), T(2, "angle", "rad", "x") };
    // The source holds 1, 2 and 3, and the formulas read channels 3, 1 and 2, so the data line
    // comes out as 3, 1, 2. The column heads count output columns and do not follow the source
    // channels.
    ExpectDone(Export(kSourceHeader + "1,2,3\r\n", table));
    EXPECT_EQ(test::ReadFileBytes(output()),
        "1CH,2CH,3CH\r\n"
        "load,disp,angle\r\n"
        "memo one,,x\r\n"
        "kN,mm,rad\r\n"
        "3.000000,1.000000,2.000000\r\n");
}

TEST_F(ConvertedExport, UnitsLoseOnlyTheirBlanks)
{
    // A tab and the ideographic space (81 40) stay; the table keeps its units.
    const FormulaTable table = { T(1, "a", " \tk N "), T(1, "b", "\x81\x40mm") };
    // Blanks are removed inside a unit as well as around it: " \tk N " becomes a tab followed by
    // "kN".
    ExpectDone(Export(kSourceHeader, table));
    EXPECT_EQ(test::ReadFileBytes(output()), "1CH,2CH\r\na,b\r\n,\r\n\tkN,\x81\x40mm\r\n");
    // The blanks are dropped only in the written text; the caller's table can be exported again or
    // shown with the units as entered.
    EXPECT_EQ(table[0].FormulaUnit, " \tk N ");
}

TEST_F(ConvertedExport, DataLinesHoldOneCellPerFormula)
{
    // In the first case Y gives 2 * 1.5 - 1 * 2 + 0.25 = 1.25, and X divides by 2 - 2 and writes a
    // bare "0" without decimals. A line of blanks and tabs is dropped, but one comma makes it a
    // line with fields that read 0. The Ctrl-Z text is split into two literals because "\x1A2"
    // would be read as a single escape.
    const struct {
        const char* name;
        FormulaTable table;
        std::string data;
        std::string expected;
    } cases[] = {
        { "Y, T and X with a zero denominator", { Y(1, 2, 2, -1, 0.25f), T(3), X(1, 2, '-', 2) },
            "1.5,2,98.765432\r\n", "1.250000,98.765432,0\r\n" },
        { "X first writes a bare 0", { X(1, 2, '-', 2), T(1) }, "1.5,2,3\r\n", "0,1.500000\r\n" },
        { "fields lose leading blanks and tabs", { T(1), T(2), T(3) }, " 1.5,\t2.0 , 3x\r\n",
            "1.500000,2.000000,3.000000\r\n" },
        { "an empty field reads 0", { T(1), T(2), T(3) }, "1.5, 2.0,,4\r\n",
            "1.500000,2.000000,0.000000\r\n" },
        { "a channel the line lacks reads 0, not the line before's", { T(1), T(2), T(3) }, "1,2,3\r\n7\r\n",
            "1.000000,2.000000,3.000000\r\n7.000000,0.000000,0.000000\r\n" },
        { "a comma first gives an empty first field", { T(1), T(2) }, ",5\r\n", "0.000000,5.000000\r\n" },
        { "blank lines give no output line", { T(1) }, "1\r\n\r\n   \r\n\t \t\r\n\r\n2\r\n",
            "1.000000\r\n2.000000\r\n" },
        { "a lone comma is a line with a field", { T(1) }, "1\r\n,\r\n", "1.000000\r\n0.000000\r\n" },
        { "carriage returns vanish anywhere", { T(1), T(2) }, "1\r.5,2\r\n\r\r\n", "1.500000,2.000000\r\n" },
        { "bare line feeds", { T(1) }, "1\n2\n", "1.000000\r\n2.000000\r\n" },
        { "the last line needs no line end", { T(1), T(2) }, "1,2\r\n3,4",
            "1.000000,2.000000\r\n3.000000,4.000000\r\n" },
        { "a Ctrl-Z ends the source", { T(1) },
            "1\r\n\x1A"
            "2\r\n",
            "1.000000\r\n" },
        { "negative values and texts without numbers", { T(1), T(2), T(3) }, "-0.0073334,abc,1e3\r\n",
            "-0.007333,0.000000,1000.000000\r\n" },
        { "fields beyond the highest channel are not needed", { T(1) }, "4,not,a,number,,,\r\n",
            "4.000000\r\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Source and output are both written anew for each case, so no case depends on the one
        // before.
        ExpectDone(Export(kSourceHeader + c.data, c.table));
        EXPECT_EQ(DataLines(), c.expected);
    }
}

TEST_F(ConvertedExport, ShortSourcesGiveTheHeaderOnly)
{
    const FormulaTable table = { T(1, "a", "u") };
    // The formula has no memo, so the third header line is empty but still written.
    const std::string header = "1CH\r\na\r\n\r\nu\r\n";
    // The sources are complete but without data, cut off inside the third header line, and empty.
    // The output's header comes from the formulas alone, so it is whole for all three. The texts
    // are wrapped in std::string because the elements of such a list must share one type.
    for (const std::string& sourceBytes : { kSourceHeader, std::string("1CH\r\nA\r\nm1"), std::string("") }) {
        SCOPED_TRACE("«" + sourceBytes + "»");
        ExpectDone(Export(sourceBytes, table));
        EXPECT_EQ(test::ReadFileBytes(output()), header);
    }
}

TEST_F(ConvertedExport, EveryKindEndToEnd)
{
    // The configuration's formulas each meet one of their worked examples on
    // the first data line and zeros on the last (which has no line end).
    const DataFileHeaderResult header = ReadDataFileHeader(kFixtures / "every-kind-source.csv");
    ASSERT_FALSE(header.error);
    const ConfigurationResult loaded = LoadConfiguration(kFixtures / "every-kind.txt", header.header.table);
    ASSERT_FALSE(loaded.error) << loaded.error->text;
    // Pins the number of formulas in the fixture, so that a shortened configuration is noticed
    // here and not only as a difference in the output bytes.
    ASSERT_EQ(loaded.table.size(), 13u);
    ExpectDone(ExportConvertedFile(kFixtures / "every-kind-source.csv", header.header.table.DataChannelCount,
        loaded.table, OutputTarget::File(output())));
    EXPECT_EQ(test::ReadFileBytes(output()), test::ReadFileBytes(kFixtures / "every-kind-converted.csv"));
}

TEST_F(ConvertedExport, RefusesBeforeCreatingAnything)
{
    test::WriteFileBytes(source(), kSourceHeader + "1,2,3\r\n");
    // The export tests the channels again although the loader has done so, because the table may
    // have been loaded for another data file. Y's second channel 5 is refused with 4 columns: an
    // optional channel may be 0, but not above the count.
    const struct {
        const char* name;
        FormulaTable table;
        int dataChannelCount;
        Message message;
    } cases[] = {
        { "no formulas", {}, 3, messages::NoFormulas() },
        { "a channel beyond the data file loaded now", { T(1), T(4) }, 3, messages::ChannelError() },
        { "an optional channel beyond it", { Y(1, 1, 5, 1, 0) }, 4, messages::ChannelError() },
        { "channel 0 where one must be named", { T(0) }, 3, messages::ChannelError() },
        { "no data file loaded", { T(1) }, 0, messages::ChannelError() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(
            ExportConvertedFile(source(), c.dataChannelCount, c.table, OutputTarget::File(output())),
            c.message);
        // The source being the only entry shows that neither the output nor any helper file was
        // created before the refusal.
        EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "source.csv" });
    }
}

TEST_F(ConvertedExport, RefusesTheSourceItself)
{
    test::WriteFileBytes(source(), kSourceHeader + "1,2,3\r\n");
    ExpectRefused(ExportConvertedFile(source(), 3, { T(1) }, OutputTarget::File(source())),
        messages::SourceOverwrite());
    // The "." makes the path's text differ while it still names the source, so comparing the two
    // texts alone would let the export overwrite its own input.
    ExpectRefused(
        ExportConvertedFile(source(), 3, { T(1) }, OutputTarget::File(folder_ / "." / "source.csv")),
        messages::SourceOverwrite());
    EXPECT_EQ(test::ReadFileBytes(source()), kSourceHeader + "1,2,3\r\n");
}

TEST_F(ConvertedExport, MissingSourceCreatesNothingAndLeavesAnOldOutput)
{
    const std::filesystem::path missing = folder_ / "moved.csv";
    ExpectRefused(ExportConvertedFile(missing, 3, { T(1) }, OutputTarget::File(output())),
        messages::SourceReadFailed(missing));
    // Nothing has been written in this test so far, so a single entry would betray an output
    // created before the source was opened.
    EXPECT_TRUE(folder_.Entries().empty());

    test::WriteFileBytes(output(), "old bytes");
    ExpectRefused(ExportConvertedFile(missing, 3, { T(1) }, OutputTarget::File(output())),
        messages::SourceReadFailed(missing));
    // A folder as source is reported in the same way as a missing file.
    ExpectRefused(ExportConvertedFile(folder_.path(), 3, { T(1) }, OutputTarget::File(output())),
        messages::SourceReadFailed(folder_.path()));
    // A failed export must not have emptied or replaced the earlier output.
    EXPECT_EQ(test::ReadFileBytes(output()), "old bytes");
    EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "converted.csv" });
}

TEST_F(ConvertedExport, OutputThatCannotBeWrittenIsReported)
{
    // The parent folder does not exist, and the export is expected to report this and not create
    // the folder.
    const std::filesystem::path unreachable = folder_ / "no such folder" / "out.csv";
    test::WriteFileBytes(source(), kSourceHeader + "1,2,3\r\n");
    ExpectRefused(ExportConvertedFile(source(), 3, { T(1) }, OutputTarget::File(unreachable)),
        messages::OutputWriteFailed(unreachable));
    EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "source.csv" });
}

TEST_F(ConvertedExport, ReplacesAnExistingOutputWhole)
{
    // Far longer than the new output, so bytes left over from the old file would show at the end.
    test::WriteFileBytes(output(), std::string(100000, 'x'));
    ExpectDone(Export(kSourceHeader + "5\r\n", { T(1, "a", "u") }));
    EXPECT_EQ(test::ReadFileBytes(output()), "1CH\r\na\r\n\r\nu\r\n5.000000\r\n");
    // Only the two expected names may remain, so a temporary file left behind would fail here.
    EXPECT_EQ(folder_.Entries(), (std::vector<std::string> { "converted.csv", "source.csv" }));
}

// A source of several megabytes: many reads of the line reader and many
// chunks of output.
std::string LargeSource(std::size_t lines)
{
    std::string bytes = kSourceHeader;
    for (std::size_t n = 0; n < lines; ++n)
        bytes
            += std::to_string(n) + ".25," + std::to_string(n % 97) + ",-" + std::to_string(n % 13) + ".5\r\n";
    return bytes;
}

TEST_F(ConvertedExport, ReportsProgressUpToTheSourcesSize)
{
    const std::string bytes = LargeSource(200000);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
    // Returning true lets the export go on; false asks it to cancel.
    const Progress progress = [&](std::uint64_t done, std::uint64_t total) {
        reports.emplace_back(done, total);
        return true;
    };
    ExpectDone(Export(bytes, { T(1), T(3) }, 3, progress));
    // At least two reports are needed, or the comparison with the report before would never run.
    ASSERT_GE(reports.size(), 2u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, bytes.size());
        EXPECT_LE(reports[i].first, reports[i].second);
        if (i > 0) {
            // The count of bytes must rise strictly: two equal reports in a row are a failure too.
            EXPECT_GT(reports[i].first, reports[i - 1].first);
        }
    }
    // The last report reaches the full size, so the four header lines count as progress as well.
    EXPECT_EQ(reports.back().first, bytes.size());
    const std::string data = DataLines();
    // Each of the first two lines takes 20 bytes with its CR LF, so 42 bytes end just after "2."
    // of the third.
    EXPECT_EQ(data.substr(0, 42), "0.250000,-0.500000\r\n1.250000,-1.500000\r\n2.");
    // 199999 leaves 7 when divided by 13, hence -7.5 in the last line. With the check of the
    // beginning this shows that the output is neither cut short nor out of order at its ends.
    const std::string last = "\r\n199999.250000,-7.500000\r\n";
    EXPECT_EQ(data.substr(data.size() - last.size()), last);
}

TEST_F(ConvertedExport, CancelLeavesNoFileAndAnOldOutputAsItWas)
{
    const std::string bytes = LargeSource(200000);
    for (const int cancelAt : { 1, 3 }) {
        SCOPED_TRACE(cancelAt);
        int calls = 0;
        // Returns false at call number cancelAt: with 3, the first two calls go on and the third
        // cancels.
        const Progress progress = [&](std::uint64_t, std::uint64_t) { return ++calls < cancelAt; };
        const ExportResult result = Export(bytes, { T(1) }, 3, progress);
        EXPECT_EQ(result.status, ExportStatus::Cancelled);
        EXPECT_FALSE(result.message);
        // No report may follow the one that cancelled.
        EXPECT_EQ(calls, cancelAt);
        // Lines had been converted when the cancel came, yet no partial output stays in the
        // folder.
        EXPECT_EQ(folder_.Entries(), std::vector<std::string> { "source.csv" });
    }
    test::WriteFileBytes(output(), "old bytes");
    // The same cancel with an output already present: the old file may be replaced only by a
    // finished export.
    EXPECT_EQ(Export(bytes, { T(1) }, 3, [](std::uint64_t, std::uint64_t) { return false; }).status,
        ExportStatus::Cancelled);
    EXPECT_EQ(test::ReadFileBytes(output()), "old bytes");
    // A source that fits one read is cancelled at its only report.
    EXPECT_EQ(Export(kSourceHeader + "1\r\n", { T(1) }, 3, [](std::uint64_t, std::uint64_t) { return false; })
                  .status,
        ExportStatus::Cancelled);
    EXPECT_EQ(test::ReadFileBytes(output()), "old bytes");
}

// With threads, a cancel arrives while later batches are still converting;
// they are dropped and the reports stop at once.
TEST_F(ConvertedExport, CancelStopsTheConvertingThreads)
{
    // Written directly because ExportInBlocks does not write a source. The 20000 lines take about
    // 350 kilobytes, more than 80 blocks of 4096 bytes, so the fifth report comes long before the
    // end.
    test::WriteFileBytes(source(), LargeSource(20000));
    test::WriteFileBytes(output(), "old bytes");
    for (const unsigned threads : { 1u, 4u }) {
        SCOPED_TRACE(threads);
        int calls = 0;
        const Progress progress = [&](std::uint64_t, std::uint64_t) { return ++calls < 5; };
        EXPECT_EQ(ExportInBlocks({ T(1), T(3) }, 3, 4096, threads, progress).status, ExportStatus::Cancelled);
        // Exactly five calls, with one thread or four: batches finished after the cancel must not
        // report.
        EXPECT_EQ(calls, 5);
        EXPECT_EQ(test::ReadFileBytes(output()), "old bytes");
        EXPECT_EQ(folder_.Entries(), (std::vector<std::string> { "converted.csv", "source.csv" }));
    }
}

// The export cuts only the fields its formulas read; line by line it must
// give what EvaluateFormula gives on the whole trimmed split of the line.
// The data lines EvaluateFormula gives on the whole trimmed split of each
// line, which the export must match.
std::string ExpectedDataLines(const std::vector<std::string>& lines, const FormulaTable& table)
{
    std::string expected;
    FieldList fields;
    for (const std::string& line : lines) {
        // A line without any field is skipped, as the export gives no output line for blank lines.
        if (SplitTrimmedLine(line, fields) == 0)
            continue;
        for (std::size_t j = 0; j < table.size(); ++j) {
            if (j > 0)
                expected += ',';
            // Uses the same cell printing as the export, so a difference points to the reading of
            // fields and not to the number format.
            AppendResultCell(expected, EvaluateFormula(table[j], fields));
        }
        expected += "\r\n";
    }
    return expected;
}

// Lines straddle tiny blocks and are shared out to threads: the file must
// come out the same, in the source's order.
TEST_F(ConvertedExport, AgreesWithTheTrimmedSplitOnRandomLines)
{
    // Carriage returns anywhere in a line are dropped before it is read.
    static const char alphabet[] = "0123456789.-+e ,,,\t\t\vxa\r";
    // The fixed seed repeats the same lines on every run with one standard library. Another
    // library may spread the generator's numbers differently and so test other lines.
    std::mt19937 random(2024);
    // Both bounds are included and sizeof counts the closing zero byte, so the last usable index
    // is sizeof - 2. The repeated commas and tabs in the alphabet make those characters more
    // frequent.
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::uniform_int_distribution<int> length(0, 120);
    std::string data;
    std::vector<std::string> lines;
    for (int n = 0; n < 3000; ++n) {
        std::string line;
        const int size = length(random);
        for (int k = 0; k < size; ++k)
            line.push_back(alphabet[pick(random)]);
        data += line + "\r\n";
        // The file keeps its carriage returns, but the split gets the line directly and does not
        // pass through the line reader, so they must be removed here first.
        std::erase(line, '\r');
        lines.push_back(line);
    }
    FormulaRow s;
    s.Kind = test::KindLetter('S');
    s.Ch1 = 6, s.Coef4 = 1.5f, s.Ch2 = 2, s.Coef5 = -2;
    // The formulas read channels out of order and more than once. A line with fewer than nineteen
    // commas has no channel 20, which must then read 0.
    const FormulaTable table = { T(1), Y(3, 1, 5, 1, 0), s, X(4, 1, '-', 6), T(6), T(20) };

    const std::string expected = ExpectedDataLines(lines, table);
    // The count of 20 admits T(20); the default of 3 would have the table refused.
    ExpectDone(Export(kSourceHeader + data, table, 20));
    EXPECT_EQ(DataLines(), expected);

    // Pairs of block size and thread count. With blocks of 1 byte a line of two or more bytes has
    // to be joined from several blocks; with 4096 bytes many short lines share one.
    const std::pair<std::size_t, unsigned> ways[]
        = { { 1, 0 }, { 7, 1 }, { 64, 2 }, { 200, 3 }, { 4096, 8 } };
    for (const auto& [blockBytes, threads] : ways) {
        SCOPED_TRACE(testing::Message() << blockBytes << " byte blocks, " << threads << " threads");
        ExpectDone(ExportInBlocks(table, 20, blockBytes, threads));
        EXPECT_EQ(DataLines(), expected);
    }
}

// A number is read wherever it starts in its field: after more blanks and
// tabs than the bytes a field is read to, in a line within the read block
// and in one far longer, which is cut as it is read. (Once, more than 4096
// bytes of blanks read as 0.)
TEST_F(ConvertedExport, ANumberAfterThousandsOfBlanksIsRead)
{
    const std::string blanks(5000, ' ');
    const std::string tabs(5000, '\t');
    // Longer than several reads of the line reader, so the number behind these blanks arrives in a
    // later block than the start of its field.
    const std::string longBlanks(3 * LineReader::kBlockBytes, ' ');
    const std::vector<std::string> lines = {
        "1," + blanks + "2.5,3",
        tabs + "-4," + blanks + tabs + "7, 8",
        longBlanks + "9," + longBlanks + "10," + blanks + "11" + blanks,
        blanks + "," + blanks + "x," + blanks,
    };
    std::string data;
    for (const std::string& line : lines)
        data += line + "\r\n";
    const FormulaTable table = { T(1), T(2), T(3) };
    const std::string expected = "1.000000,2.500000,3.000000\r\n"
                                 "-4.000000,7.000000,8.000000\r\n"
                                 "9.000000,10.000000,11.000000\r\n"
                                 "0.000000,0.000000,0.000000\r\n";
    // Checks the plain split against the written-out result first, so that the helper and the
    // export cannot share a mistake unnoticed.
    EXPECT_EQ(ExpectedDataLines(lines, table), expected);
    ExpectDone(Export(kSourceHeader + data, table));
    EXPECT_EQ(DataLines(), expected);
    for (const auto& [blockBytes, threads] : { std::pair<std::size_t, unsigned> { 64, 0 }, { 4096, 2 } }) {
        SCOPED_TRACE(testing::Message() << blockBytes << " byte blocks, " << threads << " threads");
        ExpectDone(ExportInBlocks(table, 3, blockBytes, threads));
        EXPECT_EQ(DataLines(), expected);
    }
}

// Lines of 150 channels, of which a few far apart are read: the commas are
// counted in blocks of many, and only those around a field read are placed.
TEST_F(ConvertedExport, ReadsFarChannelsOfWideLines)
{
    // Holds no comma, so the loop below alone decides how many fields a line has.
    static const char alphabet[] = "0123456789.- ";
    std::mt19937 random(77);
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::uniform_int_distribution<int> length(0, 9);
    std::uniform_int_distribution<int> fieldCount(1, 160);
    std::string data;
    std::vector<std::string> lines;
    for (int n = 0; n < 2000; ++n) {
        std::string line;
        // Even lines have all 150 fields. Odd ones have 1 to 160, so some end before a channel
        // that is read and others run past the last one.
        const int fields = n % 2 == 0 ? 150 : fieldCount(random);
        for (int f = 0; f < fields; ++f) {
            if (f > 0)
                line += ',';
            // A length of 0 is possible and gives an empty field, which must read 0 without
            // shifting the fields after it.
            const int size = length(random);
            for (int k = 0; k < size; ++k)
                line.push_back(alphabet[pick(random)]);
        }
        data += line + "\r\n";
        lines.push_back(line);
    }
    FormulaTable table;
    // Close neighbours such as 64, 65 and 67 alternate with wide gaps, and 150 is the last channel
    // allowed by the count below.
    for (const int channel : { 2, 64, 65, 67, 100, 131, 150 })
        table.push_back(T(channel));
    table.push_back(Y(70, 1, 140, -1, 0));

    // The source header names only three columns; the export goes by the count it is given and not
    // by that header.
    ExpectDone(Export(kSourceHeader + data, table, 150));
    EXPECT_EQ(DataLines(), ExpectedDataLines(lines, table));
}

// The sample configuration the usage text points to must load against the
// sample data file, use every kind, and convert it into numbers throughout.
TEST_F(ConvertedExport, SampleConfigurationConvertsTheSampleDataFile)
{
    const std::filesystem::path samples = QUILLON_SAMPLES;
    // Paths from UTF-8 text, so that they name the same files on Windows.
    const std::filesystem::path data = samples / std::filesystem::path(u8"載荷試験サンプル.csv");
    const std::filesystem::path configuration = samples / std::filesystem::path(u8"構成サンプル.txt");
    const DataFileHeaderResult header = ReadDataFileHeader(data);
    ASSERT_FALSE(header.error) << header.error->text;
    const ConfigurationResult loaded = LoadConfiguration(configuration, header.header.table);
    ASSERT_FALSE(loaded.error) << loaded.error->text;
    EXPECT_LE(loaded.table.size(), 16u); // the graphing program takes 16 channels
    std::string kinds;
    for (const FormulaRow& row : loaded.table) {
        // Adds a letter only at its first appearance, so several formulas of one kind leave a
        // single letter.
        if (kinds.find(LetterOf(row.Kind)) == std::string::npos)
            kinds += LetterOf(row.Kind);
    }
    // Sorted, so that the order of the formulas in the sample file does not matter.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, "CDMNPQRSTVXY");

    ExpectDone(ExportConvertedFile(
        data, header.header.table.DataChannelCount, loaded.table, OutputTarget::File(output())));
    const std::string lines = DataLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 400);
    // The allowed characters contain no letters, so a result printed as "nan" or "inf" would be
    // found here.
    EXPECT_EQ(lines.find_first_not_of("0123456789.-,\r\n"), std::string::npos);
}

TEST(AppendResultCell, PrintsSixDecimalsOrTheZeroDenominator)
{
    std::string cells;
    AppendResultCell(cells, 250.0);
    cells += '|';
    // No value stands for a zero denominator and prints as "0", which keeps it apart from a true
    // result of 0.0, printed as "0.000000".
    AppendResultCell(cells, std::nullopt);
    cells += '|';
    AppendResultCell(cells, -0.0073333326);
    cells += '|';
    AppendResultCell(cells, 0.0);
    EXPECT_EQ(cells, "250.000000|0|-0.007333|0.000000");
}

} // namespace
} // namespace quillon
