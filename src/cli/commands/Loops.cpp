// quillon-cli loops SOURCE OUTPUT --x CH --y CH: the loop analysis of the
// window's loop panel, written as the cycle table (or the Excel report), the
// envelope on request, and the evaluation on standard output; and its series
// form, one cycle table per source.
#include "Commands.h"

#include "Console.h"
#include "FileKindWarning.h"
#include "Help.h"
#include "LoadedSource.h"
#include "LoopReport.h"
#include "LoopSource.h"
#include "Outcome.h"
#include "OutputName.h"
#include "Series.h"
#include "SeriesArguments.h"
#include "SingleExport.h"
#include "StopSignals.h"
#include "commands/LoopsSyntax.h"

#ifdef QUILLON_HAVE_EXCEL
#include "LoopWorkbook.h"
#endif

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace quillon::cli {

namespace {

// What the command line alone says, before any source is known: x and y are still names as typed,
// which ResolveLoopSeries later checks against a source. An empty rows means all data rows, and an
// empty band leaves the default to the analysis.
struct LoopsArguments {
    SeriesRange x;
    SeriesRange y;
    // Points into the ParsedArguments, which must outlive this struct and its copies; null without
    // --config.
    const Argument* config = nullptr;
    std::optional<LoopRows> rows;
    std::optional<double> band;
};

// A row number as the data rows count them: decimal digits, from 1.
bool ReadRow(std::string_view digits, std::size_t& row)
{
    // from_chars stops at the first character that is no digit, so "12a" reads as 12 and only the
    // comparison of end refuses it. A sign is not taken for an unsigned type, and a number too
    // large sets error. The row may be overwritten even when the result is false.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
    return !digits.empty() && error == std::errc() && end == digits.data() + digits.size() && row >= 1;
}

// The options both forms share, read before any file is opened.
std::optional<std::string> ReadLoopsArguments(const ParsedArguments& arguments, LoopsArguments& loops)
{
    const Argument* const x = arguments.Value(kLoopsXOption);
    const Argument* const y = arguments.Value(kLoopsYOption);
    if (!x)
        return "loops needs --x CH, the displacement";
    if (!y)
        return "loops needs --y CH, the load";
    if (auto wrong = ParseOneSeries("--x", x->text, loops.x))
        return wrong;
    if (auto wrong = ParseOneSeries("--y", y->text, loops.y))
        return wrong;
    loops.config = arguments.Value(kLoopsConfigOption);
    // Formula rows come from a configuration, so without one a name such as F3 can be refused
    // here, before SOURCE is opened.
    if (!loops.config) {
        for (const auto& [option, series] : { std::pair("--x", &loops.x), std::pair("--y", &loops.y) }) {
            if (series->source == PlotSeries::Source::Formula)
                return std::string(option) + ": formula rows such as " + Quoted(series->range.firstText)
                    + " need --config CONFIG";
        }
    }
    if (const Argument* const rows = arguments.Value(kLoopsRowsOption)) {
        const std::string_view text = rows->text;
        // The split is at the first hyphen: "161-320" gives 161 and 320, while "5-" leaves an
        // empty second half and "1--5" leaves "-5", both of which ReadRow refuses.
        const std::size_t hyphen = text.find('-');
        LoopRows range;
        if (hyphen == std::string_view::npos || !ReadRow(text.substr(0, hyphen), range.first)
            || !ReadRow(text.substr(hyphen + 1), range.last))
            return "--rows " + Quoted(text) + " is no range A-B of data rows, counted from 1 (e.g. 161-320)";
        // Equal ends pass and mean a single row; "320-161" is refused with "161-320" as the
        // suggestion.
        if (range.first > range.last)
            return "--rows: the range " + Quoted(text) + " runs backwards; write "
                + Quoted(std::to_string(range.last) + "-" + std::to_string(range.first));
        loops.rows = range;
    }
    if (const Argument* const band = arguments.Value(kLoopsBandOption)) {
        const std::string& text = band->text;
        double value = 0;
        // from_chars also accepts "inf" and "nan", hence the isfinite test below; nan would slip
        // through the comparison with 0. It ignores the locale, so "0,5" stops at the comma and is
        // refused. A band of 0 is allowed.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)
            || value < 0)
            return "--band " + Quoted(text) + " is no displacement of 0 or more (e.g. 0.5)";
        loops.band = value;
    }
    return std::nullopt;
}

// X and Y as the source and its configuration number them; the problem
// (wrong usage for one source, the refusal of a source in a series) when
// one of them is not there.
std::optional<std::string> ResolveLoopSeries(
    const LoopsArguments& loops, const LoadedSource& source, LoopChoice& choice)
{
    // Taken from the source as it is now, so Loops loads the configuration into it before it
    // resolves the series.
    const int formulas = static_cast<int>(source.formulas.size());
    const SeriesListResult x = ResolveSeries("--x", { loops.x }, source.ChannelCount(), formulas);
    if (x.problem)
        return x.problem;
    const SeriesListResult y = ResolveSeries("--y", { loops.y }, source.ChannelCount(), formulas);
    if (y.problem)
        return y.problem;
    // Each list was resolved from exactly one name, so its first entry is the series meant. The
    // choice is filled only after both have been found and stays untouched when a problem is
    // returned.
    choice.x = x.series.front();
    choice.y = y.series.front();
    choice.rows = loops.rows;
    choice.band = loops.band;
    return std::nullopt;
}

bool IsWorkbook(const Argument& output)
{
    // Goes by the name as typed, in any case: "Report.XLSX" is a workbook too, while "-" never is.
    return EndsWithIgnoringCase(output.text, ".xlsx");
}

// An output written, or the exit status of its failure.
std::optional<int> Written(const ExportResult& result, StopSignals& stop)
{
    // An empty result tells the caller to go on; a value is the exit status to return at once.
    switch (result.status) {
    case ExportStatus::Done:
        return std::nullopt;
    case ExportStatus::Refused:
        break;
    case ExportStatus::Cancelled:
        // Does not return if a signal caused the cancelling; the status below is for a cancelled
        // export without one.
        stop.EndIfSignalled();
        return kExitRefused;
    }
    return ExitStatusOf(result);
}

} // namespace

// Refusals come as early as they can be known: first what the command line shows, then what the
// source's header and the configuration show, then the output targets, and only then the long
// read. The table is written before the envelope, and an envelope that fails does not undo it.
int Loops(const ParsedArguments& arguments)
{
    const Argument& source = arguments.operands[0];
    const Argument& output = arguments.operands[1];
    LoopsArguments loops;
    if (auto problem = ReadLoopsArguments(arguments, loops))
        return WrongUsage(*problem);
    const Argument* const envelope = arguments.Value(kLoopsEnvelopeOption);
    // The envelope is null when not asked for. OUTPUT comes first, so its problem is the one
    // reported when both names are bad.
    for (const Argument* named : { &output, envelope }) {
        if (!named)
            continue;
        if (const auto problem = OutputNameProblem(*named))
            return WrongUsage(named == envelope ? "--envelope: " + *problem : *problem);
    }
    // Two data files in one stream could not be told apart by whatever reads it.
    if (envelope && output.text == "-" && envelope->text == "-")
        return WrongUsage("OUTPUT and --envelope FILE cannot both be standard output (-)");
    const bool workbook = IsWorkbook(output);
#ifndef QUILLON_HAVE_EXCEL
    // Returning here also keeps such a build from reaching the workbook branch further down, which
    // would be empty and leave the result unset by any write.
    if (workbook) {
        WriteText(stderr,
            "quillon-cli: the Excel report (OUTPUT ending in .xlsx) is unavailable in this build; write "
            "the cycle table as a .csv file instead\n");
        return kExitUsage;
    }
#endif

    SourceOpening opening = OpenSource(source.path);
    if (opening.error)
        return Refused(*opening.error);
    // A reference into opening, not a copy: the configuration is loaded into this same object,
    // which the analysis and the series titles then use.
    LoadedSource& loaded = opening.source;
    PrintFileKindWarning(source.path, loaded.kindWarning);
    if (loops.config) {
        const ConfigurationLoading loading = LoadSourceConfiguration(loaded, loops.config->path);
        // Printed before the error is looked at, so the warning appears even when the loading is
        // refused.
        PrintFileKindWarning(loops.config->path, loading.kindWarning);
        if (loading.error)
            return Refused(*loading.error);
    }
    LoopChoice choice;
    if (auto problem = ResolveLoopSeries(loops, loaded, choice))
        return WrongUsage(*problem);

    // Both outputs are checked against the source, and against each other,
    // before the long read.
    OutputTarget table;
    // A workbook's target is built here without ResolveOutput, so the check that it does not
    // overwrite the source has to be made here as well.
    if (workbook) {
        table = OutputTarget::File(output.path);
        if (OutputNamesSourceFile(table, source.path))
            return Refused(messages::SourceOverwrite());
    } else if (const auto refusal = ResolveOutput(output, source.path, table)) {
        return Refused(*refusal);
    }
    OutputTarget envelopeTarget;
    if (envelope) {
        if (const auto refusal = ResolveOutput(*envelope, source.path, envelopeTarget))
            return Refused(*refusal);
        // Only two files can clash by path. Without this check the envelope would replace the
        // table written just before it.
        if (!table.standardOutput && !envelopeTarget.standardOutput
            && NamesSourceFile(envelopeTarget.path, table.path))
            return WrongUsage("--envelope " + Quoted(envelope->text) + " names OUTPUT itself");
    }

    // Created only now, as nothing before this point writes an output that a signal would have to
    // clean up. It must live until the last write, because Written asks it how to end.
    StopSignals stop;
    const SourceLoops analysed = AnalyseSourceLoops(loaded, choice, stop.CancelOnSignal());
    if (const auto status = Written(analysed.read, stop))
        return *status;
    // Known only after the read has counted the data rows, which is why this wrong usage is
    // reported so late. It relies on being set only when --rows was given, since the option's
    // value is dereferenced.
    if (analysed.rowsOutside) {
        const std::size_t rows = analysed.dataRows;
        return WrongUsage("--rows " + Quoted(arguments.Value(kLoopsRowsOption)->text)
            + " goes beyond the data rows of SOURCE, which has "
            + (rows == 0        ? std::string("none")
                    : rows == 1 ? std::string("row 1 only")
                                : "rows 1 to " + std::to_string(rows)));
    }
    const LoopAnalysis& analysis = analysed.analysis;
    // A warning, not a failure: the outputs are still written and the command can still end with
    // success.
    if (analysis.cycles.empty())
        WriteText(stderr, "quillon-cli: " + messages::DisplayPath(source.path) + ": " + kNoCycleText + "\n");

    ExportResult written;
    if (workbook) {
#ifdef QUILLON_HAVE_EXCEL
        report::LoopWorkbook book { analysis, {}, analysed.units, SeriesTitle(loaded, choice.x),
            SeriesTitle(loaded, choice.y) };
        // Turns rows counted from 1, both ends included, into a half-open range from 0: 161-320
        // becomes begin 160 and end 320, which is 160 rows. The end needs no subtraction, and the
        // rowsOutside check above keeps it within the data.
        const std::size_t begin = choice.rows ? choice.rows->first - 1 : 0;
        const std::size_t end = choice.rows ? choice.rows->last : analysed.dataRows;
        book.loopPoints
            = report::ChartPoints(analysed.columns.values[0], analysed.columns.values[1], begin, end);
        written = report::WriteLoopWorkbook(book, source.path, table);
#endif
    } else {
        written = WriteOutputBytes(CycleTableFile(analysis, analysed.units), source.path, table);
    }
    // Returns before the envelope is begun, so a failed table leaves no envelope from this run.
    if (const auto status = Written(written, stop))
        return *status;
    if (envelope) {
        const auto status = Written(
            WriteOutputBytes(EnvelopeFile(analysis, analysed.units), source.path, envelopeTarget), stop);
        if (status)
            return *status;
    }
    // Standard output that holds a data file takes nothing else.
    if (!table.standardOutput && !(envelope && envelopeTarget.standardOutput))
        WriteText(stdout, EvaluationListing(analysis, analysed.units));
    // Catches a signal that arrived without cancelling a write; the outputs are already in place
    // by then.
    stop.EndIfSignalled();
    return kExitDone;
}

// Reads the same options as Loops but hands on only the series, the band and the configuration;
// --rows and --envelope belong to the single form. The outputs are named by the series plan.
int LoopsSeries(const ParsedArguments& arguments)
{
    LoopsArguments loops;
    if (auto problem = ReadLoopsArguments(arguments, loops))
        return WrongUsage(*problem);
    SeriesWork work;
    // Left empty without --config, which RunSeries takes as no configuration.
    if (loops.config)
        work.configuration = loops.config->path;
    work.loops.band = loops.band;
    // Captures a copy of the options. The choice is thrown away, as only the problem matters here:
    // it becomes the refusal of that one source.
    work.loopsProblem = [loops](const LoadedSource& source) {
        LoopChoice choice;
        return ResolveLoopSeries(loops, source, choice);
    };
    // Each source's series are its own numbers, resolved as it is checked;
    // the numbers are the same for every source.
    work.loops.x = { loops.x.source, static_cast<int>(loops.x.range.first) };
    // The first number is enough, because ParseOneSeries admits a single series, not a range.
    work.loops.y = { loops.y.source, static_cast<int>(loops.y.range.first) };
    // With this kind RunSeries treats every operand as a source, since the series come from
    // options.
    return RunSeries(SeriesKind::Loops, arguments, work);
}

} // namespace quillon::cli
