/*
 * Checks that exporting a series of sources gives each one the same bytes as exporting it alone,
 * and that outputs appear only when they are committed. SingleExport writes the reference bytes,
 * WorkOf describes the same export for RunSeriesPlan, and the two must select the same channels
 * and configuration for the comparisons to mean anything. The series tests plan with PlanSeries,
 * run the plan, then look at the per-source results, the callbacks and the output folder. One test
 * leaves the series out and drives the two exports directly through the target's handOver.
 */
#include "SeriesRun.h"
#include "Configuration.h"
#include "ConvertedExport.h"
#include "DataFile.h"
#include "SelectedExport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

const fs::path kSix = fs::path(QUILLON_FIXTURES) / "cli" / "six-channels.csv";
const fs::path kConfig = fs::path(QUILLON_FIXTURES) / "cli" / "config.txt";

// One flag per channel, counted from 0, so the set flags at indexes 0 and 4 are channels 1 and 5.
// It must agree with the numbers WorkOf passes to ChannelsByNumber, or the series' bytes would
// differ from the single export's.
const std::vector<bool> kFirstAndFifth = { true, false, false, false, true, false };

// What the single export of `source` writes, read back.
std::string SingleExport(SeriesKind kind, const fs::path& source, const fs::path& output)
{
    ExportResult result;
    if (kind == SeriesKind::Extraction) {
        result = ExportSelectedChannels(source, kFirstAndFifth, OutputTarget::File(output));
    } else {
        // The conversion needs the header first: the configuration is loaded against its table,
        // and the export takes its channel count.
        const DataFileHeaderResult header = ReadDataFileHeader(source);
        EXPECT_FALSE(header.error);
        const ConfigurationResult configuration = LoadConfiguration(kConfig, header.header.table);
        EXPECT_FALSE(configuration.error);
        result = ExportConvertedFile(
            source, header.header.table.DataChannelCount, configuration.table, OutputTarget::File(output));
    }
    // EXPECT rather than ASSERT here, as a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(result.status, ExportStatus::Done);
    return test::ReadFileBytes(output);
}

// The work the series tests share. The configuration and the channels are both filled in whatever
// the kind, so a test switches between the exports by the kind alone.
SeriesWork WorkOf(SeriesKind kind, unsigned jobs)
{
    SeriesWork work;
    work.kind = kind;
    work.configuration = kConfig;
    // The choice is a function of the channel count, so it is worked out against a source's own
    // header: a source with three channels has no channel 5 and can be refused without touching
    // the others.
    work.channels = [](int channelCount) { return ChannelsByNumber({ 1, 5 }, channelCount); };
    work.jobs = jobs;
    work.countDataRows = true;
    return work;
}

// Also used to build output folder names, so the two texts must differ and be valid in a file
// name.
const char* KindName(SeriesKind kind)
{
    return kind == SeriesKind::Extraction ? "extraction" : "conversion";
}

// Both exports end by handing a written output over when the target asks for
// it: nothing is in place until it is committed, and dropping it leaves the
// old output as it was.
TEST(SeriesRunTest, ExportsHandTheirWrittenOutputOverUncommitted)
{
    for (const SeriesKind kind : { SeriesKind::Extraction, SeriesKind::Conversion }) {
        SCOPED_TRACE(KindName(kind));
        test::TempDir dir;
        const std::string single = SingleExport(kind, kSix, dir / "single.csv");
        for (const bool commit : { true, false }) {
            SCOPED_TRACE(commit ? "committed" : "dropped");
            const fs::path output = dir / "out.csv";
            // Written anew on each pass, so that the dropped case does not start from the bytes
            // the committed case left.
            test::WriteFileBytes(output, "old");
            std::optional<OutputFile> handed;
            OutputTarget target = OutputTarget::File(output);
            // Moving the output out of the export makes the test its owner: from here its fate
            // depends on Commit or on destroying `handed`.
            target.handOver = [&handed](OutputFile&& out) { handed.emplace(std::move(out)); };
            ExportResult result;
            if (kind == SeriesKind::Extraction) {
                result = ExportSelectedChannels(kSix, kFirstAndFifth, target);
            } else {
                const DataFileHeaderResult header = ReadDataFileHeader(kSix);
                const ConfigurationResult configuration = LoadConfiguration(kConfig, header.header.table);
                result = ExportConvertedFile(
                    kSix, header.header.table.DataChannelCount, configuration.table, target);
            }
            EXPECT_EQ(result.status, ExportStatus::Done);
            ASSERT_TRUE(handed.has_value());
            // The export has already reported Done, yet the old bytes must still be there, as
            // nothing has been committed.
            EXPECT_EQ(test::ReadFileBytes(output), "old");
            if (commit) {
                EXPECT_TRUE(handed->Commit());
                EXPECT_EQ(test::ReadFileBytes(output), single);
            } else {
                // Destroying the output without Commit is what drops it.
                handed.reset();
                EXPECT_EQ(test::ReadFileBytes(output), "old");
            }
            // The whole folder is compared, so a temporary file left by either ending would fail
            // the test.
            EXPECT_EQ(dir.Entries(), (Names { "out.csv", "single.csv" }));
        }
    }
}

// A source is reported done only once its output is in place with the
// single export's bytes, whichever thread commits it and however many
// sources are exported at once; a refused source leaves nothing.
TEST(SeriesRunTest, ASourceIsDoneOnlyWithItsOutputInPlace)
{
    test::TempDir dir;
    fs::create_directory(dir / "in");
    std::vector<fs::path> sources;
    for (int i = 0; i < 6; ++i) {
        fs::path source = dir / "in" / "s";
        // += joins without a separator, giving "s0.csv" and so on, where / would make a folder
        // "s".
        source += std::to_string(i) + ".csv";
        sources.push_back(source);
        fs::copy_file(kSix, sources.back());
    }
    // Three channels: channel 5 and the configuration's channel 6 are missing.
    test::WriteFileBytes(dir / "in" / "s3.csv", "1CH,2CH,3CH\r\nA,B,C\r\n,,\r\nkN,mm,mm\r\n1,2,3\r\n");
    for (const SeriesKind kind : { SeriesKind::Extraction, SeriesKind::Conversion }) {
        const std::string single = SingleExport(kind, kSix, dir / "single.csv");
        for (const unsigned jobs : { 1u, 2u }) {
            SCOPED_TRACE(std::string(KindName(kind)) + ", jobs " + std::to_string(jobs));
            // A folder for each kind and job count, so that outputs of an earlier pass cannot
            // stand in for missing ones.
            const fs::path into = dir / (std::string(KindName(kind)) + "-" + std::to_string(jobs));
            fs::create_directory(into);
            const SeriesPlan plan = PlanSeries(sources, into, DefaultSeriesPattern(kind));
            ASSERT_EQ(plan.problem, SeriesPlanProblem::None);
            std::mutex seenLock;
            // Sized before the run, so a callback only fills its own slot; a slot stays empty
            // unless its source is reported done.
            std::vector<std::string> seenAtFinish(sources.size());
            SeriesEvents events;
            events.finished = [&](std::size_t index, const SeriesSourceResult& result) {
                std::lock_guard lock(seenLock);
                if (result.outcome == SeriesOutcome::Done)
                    seenAtFinish[index] = test::ReadFileBytes(plan.items[index].output);
            };
            const SeriesRunResult run = RunSeriesPlan(plan, WorkOf(kind, jobs), events);
            ASSERT_EQ(run.results.size(), sources.size());
            EXPECT_FALSE(run.stopped);
            for (std::size_t i = 0; i < sources.size(); ++i) {
                SCOPED_TRACE(i);
                ASSERT_TRUE(run.results[i].has_value());
                if (i == 3) {
                    EXPECT_EQ(run.results[i]->outcome, SeriesOutcome::Refused);
                    EXPECT_FALSE(run.results[i]->message.empty());
                    EXPECT_FALSE(run.results[i]->labelsDiffer); // a refused source is not compared
                    EXPECT_FALSE(fs::exists(plan.items[i].output));
                    continue;
                }
                EXPECT_EQ(run.results[i]->outcome, SeriesOutcome::Done);
                EXPECT_EQ(seenAtFinish[i], single);
                EXPECT_EQ(test::ReadFileBytes(plan.items[i].output), single);
                EXPECT_EQ(run.results[i]->dataRows, 3u); // three data rows under the four header lines
            }
            // Six sources less the refused one leave exactly five files, so a stray temporary file
            // shows as well.
            EXPECT_EQ(test::FolderEntries(into).size(), sources.size() - 1);
        }
    }
}

// The labels of each source are compared with those of the series' first
// source that is not refused: a refused first source (unreadable, or lacking
// a channel or a configuration's channel) would otherwise set every good
// source apart.
TEST(SeriesRunTest, LabelsAreComparedWithTheFirstSourceNotRefused)
{
    test::TempDir dir;
    fs::create_directory(dir / "in");
    const std::string six = test::ReadFileBytes(kSix);
    std::string relabelled = six;
    // Three bytes replaced by three: the rest of the file stays the same as s2 and s3, so only the
    // start of the header sets s4 apart.
    relabelled.replace(0, 3, "9CH");
    const std::vector<std::pair<std::string, std::string>> files = {
        { "s0.csv", "" }, // no header at all
        { "s1.csv", "1CH,2CH,3CH\r\nA,B,C\r\n,,\r\nkN,mm,mm\r\n1,2,3\r\n" }, // no channels 5 and 6
        { "s2.csv", six },
        { "s3.csv", six },
        { "s4.csv", relabelled },
    };
    std::vector<fs::path> sources;
    for (const auto& [name, bytes] : files) {
        sources.push_back(dir / "in" / name);
        test::WriteFileBytes(sources.back(), bytes);
    }
    for (const SeriesKind kind : { SeriesKind::Extraction, SeriesKind::Conversion }) {
        for (const unsigned jobs : { 1u, 2u }) {
            SCOPED_TRACE(std::string(KindName(kind)) + ", jobs " + std::to_string(jobs));
            const fs::path into = dir / (std::string(KindName(kind)) + "-" + std::to_string(jobs));
            fs::create_directory(into);
            const SeriesPlan plan = PlanSeries(sources, into, DefaultSeriesPattern(kind));
            const SeriesRunResult run = RunSeriesPlan(plan, WorkOf(kind, jobs), {});
            const SeriesOutcome outcomes[] = { SeriesOutcome::Refused, SeriesOutcome::Refused,
                SeriesOutcome::Done, SeriesOutcome::Done, SeriesOutcome::Done };
            // With s0 and s1 refused, s2 sets the labels: s3 matches them and s4 does not. The
            // expectation is the same for one job and two, so the order in which sources finish
            // must not matter.
            const bool differ[] = { false, false, false, false, true };
            for (std::size_t i = 0; i < sources.size(); ++i) {
                ASSERT_TRUE(run.results[i].has_value());
                EXPECT_EQ(run.results[i]->outcome, outcomes[i]) << i;
                EXPECT_EQ(run.results[i]->labelsDiffer, differ[i]) << i;
            }
        }
    }
}

// A series told to stop while a source is written: the sources written in
// full before stay with the single export's bytes, the one broken off and
// those after it leave nothing, and no new file is left anywhere.
TEST(SeriesRunTest, AStopKeepsTheOutputsWrittenAndLeavesNothingElse)
{
    test::TempDir dir;
    fs::create_directory(dir / "in");
    fs::create_directory(dir / "out");
    std::vector<fs::path> sources;
    for (int i = 0; i < 5; ++i) {
        fs::path source = dir / "in" / "s";
        source += std::to_string(i) + ".csv";
        sources.push_back(source);
        fs::copy_file(kSix, sources.back());
    }
    // Kept beside "out" rather than in it, so the final folder listing holds the series' outputs
    // alone.
    const std::string single = SingleExport(SeriesKind::Extraction, kSix, dir / "single.csv");
    const SeriesPlan plan = PlanSeries(sources, dir / "out", DefaultSeriesPattern(SeriesKind::Extraction));
    std::size_t current = 0;
    SeriesEvents events;
    events.started = [&current](std::size_t index) { current = index; };
    // Returning false asks the series to stop. Sources 0 and 1 get true throughout; once source 2
    // starts, 2 < 2 is false and it is broken off. `current` needs no lock because the run uses
    // one job.
    events.progress = [&current](std::uint64_t, std::uint64_t) { return current < 2; };
    const SeriesRunResult run = RunSeriesPlan(plan, WorkOf(SeriesKind::Extraction, 1), events);
    EXPECT_TRUE(run.stopped);
    ASSERT_EQ(run.results.size(), sources.size());
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(run.results[i].has_value());
        EXPECT_EQ(run.results[i]->outcome, SeriesOutcome::Done);
        EXPECT_EQ(test::ReadFileBytes(plan.items[i].output), single);
    }
    // A source broken off has a result, Stopped, while one never begun has no result at all.
    ASSERT_TRUE(run.results[2].has_value());
    EXPECT_EQ(run.results[2]->outcome, SeriesOutcome::Stopped);
    EXPECT_FALSE(run.results[3].has_value());
    EXPECT_FALSE(run.results[4].has_value());
    EXPECT_EQ(test::FolderEntries(dir / "out"), (Names { "s0_ch.csv", "s1_ch.csv" }));
}

} // namespace
} // namespace quillon
