// Running a planned series: one export per source, each with its own
// outcome, one source or several at once. The command line and the window
// both run their series here, so a source is read, checked, refused and
// written by the same rules whichever front end started it.
#pragma once

#include "LoadedSource.h"
#include "LoopSource.h"
#include "SeriesPlan.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

enum class SeriesOutcome {
    Done, // the output is complete
    Refused, // the source was refused before its output was opened; nothing written
    Failed, // the export ended without its output (unreadable source, full disk...)
    Stopped, // a stop broke the source off; no output left behind
};

struct SeriesSourceResult {
    SeriesOutcome outcome = SeriesOutcome::Done;
    std::string message; // the system's message, unless done or stopped
    bool headerRead = false; // the source's channel table was read
    // When the header was read: the source, and the configuration loaded
    // against it, look like a picture or a UTF-8 file (see LoadedSource).
    std::optional<Message> kindWarning;
    std::optional<Message> configurationKindWarning;
    // A source not refused whose channel labels differ from those of the
    // series' first source not refused: the series may not be what the user
    // thinks.
    bool labelsDiffer = false;
    std::uint64_t dataRows = 0; // the output's data rows (its lines after the header), when counted
    bool noCycle = false; // loops: the record has no full cycle, the table written is empty
};

// The channels to extract from a source of `channelCount` data columns: one
// flag per column, or the message that refuses the source (a channel the
// source lacks).
struct SeriesChannels {
    std::optional<std::string> problem;
    std::vector<bool> selected;
    int selectedCount = 0;
};

// The channels of table numbers `numbers` (1-based, as the window marked
// them in the loaded file) in a source of `channelCount` data columns; a
// number the source lacks refuses it.
SeriesChannels ChannelsByNumber(const std::vector<int>& numbers, int channelCount);

struct SeriesWork {
    SeriesKind kind = SeriesKind::Extraction;
    // Conversion: loaded again against every source's channel table, whose
    // checks, names, units and memos depend on the source. Loops: the same,
    // when given (formula rows are analysed).
    std::filesystem::path configuration;
    // Loops: the series and the band (the rows are every source's all), and
    // the problem that refuses a source without one of the series.
    LoopChoice loops;
    std::function<std::optional<std::string>(const LoadedSource& source)> loopsProblem;
    // Extraction: the channels for each source.
    std::function<SeriesChannels(int channelCount)> channels;
    // How many sources are exported at once (at least 1). With 1 the sources
    // are exported on the calling thread; their outputs are committed on a
    // thread of the series' own either way.
    unsigned jobs = 1;
    // Whether the data rows of each output are counted once it is written.
    bool countDataRows = false;
};

// The calls a series makes while it runs. They come from the threads that
// export and the one that commits their outputs, one at a time (never two at
// once), except `waiting` and `worker`.
struct SeriesEvents {
    std::function<void(std::size_t index)> started;
    std::function<void(std::size_t index, const SeriesSourceResult& result)> finished;
    // The source bytes done of all the sources' bytes; false stops the series:
    // the sources in progress are cancelled (their outputs not left behind),
    // the rest are not started.
    std::function<bool(std::uint64_t done, std::uint64_t total)> progress;
    // With more than one job: called on the calling thread about every 50 ms
    // while the sources are exported elsewhere.
    std::function<void()> waiting;
    // With more than one job: called on each exporting thread as it starts
    // (true) and just before it ends (false).
    std::function<void(bool starting)> worker;
};

struct SeriesRunResult {
    // One per planned source, in plan order; empty for a source not started.
    std::vector<std::optional<SeriesSourceResult>> results;
    bool stopped = false; // progress said stop
};

// Exports every source of `plan` (whose problem must be None). A refused or
// failed source does not stop the others. Each output is the file the single
// export of that source writes.
SeriesRunResult RunSeriesPlan(const SeriesPlan& plan, const SeriesWork& work, const SeriesEvents& events);

} // namespace quillon
