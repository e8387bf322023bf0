#include "Series.h"

#include "ChannelList.h"
#include "Configuration.h"
#include "Console.h"
#include "DataFile.h"
#include "FileKindWarning.h"
#include "Help.h"
#include "Messages.h"
#include "Outcome.h"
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

int RunSeries(SeriesKind kind, const ParsedArguments& arguments, const SeriesWork& prepared)
{
    const bool extract = kind == SeriesKind::Extraction;
    const bool loops = kind == SeriesKind::Loops;
    // The sources follow CHANNELS or CONFIG; loops takes its series from
    // options, and every operand is a source.
    const std::size_t firstSource = loops ? 0 : 1;
    const std::vector<Argument>& operands = arguments.operands;
    const Argument& into = *arguments.Value(kIntoOption);
    const Argument* const name = arguments.Value(kNameOption);
    const Argument* const list = arguments.Value(kListOption);
    if (loops && operands.empty() && !list)
        return WrongUsage("loops --into DIR takes at least one SOURCE");
    if (!loops && (operands.empty() || (operands.size() < 2 && !list))) {
        // "extract --into DIR takes CHANNELS and at least one SOURCE"
        const std::string names = OperandNames(arguments.verb->seriesOperands);
        return WrongUsage(std::string(arguments.verb->name) + " --into DIR takes "
            + names.substr(0, names.find(' ')) + " and at least one SOURCE");
    }
    unsigned jobs = 1;
    if (const Argument* const jobsText = arguments.Value(kJobsOption)) {
        const std::string& text = jobsText->text;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), jobs);
        if (error != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMostJobs)
            return WrongUsage("--jobs takes a number of files from 1 to " + std::to_string(kMostJobs)
                + ", not " + Quoted(text));
    }
    std::error_code error;
    if (!std::filesystem::is_directory(into.path, error))
        return WrongUsage("--into " + Quoted(into.text) + " is no folder");

    ChannelListResult channels;
    if (extract) {
        channels = ParseChannelList(operands[0].text);
        if (channels.problem)
            return WrongUsage(*channels.problem);
    }
    const std::filesystem::path& config = loops ? prepared.configuration : operands[0].path;

    std::vector<std::filesystem::path> named;
    for (std::size_t i = firstSource; i < operands.size(); ++i)
        named.push_back(operands[i].path);
    SeriesSources sources = ExpandSeriesSources(named);
    if (!sources.unreadable && list) {
        SeriesSources listed = ReadSeriesList(list->path);
        sources.unreadable = listed.unreadable;
        sources.sources.insert(sources.sources.end(), listed.sources.begin(), listed.sources.end());
    }
    if (sources.unreadable)
        return WrongUsage("cannot read \"" + messages::DisplayPath(*sources.unreadable) + "\"");
    if (sources.sources.empty())
        return WrongUsage("the series has no data files");

    const std::filesystem::path pattern
        = name ? name->path : std::filesystem::path(DefaultSeriesPattern(kind));
    const SeriesPlan plan = PlanSeries(sources.sources, into.path, pattern);
    switch (plan.problem) {
    case SeriesPlanProblem::None:
        break;
    case SeriesPlanProblem::UnknownField:
        return WrongUsage(
            "--name \"" + messages::DisplayPath(pattern) + "\": a field other than {stem}, {name} and {n}");
    case SeriesPlanProblem::NoFileName:
        return WrongUsage("--name " + Quoted(messages::DisplayPath(pattern)) + " gives "
            + Quoted(messages::DisplayPath(plan.output))
            + ", which is not one plain file name inside DIR (no folder, drive or stream, nor \".\" or "
              "\"..\")");
    case SeriesPlanProblem::Collision:
        return WrongUsage("\"" + messages::DisplayPath(plan.first) + "\" and \""
            + messages::DisplayPath(plan.second) + "\" would both be written to \""
            + messages::DisplayPath(plan.output) + "\"");
    }

    SeriesWork work = prepared;
    work.kind = kind;
    work.configuration = config;
    work.jobs = jobs;
    if (extract) {
        work.channels = [&channels](int channelCount) {
            ChannelMarks marks = MarkChannels(channels.ranges, channelCount);
            std::optional<std::string> refusal;
            if (marks.refusal)
                refusal = std::move(marks.refusal->text);
            return SeriesChannels { std::move(refusal), std::move(marks.selected), marks.selectedCount };
        };
    }

    StopSignals stop;
    ProgressLine progressLine(arguments.Given(kProgressOption) && IsTerminal(stderr), plan.items.size());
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
            PrintFileKindWarning(source, result.kindWarning);
            if (result.labelsDiffer)
                Warn(source, "its channel labels differ from those of the series' first file");
            if (result.outcome == SeriesOutcome::Done && result.noCycle)
                Warn(source, kNoCycleText);
            if (!extract && !config.empty() && !configurationWarned) {
                PrintFileKindWarning(config, result.configurationKindWarning);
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
    stop.ReachSeriesThreads(events);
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
    // The count is printed whenever not every source was done, and after
    // any signal: the user who stopped the series learns what is in place.
    if (done < plan.items.size() || StopSignals::Arrived() != 0) {
        summary += "quillon-cli: " + Count(done, "of ") + std::to_string(plan.items.size()) + " files done, "
            + Count(ended - done, "refused");
        if (notStarted > 0)
            summary += ", " + Count(notStarted, "not done (interrupted)");
        summary += "\n";
        WriteText(stderr, summary);
    }
    // A series ends by the signal that broke it off. A signal that came when
    // every source had ended anyway (while the last outputs were synced and
    // put in place, which a stop does not cancel) came too late to stop
    // anything, as one after the commit point of a single output: the
    // command ends as it would have without it.
    if (notStarted > 0)
        stop.EndByArrivedSignal();
    return done == plan.items.size() ? kExitDone : kExitRefused;
}

} // namespace quillon::cli
