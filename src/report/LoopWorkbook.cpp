#include "LoopWorkbook.h"

#include "Cp932.h"
#include "LoopSource.h"
#include "PlotData.h"

#include <xlsxwriter.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <system_error>

namespace quillon::report {

namespace {

namespace fs = std::filesystem;

// The sheets, in the workbook's order.
constexpr const char* kCycleSheet = "サイクル";
constexpr const char* kEnvelopeSheet = "包絡線";
constexpr const char* kEvaluationSheet = "評価";
constexpr const char* kLoopSheet = "履歴";
constexpr const char* kChartSheet = "グラフ";

// A sheet holds at most this many rows (Excel's limit), two of them the
// heading.
constexpr std::size_t kSheetRows = 1048576;

std::vector<std::string_view> Split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + separator.size());
    }
}

// The lines of a text whose every line ends in `end`.
std::vector<std::string_view> Lines(std::string_view text, std::string_view end)
{
    std::vector<std::string_view> lines = Split(text, end);
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Writes one cell: a number where the text is one, nothing where it is
// empty, the text otherwise.
bool WriteCell(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, std::string_view text)
{
    if (text.empty())
        return true;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size())
        return worksheet_write_number(sheet, row, column, value, nullptr) == LXW_NO_ERROR;
    return worksheet_write_string(sheet, row, column, std::string(text).c_str(), nullptr) == LXW_NO_ERROR;
}

// A standard data file of the report (the cycle table, the envelope) as a
// sheet: its names, its units, then its values as numbers, so that the
// sheet holds exactly what the file holds.
bool WriteDataFileSheet(lxw_worksheet* sheet, const std::string& file)
{
    const std::vector<std::string_view> lines = Lines(file, "\r\n");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (i == 2) // the memos: none
            continue;
        const lxw_row_t row = static_cast<lxw_row_t>(i < 2 ? 0 : i - 2);
        const std::vector<std::string_view> cells = Split(lines[i], ",");
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::string text = i < 4 ? Cp932ToUtf8(cells[c]) : std::string(cells[c]);
            const bool written = i < 4 ? text.empty()
                    || worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), text.c_str(), nullptr)
                        == LXW_NO_ERROR
                                       : WriteCell(sheet, row, static_cast<lxw_col_t>(c), text);
            if (!written)
                return false;
        }
    }
    return true;
}

// The evaluation's eight lines under a heading: the quantity, the positive
// and the negative side, the unit.
bool WriteEvaluationSheet(lxw_worksheet* sheet, const std::string& listing)
{
    const char* heading[] = { "", "正側", "負側", "単位" };
    for (lxw_col_t c = 0; c < 4; ++c) {
        if (*heading[c] && worksheet_write_string(sheet, 0, c, heading[c], nullptr) != LXW_NO_ERROR)
            return false;
    }
    const std::vector<std::string_view> lines = Lines(listing, "\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string_view> cells = Split(lines[i], "\t");
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (!WriteCell(sheet, static_cast<lxw_row_t>(i + 1), static_cast<lxw_col_t>(c), cells[c]))
                return false;
        }
    }
    return true;
}

// The loops' points under their titles, an empty row at each break.
std::size_t WriteLoopSheet(lxw_worksheet* sheet, const LoopWorkbook& book, bool& written)
{
    written = worksheet_write_string(sheet, 0, 0, book.xTitle.c_str(), nullptr) == LXW_NO_ERROR
        && worksheet_write_string(sheet, 0, 1, book.yTitle.c_str(), nullptr) == LXW_NO_ERROR;
    std::size_t rows = 0;
    for (const LoopPoint& point : book.loopPoints) {
        if (rows + 1 >= kSheetRows)
            break;
        const lxw_row_t row = static_cast<lxw_row_t>(++rows);
        if (std::isnan(point.x))
            continue;
        written = written && worksheet_write_number(sheet, row, 0, point.x, nullptr) == LXW_NO_ERROR
            && worksheet_write_number(sheet, row, 1, point.y, nullptr) == LXW_NO_ERROR;
    }
    return rows;
}

// One line of the chart: columns x and x + 1 of `sheet` from row 1 to `last`.
void AddSeries(lxw_chart* chart, const char* sheet, lxw_col_t x, lxw_row_t last, const char* name,
    lxw_color_t colour, double width)
{
    if (last < 1)
        return;
    lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
    chart_series_set_categories(series, sheet, 1, x, last, x);
    chart_series_set_values(
        series, sheet, 1, static_cast<lxw_col_t>(x + 1), last, static_cast<lxw_col_t>(x + 1));
    chart_series_set_name(series, name);
    lxw_chart_line line {};
    line.color = colour;
    line.width = static_cast<float>(width);
    chart_series_set_line(series, &line);
    chart_series_set_marker_type(series, LXW_CHART_MARKER_NONE);
}

// A file name beside `output` that nothing else uses, for the workbook
// while it is made.
fs::path TemporaryBeside(const fs::path& output)
{
    std::random_device random;
    std::string name = ".quillon-";
    for (int i = 0; i < 4; ++i) {
        const unsigned value = random();
        name += "0123456789abcdef"[value & 15];
        name += "0123456789abcdef"[(value >> 4) & 15];
    }
    return output.parent_path() / fs::path(name + ".xlsx");
}

// Removes the temporary workbook however the writing ends.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path)
        : path_(std::move(path))
    {
    }
    ~TemporaryFile()
    {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// libxlsxwriter takes file names as UTF-8 (wide on Windows through its own
// conversion).
std::string Utf8Name(const fs::path& path)
{
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

bool MakeWorkbook(const LoopWorkbook& book, const fs::path& file)
{
    lxw_workbook_options options {};
    // Rows go to the file as they are written, so a workbook of many points
    // takes no more memory than a few.
    options.constant_memory = LXW_TRUE;
    const std::string name = Utf8Name(file);
    lxw_workbook* workbook = workbook_new_opt(name.c_str(), &options);
    if (!workbook)
        return false;
    bool written = true;
    lxw_worksheet* cycles = workbook_add_worksheet(workbook, kCycleSheet);
    lxw_worksheet* envelope = workbook_add_worksheet(workbook, kEnvelopeSheet);
    lxw_worksheet* evaluation = workbook_add_worksheet(workbook, kEvaluationSheet);
    lxw_worksheet* loops = workbook_add_worksheet(workbook, kLoopSheet);
    lxw_chartsheet* chartSheet = workbook_add_chartsheet(workbook, kChartSheet);
    lxw_chart* chart = workbook_add_chart(workbook, LXW_CHART_SCATTER_STRAIGHT);
    if (!cycles || !envelope || !evaluation || !loops || !chartSheet || !chart) {
        workbook_close(workbook);
        return false;
    }
    written = WriteDataFileSheet(cycles, CycleTableFile(book.analysis, book.units))
        && WriteDataFileSheet(envelope, EnvelopeFile(book.analysis, book.units))
        && WriteEvaluationSheet(evaluation, EvaluationListing(book.analysis, book.units));
    bool loopsWritten = false;
    const std::size_t loopRows = WriteLoopSheet(loops, book, loopsWritten);
    written = written && loopsWritten;

    AddSeries(chart, kLoopSheet, 0, static_cast<lxw_row_t>(loopRows), "履歴", 0x4472C4, 0.75);
    const auto rows
        = [](const std::vector<LoopPoint>& points) { return static_cast<lxw_row_t>(points.size()); };
    const auto eeepRows
        = [](const EnvelopeSide& side) { return static_cast<lxw_row_t>(side.evaluated ? 3 : 0); };
    AddSeries(chart, kEnvelopeSheet, 0, rows(book.analysis.positive.points), "包絡線正側", 0xC00000, 2);
    AddSeries(chart, kEnvelopeSheet, 2, rows(book.analysis.negative.points), "包絡線負側", 0xC00000, 2);
    AddSeries(chart, kEnvelopeSheet, 4, eeepRows(book.analysis.positive), "EEEP正側", 0x00B050, 2);
    AddSeries(chart, kEnvelopeSheet, 6, eeepRows(book.analysis.negative), "EEEP負側", 0x00B050, 2);
    chart_axis_set_name(chart->x_axis, book.xTitle.c_str());
    chart_axis_set_name(chart->y_axis, book.yTitle.c_str());
    chart_show_blanks_as(chart, LXW_CHART_BLANKS_AS_GAP);
    written = written && chartsheet_set_chart(chartSheet, chart) == LXW_NO_ERROR;
    const lxw_error closed = workbook_close(workbook);
    return written && closed == LXW_NO_ERROR;
}

bool ReadWhole(const fs::path& file, std::string& bytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

std::vector<LoopPoint> ChartPoints(
    std::span<const float> x, std::span<const float> y, std::size_t begin, std::size_t end)
{
    const PlotExtent xs = ExtentOf(x, begin, end);
    const PlotExtent ys = ExtentOf(y, begin, end);
    std::vector<LoopPoint> points;
    if (xs.empty || ys.empty)
        return points;
    const auto widened = [](double& min, double& max) {
        if (min == max) {
            min -= 0.5;
            max += 0.5;
        }
    };
    PlotViewport view { xs.min, xs.max, ys.min, ys.max, kChartResolution, kChartResolution };
    widened(view.xMin, view.xMax);
    widened(view.yMin, view.yMax);
    for (const std::uint32_t index : ReduceXY(x, y, view, begin, end)) {
        if (index == kPlotBreak)
            points.push_back({ std::nan(""), std::nan("") });
        else
            points.push_back({ x[index], y[index] });
    }
    return points;
}

ExportResult WriteLoopWorkbook(const LoopWorkbook& book, const fs::path& source, const OutputTarget& target)
{
    // libxlsxwriter writes to a file name: the workbook is made under a
    // name of its own beside the output, once the output is open (so that
    // one that cannot be written is refused with the exports' message), and
    // its bytes then go through the exports' safe writing, which replaces
    // the output only when every byte is in place.
    return WriteMadeOutput(source, target, [&](std::string& bytes) {
        const TemporaryFile made(TemporaryBeside(target.path));
        return MakeWorkbook(book, made.Path()) && ReadWhole(made.Path(), bytes);
    });
}

} // namespace quillon::report
