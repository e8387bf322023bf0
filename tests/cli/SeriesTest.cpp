// "quillon-cli extract/convert --into DIR": a generated series with sources
// refused on purpose, each source ending done or refused on its own, the
// outputs the same bytes as the single form writes.
#include "CliRunner.h"

#include "Messages.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

// Source with six channels, 1 to 6. SetUp copies it to both s1 and s2, so any operation must give
// the same bytes for the two.
const fs::path kSix = CliFixture("six-channels.csv");
// Source that has channels 7 and 8, which kSix lacks, and other channel labels. It sets off the
// label warning when it follows a kSix copy.
const fs::path kTwenty = CliFixture("twenty-channels.csv");
const std::string kConfig = CliFixture("config.txt").string();

// Gives each test its own sources in series/ and an empty out/. gtest builds a new fixture object
// for every test, so files that one test adds, removes or writes are not seen by the next.
class CliSeries : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(folder_ / "series");
        fs::create_directory(folder_ / "out");
        fs::copy_file(kSix, series() / "s1.csv");
        fs::copy_file(kSix, series() / "s2.csv");
        fs::copy_file(kTwenty, series() / "s3.csv");
        // Bait for the folder scan. Taken as a source, it would sort before s1 and shift every
        // {n}, and the summary "1 of 5 files done" would count six.
        WriteFileBytes(series() / "notes.txt", "not part of the series\n");
    }
    fs::path series() const { return folder_ / "series"; }
    fs::path out() const { return folder_ / "out"; }
    // Runs the single form to make the reference file that series outputs are compared with. A
    // failed run is recorded, with its standard error, but does not stop the test, so the
    // comparison that follows may fail as well.
    std::string Single(const std::vector<std::string>& arguments)
    {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }

    // SetUp and the path helpers build on this folder. Reference files also go directly into it,
    // outside series/ and out/, so they are neither scanned as sources nor listed as outputs.
    TempDir folder_;
};

TEST_F(CliSeries, AllDoneIsQuietAndEachOutputEqualsTheSingleForm)
{
    // The folder stands for its data files, and the option comes before the operands. In the
    // series form CHANNELS precedes the sources, while the single form used below takes it last.
    const CliRun extract = RunCli({ "extract", "--into", out().string(), "2-5", series().string() });
    EXPECT_EQ(extract.exitCode, 0);
    EXPECT_EQ(extract.out, "");
    // s3 has other channels: a warning, not a refusal.
    EXPECT_EQ(extract.err,
        "quillon-cli: warning: " + (series() / "s3.csv").string()
            + ": its channel labels differ from those of the series' first file\n");
    // Without --name, extract calls an output after its source's stem plus "_ch", so s1.csv
    // becomes s1_ch.csv. s3 is in the loop because a source with a warning must still be written
    // in full.
    for (const char* name : { "s1", "s2", "s3" }) {
        const fs::path single = folder_ / (std::string(name) + "-single.csv");
        Single({ "extract", (series() / (std::string(name) + ".csv")).string(), single.string(), "2-5" });
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole files; the
        // streamed name tells which source failed.
        EXPECT_TRUE(ReadFileBytes(out() / (std::string(name) + "_ch.csv")) == ReadFileBytes(single)) << name;
    }

    fs::remove(series() / "s3.csv");
    // Here the sources are named one by one after CONFIG instead of being found in a folder.
    const CliRun convert = RunCli({ "convert", "--jobs", "1", "--into", out().string(), kConfig,
        (series() / "s1.csv").string(), (series() / "s2.csv").string() });
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.err, "");
    // One reference is enough for both outputs, since s1 and s2 are copies of the same fixture.
    const fs::path single = folder_ / "conv-single.csv";
    Single({ "convert", kConfig, (series() / "s1.csv").string(), single.string() });
    EXPECT_TRUE(ReadFileBytes(out() / "s1_conv.csv") == ReadFileBytes(single));
    EXPECT_TRUE(ReadFileBytes(out() / "s2_conv.csv") == ReadFileBytes(single));
    // The convert run adds its files beside those of the extract run. The suffixes "_ch" and
    // "_conv" keep the two apart, and s3_ch.csv outlives the removal of its source.
    EXPECT_EQ(FolderEntries(out()),
        (std::vector<std::string> { "s1_ch.csv", "s1_conv.csv", "s2_ch.csv", "s2_conv.csv", "s3_ch.csv" }));
}

// Of the channels "7,8", both missing from a six-channel file, the refusal names just the first,
// 7. Refusals come in series order, with the summary as the last line.
TEST_F(CliSeries, RefusedSourcesAreSkippedAndListedAtTheEnd)
{
    // The name sorts before s1.csv, so the series begins with a refused source.
    WriteFileBytes(series() / "s0-empty.csv", "");
    // Channel 8 is only in s3: s1 and s2 are refused, the empty file too.
    const CliRun run = RunCli({ "extract", "--into", out().string(), "--name", "{n}-{stem}", "7,8",
        series().string(), (folder_ / "missing.csv").string() });
    // One refused source is enough for status 1, even though another was written. Status 0 needs
    // every source done, and wrong usage gives 2.
    EXPECT_EQ(run.exitCode, 1);
    // {n} is the place in the whole series, refused sources included: s0-empty is 1, s1 is 2, s2
    // is 3, s3 is 4 and missing.csv is 5. The pattern "{n}-{stem}" has no extension, and the
    // output still gets ".csv".
    EXPECT_EQ(FolderEntries(out()), std::vector<std::string> { "4-s3.csv" });
    // The single form's refusal, in the window's words.
    const std::string lacks = messages::ChannelMissing("7", 6).text;
    const std::string empty = messages::DataFileEmpty(series() / "s0-empty.csv").text;
    const std::string missing = messages::DataFileOpenFailed(folder_ / "missing.csv").text;
    // s3 is the first source not refused: the one the others are compared
    // with, so no warning.
    EXPECT_EQ(run.err,
        "quillon-cli: " + (series() / "s0-empty.csv").string() + ": " + empty + "\n"
            + "quillon-cli: " + (series() / "s1.csv").string() + ": " + lacks + "\n"
            + "quillon-cli: " + (series() / "s2.csv").string() + ": " + lacks + "\n"
            + "quillon-cli: " + (folder_ / "missing.csv").string() + ": " + missing + "\n"
            + "quillon-cli: 1 of 5 files done, 4 refused\n");
}

// A first source that is refused is no reference for the channel labels:
// the good sources after it, alike among themselves, get no warning.
TEST_F(CliSeries, LabelsAreComparedWithTheFirstSourceNotRefused)
{
    // Three channels only, which convert refuses under kConfig with ChannelError. Were this file
    // the reference, s1 and s2 would draw label warnings and the exact match of standard error
    // below would fail.
    WriteFileBytes(series() / "s0-three.csv", "1CH,2CH,3CH\r\nA,B,C\r\n,,\r\nkN,mm,mm\r\n1,2,3\r\n");
    const CliRun run
        = RunCli({ "convert", "--into", out().string(), kConfig, (series() / "s0-three.csv").string(),
            (series() / "s1.csv").string(), (series() / "s2.csv").string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
        "quillon-cli: " + (series() / "s0-three.csv").string() + ": " + messages::ChannelError().text + "\n"
            + "quillon-cli: 2 of 3 files done, 1 refused\n");
    EXPECT_EQ(FolderEntries(out()), (std::vector<std::string> { "s1_conv.csv", "s2_conv.csv" }));
}

// {name} is the file name with its extension, so s1.csv would be written onto itself. This counts
// as a refusal of each source, with status 1, and not as wrong usage with status 2: the run goes
// on to s2 after refusing s1.
TEST_F(CliSeries, AnOutputThatIsASourceIsRefusedForThatSourceOnly)
{
    // Into the sources' own folder under their own names: every one refused,
    // nothing changed.
    const CliRun run = RunCli({ "convert", "--into", series().string(), "--name", "{name}", kConfig,
        (series() / "s1.csv").string(), (series() / "s2.csv").string() });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(ReadFileBytes(series() / "s1.csv") == ReadFileBytes(kSix));
    const std::string overwrite = messages::SourceOverwrite().text;
    EXPECT_EQ(run.err,
        "quillon-cli: " + (series() / "s1.csv").string() + ": " + overwrite + "\n"
            + "quillon-cli: " + (series() / "s2.csv").string() + ": " + overwrite + "\n"
            + "quillon-cli: 0 of 2 files done, 2 refused\n");
}

// The wrong usage of a --name whose filled pattern is no plain file name.
std::string NotPlain(const std::string& pattern, const std::string& given)
{
    // The first name is the pattern as typed, the second the pattern filled in for the first
    // source: "../{stem}" gives "../s1", shown without the ".csv".
    return "--name \"" + pattern + "\" gives \"" + given
        + "\", which is not one plain file name inside DIR (no folder, drive or stream, nor \".\" or \"..\")";
}

// One command line that must be turned down as a whole, before any source is handled.
struct SeriesUsageCase {
    // Becomes the last part of the gtest test name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    std::vector<std::string> arguments; // "OUT" and "SERIES" stand for the test's folders
    // The expected first line of standard error, without the "quillon-cli: " in front. OUT and
    // SERIES are replaced here too.
    std::string problem;
};

// CliSeries is already a testing::Test, so only the parameter interface is added. SetUp still runs
// for each case, which lets a case rely on an empty out/ and on s1 to s3.
class CliSeriesUsage : public CliSeries, public testing::WithParamInterface<SeriesUsageCase> { };

TEST_P(CliSeriesUsage, IsWrongUsageAndWritesNothing)
{
    // The folders' words replaced by their paths, in arguments and problem.
    const auto filled = [&](std::string text) {
        for (const auto& [word, path] :
            { std::pair { std::string("OUT"), out() }, std::pair { std::string("SERIES"), series() } }) {
            for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
                text.replace(at, word.size(), path.string());
        }
        return text;
    };
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments)
        arguments.push_back(filled(argument));
    const std::string problem = filled(GetParam().problem);
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.exitCode, 2);
    // The names come back as the system writes them: on Windows the files
    // of a folder have "\\" where the test wrote "/".
    const auto preferred = [](std::string text) {
#ifdef _WIN32
        std::replace(text.begin(), text.end(), '/', '\\');
#endif
        return text;
    };
    EXPECT_EQ(preferred(FirstLine(run.err)), preferred("quillon-cli: " + problem));
    // The hint to --help must follow somewhere after the problem; its exact place is not checked.
    EXPECT_NE(run.err.find("Run 'quillon-cli --help' for the details.\n"), std::string::npos);
    EXPECT_TRUE(FolderEntries(out()).empty());
    // Looks one level above out/ as well, because a name such as "../{stem}" would put s1.csv
    // here, where the check of out/ alone would miss it.
    EXPECT_EQ(FolderEntries(folder_.path()), (std::vector<std::string> { "out", "series" }));
}

// In "Collision" the pattern has no field, so all three sources lead to same.csv and the first
// clashing pair is reported. In "SameSourceTwice" s2.csv comes once from the folder and once by
// name. The --jobs cases sit just outside the range 1 to 64, at 0 and 65, or are no plain number.
// The fixture makes no c.txt: the cases naming it expect the option's problem, not one about the
// config. "EmptyFolder" passes the still empty OUT as its source. The colon cases are built only
// on Windows, where a colon marks a drive or a stream.
INSTANTIATE_TEST_SUITE_P(Cases, CliSeriesUsage,
    testing::Values(
        SeriesUsageCase { "Collision", { "extract", "--into", "OUT", "--name", "same", "1", "SERIES" },
            "\"SERIES/s1.csv\" and \"SERIES/s2.csv\" would both be written to \"OUT/same.csv\"" },
        SeriesUsageCase { "SameSourceTwice", { "extract", "--into", "OUT", "1", "SERIES", "SERIES/s2.csv" },
            "\"SERIES/s2.csv\" and \"SERIES/s2.csv\" would both be written to \"OUT/s2_ch.csv\"" },
        SeriesUsageCase { "UnknownField", { "extract", "--into", "OUT", "--name", "{Stem}", "1", "SERIES" },
            "--name \"{Stem}\": a field other than {stem}, {name} and {n}" },
        SeriesUsageCase { "NameInTheParentFolder",
            { "extract", "--into", "OUT", "--name", "../{stem}", "1", "SERIES" },
            NotPlain("../{stem}", "../s1") },
        SeriesUsageCase { "AbsoluteName",
            { "convert", "--into", "OUT", "--name", "SERIES/{n}", "c.txt", "SERIES" },
            NotPlain("SERIES/{n}", "SERIES/1") },
        SeriesUsageCase { "NameInASubfolder",
            { "extract", "--into", "OUT", "--name", "sub/{stem}", "1", "SERIES" },
            NotPlain("sub/{stem}", "sub/s1") },
        SeriesUsageCase { "FolderItself", { "extract", "--into", "OUT", "--name", "..", "1", "SERIES" },
            NotPlain("..", "..") },
        SeriesUsageCase {
            "EmptyName", { "extract", "--into", "OUT", "--name", "", "1", "SERIES" }, NotPlain("", "") },
#ifdef _WIN32
        SeriesUsageCase { "NameWithADrive",
            { "extract", "--into", "OUT", "--name", "C:{stem}", "1", "SERIES" },
            NotPlain("C:{stem}", "C:s1") },
        SeriesUsageCase { "NameOfAStream",
            { "extract", "--into", "OUT", "--name", "{stem}:x", "1", "SERIES" },
            NotPlain("{stem}:x", "s1:x") },
#endif
        SeriesUsageCase { "MixedWithSingleForm",
            { "extract", "--name", "x", "SERIES/s1.csv", "OUT/a.csv", "1" },
            "--name, --jobs, --list and --progress belong to the series form: give --into DIR as well" },
        SeriesUsageCase { "ProgressWithSingleForm",
            { "extract", "--progress", "SERIES/s1.csv", "OUT/a.csv", "1" },
            "--name, --jobs, --list and --progress belong to the series form: give --into DIR as well" },
        SeriesUsageCase { "NoSource", { "convert", "--into", "OUT", "config.txt" },
            "convert --into DIR takes CONFIG and at least one SOURCE" },
        SeriesUsageCase { "IntoNoFolder", { "extract", "--into", "SERIES/s1.csv", "1", "SERIES" },
            "--into \"SERIES/s1.csv\" is no folder" },
        SeriesUsageCase { "NoJobs", { "extract", "--into", "OUT", "--jobs", "0", "1", "SERIES" },
            "--jobs takes a number of files from 1 to 64, not \"0\"" },
        SeriesUsageCase { "NegativeJobs", { "extract", "--into", "OUT", "--jobs", "-2", "1", "SERIES" },
            "--jobs takes a number of files from 1 to 64, not \"-2\"" },
        SeriesUsageCase { "TooManyJobs", { "convert", "--into", "OUT", "--jobs", "65", "c.txt", "SERIES" },
            "--jobs takes a number of files from 1 to 64, not \"65\"" },
        SeriesUsageCase { "JobsNotANumber", { "extract", "--into", "OUT", "--jobs", "2x", "1", "SERIES" },
            "--jobs takes a number of files from 1 to 64, not \"2x\"" },
        SeriesUsageCase { "JobsEmpty", { "extract", "--into", "OUT", "--jobs", "", "1", "SERIES" },
            "--jobs takes a number of files from 1 to 64, not \"\"" },
        SeriesUsageCase { "ProgressTwice",
            { "extract", "--into", "OUT", "--progress", "--progress", "1", "SERIES" },
            "--progress given twice" },
        SeriesUsageCase { "IntoTwice", { "extract", "--into", "OUT", "--into", "OUT", "1", "SERIES" },
            "--into given twice" },
        SeriesUsageCase { "BadChannels", { "extract", "--into", "OUT", "5-2", "SERIES" },
            "CHANNELS: the range \"5-2\" runs backwards; write it \"2-5\"" },
        SeriesUsageCase { "MissingList", { "extract", "--into", "OUT", "--list", "SERIES/none.txt", "1" },
            "cannot read \"SERIES/none.txt\"" },
        SeriesUsageCase {
            "EmptyFolder", { "extract", "--into", "OUT", "1", "OUT" }, "the series has no data files" }),
    [](const testing::TestParamInfo<SeriesUsageCase>& info) { return std::string(info.param.name); });

TEST_F(CliSeries, AListNamesTheSources)
{
    // The list mixes "\r\n" and "\n" endings, has an empty line, and names s2 before s1.
    WriteFileBytes(folder_ / "list.txt",
        (series() / "s2.csv").string() + "\r\n\r\n" + (series() / "s1.csv").string() + "\n");
    const CliRun run = RunCli({ "extract", "--list", (folder_ / "list.txt").string(), "--into",
        out().string(), "--name", "{n}_{name}", "1" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The list's order holds, not the order of names, and the empty line takes no number: s1 is 2,
    // not 3.
    EXPECT_EQ(FolderEntries(out()), (std::vector<std::string> { "1_s2.csv", "2_s1.csv" }));
}

// Several files at once change nothing the user sees but the time: the same
// outputs, the same refusals in the same order, the same summary and exit
// status as one file at a time.
struct JobsCase {
    const char* name;
    const char* verb;
    std::string operand; // CHANNELS or CONFIG
    // Passed as --jobs for the run under test; the run it is compared with uses 1.
    unsigned jobs;
};

// Adds the parameter to CliSeries, so every case starts from fresh folders and then extends the
// series itself.
class CliSeriesJobs : public CliSeries, public testing::WithParamInterface<JobsCase> { };

// The lines of a run's standard error: warnings (their order follows which
// file ends first) apart from the rest (in series order).
std::pair<std::vector<std::string>, std::vector<std::string>> ErrorLines(const std::string& err)
{
    // first holds the warnings, second the refusals and the summary.
    std::pair<std::vector<std::string>, std::vector<std::string>> lines;
    std::size_t start = 0;
    for (std::size_t end = err.find('\n'); end != std::string::npos; end = err.find('\n', start)) {
        // rfind with position 0 can match only at the start of the line, so a line that merely
        // contains the warning text further on stays with the refusals.
        const std::string line = err.substr(start, end - start);
        (line.rfind("quillon-cli: warning: ", 0) == 0 ? lines.first : lines.second).push_back(line);
        start = end + 1;
    }
    // start ends up just past the last newline. For "a\nb" it is 2 while the size is 3, so an
    // unfinished last line, which the loop never stores, is reported here.
    EXPECT_EQ(start, err.size()) << "a line without its end";
    // Only the warnings are sorted. Sorting the rest too would hide refusals that came out in the
    // wrong order.
    std::sort(lines.first.begin(), lines.first.end());
    return lines;
}

TEST_P(CliSeriesJobs, GiveWhatOneFileAtATimeGives)
{
    const JobsCase& param = GetParam();
    // With the files added here and missing.csv, the series has nine sources. For channels "7,8"
    // only s3 and s7 can be done; for "2-5" only the empty and the missing file are refused, and
    // s3 and s7 each draw a warning.
    WriteFileBytes(series() / "s0-empty.csv", "");
    for (const char* name : { "s4.csv", "s5.csv", "s6.csv" })
        fs::copy_file(kSix, series() / name);
    fs::copy_file(kTwenty, series() / "s7.csv");
    fs::create_directory(folder_ / "one");
    // The two runs differ only in output folder and job count, so any other difference in their
    // results comes from the jobs.
    const auto run = [&](const fs::path& into, unsigned jobs) {
        return RunCli({ param.verb, "--into", into.string(), "--jobs", std::to_string(jobs), param.operand,
            series().string(), (folder_ / "missing.csv").string() });
    };
    const CliRun one = run(folder_ / "one", 1);
    const CliRun many = run(out(), param.jobs);
    // The empty and the missing file are refused in every case, so the status must be 1 whatever
    // the verb.
    EXPECT_EQ(many.exitCode, 1);
    EXPECT_EQ(many.exitCode, one.exitCode);
    EXPECT_EQ(many.out, "");
    // The lines can match although the output folders differ, since they name sources and not
    // outputs.
    EXPECT_EQ(ErrorLines(many.err), ErrorLines(one.err));
    // Shows that the compared text really holds a summary with refusals; two empty outputs would
    // match as well.
    EXPECT_NE(one.err.find("refused\n"), std::string::npos) << one.err;
    const std::vector<std::string> entries = FolderEntries(out());
    EXPECT_EQ(entries, FolderEntries(folder_ / "one"));
    // Without an entry the loop below would compare nothing and the test would pass.
    EXPECT_FALSE(entries.empty());
    for (const std::string& entry : entries)
        EXPECT_TRUE(ReadFileBytes(out() / entry) == ReadFileBytes(folder_ / "one" / entry)) << entry;
}

// The last case asks for 20 jobs with nine sources: more than there is work for, yet within the
// limit of 64.
INSTANTIATE_TEST_SUITE_P(Cases, CliSeriesJobs,
    testing::Values(JobsCase { "ExtractTwo", "extract", "7,8", 2 },
        JobsCase { "ExtractThree", "extract", "2-5", 3 }, JobsCase { "ConvertTwo", "convert", kConfig, 2 },
        JobsCase { "ConvertThree", "convert", kConfig, 3 },
        JobsCase { "MoreJobsThanFiles", "extract", "1", 20 }),
    [](const testing::TestParamInfo<JobsCase>& info) { return std::string(info.param.name); });

// --progress draws its line only on a terminal: redirected, the output is
// what it is without the option.
TEST_F(CliSeries, ProgressIsQuietWhenNotATerminal)
{
    // RunCli captures standard error, so the program has no terminal there, and the exact empty
    // match would catch even a stray line-clearing character.
    const CliRun run = RunCli({ "extract", "--progress", "--jobs", "2", "--into", out().string(), "1-3",
        (series() / "s1.csv").string(), (series() / "s2.csv").string() });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(FolderEntries(out()), (std::vector<std::string> { "s1_ch.csv", "s2_ch.csv" }));
}

#ifndef _WIN32

// How many threads of process `pid` wait to open a pipe without a reader.
int ThreadsWaitingOnAPipe(pid_t pid)
{
    int waiting = 0;
    // With the error code, a /proc folder that cannot be opened gives an empty loop and a count of
    // 0 instead of an exception.
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string channel;
        // A thread may end between being listed and being read. The exception is swallowed,
        // channel stays empty and the thread is not counted.
        try {
            channel = ReadFileBytes(task.path() / "wchan");
        } catch (const std::exception&) {
        }
        // wchan names the kernel function a thread sleeps in. Either of these two names is taken
        // as a sign that it is blocked opening a pipe.
        if (channel.find("wait_for_partner") != std::string::npos
            || channel.find("fifo_open") != std::string::npos)
            ++waiting;
    }
    return waiting;
}

// Stopped while two sources are written at once, each waiting on its output
// (a pipe without a reader): both are broken off and not written, the output
// done before stays as the single form writes it, the rest are not started,
// and the program ends by the signal.
TEST_F(CliSeries, StoppedWithTwoJobsKeepsTheOutputsDoneAndStartsNoMore)
{
    // Replaces the fixture's files with five equal sources whose order is plain: a is finished
    // first, b and c then hold both jobs, and d and e are left over.
    fs::remove_all(series());
    fs::create_directory(series());
    for (const char* name : { "a.csv", "b.csv", "c.csv", "d.csv", "e.csv" })
        fs::copy_file(kSix, series() / name);
    const fs::path single = folder_ / "a-single.csv";
    Single({ "extract", (series() / "a.csv").string(), single.string(), "1-3" });
    for (const int signal : { SIGINT, SIGTERM }) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        // A new folder for each signal, so an a_ch.csv from the SIGINT round cannot pass for the
        // output of the SIGTERM round.
        TempDir outputs;
        // The pipes take the very names extract will write for b and c. Opening a pipe for writing
        // blocks until someone reads it, and nobody does, so both jobs stop at a known point.
        for (const char* name : { "b_ch.csv", "c_ch.csv" })
            ASSERT_EQ(mkfifo((outputs / name).c_str(), 0600), 0);
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        const pid_t child = StartCli(
            { "extract", "--jobs", "2", "--into", outputs.path().string(), "1-3", series().string() },
            devNull);
        close(devNull);
        bool waiting = false;
        int status = 0;
        // Polls up to 2000 times with 5 ms between, about ten seconds. Two waiting threads mean
        // that a is done and both jobs are held; a signal sent earlier could arrive before
        // a_ch.csv is complete.
        for (int i = 0; i < 2000 && !waiting; ++i) {
            waiting = ThreadsWaitingOnAPipe(child) == 2;
            if (!waiting)
                usleep(5000);
        }
        // Sent even when the wait was never seen, so that the child is ended before the test
        // skips.
        kill(child, signal);
        bool ended = false;
        for (int i = 0; i < 2000 && !ended; ++i) {
            // WNOHANG makes waitpid return 0 while the child runs and its pid once it has ended.
            // That call also reaps it and fills status, so it must not be waited for again.
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!ended)
                usleep(5000);
        }
        // SIGKILL cannot be caught, so the blocking wait returns and no child is left holding the
        // folder's pipes.
        if (!ended) {
            ADD_FAILURE() << "the series was still running ten seconds after the signal";
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        // Comes after the child is reaped, since GTEST_SKIP returns from the whole test, leaving
        // out any signal still to be tried. A failure recorded above still counts.
        if (!waiting)
            GTEST_SKIP() << "cannot see the threads wait (no /proc/PID/task/TID/wchan?)";
        // The program must die of the signal itself; an ordinary exit, with whatever status, does
        // not satisfy WIFSIGNALED.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
        // d_ch.csv and e_ch.csv are absent because neither source was begun. b_ch.csv and c_ch.csv
        // are listed only as the pipes made above.
        EXPECT_EQ(outputs.Entries(), (std::vector<std::string> { "a_ch.csv", "b_ch.csv", "c_ch.csv" }));
        EXPECT_TRUE(ReadFileBytes(outputs / "a_ch.csv") == ReadFileBytes(single));
        // Still a pipe, so breaking off neither removed what stood under the output's name nor put
        // a regular file in its place.
        EXPECT_TRUE(fs::is_fifo(outputs / "b_ch.csv"));
        EXPECT_TRUE(fs::is_fifo(outputs / "c_ch.csv"));
    }
}

#endif

} // namespace
} // namespace quillon::test
