#include "Series.h"

#include "ChannelList.h"
#include "Configuration.h"
#include "Console.h"
#include "DataFile.h"
#include "FileKind.h"
#include "FileKindWarning.h"
#include "Messages.h"
#include "SeriesPlan.h"
#include "SeriesRun.h"
#include "StopRequest.h"
#include "StopSignals.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quillon::cli {

namespace {

constexpr std::string_view kSeriesOptions[] = { "--into", "--name", "--jobs", "--list" };
constexpr std::string_view kProgressOption = "--progress";

bool IsSeriesOption(std::string_view text)
{
    for (const std::string_view option : kSeriesOptions) {
        if (text == option)
            return true;
    }
    return text == kProgressOption;
}

// More files at once than this only wait for the disk and each other.
constexpr unsigned kMostJobs = 64;

bool IsTerminal(std::FILE* stream)
{
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// The one-line progress of --progress: files ended of all, and the source
// bytes read, rewritten in place at most a few times a second. Only on a
// terminal: a log file or a pipe gets nothing of it.
class ProgressLine {
public:
    ProgressLine(bool shown, std::size_t files)
        : shown_(shown)
        , files_(files)
    {
    }

    void Files(std::size_t ended)
    {
        ended_ = ended;
        Show(true);
    }

    void Bytes(std::uint64_t done, std::uint64_t total)
    {
        done_ = done;
        total_ = total;
        Show(false);
    }

    // Takes the line away, before a warning or the summary.
    void Clear()
    {
        if (!shown_ || width_ == 0)
            return;
        std::string blank(width_ + 2, ' ');
        blank.front() = blank.back() = '\r';
        WriteText(stderr, blank);
        width_ = 0;
    }

private:
    static std::string Megabytes(std::uint64_t bytes)
    {
        const std::uint64_t tenths = (bytes + 50000) / 100000;
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    }

    void Show(bool now)
    {
        if (!shown_)
            return;
        const auto time = std::chrono::steady_clock::now();
        if (!now && time - last_ < std::chrono::milliseconds(200))
            return;
        last_ = time;
        const std::string text = "quillon-cli: " + std::to_string(ended_) + " of " + std::to_string(files_)
            + " files, " + Megabytes(done_) + " of " + Megabytes(total_) + " MB";
        const std::size_t width = width_;
        width_ = text.size();
        WriteText(stderr, "\r" + text + (width > text.size() ? std::string(width - text.size(), ' ') : ""));
    }

    const bool shown_;
    const std::size_t files_;
    std::size_t ended_ = 0;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    std::size_t width_ = 0; // of the line on the terminal now
    std::chrono::steady_clock::time_point last_ {};
};

struct SeriesArguments {
    std::optional<std::string> problem;
    std::optional<Argument> into;
    std::optional<Argument> name;
    std::optional<Argument> jobs;
    std::optional<Argument> list;
    bool progress = false;
    std::vector<Argument> operands; // CHANNELS or CONFIG, then the sources
};

SeriesArguments ParseSeriesArguments(const std::vector<Argument>& arguments)
{
    SeriesArguments parsed;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& text = arguments[i].text;
        if (!IsSeriesOption(text)) {
            parsed.operands.push_back(arguments[i]);
            continue;
        }
        if (text == kProgressOption) {
            if (parsed.progress) {
                parsed.problem = text + " given twice";
                return parsed;
            }
            parsed.progress = true;
            continue;
        }
        std::optional<Argument>& slot = text == "--into" ? parsed.into
            : text == "--name"                           ? parsed.name
            : text == "--jobs"                           ? parsed.jobs
                                                         : parsed.list;
        if (slot) {
            parsed.problem = text + " given twice";
            return parsed;
        }
        if (i + 1 == arguments.size()) {
            parsed.problem = text + " needs a value";
            return parsed;
        }
        slot = arguments[++i];
    }
    if (!parsed.into)
        parsed.problem
            = "--name, --jobs, --list and --progress belong to the series form: give --into DIR as well";
    return parsed;
}

void Warn(const std::filesystem::path& source, std::string_view text)
{
    WriteText(
        stderr, "quillon-cli: warning: " + messages::DisplayPath(source) + ": " + std::string(text) + "\n");
}

std::string Count(std::size_t number, std::string_view what)
{
    return std::to_string(number) + " " + std::string(what);
}

} // namespace

bool UsesSeriesForm(const std::vector<Argument>& arguments)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (IsSeriesOption(arguments[i].text))
            return true;
    }
    return false;
}

std::string_view SeriesOperands(std::string_view verb)
{
    if (verb == "extract")
        return "--into DIR [--name PATTERN] [--jobs N] [--list FILE] [--progress] CHANNELS SOURCE...";
    if (verb == "convert")
        return "--into DIR [--name PATTERN] [--jobs N] [--list FILE] [--progress] CONFIG SOURCE...";
    return {};
}

std::string_view SeriesHelp()
{
    return R"(
Series of files (--into):
  Each SOURCE gets its own output in the folder DIR, which must exist. A
  SOURCE that is a folder stands for its .csv files, in name order;
  --list FILE adds the names FILE holds, one per line. PATTERN names the
  outputs: {stem} is the source's name without its extension, {name} the
  name with it, {n} its position in the series (from 1); the default is
  {stem}_ch.csv for extract and {stem}_conv.csv for convert, and the
  OUTPUT rule of ".csv" applies to the result. Two sources that would get
  the same output are wrong usage, and nothing is written. Each source is
  read, checked and written on its own, with the messages of the single
  form; a source refused (its output would be one of the sources, a
  channel it lacks, ...) is skipped and the others go on. At the end the
  sources that were not done are listed on standard error with their
  reasons, and a count; exit status 1 when there are any. --jobs N
  exports N files at once (1 to 64; default 1, since each conversion
  already uses every core); the outputs and the list at the end are those
  of one file at a time. --progress shows one line on standard error, the
  files done of all and the megabytes read, when standard error is a
  terminal (nothing otherwise). A signal (Ctrl-C) stops the series: the outputs done stay,
  the ones in progress are not written, the rest are not started.
)";
}

int RunSeries(const std::vector<Argument>& arguments, int (*usageError)(const std::string& problem))
{
    const std::string& verb = arguments[0].text;
    const bool extract = verb == "extract";
    const SeriesArguments parsed = ParseSeriesArguments(arguments);
    if (parsed.problem)
        return usageError(*parsed.problem);
    const std::string_view first = extract ? "CHANNELS" : "CONFIG";
    if (parsed.operands.empty() || (parsed.operands.size() < 2 && !parsed.list))
        return usageError(verb + " --into DIR takes " + std::string(first) + " and at least one SOURCE");
    unsigned jobs = 1;
    if (parsed.jobs) {
        const std::string& text = parsed.jobs->text;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
        if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMostJobs)
            return usageError("--jobs takes a number of files from 1 to " + std::to_string(kMostJobs)
                + ", not \"" + text + "\"");
    }
    std::error_code error;
    if (!std::filesystem::is_directory(parsed.into->path, error))
        return usageError("--into \"" + parsed.into->text + "\" is no folder");

    ChannelListResult list;
    if (extract) {
        list = ParseChannelList(parsed.operands[0].text);
        if (list.problem)
            return usageError(*list.problem);
    }
    const std::filesystem::path& config = parsed.operands[0].path;

    std::vector<std::filesystem::path> named;
    for (std::size_t i = 1; i < parsed.operands.size(); ++i)
        named.push_back(parsed.operands[i].path);
    SeriesSources sources = ExpandSeriesSources(named);
    if (!sources.unreadable && parsed.list) {
        SeriesSources listed = ReadSeriesList(parsed.list->path);
        sources.unreadable = listed.unreadable;
        sources.sources.insert(sources.sources.end(), listed.sources.begin(), listed.sources.end());
    }
    if (sources.unreadable)
        return usageError("cannot read \"" + messages::DisplayPath(*sources.unreadable) + "\"");
    if (sources.sources.empty())
        return usageError("the series has no data files");

    const SeriesKind kind = extract ? SeriesKind::Extraction : SeriesKind::Conversion;
    const std::filesystem::path pattern
        = parsed.name ? parsed.name->path : std::filesystem::path(DefaultSeriesPattern(kind));
    const SeriesPlan plan = PlanSeries(sources.sources, parsed.into->path, pattern);
    switch (plan.problem) {
    case SeriesPlanProblem::None:
        break;
    case SeriesPlanProblem::UnknownField:
        return usageError(
            "--name \"" + messages::DisplayPath(pattern) + "\": a field other than {stem}, {name} and {n}");
    case SeriesPlanProblem::NoFileName:
        return usageError("--name \"" + messages::DisplayPath(pattern) + "\" names no file");
    case SeriesPlanProblem::Collision:
        return usageError("\"" + messages::DisplayPath(plan.first) + "\" and \""
            + messages::DisplayPath(plan.second) + "\" would both be written to \""
            + messages::DisplayPath(plan.output) + "\"");
    }

    SeriesWork work;
    work.kind = kind;
    work.configuration = config;
    work.jobs = jobs;
    if (extract) {
        work.channels = [&list](int channelCount) {
            ChannelMarks marks = MarkChannels(list.ranges, channelCount);
            std::optional<std::string> refusal;
            if (marks.refusal)
                refusal = std::move(marks.refusal->text);
            return SeriesChannels { std::move(refusal), std::move(marks.selected), marks.selectedCount };
        };
    }

    StopSignals stop;
    ProgressLine progressLine(parsed.progress && IsTerminal(stderr), plan.items.size());
    bool configurationWarned = false;
    std::size_t finished = 0;
    SeriesEvents events;
    events.finished = [&](std::size_t index, const SeriesSourceResult& result) {
        ++finished;
        // The next output is a new one: a signal after this one's commit
        // point stops the series instead of being ignored.
        stop::ReopenAfterCommit();
        progressLine.Clear();
        const std::filesystem::path& source = plan.items[index].source;
        if (result.headerRead) {
            WarnAboutFileKind(source, kDataFileHeaderLines);
            if (result.labelsDiffer)
                Warn(source, "its channel labels differ from those of the series' first file");
            if (!extract && !configurationWarned) {
                WarnAboutFileKind(config, kConfigurationHeaderLines);
                configurationWarned = true;
            }
        }
        progressLine.Files(finished);
    };
    events.progress = [&](std::uint64_t done, std::uint64_t total) {
        progressLine.Bytes(done, total);
        return stop::Pending() == 0 && StopSignals::Arrived() == 0;
    };
    // Exporting threads wait in calls only a signal breaks off: each gets
    // the stop as well.
    events.worker = [&stop](bool starting) {
        if (starting)
            stop.EnterThread();
        else
            stop.LeaveThread();
    };
    events.waiting = [&stop] { stop.PassOnToThreads(); };
    const SeriesRunResult run = RunSeriesPlan(plan, work, events);
    progressLine.Clear();

    std::size_t done = 0;
    std::size_t ended = 0; // done, refused or failed; not stopped or not started
    std::string summary;
    for (std::size_t i = 0; i < plan.items.size(); ++i) {
        const std::optional<SeriesSourceResult>& result = run.results[i];
        if (!result || result->outcome == SeriesOutcome::Stopped)
            continue;
        ++ended;
        if (result->outcome == SeriesOutcome::Done) {
            ++done;
            continue;
        }
        summary
            += "quillon-cli: " + messages::DisplayPath(plan.items[i].source) + ": " + result->message + "\n";
    }
    const std::size_t notStarted = plan.items.size() - ended;
    if (done < plan.items.size()) {
        summary += "quillon-cli: " + Count(done, "of ") + std::to_string(plan.items.size()) + " files done, "
            + Count(ended - done, "refused");
        if (notStarted > 0)
            summary += ", " + Count(notStarted, "not done (interrupted)");
        summary += "\n";
        WriteText(stderr, summary);
    }
    // A signal that came when every source had ended anyway came too late to
    // stop anything, as after the commit point of a single output.
    if (notStarted > 0)
        stop.EndByArrivedSignal();
    stop.EndIfSignalled();
    return done == plan.items.size() ? kExitDone : kExitRefused;
}

} // namespace quillon::cli
