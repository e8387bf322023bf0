// A data file opened for a job: its header, what its bytes look like, and the
// configuration loaded against it; and the names under which its series are
// shown. Every front end (the window, its plot and batch dialog, the command
// line, the plot program, the series runner) opens its sources here, so that
// a warning, a series name or an axis title is made in one place and reads
// the same wherever it appears. No window toolkit: texts come out as UTF-8.
#pragma once

#include "Configuration.h"
#include "DataFile.h"
#include "Messages.h"
#include "PlotData.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon {

struct LoadedSource {
    std::filesystem::path path; // as given; every later read of the rows opens it again
    DataFileHeader header;
    // The file opens as the format says; this names it when it looks like a
    // picture or a UTF-8 file, so that garbled names are explained.
    std::optional<Message> kindWarning;

    // The configuration loaded against this source's channels; empty until
    // one is (a failed load leaves it as it was).
    std::filesystem::path configurationPath;
    FormulaTable formulas;
    std::string configurationMemo; // code page 932, as the file has it
    std::vector<FormulaListingRow> listing;

    int ChannelCount() const { return header.table.DataChannelCount; }
    bool HasConfiguration() const { return !configurationPath.empty(); }
};

struct SourceOpening {
    std::optional<Message> error; // the file cannot be read or is empty; nothing else is valid then
    LoadedSource source;
};

// Reads the header of the data file `path` and looks at its kind.
SourceOpening OpenSource(const std::filesystem::path& path);

struct ConfigurationLoading {
    std::optional<Message> error; // the refusal to show, with its line number
    // Set when the configuration file looks like a picture or a UTF-8 file,
    // whether it loaded or not: it explains a refused first line.
    std::optional<Message> kindWarning;
};

// Loads the configuration file `path` against the source's channels. Done,
// it replaces the source's configuration; refused, the source keeps the
// configuration it had.
ConfigurationLoading LoadSourceConfiguration(LoadedSource& source, const std::filesystem::path& path);

// ---- Series names --------------------------------------------------------

// What the plot's row-number axis is called.
inline constexpr const char* kRowNumberTitle = "行番号";

// A series' unit: a channel's from the header's fourth line, a formula row's
// as the converted file's fourth line writes it (without blanks); trimmed.
std::string SeriesUnit(const LoadedSource& source, const PlotSeries& series);
// The same unit as the files have it (code page 932), for files written
// from the series, such as the loop analysis's tables.
std::string SeriesUnitBytes(const LoadedSource& source, const PlotSeries& series);

// A series' title, "name [unit]" (the name alone without a unit): a
// channel's measuring-point name, or its label where it has none (its table
// number with "CH" where both are blank); a formula row's name, or "F" and its
// number. Trimmed of blanks and ideographic spaces.
std::string SeriesTitle(const LoadedSource& source, const PlotSeries& series);

// The title with the series' identity in front, as the series are listed:
// "1: 載荷点荷重 [kN]" for channel 1, "F1: 層せん断力 [kN]" for formula row 1,
// so that a channel and a formula row of the same name are told apart.
std::string SeriesEntry(const LoadedSource& source, const PlotSeries& series);

// The y axis of curves drawn together: the one curve's title, or the units
// of several in brackets, each once, in the curves' order ("[kN, mm]");
// empty when none has a unit.
std::string YAxisTitle(const LoadedSource& source, std::span<const PlotSeries> curves);

} // namespace quillon
