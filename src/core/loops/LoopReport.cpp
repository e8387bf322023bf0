/*
 * Turns a finished loop analysis into text. Two functions give data files of comma-separated
 * columns in code page 932, two give tab-separated UTF-8 texts. Units arrive in code page 932 and
 * are converted just for the UTF-8 texts. Both forms of the cycle table take their rows from
 * CycleCells and their headings from the same name and unit tables, so these three must keep one
 * column order.
 */
#include "LoopReport.h"

#include "Cp932.h"
#include "Numbers.h"

#include <cmath>
#include <optional>

namespace quillon {

namespace {

// The columns' names in code page 932: サイクル, 開始行, 終了行, 正側ピーク変位,
// 正側ピーク荷重, 負側ピーク変位, 負側ピーク荷重, 割線剛性, 正側残留変形,
// 負側残留変形, 消費エネルギー, 累積消費エネルギー, 等価粘性減衰定数.
constexpr const char* kCycleNames[kCycleTableColumns] = {
    "\x83T\x83"
    "C\x83N\x83\x8B",
    "\x8AJ\x8En\x8Ds",
    "\x8FI\x97\xB9\x8Ds",
    "\x90\xB3\x91\xA4\x83s\x81[\x83N\x95\xCF\x88\xCA",
    "\x90\xB3\x91\xA4\x83s\x81[\x83N\x89\xD7\x8F"
    "d",
    "\x95\x89\x91\xA4\x83s\x81[\x83N\x95\xCF\x88\xCA",
    "\x95\x89\x91\xA4\x83s\x81[\x83N\x89\xD7\x8F"
    "d",
    "\x8A\x84\x90\xFC\x8D\x84\x90\xAB",
    "\x90\xB3\x91\xA4\x8E"
    "c\x97\xAF\x95\xCF\x8C`",
    "\x95\x89\x91\xA4\x8E"
    "c\x97\xAF\x95\xCF\x8C`",
    "\x8F\xC1\x94\xEF\x83G\x83l\x83\x8B\x83M\x81[",
    "\x97\xDD\x90\xCF\x8F\xC1\x94\xEF\x83G\x83l\x83\x8B\x83M\x81[",
    "\x93\x99\x89\xBF\x94S\x90\xAB\x8C\xB8\x90\x8A\x92\xE8\x90\x94",
};

// 包絡線正側変位, 包絡線正側荷重, 包絡線負側変位, 包絡線負側荷重, EEEP正側変位,
// EEEP正側荷重, EEEP負側変位, EEEP負側荷重.
constexpr const char* kEnvelopeNames[8] = {
    "\x95\xEF\x97\x8D\x90\xFC\x90\xB3\x91\xA4\x95\xCF\x88\xCA",
    "\x95\xEF\x97\x8D\x90\xFC\x90\xB3\x91\xA4\x89\xD7\x8F"
    "d",
    "\x95\xEF\x97\x8D\x90\xFC\x95\x89\x91\xA4\x95\xCF\x88\xCA",
    "\x95\xEF\x97\x8D\x90\xFC\x95\x89\x91\xA4\x89\xD7\x8F"
    "d",
    "EEEP\x90\xB3\x91\xA4\x95\xCF\x88\xCA",
    "EEEP\x90\xB3\x91\xA4\x89\xD7\x8F"
    "d",
    "EEEP\x95\x89\x91\xA4\x95\xCF\x88\xCA",
    "EEEP\x95\x89\x91\xA4\x89\xD7\x8F"
    "d",
};

// "・" (81 45), between the units of an energy: code page 932 has no "·".
constexpr const char* kUnitDot = "\x81"
                                 "E";

enum class Unit { None, X, Y, Stiffness, Energy };

// Read index by index beside kCycleNames and CycleCells: entry 7, Stiffness, belongs to the secant
// stiffness. An entry missing at the end would still compile and become Unit::None, the enumerator
// of value 0.
constexpr Unit kCycleUnits[kCycleTableColumns] = { Unit::None, Unit::None, Unit::None, Unit::X, Unit::Y,
    Unit::X, Unit::Y, Unit::Stiffness, Unit::X, Unit::X, Unit::Energy, Unit::Energy, Unit::None };

// A unit's text in code page 932.
std::string UnitText(Unit unit, const LoopUnits& units)
{
    switch (unit) {
    case Unit::None:
        return "-";
    case Unit::X:
        return units.x;
    case Unit::Y:
        return units.y;
    case Unit::Stiffness:
        return units.y + "/" + units.x;
    case Unit::Energy:
        return units.y + kUnitDot + units.x;
    }
    return {};
}

// The unit as a listing shows it, UTF-8, with "·" for an energy.
std::string ShownUnit(Unit unit, const LoopUnits& units)
{
    // An energy is put together here instead of converted from UnitText, because kUnitDot would
    // come out as the wide katakana dot; the bytes C2 B7 are "·" in UTF-8.
    if (unit == Unit::Energy)
        return Cp932ToUtf8(units.y) + "\xC2\xB7" + Cp932ToUtf8(units.x);
    return Cp932ToUtf8(UnitText(unit, units));
}

// A cycle without a finite row has NaN peaks from Measure; they become empty cells, which keep the
// later columns in place.
std::string Cell(double value)
{
    return std::isfinite(value) ? FormatFixed(value, 6) : std::string();
}

// A residual that ZeroCrossing did not find stays empty; a 0 would read as a crossing at the
// origin.
std::string Cell(const std::optional<double>& value)
{
    return value ? Cell(*value) : std::string();
}

void AppendLine(
    std::string& out, const std::vector<std::string>& cells, const char* separator, const char* end)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The separator goes between cells only, and empty cells keep theirs: "1", "" and "3" with
        // a comma give 1,,3.
        if (i > 0)
            out += separator;
        out += cells[i];
    }
    out += end;
}

// The four header lines of a data file of these names and units.
std::string HeaderLines(const std::vector<std::string>& names, const std::vector<std::string>& units)
{
    // The memo line has an empty cell per name, so eight columns give seven bare commas. The names
    // and units must be equally many, or the header's lines differ in width.
    std::vector<std::string> labels, memos(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        labels.push_back(std::to_string(i + 1) + "CH");
    std::string out;
    AppendLine(out, labels, ",", "\r\n");
    AppendLine(out, names, ",", "\r\n");
    AppendLine(out, memos, ",", "\r\n");
    AppendLine(out, units, ",", "\r\n");
    return out;
}

} // namespace

std::vector<LoopPoint> EeepLine(const EnvelopeSide& side)
{
    if (!side.evaluated)
        return {};
    // From the origin to the yield point, then level at the yield load: a yield at (2, 10) and an
    // ultimate displacement of 8 give (0, 0), (2, 10), (8, 10). The negative side's values already
    // carry their sign.
    return { { 0, 0 }, { side.yieldDisplacement, side.yieldLoad },
        { side.ultimateDisplacement, side.yieldLoad } };
}

std::array<std::string, kCycleTableColumns> CycleCells(const LoopCycle& c)
{
    // Row numbers count from 1 over all rows read, not from the start of a chosen range, as
    // Measure takes them from array indices.
    return { Cell(c.number), Cell(static_cast<double>(c.firstRow)), Cell(static_cast<double>(c.lastRow)),
        Cell(c.xPeakPositive), Cell(c.yPeakPositive), Cell(c.xPeakNegative), Cell(c.yPeakNegative),
        Cell(c.secantStiffness), Cell(c.residualPositive), Cell(c.residualNegative), Cell(c.energy),
        Cell(c.cumulativeEnergy), Cell(c.damping) };
}

std::string CycleTableFile(const LoopAnalysis& analysis, const LoopUnits& units)
{
    std::vector<std::string> names(std::begin(kCycleNames), std::end(kCycleNames));
    std::vector<std::string> unitTexts;
    for (const Unit unit : kCycleUnits)
        unitTexts.push_back(UnitText(unit, units));
    std::string out = HeaderLines(names, unitTexts);
    for (const LoopCycle& cycle : analysis.cycles) {
        const auto cells = CycleCells(cycle);
        AppendLine(out, { cells.begin(), cells.end() }, ",", "\r\n");
    }
    return out;
}

std::string EnvelopeFile(const LoopAnalysis& analysis, const LoopUnits& units)
{
    // Each list fills two columns, x then y, in the order of kEnvelopeNames. A side that could not
    // be evaluated still lists its envelope points, but its EEEP line is empty.
    const std::vector<LoopPoint> columns[4] = { analysis.positive.points, analysis.negative.points,
        EeepLine(analysis.positive), EeepLine(analysis.negative) };
    std::vector<std::string> names(std::begin(kEnvelopeNames), std::end(kEnvelopeNames));
    std::vector<std::string> unitTexts;
    for (int i = 0; i < 4; ++i) {
        unitTexts.push_back(units.x);
        unitTexts.push_back(units.y);
    }
    std::string out = HeaderLines(names, unitTexts);
    std::size_t rows = 0;
    for (const auto& column : columns)
        rows = std::max(rows, column.size());
    // Shorter lists are filled up with empty cells: with 5 and 4 envelope points and 3 for each
    // EEEP line, the fifth row has values in its first two cells alone.
    for (std::size_t r = 0; r < rows; ++r) {
        std::vector<std::string> cells;
        for (const auto& column : columns) {
            cells.push_back(r < column.size() ? Cell(column[r].x) : std::string());
            cells.push_back(r < column.size() ? Cell(column[r].y) : std::string());
        }
        AppendLine(out, cells, ",", "\r\n");
    }
    return out;
}

std::string EvaluationListing(const LoopAnalysis& analysis, const LoopUnits& units)
{
    struct Line {
        const char* name;
        double EnvelopeSide::*value;
        Unit unit;
    };
    // Loads and displacements are negative on the negative side; Ke, A and μ come without a sign,
    // as EvaluateEnvelope works them out on the mirror image.
    static const Line lines[] = {
        { "Pmax", &EnvelopeSide::peakLoad, Unit::Y },
        { "Pmax時変位", &EnvelopeSide::peakDisplacement, Unit::X },
        { "Ke", &EnvelopeSide::elasticStiffness, Unit::Stiffness },
        { "du", &EnvelopeSide::ultimateDisplacement, Unit::X },
        { "A", &EnvelopeSide::area, Unit::Energy },
        { "Py", &EnvelopeSide::yieldLoad, Unit::Y },
        { "dy", &EnvelopeSide::yieldDisplacement, Unit::X },
        { "μ", &EnvelopeSide::ductility, Unit::None },
    };
    std::string out;
    for (const Line& line : lines) {
        // Blank for a side not evaluated, whose fields hold no results.
        const auto side
            = [&](const EnvelopeSide& s) { return s.evaluated ? Cell(s.*line.value) : std::string(); };
        AppendLine(out,
            { line.name, side(analysis.positive), side(analysis.negative), ShownUnit(line.unit, units) },
            "\t", "\n");
    }
    return out;
}

std::string CycleTableText(const LoopAnalysis& analysis, const LoopUnits& units)
{
    std::vector<std::string> heading;
    for (std::size_t i = 0; i < kCycleTableColumns; ++i) {
        std::string name = Cp932ToUtf8(kCycleNames[i]);
        // Columns without a unit get no brackets, so the "-" the data file has for them does not
        // appear here.
        if (kCycleUnits[i] != Unit::None)
            name += " [" + ShownUnit(kCycleUnits[i], units) + "]";
        heading.push_back(name);
    }
    std::string out;
    AppendLine(out, heading, "\t", "\r\n");
    for (const LoopCycle& cycle : analysis.cycles) {
        const auto cells = CycleCells(cycle);
        AppendLine(out, { cells.begin(), cells.end() }, "\t", "\r\n");
    }
    return out;
}

} // namespace quillon
