// The numbers a plot is drawn from: chosen columns of a data file, read in
// one streaming pass into single-precision arrays, and the reductions that
// pick from those arrays the few points a picture of a given size needs to
// look exactly like all of them. No window toolkit: the plot window and
// `quillon-cli plot` draw what these give.
#pragma once

#include "Configuration.h"
#include "ExportResult.h"
#include "Progress.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace quillon {

// A series a plot can show: a channel of the data file by its table number,
// or a formula row of the loaded configuration by its row number (the
// channel number it gets in the converted file). Both count from 1.
struct PlotSeries {
    enum class Source : char { Channel, Formula };
    Source source = Source::Channel;
    int number = 0;

    bool operator==(const PlotSeries&) const = default;
};

// The values of the series asked for. values[i] holds series[i] on every
// data line that has fields (the lines the converted file gets, in order),
// so values[i][r] belongs to data row r + 1. A formula row's values are the
// ones the converted export writes (its zero-denominator result reads 0); a
// channel's are its fields read as the conversion reads them. Four bytes a
// value.
struct PlotColumns {
    std::vector<PlotSeries> series;
    std::vector<std::vector<float>> values;

    std::size_t Rows() const { return values.empty() ? 0 : values.front().size(); }
};

// Reads the series of `source` in one pass. `table` may be null when no
// formula row is asked for. Refused, with the exports' messages, for a
// channel beyond `dataChannelCount` (or a table that names one), a formula
// row the table lacks, a source that cannot be read or changes while it is
// read, and a shortage of memory; Cancelled when `progress` says stop. On
// anything but Done, `columns` is left empty.
ExportResult ReadPlotColumns(const std::filesystem::path& source, int dataChannelCount,
    const FormulaTable* table, const std::vector<PlotSeries>& series, PlotColumns& columns,
    const Progress& progress = {});

// The smallest and largest value of values[begin, end), NaN and infinities
// left out; `empty` when there is none.
struct PlotExtent {
    double min = 0;
    double max = 0;
    bool empty = true;
};
PlotExtent ExtentOf(std::span<const float> values, std::size_t begin = 0,
    std::size_t end = std::numeric_limits<std::size_t>::max());

// The extents of the points of rows [begin, end) that a picture draws: those
// whose x and y are both finite.
struct PlotPointsExtent {
    PlotExtent x;
    PlotExtent y;
};
PlotPointsExtent ExtentOfPoints(std::span<const float> x, std::span<const float> y, std::size_t begin = 0,
    std::size_t end = std::numeric_limits<std::size_t>::max());

// The points of rows [begin, end) that no picture draws, a point being a
// row's x (empty: the row number) and y: those with a value beyond the
// single-precision range of the arrays (a source value of 1e308 is read as
// an infinity), and the others with a value that is no number at all.
struct PlotUndrawable {
    std::size_t beyondRange = 0;
    std::size_t notANumber = 0;

    std::size_t Total() const { return beyondRange + notANumber; }
    PlotUndrawable& operator+=(const PlotUndrawable& other)
    {
        beyondRange += other.beyondRange;
        notANumber += other.notANumber;
        return *this;
    }
};
PlotUndrawable CountUndrawable(std::span<const float> x, std::span<const float> y, std::size_t begin = 0,
    std::size_t end = std::numeric_limits<std::size_t>::max());

// What a picture shows: the data rectangle [xMin, xMax] x [yMin, yMax]
// drawn onto an area of width x height pixels, y growing upwards.
struct PlotViewport {
    double xMin = 0;
    double xMax = 1;
    double yMin = 0;
    double yMax = 1;
    int width = 1;
    int height = 1;
};

// In a reduced series: the points on either side are not joined (a NaN
// value lies between them).
inline constexpr std::uint32_t kPlotBreak = std::numeric_limits<std::uint32_t>::max();

// The points of a time series to draw, as indices into `y`, in order, from
// the rows [begin, end). `x` gives each row's x; empty means the row number
// (x of index i is i + 1). For each pixel column of the view, of each run of
// consecutive points falling in it, the first, the lowest, the highest and
// the last are kept, in the order they occur, so that every peak is drawn
// exactly (unlike LTTB, which can lose one of two extremes). Of the points
// left or right of the view no more are kept than the lines into and out of
// it need. NaN and infinite values are not drawn; kPlotBreak stands between
// the points around them.
std::vector<std::uint32_t> ReduceTimeSeries(std::span<const float> x, std::span<const float> y,
    const PlotViewport& view, std::size_t begin = 0,
    std::size_t end = std::numeric_limits<std::size_t>::max());

// The points of an X-Y curve to draw, as indices, in order, from the rows
// [begin, end). A point is dropped only when it lies within one pixel of the
// last point kept, and a run of points outside the view on the same side
// (left, right, above, below) is merged to its first and last point, so
// every loop is drawn exactly at the picture's resolution. NaN as above.
std::vector<std::uint32_t> ReduceXY(std::span<const float> x, std::span<const float> y,
    const PlotViewport& view, std::size_t begin = 0,
    std::size_t end = std::numeric_limits<std::size_t>::max());

// The same two written into `into` (emptied first), whose room a caller
// reducing curve after curve uses again: a fresh array for each of a
// million points would cost its growth and the system's handing out of its
// pages at every repaint.
void ReduceTimeSeries(std::span<const float> x, std::span<const float> y, const PlotViewport& view,
    std::size_t begin, std::size_t end, std::vector<std::uint32_t>& into);
void ReduceXY(std::span<const float> x, std::span<const float> y, const PlotViewport& view, std::size_t begin,
    std::size_t end, std::vector<std::uint32_t>& into);

// Tick values for an axis from `min` to `max`: multiples of 1, 2 or 5 times
// a power of ten, at most `maxTicks` of them, all within [min, max].
struct PlotTicks {
    std::vector<double> values;
    double step = 0;
};
PlotTicks NiceTicks(double min, double max, int maxTicks);

// A tick's label: as many decimals as the step needs, no more ("0.5",
// "1.0e+06" beyond the fixed notation's comfortable range), "0" for zero.
std::string TickLabel(double value, double step);

} // namespace quillon
