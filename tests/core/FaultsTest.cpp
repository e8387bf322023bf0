// Faults of the world around both exports: an output that cannot be written
// (a full disk, a folder that does not exist, a path through a regular file,
// a folder or a full device in the output's place), a source that disappears
// or becomes a folder after the data file was opened, and a cancelled export.
// Each is refused with its message; an existing output keeps every byte, and
// no temporary file stays in the folder.
//
// The tests run as root in CI, so file permissions cannot make a write fail;
// a full disk is a tiny memory file system mounted in a mount namespace of
// this test process alone.
#include "Configuration.h"
#include "ConvertedExport.h"
#include "DataFile.h"
#include "ExportResult.h"
#include "FullDisk.h"
#include "Messages.h"
#include "OutputFile.h"
#include "SelectedExport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quillon {
namespace {

using test::FullDisk;
using test::kConfigurationMagic;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

const std::string kOldOutput = "an earlier result,\x8C\xC3\x82\xA2\r\n"; // "古い" (old)

// A data file of three channels whose extraction and conversion both come
// to far more than the 16 KiB of the full disk below.
std::string BigDataFile()
{
    std::string text = "1CH,2CH,3CH\r\nA,B,C\r\nm1,m2,m3\r\nkN,mm,mm\r\n";
    for (int i = 0; i < 4000; ++i)
        text += std::to_string(i) + ".25," + std::to_string(i * 2) + ".5,-" + std::to_string(i) + "\r\n";
    return text;
}

// The two exports behind one face: each takes the source as it was opened
// (header read, configuration loaded) and writes `output`.
struct Export {
    const char* name;
    std::function<ExportResult(
        const std::filesystem::path& source, const OutputTarget& output, const Progress& progress)>
        run;
};

// Reads the header (and for the conversion, the configuration) now, as the
// window does when the file is opened; the returned export runs later.
Export OpenSelected(const std::filesystem::path& source)
{
    const DataFileHeaderResult header = ReadDataFileHeader(source);
    EXPECT_FALSE(header.error);
    std::vector<bool> selected(static_cast<std::size_t>(header.header.table.DataChannelCount), false);
    selected.at(0) = true;
    selected.at(2) = true;
    return { "selected",
        [selected](const std::filesystem::path& from, const OutputTarget& output, const Progress& progress) {
            return ExportSelectedChannels(from, selected, output, progress);
        } };
}

Export OpenConverted(const std::filesystem::path& source, const std::filesystem::path& configuration)
{
    const DataFileHeaderResult header = ReadDataFileHeader(source);
    EXPECT_FALSE(header.error);
    WriteFileBytes(configuration, kConfigurationMagic + "\r\nmemo\r\nT,1\r\nV,+,2,-,3,0,*,2,sum,mm\r\n");
    const ConfigurationResult loaded = LoadConfiguration(configuration, header.header.table);
    EXPECT_FALSE(loaded.error);
    const int channels = header.header.table.DataChannelCount;
    const FormulaTable table = loaded.table;
    return { "converted",
        [channels, table](
            const std::filesystem::path& from, const OutputTarget& output, const Progress& progress) {
            return ExportConvertedFile(from, channels, table, output, progress);
        } };
}

// Both exports opened on `source`; the configuration file lies in `scratch`.
std::vector<Export> OpenBoth(const std::filesystem::path& source, const TempDir& scratch)
{
    return { OpenSelected(source), OpenConverted(source, scratch / "config.txt") };
}

void ExpectRefused(const ExportResult& result, const Message& message)
{
    EXPECT_EQ(result.status, ExportStatus::Refused);
    ASSERT_TRUE(result.message);
    EXPECT_EQ(result.message->text, message.text);
    EXPECT_EQ(result.message->title, message.title);
}

TEST(OutputFaults, FullDiskLeavesTheExistingOutputAndNoTemporaryFile)
{
    TempDir sources;
    const auto source = sources / "run1.csv";
    WriteFileBytes(source, BigDataFile());
    TempDir disk;
    FullDisk full(disk.path());
    if (!full.Mounted())
        GTEST_SKIP() << "no full disk to test with: " << full.Problem();

    for (const Export& exporter : OpenBoth(source, sources)) {
        SCOPED_TRACE(exporter.name);
        const auto output = disk / "out.csv";
        WriteFileBytes(output, kOldOutput);
        ExpectRefused(
            exporter.run(source, OutputTarget::File(output), {}), messages::OutputWriteFailed(output));
        EXPECT_EQ(ReadFileBytes(output), kOldOutput);
        EXPECT_EQ(disk.Entries(), std::vector<std::string> { "out.csv" });

        // Without an earlier file nothing at all is left.
        std::filesystem::remove(output);
        ExpectRefused(
            exporter.run(source, OutputTarget::File(output), {}), messages::OutputWriteFailed(output));
        EXPECT_TRUE(disk.Entries().empty());
    }
}

TEST(OutputFaults, UnwritablePlacesAreRefusedAndCreateNothing)
{
    TempDir scratch;
    const auto source = scratch / "run1.csv";
    WriteFileBytes(source, BigDataFile());
    WriteFileBytes(scratch / "file.csv", "a regular file\r\n");
    std::filesystem::create_directory(scratch / "folder.csv");
    const std::vector<Export> exports = OpenBoth(source, scratch);
    const std::vector<std::string> before = scratch.Entries();

    struct Place {
        const char* name;
        std::filesystem::path output;
    };
    const Place places[] = {
        { "a folder that does not exist", scratch / "missing" / "out.csv" },
        { "a folder of a folder that does not exist", scratch / "missing" / "deeper" / "out.csv" },
        { "a path through a regular file", scratch / "file.csv" / "out.csv" },
        { "a folder in the output's place", scratch / "folder.csv" },
    };
    for (const Export& exporter : exports) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(exporter.name) + ": " + place.name);
            ExpectRefused(exporter.run(source, OutputTarget::File(place.output), {}),
                messages::OutputWriteFailed(place.output));
            EXPECT_EQ(scratch.Entries(), before);
            EXPECT_EQ(ReadFileBytes(scratch / "file.csv"), "a regular file\r\n");
            EXPECT_TRUE(std::filesystem::is_empty(scratch / "folder.csv"));
        }
    }
}

// A device cannot be replaced, so it is written in place: a full one must
// still give the refusal, not success.
TEST(OutputFaults, FullDeviceIsRefused)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "this system has no /dev/full";
    TempDir scratch;
    const auto source = scratch / "run1.csv";
    WriteFileBytes(source, BigDataFile());
    for (const Export& exporter : OpenBoth(source, scratch)) {
        SCOPED_TRACE(exporter.name);
        ExpectRefused(exporter.run(source, OutputTarget::File("/dev/full"), {}),
            messages::OutputWriteFailed("/dev/full"));
    }
}

TEST(SourceFaults, SourceGoneOrBecomeAFolderSinceOpeningIsRefused)
{
    struct Change {
        const char* name;
        std::function<void(const std::filesystem::path&)> apply;
    };
    const Change changes[] = {
        { "removed", [](const std::filesystem::path& source) { std::filesystem::remove(source); } },
        { "replaced by a folder",
            [](const std::filesystem::path& source) {
                std::filesystem::remove(source);
                std::filesystem::create_directory(source);
            } },
        { "moved away",
            [](const std::filesystem::path& source) {
                std::filesystem::rename(source, source.parent_path() / "moved.csv");
            } },
    };
    for (const Change& change : changes) {
        for (int which = 0; which < 2; ++which) {
            TempDir scratch;
            const auto source = scratch / "run1.csv";
            WriteFileBytes(source, BigDataFile());
            const Export exporter
                = which == 0 ? OpenSelected(source) : OpenConverted(source, scratch / "config.txt");
            SCOPED_TRACE(std::string(exporter.name) + ", source " + change.name);
            const auto output = scratch / "out.csv";
            WriteFileBytes(output, kOldOutput);
            change.apply(source);
            const std::vector<std::string> before = scratch.Entries();

            ExpectRefused(
                exporter.run(source, OutputTarget::File(output), {}), messages::SourceReadFailed(source));
            EXPECT_EQ(ReadFileBytes(output), kOldOutput);
            EXPECT_EQ(scratch.Entries(), before);
        }
    }
}

TEST(CancelledExport, LeavesNoFileAndKeepsAnExistingOutput)
{
    TempDir scratch;
    const auto source = scratch / "run1.csv";
    WriteFileBytes(source, BigDataFile());
    for (const Export& exporter : OpenBoth(source, scratch)) {
        SCOPED_TRACE(exporter.name);
        const auto output = scratch / "out.csv";
        std::filesystem::remove(output);
        const std::vector<std::string> before = scratch.Entries();
        int reports = 0;
        const Progress cancel = [&reports](std::uint64_t, std::uint64_t) {
            ++reports;
            return false;
        };
        ExportResult result = exporter.run(source, OutputTarget::File(output), cancel);
        EXPECT_EQ(result.status, ExportStatus::Cancelled);
        EXPECT_FALSE(result.message);
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(scratch.Entries(), before);

        WriteFileBytes(output, kOldOutput);
        result = exporter.run(source, OutputTarget::File(output), cancel);
        EXPECT_EQ(result.status, ExportStatus::Cancelled);
        EXPECT_EQ(ReadFileBytes(output), kOldOutput);
        std::filesystem::remove(output);
        EXPECT_EQ(scratch.Entries(), before);
    }
}

// The control case for the tests above: the same exports with nothing in the
// way replace the earlier output and leave only it.
TEST(OutputFaults, WithoutAFaultTheOutputIsReplacedAndNothingElseIsLeft)
{
    TempDir scratch;
    const auto source = scratch / "run1.csv";
    WriteFileBytes(source, BigDataFile());
    for (const Export& exporter : OpenBoth(source, scratch)) {
        SCOPED_TRACE(exporter.name);
        const auto output = scratch / "out.csv";
        WriteFileBytes(output, kOldOutput);
        const std::vector<std::string> before = scratch.Entries();
        const ExportResult result = exporter.run(source, OutputTarget::File(output), {});
        EXPECT_EQ(result.status, ExportStatus::Done);
        EXPECT_EQ(scratch.Entries(), before);
        const std::string written = ReadFileBytes(output);
        EXPECT_GT(written.size(), 16u * 1024u);
        const std::string firstLine = written.substr(0, written.find("\r\n"));
        EXPECT_EQ(firstLine, std::string(exporter.name) == "selected" ? "1CH,3CH" : "1CH,2CH");
    }
}

#ifndef _WIN32

// The exports' opening checks and their end do not yet call the source
// checks of the core (OutputNamesSourceFile, LineReader::Unchanged and
// filesystem::StillTheSameFile); these two tests are disabled until they do.

// "extract SOURCE - ... >> SOURCE" would feed on its own output: standard
// output that is the source is refused like any other name of it.
TEST(SourceFaults, StandardOutputThatIsTheSourceIsRefused)
{
    TempDir scratch;
    const auto source = scratch / "run1.csv";
    WriteFileBytes(source, BigDataFile());
    for (const Export& exporter : OpenBoth(source, scratch)) {
        SCOPED_TRACE(exporter.name);
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        const int appending = ::open(source.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(appending, 0);
        ::dup2(appending, STDOUT_FILENO);
        ::close(appending);
        const ExportResult result = exporter.run(source, OutputTarget::StandardOutput(), {});
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        ExpectRefused(result, messages::SourceOverwrite());
        EXPECT_TRUE(ReadFileBytes(source) == BigDataFile());
    }
}

// A source cut short while it is read gives no output made of half a file:
// the refusal, and the old output stays. The cut is made from the progress
// report, which comes at the latest after the last line is read.
TEST(SourceFaults, SourceCutDuringTheRunIsRefused)
{
    TempDir scratch;
    const auto source = scratch / "run1.csv";
    const auto output = scratch / "out.csv";
    for (int which = 0; which < 2; ++which) {
        WriteFileBytes(source, BigDataFile());
        const Export exporter
            = which == 0 ? OpenSelected(source) : OpenConverted(source, scratch / "config.txt");
        SCOPED_TRACE(exporter.name);
        WriteFileBytes(output, kOldOutput);
        bool cut = false;
        const Progress cutting = [&](std::uint64_t, std::uint64_t) {
            if (!cut)
                std::filesystem::resize_file(source, BigDataFile().size() / 2);
            cut = true;
            return true;
        };
        ExpectRefused(
            exporter.run(source, OutputTarget::File(output), cutting), messages::SourceChanged(source));
        EXPECT_EQ(ReadFileBytes(output), kOldOutput);
    }
}

#endif

} // namespace
} // namespace quillon
