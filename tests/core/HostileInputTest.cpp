// Odd and hostile input through the header reader, the configuration loader
// and both exports: binary garbage, zero bytes, UTF-8 and UTF-16 files, a
// single line of 50 MB, 5,000 columns, 100,000 formula lines, numbers beyond
// every range, names of double-byte characters longer than a text slot and a
// Ctrl-Z inside the header (a line larger than memory: in
// HostileInputPosixTest.cpp). Each gives the specified bytes or a clear
// refusal; none may crash, hang, or make the extraction's memory grow with
// the file.
#include "Configuration.h"
#include "ConvertedExport.h"
#include "DataFile.h"
#include "ExportResult.h"
#include "FormulaRows.h"
#include "Messages.h"
#include "OutputFile.h"
#include "Sanitizers.h"
#include "SelectedExport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace quillon {
namespace {

using test::kConfigurationMagic;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using namespace std::string_literals;

std::filesystem::path HostileFixture(const std::string& name)
{
    return std::filesystem::path(QUILLON_FIXTURES) / "hostile" / name;
}

// The three files of one case in a scratch folder.
class Hostile : public testing::Test {
protected:
    std::filesystem::path source() const { return folder_ / "source.csv"; }
    std::filesystem::path config() const { return folder_ / "config.txt"; }
    std::filesystem::path output() const { return folder_ / "out.csv"; }

    DataFileHeader ReadHeader()
    {
        DataFileHeaderResult result = ReadDataFileHeader(source());
        EXPECT_FALSE(result.error) << result.error->text;
        return result.header;
    }

    // The selected-channel export of the 1-based table numbers `channels`.
    std::string Extract(const std::vector<int>& channels)
    {
        const DataFileHeader header = ReadHeader();
        std::vector<bool> selected(static_cast<std::size_t>(header.table.DataChannelCount));
        for (int channel : channels)
            selected.at(static_cast<std::size_t>(channel - 1)) = true;
        const ExportResult result = ExportSelectedChannels(source(), selected, OutputTarget::File(output()));
        EXPECT_EQ(result.status, ExportStatus::Done) << (result.message ? result.message->text : "");
        return ReadFileBytes(output());
    }

    // Loads `configuration` against the source's header and converts.
    std::string Convert(const std::string& configuration)
    {
        const DataFileHeader header = ReadHeader();
        WriteFileBytes(config(), configuration);
        const ConfigurationResult loaded = LoadConfiguration(config(), header.table);
        EXPECT_FALSE(loaded.error) << loaded.error->text;
        const ExportResult result = ExportConvertedFile(
            source(), header.table.DataChannelCount, loaded.table, OutputTarget::File(output()));
        EXPECT_EQ(result.status, ExportStatus::Done) << (result.message ? result.message->text : "");
        return ReadFileBytes(output());
    }

    std::optional<Message> LoadError(const std::string& configuration, int channels = 3)
    {
        ChannelTable table;
        table.DataChannelCount = channels;
        table.PointName.assign(static_cast<std::size_t>(channels), "P");
        table.ChannelMemo.assign(static_cast<std::size_t>(channels), "");
        table.ChannelUnit.assign(static_cast<std::size_t>(channels), "kN");
        WriteFileBytes(config(), configuration);
        return LoadConfiguration(config(), table).error;
    }

    TempDir folder_;
};

// Peak memory of the process while `work` runs, above what it held before:
// the kernel's high-water mark is reset first (Linux 4.0 and later).
class PeakMemory {
public:
    static bool Available()
    {
#if defined(QUILLON_SHADOW_MEMORY_SANITIZER) || defined(_WIN32)
        return false; // the sanitizer's shadow counts too; Windows has no /proc
#else
        return std::ifstream("/proc/self/clear_refs").good();
#endif
    }

    template <typename Work> static std::uint64_t GrowthDuring(Work&& work)
    {
        const std::uint64_t before = StatusKiB("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";
        work();
        const std::uint64_t peak = StatusKiB("VmHWM:");
        return peak > before ? (peak - before) * 1024 : 0;
    }

private:
    static std::uint64_t StatusKiB(const std::string& key)
    {
        std::ifstream status("/proc/self/status");
        std::string word;
        while (status >> word) {
            if (word == key) {
                std::uint64_t kib = 0;
                status >> kib;
                return kib;
            }
        }
        return 0;
    }
};

// A hand-made file of bytes no text file holds: zero bytes, 0xFF, a lead
// byte before a comma, an escape, bytes from 0x80, and text behind a Ctrl-Z.
TEST_F(Hostile, BinaryBytesAreFieldsLikeAnyOther)
{
    std::filesystem::copy_file(HostileFixture("binary.bin"), source());
    const DataFileHeader header = ReadHeader();
    EXPECT_EQ(header.table.DataChannelCount, 3);
    EXPECT_EQ(header.rows.at(0)[1], "\x00\xFF"s);
    EXPECT_EQ(header.rows.at(1)[1], "\x81");
    EXPECT_EQ(header.rows.at(2)[1], "\x1B");
    EXPECT_EQ(header.table.PointName, (std::vector<std::string> { "\x80\x7F", "", "" }));
    EXPECT_EQ(header.table.ChannelMemo, (std::vector<std::string> { "\xFE", "", "" }));
    EXPECT_EQ(header.table.ChannelUnit, (std::vector<std::string> { "", "", "" }));

    EXPECT_EQ(Extract({ 1, 3 }),
        "\x00\xFF,\x1B\r\n"
        "\x80\x7F,\r\n"
        "\xFE,\r\n"
        ",\r\n"
        "\x00,\x02\r\n"s);
    // Zero bytes and control bytes are no numbers: every cell reads 0.
    EXPECT_EQ(Convert(kConfigurationMagic + "\r\nmemo\r\nT,1\r\nT,3\r\n"),
        "1CH,2CH\r\n"
        "\x80\x7F,\r\n"
        ",\r\n"
        ",\r\n"
        "0.000000,0.000000\r\n");
}

// Random bytes: whatever they hold, the export keeps one output line for
// each of the four header lines and for each data line with a byte in it.
TEST_F(Hostile, RandomBytesGiveOneLinePerSourceLine)
{
    std::mt19937 random(932);
    std::string bytes(64 * 1024, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    WriteFileBytes(source(), bytes);
    const std::string text = bytes.substr(0, bytes.find('\x1A'));
    std::size_t expectedLines = 0;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        std::erase(line, '\r');
        ++lineNumber;
        if (lineNumber <= 4 || !line.empty())
            ++expectedLines;
        start = end + 1;
    }
    const std::string written = Extract({ 1 });
    std::size_t lineEnds = 0;
    for (std::size_t at = written.find("\r\n"); at != std::string::npos; at = written.find("\r\n", at + 2))
        ++lineEnds;
    EXPECT_EQ(lineEnds, expectedLines);
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
}

TEST_F(Hostile, ZeroByteInsideALineIsKept)
{
    WriteFileBytes(source(), "1CH,2\0CH,3CH\r\nA,B\0b,C\r\nm,m,m\r\nu,u,u\r\n1.5\0x,2\0,3\r\n"s);
    const DataFileHeader header = ReadHeader();
    EXPECT_EQ(header.table.DataChannelCount, 3);
    EXPECT_EQ(header.rows.at(1)[1], "2\0CH"s);
    EXPECT_EQ(header.table.PointName.at(1), "B\0b"s);

    EXPECT_EQ(Extract({ 2 }), "2\0CH\r\nB\0b\r\nm\r\nu\r\n2\0\r\n"s);
    // A number ends at the zero byte.
    EXPECT_EQ(Convert(kConfigurationMagic + "\r\nmemo\r\nT,1\r\nT,2\r\n"),
        "1CH,2CH\r\nA,B\0b\r\n,\r\nu,u\r\n1.500000,2.000000\r\n"s);
}

TEST_F(Hostile, Utf8FileWithByteOrderMarkKeepsItsBytes)
{
    // "点A", "点B" and a name of 17 "あ" (51 bytes) in UTF-8, behind a byte-order mark.
    const std::string bom = "\xEF\xBB\xBF";
    std::string longName;
    for (int i = 0; i < 17; ++i)
        longName += "\xE3\x81\x82";
    WriteFileBytes(source(),
        bom
            + "1CH,2CH\r\n\xE7\x82\xB9"
              "A,"
            + longName + "\r\nm,m\r\nkN,mm\r\n1.5,2\r\n");
    const DataFileHeader header = ReadHeader();
    EXPECT_EQ(header.rows.at(0)[1], bom + "1CH");
    EXPECT_EQ(header.rows.at(1)[2], longName);
    // Read as code page 932, every byte of "あ" in UTF-8 (E3 81 82) is a lead
    // byte, so the text is pairs of bytes: the pair at bytes 49 and 50 stays
    // out whole and the slot keeps 48 bytes.
    EXPECT_EQ(header.table.PointName.at(1), longName.substr(0, 48));

    EXPECT_EQ(Extract({ 1 }),
        bom
            + "1CH\r\n\xE7\x82\xB9"
              "A\r\nm\r\nkN\r\n1.5\r\n");
    EXPECT_EQ(Convert(kConfigurationMagic + "\r\nmemo\r\nT,2\r\n"),
        "1CH\r\n" + longName.substr(0, 48) + "\r\n\r\nmm\r\n2.000000\r\n");
}

TEST_F(Hostile, ConfigurationInAnotherEncodingIsRefusedAtLineOne)
{
    // "構成ファイル" in UTF-8, with and without a byte-order mark, and in UTF-16.
    const std::string utf8Magic = "\xE6\xA7\x8B\xE6\x88\x90\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB";
    const std::string utf16Magic = "\xFF\xFE\xCB\x69\x10\x62\xD5\x30\xA1\x30\xA4\x30\xEB\x30\r\0\n\0"s;
    const std::string cases[] = {
        utf8Magic + "\r\nmemo\r\nT,1\r\n",
        "\xEF\xBB\xBF" + utf8Magic + "\r\nmemo\r\nT,1\r\n",
        "\xEF\xBB\xBF" + kConfigurationMagic + "\r\nmemo\r\nT,1\r\n",
        utf16Magic
            + "m\0\r\0\n\0T\0,\0"
              "1\0\r\0\n\0"s,
    };
    for (const std::string& configuration : cases)
        EXPECT_EQ(LoadError(configuration), messages::FormatError(1));
}

// UTF-16: every other byte is zero, and the zero byte behind each line feed
// starts the next line. Commas and line feeds are still found, so the file
// reads as a data file of odd names; no number in it reads as anything but 0.
TEST_F(Hostile, Utf16DataFileReadsAsBytes)
{
    std::filesystem::copy_file(HostileFixture("utf16.csv"), source());
    const DataFileHeader header = ReadHeader();
    EXPECT_EQ(header.table.DataChannelCount, 2);
    EXPECT_EQ(header.rows.at(0)[1],
        "\xFF\xFE"
        "1\0C\0H\0"s);
    EXPECT_EQ(header.rows.at(1)[1],
        "\0"
        "2\0C\0H\0\0"s);
    EXPECT_EQ(header.table.PointName, (std::vector<std::string> { "\0A\0"s, "\0B\0\0"s }));

    EXPECT_EQ(Extract({ 2 }),
        "\0"
        "2\0C\0H\0\0\r\n"
        "\0B\0\0\r\n"
        "\0m\0\0\r\n"
        "\0m\0m\0\0\r\n"
        "\0"
        "2\0\0\r\n"
        "\r\n"s);
    EXPECT_EQ(Convert(kConfigurationMagic + "\r\nmemo\r\nT,1\r\nT,2\r\n"),
        "1CH,2CH\r\n"
        "\0A\0,\0B\0\0\r\n"
        ",\r\n"
        "\0k\0N\0,\0m\0m\0\0\r\n"
        "0.000000,0.000000\r\n"
        "0.000000,0.000000\r\n"s);
}

TEST_F(Hostile, CtrlZInsideTheHeaderEndsTheFile)
{
    WriteFileBytes(source(), "1CH,2CH\r\nA,B\x1A,C\r\nm,m\r\nu,u\r\n1,2\r\n");
    const DataFileHeader header = ReadHeader();
    EXPECT_EQ(header.table.DataChannelCount, 2);
    EXPECT_EQ(header.table.PointName, (std::vector<std::string> { "A", "B" }));
    EXPECT_EQ(header.table.ChannelMemo, (std::vector<std::string> { "", "" }));
    EXPECT_EQ(header.table.ChannelUnit, (std::vector<std::string> { "", "" }));

    EXPECT_EQ(Extract({ 1, 2 }), "1CH,2CH\r\nA,B\r\n");
    EXPECT_EQ(Convert(kConfigurationMagic + "\r\nmemo\r\nT,1\r\nT,2\r\n"), "1CH,2CH\r\nA,B\r\n,\r\n,\r\n");

    // In the configuration's magic line: the file ends there, with no memo
    // and no formula.
    const DataFileHeader channels = ReadHeader();
    WriteFileBytes(config(), kConfigurationMagic + "\x1A\r\nmemo\r\nT,1\r\n");
    const ConfigurationResult loaded = LoadConfiguration(config(), channels.table);
    EXPECT_FALSE(loaded.error);
    EXPECT_TRUE(loaded.table.empty());
    EXPECT_EQ(loaded.memo, "");
}

// 50 MB without a line end: the header reader keeps the start of the line
// (the one label, cut to 1024 bytes), the extraction streams it through its
// blocks, and the conversion skips it as a header line.
TEST_F(Hostile, SingleLineOf50MegabytesWithoutLineEnd)
{
    const std::size_t size = 50u * 1024 * 1024;
    std::string line(size, '7');
    line[0] = 'L';
    WriteFileBytes(source(), line);

    {
        const DataFileHeader header = ReadHeader();
        EXPECT_EQ(header.table.DataChannelCount, 1);
        EXPECT_TRUE(header.rows.at(0)[1] == line.substr(0, 1024));
        EXPECT_EQ(header.table.PointName, std::vector<std::string> { "" });
    }

    std::vector<bool> selected { true };
    ExportResult result;
    const std::uint64_t growth = PeakMemory::GrowthDuring(
        [&] { result = ExportSelectedChannels(source(), selected, OutputTarget::File(output())); });
    EXPECT_EQ(result.status, ExportStatus::Done);
    if (PeakMemory::Available()) {
        EXPECT_LT(growth, 16u * 1024 * 1024) << "the extraction held the line instead of streaming it";
    }
    EXPECT_TRUE(ReadFileBytes(output()) == line + "\r\n");

    EXPECT_EQ(Convert(kConfigurationMagic + "\r\nmemo\r\nT,1\r\n"), "1CH\r\n\r\n\r\n\r\n");
}

TEST_F(Hostile, DataLineOf50MegabytesWithoutLineEnd)
{
    const std::size_t size = 50u * 1024 * 1024;
    const std::string header = "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n";
    // Channel 2 is 2 with 50 MB of zero decimals.
    const std::string value = "2." + std::string(size, '0');
    WriteFileBytes(source(), header + "1.5," + value);

    std::vector<bool> selected { false, true };
    ExportResult result;
    const std::uint64_t extractionGrowth = PeakMemory::GrowthDuring(
        [&] { result = ExportSelectedChannels(source(), selected, OutputTarget::File(output())); });
    EXPECT_EQ(result.status, ExportStatus::Done);
    if (PeakMemory::Available()) {
        EXPECT_LT(extractionGrowth, 16u * 1024 * 1024)
            << "the extraction held the line instead of streaming it";
    }
    EXPECT_TRUE(ReadFileBytes(output()) == "2CH\r\nB\r\nm\r\nmm\r\n" + value + "\r\n");

    // The conversion may hold one whole line; it must not hold more.
    std::string converted;
    const std::uint64_t conversionGrowth = PeakMemory::GrowthDuring(
        [&] { converted = Convert(kConfigurationMagic + "\r\nmemo\r\nT,1\r\nT,2\r\n"); });
    EXPECT_EQ(converted, "1CH,2CH\r\nA,B\r\n,\r\nkN,mm\r\n1.500000,2.000000\r\n");
    if (PeakMemory::Available()) {
        EXPECT_LT(conversionGrowth, 4 * size);
    }
    RecordProperty("conversion_peak_growth_bytes", std::to_string(conversionGrowth));
    RecordProperty("extraction_peak_growth_bytes", std::to_string(extractionGrowth));
    std::printf("peak memory growth on a 50 MB line: extraction %llu KiB, conversion %llu KiB\n",
        static_cast<unsigned long long>(extractionGrowth / 1024),
        static_cast<unsigned long long>(conversionGrowth / 1024));
}

TEST_F(Hostile, HeaderOfFiveThousandColumns)
{
    std::string lines[5];
    for (int i = 1; i <= 5000; ++i) {
        const std::string separator = i > 1 ? "," : "";
        lines[0] += separator + std::to_string(i) + "CH";
        lines[1] += separator + "P" + std::to_string(i);
        lines[2] += separator + "memo" + std::to_string(i);
        lines[3] += separator + (i % 2 ? "kN" : "mm");
        lines[4] += separator + std::to_string(i) + ".5";
    }
    WriteFileBytes(source(),
        lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n" + lines[3] + "\r\n" + lines[4] + "\r\n");
    const DataFileHeader header = ReadHeader();
    ASSERT_EQ(header.table.DataChannelCount, 5000);
    EXPECT_EQ(header.rows.at(4999)[0], "5000");
    EXPECT_EQ(header.rows.at(4999)[1], "5000CH");
    EXPECT_EQ(header.table.PointName.at(4999), "P5000");
    EXPECT_EQ(header.table.ChannelUnit.at(4999), "mm");

    EXPECT_EQ(Extract({ 1, 2500, 5000 }),
        "1CH,2500CH,5000CH\r\nP1,P2500,P5000\r\nmemo1,memo2500,memo5000\r\nkN,mm,mm\r\n1.5,2500.5,5000."
        "5\r\n");
    EXPECT_EQ(Convert(kConfigurationMagic + "\r\nmemo\r\nT,5000\r\nY,1,1,2500,1,5000,1,0,0,0,sum,kN\r\n"),
        "1CH,2CH\r\nP5000,sum\r\n,\r\nmm,kN\r\n5000.500000,7502.500000\r\n");
}

TEST_F(Hostile, HundredThousandFormulaLinesAreTooMany)
{
    std::string configuration = kConfigurationMagic + "\r\nmemo\r\n";
    for (int i = 0; i < 100000; ++i)
        configuration += "T,1\r\n";
    EXPECT_EQ(LoadError(configuration), messages::TooManyFormulas());

    // The limit is the 2001st formula line, even an empty one.
    std::string twoThousand = kConfigurationMagic + "\r\nmemo\r\n";
    for (int i = 0; i < 2000; ++i)
        twoThousand += "T,1\r\n";
    EXPECT_EQ(LoadError(twoThousand), std::nullopt);
    EXPECT_EQ(LoadError(twoThousand + "\r\n"), messages::TooManyFormulas());
}

// Numbers beyond every range through the conversion: an overflow reads as
// infinity and prints as printf prints it, an underflow as 0, and a minus
// zero keeps its sign through T.
TEST_F(Hostile, NumbersBeyondEveryRange)
{
    const std::string fiveThousandDigits = [] {
        std::string digits;
        for (int i = 0; i < 500; ++i)
            digits += "1234567890";
        return digits;
    }();
    const std::string thirds = "0." + std::string(5000, '3');
    WriteFileBytes(source(),
        "1CH,2CH,3CH,4CH,5CH,6CH\r\na,b,c,d,e,f\r\nm,m,m,m,m,m\r\nu,u,u,u,u,u\r\n1e999,-0,1e-400,"
            + fiveThousandDigits + ",-1e999," + thirds + "\r\n");
    const std::string configuration = kConfigurationMagic
        + "\r\nmemo\r\n"
          "T,1\r\nT,2\r\nC,2\r\nT,3\r\nT,4\r\nT,5\r\nT,6\r\n"
          "V,+,1,+,0,0,*,1,v,u\r\n"
          "V,+,6,+,0,0,*,1,v,u\r\n"
          "X,+,1,+,0,+,3,+,0,*,1,x,u\r\n";
    const std::string converted = Convert(configuration);
    const std::string data = converted.substr(converted.rfind("u,u,u,u,u,u,u,u,u,u\r\n") + 21);
    EXPECT_EQ(data, "inf,-0.000000,0.000000,0.000000,inf,-inf,0.333333,inf,0.333333,0\r\n");

    // The same numbers as channel numbers and coefficients of a configuration.
    EXPECT_EQ(
        LoadError(kConfigurationMagic + "\r\nm\r\nT," + std::string(5000, '0') + "1\r\n"), std::nullopt);
    EXPECT_EQ(LoadError(kConfigurationMagic + "\r\nm\r\nT," + fiveThousandDigits + "\r\n"),
        messages::ChannelError());
    EXPECT_EQ(LoadError(kConfigurationMagic + "\r\nm\r\nV,+,1,+,0,1e999,*,1e-400,a,b\r\n"), std::nullopt);
}

// Names of double-byte characters longer than a text slot are cut at a
// character boundary, never inside a character.
TEST_F(Hostile, DoubleByteNamesCutAtByte49)
{
    std::string a30, sos25;
    for (int i = 0; i < 30; ++i)
        a30 += "\x82\xA0"; // "あ"
    for (int i = 0; i < 25; ++i)
        sos25 += "\x83\x5C"; // "ソ", whose second byte is the backslash's code
    const std::string halfWidth = "\xB1"; // "ｱ", half-width katakana: one byte
    WriteFileBytes(source(),
        "1CH,2CH,3CH\r\n" + a30 + ",A" + a30 + "," + sos25 + "\r\n" + halfWidth + a30
            + ",m,m\r\nkN,mm,mm\r\n1,2,3\r\n");
    const DataFileHeader header = ReadHeader();
    EXPECT_EQ(header.table.PointName,
        (std::vector<std::string> { a30.substr(0, 48), "A" + a30.substr(0, 48), sos25.substr(0, 48) }));
    EXPECT_EQ(header.table.ChannelMemo.at(0), halfWidth + a30.substr(0, 48));
    EXPECT_EQ(header.rows.at(0)[2], a30); // the grid shows the whole name

    EXPECT_EQ(Convert(kConfigurationMagic + "\r\nmemo\r\nT,1\r\nT,3,A" + a30 + "\r\n"),
        "1CH,2CH\r\n" + a30.substr(0, 48) + ",A" + a30.substr(0, 48)
            + "\r\n,m\r\nkN,mm\r\n1.000000,3.000000\r\n");
}

} // namespace
} // namespace quillon
