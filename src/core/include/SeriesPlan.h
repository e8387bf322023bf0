// A series of data files exported at once: which files the SOURCE arguments
// stand for, and the output each of them gets in the output folder. The plan
// is made, and its collisions refused, before the first file is written; the
// front ends then run one export per planned source.
#pragma once

#include "Messages.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quillon {

enum class SeriesKind {
    Extraction, // outputs named {stem}_ch.csv unless told otherwise
    Conversion, // {stem}_conv.csv
    Loops, // the cycle table of a loop analysis, {stem}_loops.csv
};

// The name pattern used when none is given.
std::string_view DefaultSeriesPattern(SeriesKind kind);

struct SeriesSources {
    std::vector<std::filesystem::path> sources;
    // A folder or list that cannot be read: nothing of the series can be
    // trusted to be complete, so nothing is done.
    std::optional<std::filesystem::path> unreadable;
};

// The sources the arguments give, in their order: a folder stands for its
// .csv files (any letter case of the extension, in name order); any other
// argument is a source as it is (a missing one is refused when it is read).
SeriesSources ExpandSeriesSources(const std::vector<std::filesystem::path>& arguments);

// The names of a list file, one per line, as arguments to expand: line ends
// LF or CR LF, blank lines skipped. The bytes are the names on POSIX; on
// Windows they are UTF-8.
SeriesSources ReadSeriesList(const std::filesystem::path& list);

struct SeriesItem {
    std::filesystem::path source;
    std::filesystem::path output;
    std::optional<Message> refusal; // the output names one of the series' sources
};

enum class SeriesPlanProblem {
    None,
    UnknownField, // a { that starts none of {stem}, {name}, {n}
    // A filled pattern that is not one plain file name inside the folder:
    // empty, with a folder part ("sub/x", "../x", "/x"), "." or "..", and on
    // Windows a drive or a stream ("C:x", "x:stream").
    NoFileName,
    Collision, // two sources given the same output
};

struct SeriesPlan {
    std::vector<SeriesItem> items;
    SeriesPlanProblem problem = SeriesPlanProblem::None;
    // For a collision, the two sources (in series order) and their output.
    // For a name that is no plain file name, the source (first) and the
    // name the pattern gave for it (output).
    std::filesystem::path first;
    std::filesystem::path second;
    std::filesystem::path output;
};

// Each source's output: `folder` / `pattern` with {stem} (the source's name
// without its extension), {name} (with it) and {n} (its 1-based position)
// filled in, then the default ".csv" rule. Every filled pattern must be one
// plain file name, so that no output lands outside `folder`. Outputs that
// are the same file by the rule that keeps an export from writing over its
// source (letter case, another spelling, a link) collide; an output that
// names any of the sources is refused for its own source only.
SeriesPlan PlanSeries(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& folder,
    const std::filesystem::path& pattern);

} // namespace quillon
