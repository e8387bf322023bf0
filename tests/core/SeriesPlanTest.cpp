#include "SeriesPlan.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::WriteFileBytes;

TEST(SeriesPlanTest, NamesEachOutputByThePattern)
{
    const struct {
        const char* pattern;
        const char* source;
        std::size_t position;
        const char* output;
    } cases[] = {
        { "{stem}_ch.csv", "in/run1.csv", 1, "run1_ch.csv" },
        { "{stem}_conv.csv", "run1.dat.csv", 1, "run1.dat_conv.csv" },
        { "{name}", "in/run1.csv", 1, "run1.csv" },
        { "{name}.out", "run1.csv", 1, "run1.csv.out" },
        { "{n}-{stem}", "b.csv", 3, "3-b.csv" }, // the ".csv" rule on the result
        { "{stem}.", "b.csv", 1, "b." },
        { "run{n}_{stem}_{n}.txt", "s.csv", 12, "run12_s_12.txt" },
        { "{stem}", "noextension", 1, "noextension.csv" },
    };
    for (const auto& c : cases) {
        std::vector<fs::path> sources;
        for (std::size_t i = 1; i < c.position; ++i)
            sources.push_back("other" + std::to_string(i) + ".csv");
        sources.push_back(c.source);
        const SeriesPlan plan = PlanSeries(sources, "out", c.pattern);
        ASSERT_EQ(plan.problem, SeriesPlanProblem::None) << c.pattern;
        ASSERT_EQ(plan.items.size(), c.position);
        EXPECT_EQ(plan.items.back().source, fs::path(c.source));
        EXPECT_EQ(plan.items.back().output, fs::path("out") / c.output) << c.pattern;
        EXPECT_FALSE(plan.items.back().refusal) << c.pattern;
    }
}

TEST(SeriesPlanTest, DefaultPatternsNameTheExportKind)
{
    EXPECT_EQ(DefaultSeriesPattern(SeriesKind::Extraction), "{stem}_ch.csv");
    EXPECT_EQ(DefaultSeriesPattern(SeriesKind::Conversion), "{stem}_conv.csv");
}

TEST(SeriesPlanTest, RefusesPatternsThatNameNoFileOrUnknownFields)
{
    const struct {
        const char* pattern;
        SeriesPlanProblem problem;
    } cases[] = {
        { "{Stem}.csv", SeriesPlanProblem::UnknownField },
        { "{stem", SeriesPlanProblem::UnknownField },
        { "out{}.csv", SeriesPlanProblem::UnknownField },
        { "", SeriesPlanProblem::NoFileName },
        { "sub/", SeriesPlanProblem::NoFileName },
    };
    for (const auto& c : cases) {
        const SeriesPlan plan = PlanSeries({ "a.csv", "b.csv" }, "out", c.pattern);
        EXPECT_EQ(plan.problem, c.problem) << c.pattern;
        EXPECT_TRUE(plan.items.empty()) << c.pattern;
    }
}

// A filled pattern must be one plain file name inside the output folder: one
// that reaches out of it (or names the folder itself) is refused before
// anything, naming the source and the name it gave. (Once, "../{stem}" and
// "/abs/{stem}" wrote outside the folder.)
TEST(SeriesPlanTest, RefusesNamesThatAreNotOnePlainFileNameInTheFolder)
{
    const struct {
        const char* pattern;
        const char* given; // for the first source, a.csv
    } cases[] = {
        { "../{stem}", "../a" },
        { "/abs/{stem}", "/abs/a" },
        { "sub/{stem}", "sub/a" },
        { "{stem}/x", "a/x" },
        { ".", "." },
        { "..", ".." },
        { "", "" },
        { "sub/", "sub/" },
#ifdef _WIN32
        { "..\\{stem}", "..\\a" },
        { "C:\\{stem}", "C:\\a" },
        { "C:{stem}", "C:a" },
        { "{stem}.csv:stream", "a.csv:stream" },
        { "\\\\server\\share\\{stem}", "\\\\server\\share\\a" },
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        const SeriesPlan plan = PlanSeries({ "in/a.csv", "in/b.csv" }, "out", c.pattern);
        EXPECT_EQ(plan.problem, SeriesPlanProblem::NoFileName);
        EXPECT_EQ(plan.first, fs::path("in/a.csv"));
        EXPECT_EQ(plan.output, fs::path(c.given));
        EXPECT_TRUE(plan.items.empty());
    }
    // Names with full stops, and on POSIX a backslash, are plain names.
    for (const char* pattern : {
             ".{stem}",
             "{stem}..csv",
             "...{stem}",
             "{name}.bak",
#ifndef _WIN32
             "a\\{stem}",
#endif
         }) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(PlanSeries({ "in/a.csv", "in/b.csv" }, "out", pattern).problem, SeriesPlanProblem::None);
    }
}

TEST(SeriesPlanTest, TwoSourcesWithTheSameOutputCollideBeforeAnything)
{
    const struct {
        std::vector<fs::path> sources;
        const char* pattern;
        const char* first;
        const char* second;
        const char* output;
    } cases[] = {
        { { "a/run.csv", "b/run.csv" }, "{stem}_ch.csv", "a/run.csv", "b/run.csv", "run_ch.csv" },
        { { "x.csv", "run.csv", "run.txt" }, "{stem}.csv", "run.csv", "run.txt", "run.csv" },
        { { "x.csv", "y.csv" }, "fixed", "x.csv", "y.csv", "fixed.csv" },
        // The letter case alone does not keep two outputs apart.
        { { "Run.csv", "RUN.csv" }, "{stem}_ch.csv", "Run.csv", "RUN.csv", "RUN_ch.csv" },
        { { "a.csv", "a.csv" }, "{stem}_ch.csv", "a.csv", "a.csv", "a_ch.csv" },
    };
    for (const auto& c : cases) {
        const SeriesPlan plan = PlanSeries(c.sources, "out", c.pattern);
        EXPECT_EQ(plan.problem, SeriesPlanProblem::Collision) << c.pattern;
        EXPECT_EQ(plan.first, fs::path(c.first));
        EXPECT_EQ(plan.second, fs::path(c.second));
        EXPECT_EQ(plan.output, fs::path("out") / c.output);
    }
    // {n} keeps them apart.
    EXPECT_EQ(PlanSeries({ "a/run.csv", "b/run.csv" }, "out", "{stem}_{n}").problem, SeriesPlanProblem::None);
}

TEST(SeriesPlanTest, AnOutputThatNamesASourceIsRefusedForItsOwnSourceOnly)
{
    TempDir folder;
    for (const char* name : { "a.csv", "b.csv", "c.csv" })
        WriteFileBytes(folder / name, "x\n");
    // Where the build can make no link, the case of the link is left out.
    const bool linked = test::kCanMakeSymbolicLinks;
    if (linked)
        fs::create_symlink(folder / "c.csv", folder / "link.csv");
    const std::vector<fs::path> sources = { folder / "a.csv", folder / "b.csv", folder / "c.csv" };

    // {name} into the sources' own folder: every output is its own source.
    SeriesPlan plan = PlanSeries(sources, folder.path(), "{name}");
    ASSERT_EQ(plan.problem, SeriesPlanProblem::None);
    ASSERT_EQ(plan.items.size(), 3u);
    for (const SeriesItem& item : plan.items)
        EXPECT_EQ(item.refusal, messages::SourceOverwrite()) << item.source;

    // Outputs in another folder name no source.
    plan = PlanSeries(sources, folder / "out", "{name}");
    ASSERT_EQ(plan.problem, SeriesPlanProblem::None);
    for (const SeriesItem& item : plan.items)
        EXPECT_FALSE(item.refusal) << item.output;

    // Sources from elsewhere whose outputs land on a source of the series:
    // by another spelling (letter case, "./") or through a link.
    fs::create_directory(folder / "other");
    plan = PlanSeries(
        { folder / "other" / "B.csv", folder / "other" / "q.csv", folder / "other" / "link.csv", sources[2] },
        folder.path() / ".", "{stem}");
    ASSERT_EQ(plan.problem, SeriesPlanProblem::None);
    ASSERT_EQ(plan.items.size(), 4u);
    EXPECT_FALSE(plan.items[0].refusal); // b.csv is no source of this series
    EXPECT_FALSE(plan.items[1].refusal);
    if (linked) {
        EXPECT_EQ(plan.items[2].refusal, messages::SourceOverwrite()); // link.csv is c.csv
    }
    EXPECT_EQ(plan.items[3].refusal, messages::SourceOverwrite());

    // R1 and R2 name no source; then R1 is the second source (in other
    // letters): refused for the first source, whose export would write over it.
    plan = PlanSeries({ folder / "other" / "x.csv", folder / "r3.csv" }, folder.path(), "R{n}");
    ASSERT_EQ(plan.problem, SeriesPlanProblem::None);
    EXPECT_FALSE(plan.items[0].refusal);
    EXPECT_FALSE(plan.items[1].refusal);
    plan = PlanSeries({ folder / "other" / "x.csv", folder / "r1.csv" }, folder.path(), "R{n}");
    EXPECT_EQ(plan.items[0].refusal, messages::SourceOverwrite());
    EXPECT_FALSE(plan.items[1].refusal);
}

TEST(SeriesPlanTest, FoldersGiveTheirCsvFilesInNameOrder)
{
    TempDir folder;
    fs::create_directory(folder / "series");
    for (const char* name : { "b.csv", "a.CSV", "c.txt", "a.csv.bak", "10.csv", "2.csv" })
        WriteFileBytes(folder / "series" / name, "x\n");
    fs::create_directory(folder / "series" / "sub.csv");
    const SeriesSources expanded
        = ExpandSeriesSources({ folder / "one.csv", folder / "series", folder / "missing.csv" });
    ASSERT_FALSE(expanded.unreadable);
    const fs::path series = folder / "series";
    const std::vector<fs::path> wanted = { folder / "one.csv", series / "10.csv", series / "2.csv",
        series / "a.CSV", series / "b.csv", folder / "missing.csv" };
    EXPECT_EQ(expanded.sources, wanted);
}

TEST(SeriesPlanTest, AListGivesItsNamesOnePerLine)
{
    TempDir folder;
    fs::create_directory(folder / "series");
    WriteFileBytes(folder / "series" / "s1.csv", "x\n");
    WriteFileBytes(folder / "list.txt",
        (folder / "a.csv").string() + "\r\n\n" + (folder / "series").string() + "\n" + "b b.csv");
    const SeriesSources read = ReadSeriesList(folder / "list.txt");
    ASSERT_FALSE(read.unreadable);
    const std::vector<fs::path> wanted = { folder / "a.csv", folder / "series" / "s1.csv", "b b.csv" };
    EXPECT_EQ(read.sources, wanted);

    EXPECT_EQ(ReadSeriesList(folder / "nolist.txt").unreadable, folder / "nolist.txt");
}

} // namespace
} // namespace quillon
