/*
 * Runs extract or convert over many data files, one after the other. RunSeries parses the
 * arguments, gathers the sources and plans all the outputs first; a problem up to there goes to
 * `usageError` before any export starts. After that, a source that fails is recorded in its
 * Outcome and the loop goes on to the next. ExtractOne and ConvertOne do the work for one source,
 * and a stop signal ends the loop early. The summary is worked out from the plan's items and the
 * outcomes, so the two must stay in step.
 */
#include "Series.h"

#include "ChannelList.h"
#include "ChannelSelection.h"
#include "Configuration.h"
#include "Console.h"
#include "ConvertedExport.h"
#include "DataFile.h"
#include "FileKind.h"
#include "FileKindWarning.h"
#include "Messages.h"
#include "SelectedExport.h"
#include "SeriesPlan.h"
#include "StopRequest.h"
#include "StopSignals.h"

#include <optional>
#include <system_error>

namespace quillon::cli {

namespace {

constexpr std::string_view kSeriesOptions[] = { "--into", "--name", "--jobs", "--list" };

bool IsSeriesOption(std::string_view text)
{
    for (const std::string_view option : kSeriesOptions) {
        if (text == option)
            return true;
    }
    return false;
}

struct SeriesArguments {
    std::optional<std::string> problem;
    // Arguments are kept whole, because the text is needed for messages and comparisons and the
    // path for file access.
    std::optional<Argument> into;
    std::optional<Argument> name;
    std::optional<Argument> jobs;
    std::optional<Argument> list;
    std::vector<Argument> operands; // CHANNELS or CONFIG, then the sources
};

SeriesArguments ParseSeriesArguments(const std::vector<Argument>& arguments)
{
    SeriesArguments parsed;
    // Index 0 is the verb. Options may stand anywhere among the operands, whose own order is kept:
    // the first operand is CHANNELS or CONFIG wherever the options are.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& text = arguments[i].text;
        if (!IsSeriesOption(text)) {
            parsed.operands.push_back(arguments[i]);
            continue;
        }
        // The reference lets the checks below serve all four options. The last branch means --list
        // only because IsSeriesOption has let nothing else through; a new option needs a branch of
        // its own here.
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
        // Steps over the value, so that it is not read again as an operand. It is taken as it
        // stands, even when it is spelled like an option.
        slot = arguments[++i];
    }
    // Reached because UsesSeriesForm picks the series form for any one of the four options, not
    // only for --into.
    if (!parsed.into)
        parsed.problem = "--name, --jobs and --list belong to the series form: give --into DIR as well";
    return parsed;
}

// What became of one source.
struct Outcome {
    std::filesystem::path source;
    std::optional<std::string> problem; // set unless done
};

std::vector<std::string> Labels(const DataFileHeader& header)
{
    // Labels keep the order of the rows, so the comparison in RunSeries also notices channels that
    // are the same but in another order.
    std::vector<std::string> labels;
    for (const ChannelGridRow& row : header.rows)
        labels.push_back(row[1]);
    return labels;
}

void Warn(const std::filesystem::path& source, std::string_view text)
{
    WriteText(
        stderr, "quillon-cli: warning: " + messages::DisplayPath(source) + ": " + std::string(text) + "\n");
}

// The export of one source once its header is read; sets `refusal` when
// the source is refused before its output is opened.
ExportResult ExtractOne(const std::vector<ChannelRange>& ranges, const SeriesItem& item,
    const DataFileHeader& header, const Progress& progress, std::optional<std::string>& refusal)
{
    // The ranges were parsed once for the series but are marked anew for each source, since
    // channel counts can differ: channel 12 is a problem in a file with 8 channels and may be fine
    // in the next.
    const ChannelMarks marks = MarkChannels(ranges, header.table.DataChannelCount);
    if (marks.problem) {
        refusal = *marks.problem;
        return {};
    }
    if (const auto message = CheckSelectionForExport(marks.selectedCount)) {
        refusal = message->text;
        return {};
    }
    // The plan's refusal of this output is looked at last, so a problem with the channels is the
    // one reported when both apply.
    if (item.refusal) {
        refusal = item.refusal->text;
        return {};
    }
    return ExportSelectedChannels(item.source, marks.selected, OutputTarget::File(item.output), progress);
}

// The configuration is loaded again for every source: its channel checks,
// names, units and memos depend on the source's channel table.
ExportResult ConvertOne(const std::filesystem::path& config, const SeriesItem& item,
    const DataFileHeader& header, const Progress& progress, std::optional<std::string>& refusal)
{
    const ConfigurationResult configuration = LoadConfiguration(config, header.table);
    // As in ExtractOne, the source's own problem comes before the plan's refusal of the output.
    if (configuration.error) {
        refusal = configuration.error->text;
        return {};
    }
    if (item.refusal) {
        refusal = item.refusal->text;
        return {};
    }
    return ExportConvertedFile(item.source, header.table.DataChannelCount, configuration.table,
        OutputTarget::File(item.output), progress);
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
        return "--into DIR [--name PATTERN] [--jobs N] [--list FILE] CHANNELS SOURCE...";
    if (verb == "convert")
        return "--into DIR [--name PATTERN] [--jobs N] [--list FILE] CONFIG SOURCE...";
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
  reasons, and a count; exit status 1 when there are any. --jobs takes 1
  (one file at a time). A signal (Ctrl-C) stops the series: the outputs
  done stay, the one in progress is not written, the rest are not started.
)";
}

int RunSeries(const std::vector<Argument>& arguments, int (*usageError)(const std::string& problem))
{
    const std::string& verb = arguments[0].text;
    // Any verb other than "extract" is run as a conversion from here on, so the caller must pass
    // only verbs that have this form. `arguments` must hold at least the verb.
    const bool extract = verb == "extract";
    const SeriesArguments parsed = ParseSeriesArguments(arguments);
    if (parsed.problem)
        return usageError(*parsed.problem);
    const std::string_view first = extract ? "CHANNELS" : "CONFIG";
    // With --list one operand is enough, since the sources can all come from the list file;
    // without it at least one source must follow CHANNELS or CONFIG.
    if (parsed.operands.empty() || (parsed.operands.size() < 2 && !parsed.list))
        return usageError(verb + " --into DIR takes " + std::string(first) + " and at least one SOURCE");
    // The text is compared, not a number, so "01" is refused too.
    if (parsed.jobs && parsed.jobs->text != "1")
        return usageError(
            "--jobs takes 1 (one file at a time) in this version, not \"" + parsed.jobs->text + "\"");
    std::error_code error;
    // The error_code overload does not throw: a folder that is missing or cannot be examined gives
    // false and the same message.
    if (!std::filesystem::is_directory(parsed.into->path, error))
        return usageError("--into \"" + parsed.into->text + "\" is no folder");

    ChannelListResult list;
    // A malformed list is wrong usage for the whole series and is found before any file is read,
    // while a channel that one source lacks refuses that source alone.
    if (extract) {
        list = ParseChannelList(parsed.operands[0].text);
        if (list.problem)
            return usageError(*list.problem);
    }
    // Used by convert only; for extract this operand is the channel list.
    const std::filesystem::path& config = parsed.operands[0].path;

    std::vector<std::filesystem::path> named;
    for (std::size_t i = 1; i < parsed.operands.size(); ++i)
        named.push_back(parsed.operands[i].path);
    SeriesSources sources = ExpandSeriesSources(named);
    // The list file is read only when the named sources could be expanded, so the first unreadable
    // path is the one reported. Its sources follow the named ones, and the plan receives them in
    // that order.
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
    // Planning covers the whole series before the first export, so that a collision between the
    // first and the last source is found while nothing has been written.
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

    // Holds one entry per source that was started and not broken off by a signal; the counts below
    // depend on that.
    std::vector<Outcome> outcomes;
    std::optional<std::vector<std::string>> firstLabels;
    bool configurationWarned = false;
    // Created only now, so that the usage errors above return with the signal handling untouched.
    // It must outlive the loop, as its destructor puts the earlier handlers back unless an output
    // was committed.
    StopSignals stop;
    for (const SeriesItem& item : plan.items) {
        if (stop::Requested())
            break;
        // The reference holds until the next emplace_back, which comes in the next round, or until
        // the pop_back below, after which the loop is left.
        Outcome& outcome = outcomes.emplace_back(Outcome { item.source, std::nullopt });
        const DataFileHeaderResult header = ReadDataFileHeader(item.source);
        if (header.error) {
            outcome.problem = header.error->text;
        } else {
            WarnAboutFileKind(item.source, kDataFileHeaderLines);
            std::vector<std::string> labels = Labels(header.header);
            // The first source whose header can be read sets the labels for comparison. A
            // difference is only a warning, and the source is still exported.
            if (!firstLabels)
                firstLabels = std::move(labels);
            else if (labels != *firstLabels)
                Warn(item.source, "its channel labels differ from those of the series' first file");
            // The configuration is loaded for each source, but the warning about its kind would be
            // the same every time, so it is given once.
            if (!extract && !configurationWarned) {
                WarnAboutFileKind(config, kConfigurationHeaderLines);
                configurationWarned = true;
            }
            const ExportResult result = extract
                ? ExtractOne(list.ranges, item, header.header, stop.CancelOnSignal(), outcome.problem)
                : ConvertOne(config, item, header.header, stop.CancelOnSignal(), outcome.problem);
            // The next output is a new one: a signal after this one's commit
            // point stops the series instead of being ignored.
            stop::ReopenAfterCommit();
            // A refused source returns a default ExportResult, so `problem` is tested first and
            // the result's status counts only when there was no refusal.
            if (!outcome.problem && result.status != ExportStatus::Done)
                outcome.problem = result.message ? result.message->text : std::string("not written");
        }
        // A source the signal broke off (its open, its export) was not
        // refused: it is counted with the sources not started.
        if (outcome.problem && stop::Requested()) {
            // Dropping the entry makes the source count as not started. When a signal breaks off
            // the third of 5 files after two were done, 2 outcomes remain and the summary says "2
            // of 5 files done, 0 refused, 3 not done (interrupted)".
            outcomes.pop_back();
            break;
        }
    }

    std::size_t done = 0;
    std::string summary;
    for (const Outcome& outcome : outcomes) {
        if (!outcome.problem) {
            ++done;
            continue;
        }
        summary += "quillon-cli: " + messages::DisplayPath(outcome.source) + ": " + *outcome.problem + "\n";
    }
    // Cannot wrap, since the loop adds at most one outcome per item.
    const std::size_t notStarted = plan.items.size() - outcomes.size();
    if (done < plan.items.size()) {
        summary += "quillon-cli: " + Count(done, "of ") + std::to_string(plan.items.size()) + " files done, "
            + Count(outcomes.size() - done, "refused");
        if (notStarted > 0)
            summary += ", " + Count(notStarted, "not done (interrupted)");
        summary += "\n";
        WriteText(stderr, summary);
    }
    // Must come after the summary is written: with a signal pending, this raises it again under
    // its default action, which ends the program, and the return below is not reached.
    stop.EndIfSignalled();
    return done == plan.items.size() ? kExitDone : kExitRefused;
}

} // namespace quillon::cli
