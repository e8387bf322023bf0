#include "PlotData.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace quillon {

namespace {

// The rows a reduction looks at: [begin, end) cut to the values there are,
// and below kPlotBreak so that no kept index can be taken for a break.
struct RowRange {
    std::size_t begin;
    std::size_t end;
};

RowRange ClampRows(std::size_t size, std::size_t begin, std::size_t end)
{
    end = std::min({ end, size, static_cast<std::size_t>(kPlotBreak) });
    return { std::min(begin, end), end };
}

// Pixels per data unit along an axis; 0 for a view of no extent (or of
// no finite one), where every point falls on one pixel.
double Scale(double min, double max, int pixels)
{
    const double span = max - min;
    if (!(span > 0) || !std::isfinite(span))
        return 0;
    return std::max(pixels, 1) / span;
}

// Appends kept indices so that breaks never lead, trail or come twice.
class Kept {
public:
    void Add(std::uint32_t index)
    {
        if (indices_.empty() || indices_.back() != index)
            indices_.push_back(index);
    }
    void Break()
    {
        if (!indices_.empty() && indices_.back() != kPlotBreak)
            indices_.push_back(kPlotBreak);
    }
    std::vector<std::uint32_t> Take()
    {
        if (!indices_.empty() && indices_.back() == kPlotBreak)
            indices_.pop_back();
        return std::move(indices_);
    }

private:
    std::vector<std::uint32_t> indices_;
};

} // namespace

PlotExtent ExtentOf(std::span<const float> values, std::size_t begin, std::size_t end)
{
    end = std::min(end, values.size());
    PlotExtent extent;
    float low = 0;
    float high = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const float v = values[i];
        if (!std::isfinite(v))
            continue;
        if (extent.empty) {
            low = high = v;
            extent.empty = false;
        } else {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    extent.min = low;
    extent.max = high;
    return extent;
}

std::vector<std::uint32_t> ReduceTimeSeries(std::span<const float> x, std::span<const float> y,
    const PlotViewport& view, std::size_t begin, std::size_t end)
{
    const bool rowNumbers = x.empty();
    const RowRange rows = ClampRows(rowNumbers ? y.size() : std::min(x.size(), y.size()), begin, end);
    const double scale = Scale(view.xMin, view.xMax, view.width);
    const long long lastColumn = std::max(view.width, 1) - 1;

    // Where a point lies across the view: a pixel column from 0, or one of
    // the two sides.
    constexpr long long kLeft = -1;
    constexpr long long kRight = -2;
    constexpr long long kNone = -3;

    Kept kept;
    long long column = kNone; // the place of the run being gathered
    std::uint32_t first = 0, last = 0, lowest = 0, highest = 0;
    auto closeRun = [&] {
        if (column == kNone)
            return;
        if (column >= 0) {
            // The lowest and the highest in the order they came, so the line
            // through the column goes up and down as the data did.
            kept.Add(first);
            kept.Add(std::min(lowest, highest));
            kept.Add(std::max(lowest, highest));
        } else {
            // A run beside the view only needs its ends: the lines from the
            // last visible point out to it and from it back in. Between two
            // points on the same side the line never crosses the view.
            kept.Add(first);
        }
        kept.Add(last);
        column = kNone;
    };

    for (std::size_t i = rows.begin; i < rows.end; ++i) {
        const double xi = rowNumbers ? static_cast<double>(i + 1) : static_cast<double>(x[i]);
        const float yi = y[i];
        if (!std::isfinite(xi) || !std::isfinite(yi)) {
            closeRun();
            kept.Break();
            continue;
        }
        long long place;
        if (xi < view.xMin)
            place = kLeft;
        else if (xi > view.xMax)
            place = kRight;
        else
            place = std::min(static_cast<long long>((xi - view.xMin) * scale), lastColumn);
        const auto index = static_cast<std::uint32_t>(i);
        if (place != column) {
            closeRun();
            column = place;
            first = last = lowest = highest = index;
            continue;
        }
        last = index;
        if (yi < y[lowest])
            lowest = index;
        if (yi > y[highest])
            highest = index;
    }
    closeRun();
    return kept.Take();
}

std::vector<std::uint32_t> ReduceXY(std::span<const float> x, std::span<const float> y,
    const PlotViewport& view, std::size_t begin, std::size_t end)
{
    const RowRange rows = ClampRows(std::min(x.size(), y.size()), begin, end);
    const double sx = Scale(view.xMin, view.xMax, view.width);
    const double sy = Scale(view.yMin, view.yMax, view.height);

    // Which sides of the view a point lies beyond, one bit each. Points
    // that share a side can be joined in any order without the line
    // touching the view.
    enum : unsigned { kLeftOf = 1, kRightOf = 2, kBelow = 4, kAbove = 8 };
    auto sides = [&](double px, double py) {
        unsigned s = 0;
        if (px < view.xMin)
            s |= kLeftOf;
        else if (px > view.xMax)
            s |= kRightOf;
        if (py < view.yMin)
            s |= kBelow;
        else if (py > view.yMax)
            s |= kAbove;
        return s;
    };

    Kept kept;
    bool any = false; // a point kept since the last break
    std::uint32_t lastKept = 0;
    bool pending = false; // a dropped point is the newest of the piece
    std::uint32_t newest = 0;
    unsigned outside = 0; // the sides all points of the current outside run share; 0: no such run
    auto keep = [&](std::uint32_t index) {
        kept.Add(index);
        lastKept = index;
        any = true;
        pending = false;
    };
    // The end of a piece (a NaN or the last row) is drawn where it is, even
    // when it lies within a pixel of the point before.
    auto closePiece = [&] {
        if (pending || (outside != 0 && newest != lastKept))
            keep(newest);
        outside = 0;
        any = false;
        pending = false;
    };

    for (std::size_t i = rows.begin; i < rows.end; ++i) {
        const float xi = x[i];
        const float yi = y[i];
        const auto index = static_cast<std::uint32_t>(i);
        if (!std::isfinite(xi) || !std::isfinite(yi)) {
            closePiece();
            kept.Break();
            continue;
        }
        const unsigned s = sides(xi, yi);
        if (outside != 0 && (outside & s) != 0) {
            // Still beyond a side shared with the run: only its last point
            // matters, for the line back.
            outside &= s;
            newest = index;
            continue;
        }
        // The ends of the lines into and out of the view are kept exactly.
        if ((outside != 0 && newest != lastKept) || (pending && s != 0))
            keep(newest);
        outside = s;
        newest = index;
        if (s != 0 || !any) {
            keep(index);
            continue;
        }
        const double dx = (static_cast<double>(xi) - x[lastKept]) * sx;
        const double dy = (static_cast<double>(yi) - y[lastKept]) * sy;
        if (dx * dx + dy * dy < 1.0)
            pending = true;
        else
            keep(index);
    }
    closePiece();
    return kept.Take();
}

PlotTicks NiceTicks(double min, double max, int maxTicks)
{
    PlotTicks ticks;
    if (min > max)
        std::swap(min, max);
    if (maxTicks < 1 || !std::isfinite(min) || !std::isfinite(max) || !std::isfinite(max - min)
        || !(max > min))
        return ticks;

    // Multiples of a step are found by dividing, which rounds: a bound that
    // is itself a multiple must still count as one.
    constexpr double kSlack = 1e-9;
    auto multiples
        = [&](double step) { return std::floor(max / step + kSlack) - std::ceil(min / step - kSlack) + 1; };
    const double rough = (max - min) / maxTicks;
    double power = std::pow(10.0, std::floor(std::log10(rough)) - 1);
    double step = 0;
    for (int decade = 0; decade < 4 && step == 0; ++decade, power *= 10) {
        for (const double factor : { 1.0, 2.0, 5.0 }) {
            const double candidate = factor * power;
            if (candidate > 0 && std::isfinite(candidate) && multiples(candidate) <= maxTicks) {
                step = candidate;
                break;
            }
        }
    }
    if (step == 0)
        return ticks;
    ticks.step = step;
    const double firstMultiple = std::ceil(min / step - kSlack);
    const double lastMultiple = std::floor(max / step + kSlack);
    // Counted, not stepped through: far from zero, adding 1 to a multiple's
    // number can leave it unchanged.
    const int count = static_cast<int>(lastMultiple - firstMultiple) + 1;
    for (int k = 0; k < count; ++k) {
        // A multiple found through the slack sits a rounding error outside.
        const double value = std::clamp((firstMultiple + k) * step, min, max);
        if (ticks.values.empty() || value > ticks.values.back())
            ticks.values.push_back(value);
    }
    return ticks;
}

std::string TickLabel(double value, double step)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    step = std::fabs(step);
    // Ticks are multiples of the step: anything far smaller than it is zero
    // that rounding left behind.
    if (value == 0 || (step > 0 && std::fabs(value) < step * 1e-6))
        return "0";
    if (!(step > 0) || !std::isfinite(step))
        step = std::fabs(value);

    std::array<char, 64> text {};
    std::to_chars_result written;
    const int stepExponent = static_cast<int>(std::floor(std::log10(step) + 1e-9));
    const bool scientific = step >= 1e6 || step < 1e-4 || std::fabs(value) >= 1e9;
    if (scientific) {
        // The mantissa shows the digits down to the step's, and at least one.
        const int valueExponent = static_cast<int>(std::floor(std::log10(std::fabs(value)) + 1e-9));
        const int decimals = std::clamp(valueExponent - stepExponent, 1, 16);
        written = std::to_chars(
            text.data(), text.data() + text.size(), value, std::chars_format::scientific, decimals);
    } else {
        const int decimals = std::clamp(-stepExponent, 0, 16);
        written = std::to_chars(
            text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    }
    return std::string(text.data(), written.ptr);
}

} // namespace quillon
