/*
 * Loads a source's header and a configuration for it into a LoadedSource, and makes the texts that
 * name a plotted series: its unit, title, list entry and axis title. OpenSource comes first,
 * because the configuration is loaded against the header's table. The series functions check a
 * series with Known before they index a table, then trim the stored code page 932 text, decoded to
 * UTF-8 except in SeriesUnitBytes. Titles build on the name and unit, and list entries on titles.
 */
#include "LoadedSource.h"

#include "Cp932.h"
#include "FileKind.h"
#include "TextSlot.h"

#include <algorithm>
#include <string_view>

namespace quillon {

// On an error the opening carries only that error: `source` stays as constructed and the file kind
// is not checked.
SourceOpening OpenSource(const std::filesystem::path& path)
{
    SourceOpening opening;
    DataFileHeaderResult header = ReadDataFileHeader(path);
    if (header.error) {
        opening.error = std::move(header.error);
        return opening;
    }
    opening.source.path = path;
    opening.source.header = std::move(header.header);
    opening.source.kindWarning = CheckFileKind(path, kHeaderLines);
    return opening;
}

// The fields of `source` are assigned only after loading succeeded, so a failed attempt leaves the
// formulas, memo and listing of an earlier configuration in place.
ConfigurationLoading LoadSourceConfiguration(LoadedSource& source, const std::filesystem::path& path)
{
    ConfigurationLoading loading;
    ConfigurationResult loaded = LoadConfiguration(path, source.header.table);
    // Checked before the error is looked at, so that a failed load can carry the warning as well.
    loading.kindWarning = CheckFileKind(path, kConfigurationHeaderLines);
    if (loaded.error) {
        loading.error = std::move(loaded.error);
        return loading;
    }
    source.configurationPath = path;
    source.formulas = std::move(loaded.table);
    source.configurationMemo = std::move(loaded.memo);
    source.listing = std::move(loaded.listing);
    return loading;
}

namespace {

// Blanks and ideographic spaces (U+3000) around a decoded header text are
// padding of the fixed-width columns the files are often typed in.
std::string Trimmed(std::string_view text)
{
    // The three UTF-8 bytes of U+3000. The first is a lead byte, so in valid UTF-8 the sequence
    // cannot match across two characters at the end of the text.
    constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    // Each pass takes one blank off one end, so any mixture of the three kinds goes. An empty text
    // matches no branch and is returned as it is.
    for (;;) {
        if (text.starts_with(' ') || text.starts_with('\t'))
            text.remove_prefix(1);
        else if (text.starts_with(kIdeographicSpace))
            text.remove_prefix(kIdeographicSpace.size());
        else if (text.ends_with(' ') || text.ends_with('\t'))
            text.remove_suffix(1);
        else if (text.ends_with(kIdeographicSpace))
            text.remove_suffix(kIdeographicSpace.size());
        else
            return std::string(text);
    }
}

// The same trimming on code page 932 bytes, a character at a time, so that
// the second byte of a double-byte character is never taken for a blank.
std::string TrimmedCp932(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = 0;
    bool found = false;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // A lead byte that ends the text has no partner and counts as one byte, which keeps
        // `text[i + 1]` below within range.
        const std::size_t length = IsCp932LeadByte(byte) && i + 1 < text.size() ? 2 : 1;
        // 0x81 0x40 is the ideographic space in code page 932.
        const bool blank = length == 1 ? (byte == ' ' || byte == '\t')
                                       : (byte == 0x81 && static_cast<unsigned char>(text[i + 1]) == 0x40);
        if (!blank) {
            if (!found)
                begin = i;
            found = true;
            // `end` moves past each character that is not blank, so blanks inside the text stay.
            // For the bytes 20 81 40 41 20, begin is 3 and end is 4, which leaves "A".
            end = i + length;
        }
        i += length;
    }
    return found ? std::string(text.substr(begin, end - begin)) : std::string();
}

// Series numbers count from 1. Call it only for a series Known accepts: number 0 would wrap around
// to a huge index.
std::size_t IndexOf(const PlotSeries& series)
{
    return static_cast<std::size_t>(series.number - 1);
}

// The lower bound is tested first because IndexOf relies on it. A formula series depends on the
// configuration in force: with three formulas loaded, number 3 is known and number 4 is not.
bool Known(const LoadedSource& source, const PlotSeries& series)
{
    if (series.number < 1)
        return false;
    return series.source == PlotSeries::Source::Channel ? series.number <= source.ChannelCount()
                                                        : IndexOf(series) < source.formulas.size();
}

// Never empty: a formula without a usable name becomes "F3", a channel "3CH". Unknown series get
// the same fallback, so a caller need not check first.
std::string SeriesName(const LoadedSource& source, const PlotSeries& series)
{
    const std::string number = std::to_string(series.number);
    if (series.source == PlotSeries::Source::Formula) {
        std::string name = Known(source, series)
            ? Trimmed(Cp932ToUtf8(source.formulas[IndexOf(series)].FormulaName))
            : std::string();
        return name.empty() ? std::string("F").append(number) : name;
    }
    if (!Known(source, series))
        return number + "CH";
    std::string name = Trimmed(Cp932ToUtf8(source.header.table.PointName[IndexOf(series)]));
    // The header row's second column stands in when the point name is empty or only padding.
    if (name.empty())
        name = Trimmed(Cp932ToUtf8(source.header.rows[IndexOf(series)][1]));
    return name.empty() ? number + "CH" : name;
}

} // namespace

std::string SeriesUnit(const LoadedSource& source, const PlotSeries& series)
{
    if (!Known(source, series))
        return {};
    if (series.source == PlotSeries::Source::Channel)
        return Trimmed(Cp932ToUtf8(source.header.table.ChannelUnit[IndexOf(series)]));
    std::string unit = source.formulas[IndexOf(series)].FormulaUnit;
    // Blanks inside a formula's unit go too, so "k N" becomes "kN"; a channel's unit keeps its
    // inner ones. This can be done on the undecoded bytes because the second byte of a double-byte
    // character is never 0x20.
    std::erase(unit, ' ');
    return Trimmed(Cp932ToUtf8(unit));
}

// Follows the same steps as SeriesUnit but leaves the text in code page 932, hence the trimming
// that knows double-byte characters.
std::string SeriesUnitBytes(const LoadedSource& source, const PlotSeries& series)
{
    if (!Known(source, series))
        return {};
    if (series.source == PlotSeries::Source::Channel)
        return TrimmedCp932(source.header.table.ChannelUnit[IndexOf(series)]);
    std::string unit = source.formulas[IndexOf(series)].FormulaUnit;
    std::erase(unit, ' ');
    return TrimmedCp932(unit);
}

// Gives "Load [kN]", or the name alone when the unit is empty or the series unknown.
std::string SeriesTitle(const LoadedSource& source, const PlotSeries& series)
{
    const std::string unit = SeriesUnit(source, series);
    std::string title = SeriesName(source, series);
    if (!unit.empty())
        title += " [" + unit + "]";
    return title;
}

// The number leads the entry, so series with equal names stay apart: "F3: Load [kN]" for a
// formula, "3: Load [kN]" for a channel.
std::string SeriesEntry(const LoadedSource& source, const PlotSeries& series)
{
    std::string entry = series.source == PlotSeries::Source::Formula ? "F" : "";
    entry += std::to_string(series.number);
    entry += ": ";
    entry += SeriesTitle(source, series);
    return entry;
}

// A single curve gives its full title. Several give only their units, as in "[kN, mm]", and no
// curves or no units give an empty text.
std::string YAxisTitle(const LoadedSource& source, std::span<const PlotSeries> curves)
{
    if (curves.size() == 1)
        return SeriesTitle(source, curves.front());
    std::vector<std::string> units;
    for (const PlotSeries& series : curves) {
        std::string unit = SeriesUnit(source, series);
        // Each unit is kept once, in the order the curves first bring it; the linear search
        // preserves that order, which a sorted set would not.
        if (!unit.empty() && std::find(units.begin(), units.end(), unit) == units.end())
            units.push_back(std::move(unit));
    }
    if (units.empty())
        return {};
    std::string title = "[";
    for (std::size_t i = 0; i < units.size(); ++i)
        title += (i > 0 ? ", " : "") + units[i];
    return title + "]";
}

} // namespace quillon
