#include "PlotData.h"

#include "ProcessorFeatures.h"

#include <algorithm>
#include <optional>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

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

// The pixel column `at` pixels right of the view's left edge falls in. `at`
// is NaN where the view has no width (a NaN or infinite edge): every point
// then counts as the first column, never as an out-of-range integer.
long long ColumnAt(double at, long long lastColumn)
{
    if (!(at > 0))
        return 0;
    if (!(at < static_cast<double>(lastColumn)))
        return lastColumn;
    return static_cast<long long>(at);
}

// The view as a float row compares with it: for a float v, v < b exactly
// when v < FloatAtOrAbove(b), and v > b exactly when v > FloatAtOrBelow(b),
// so that rows can be compared several at a time in single precision with the
// very outcome of the comparisons in double.
float FloatAtOrAbove(double b)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    if (std::isnan(b))
        return std::numeric_limits<float>::quiet_NaN();
    if (b > kLargest)
        return std::numeric_limits<float>::infinity();
    if (b < -kLargest)
        return -kLargest;
    float f = static_cast<float>(b);
    if (static_cast<double>(f) < b)
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

float FloatAtOrBelow(double b)
{
    return -FloatAtOrAbove(-b);
}

// Which sides of the view a point lies beyond, one bit each. Points that
// share a side can be joined in any order without the line touching the
// view.
enum : unsigned { kLeftOf = 1, kRightOf = 2, kBelow = 4, kAbove = 8 };

// What the passes of ReduceXY over several rows at once need of the view.
struct FloatView {
    explicit FloatView(const PlotViewport& view, double sx, double sy)
        : xMin(FloatAtOrAbove(view.xMin))
        , xMax(FloatAtOrBelow(view.xMax))
        , yMin(FloatAtOrAbove(view.yMin))
        , yMax(FloatAtOrBelow(view.yMax))
        , sx(static_cast<float>(sx))
        , sy(static_cast<float>(sy))
        // Scales far inside the float range keep their few rounding errors
        // relative; others leave the near-point pass to the exact rule.
        , scalesFit(sx > 1e-30 && sx < 1e30 && sy > 1e-30 && sy < 1e30)
    {
    }
    float xMin, xMax, yMin, yMax;
    float sx, sy;
    bool scalesFit;
};

// The distance (squared, in pixels) below which a point is surely within a
// pixel of the last kept one, though worked out in single precision: its
// rounding errors are a few parts in ten million, far within the margin. A
// point nearer the pixel than that is left to the rule in double.
constexpr float kSurelyNear = 0.999f;

#ifdef QUILLON_HAVE_SSE2

// Which of four points lie inside the view: a NaN fails every comparison,
// an infinity the view's.
inline __m128 InsideView(__m128 px, __m128 py, const FloatView& v)
{
    return _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(px, _mm_set1_ps(v.xMin)), _mm_cmple_ps(px, _mm_set1_ps(v.xMax))),
        _mm_and_ps(_mm_cmpge_ps(py, _mm_set1_ps(v.yMin)), _mm_cmple_ps(py, _mm_set1_ps(v.yMax))));
}

// The squared distances, in pixels, of four points from four others.
inline __m128 PixelDistance2(__m128 px, __m128 py, __m128 fromX, __m128 fromY, const FloatView& v)
{
    const __m128 dx = _mm_mul_ps(_mm_sub_ps(px, fromX), _mm_set1_ps(v.sx));
    const __m128 dy = _mm_mul_ps(_mm_sub_ps(py, fromY), _mm_set1_ps(v.sy));
    return _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
}

// The index of the first of four rows that `passed` (a mask of them) does
// not have, or none when it has all four.
inline std::optional<std::size_t> FirstNotPassed(__m128 passed, std::size_t k)
{
    const int mask = _mm_movemask_ps(passed);
    if (mask == 0xf)
        return std::nullopt;
    return k + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(~mask)));
}

// Rows from `k` on, four at a time, that lie inside the view and surely
// within a pixel of the kept point (`keptX`, `keptY`): the index of the
// first row of four that is not so, or of the last few rows.
std::size_t PassNear(const float* x, const float* y, std::size_t k, std::size_t end, const FloatView& v,
    float keptX, float keptY)
{
    if (!v.scalesFit)
        return k;
    const __m128 kx = _mm_set1_ps(keptX), ky = _mm_set1_ps(keptY);
    const __m128 near = _mm_set1_ps(kSurelyNear);
    for (; k + 4 <= end; k += 4) {
        const __m128 px = _mm_loadu_ps(x + k);
        const __m128 py = _mm_loadu_ps(y + k);
        const __m128 d = PixelDistance2(px, py, kx, ky, v);
        if (const auto stop = FirstNotPassed(_mm_and_ps(InsideView(px, py, v), _mm_cmplt_ps(d, near)), k))
            return *stop;
    }
    return k;
}

// The distance (squared, in pixels) above which a point is surely a pixel
// or more from the last kept one, though worked out in single precision.
constexpr float kSurelyFar = 1.001f;

// Rows from `k` on, four at a time, that lie inside the view and each
// surely a pixel or more from the row before it, row k - 1 being the last
// kept: all of them are kept in turn, as a record whose every row moves
// some pixels (a loop retraced in a few hundred rows) keeps them. The index
// of the first row of four that is not so, or of the last few rows.
std::size_t PassFar(const float* x, const float* y, std::size_t k, std::size_t end, const FloatView& v)
{
    if (!v.scalesFit)
        return k;
    const __m128 far = _mm_set1_ps(kSurelyFar);
    for (; k + 4 <= end; k += 4) {
        const __m128 px = _mm_loadu_ps(x + k);
        const __m128 py = _mm_loadu_ps(y + k);
        const __m128 d = PixelDistance2(px, py, _mm_loadu_ps(x + k - 1), _mm_loadu_ps(y + k - 1), v);
        if (const auto stop = FirstNotPassed(_mm_and_ps(InsideView(px, py, v), _mm_cmpgt_ps(d, far)), k))
            return *stop;
    }
    return k;
}

// Rows from `k` on, eight at a time, all of whose eight share a side with
// the run beyond the view (`outside`, narrowed to the sides they share):
// the index of the first row of eight that does not, or of the last few
// rows. No row that is NaN or infinite is passed.
std::size_t PassOutside(
    const float* x, const float* y, std::size_t k, std::size_t end, const FloatView& v, unsigned& outside)
{
    const __m128 xMin = _mm_set1_ps(v.xMin), xMax = _mm_set1_ps(v.xMax);
    const __m128 yMin = _mm_set1_ps(v.yMin), yMax = _mm_set1_ps(v.yMax);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
    auto finite = [&](__m128 p, __m128 q) {
        return _mm_and_ps(
            _mm_cmple_ps(_mm_and_ps(p, magnitude), largest), _mm_cmple_ps(_mm_and_ps(q, magnitude), largest));
    };
    for (; k + 8 <= end; k += 8) {
        const __m128 px = _mm_loadu_ps(x + k), px2 = _mm_loadu_ps(x + k + 4);
        const __m128 py = _mm_loadu_ps(y + k), py2 = _mm_loadu_ps(y + k + 4);
        if (_mm_movemask_ps(_mm_and_ps(finite(px, py), finite(px2, py2))) != 0xf)
            return k;
        // A side is shared when all eight lie beyond it; right of the view
        // counts only where not left of it, above only where not below, as
        // for a single row.
        const __m128 left = _mm_cmplt_ps(px, xMin), left2 = _mm_cmplt_ps(px2, xMin);
        const __m128 below = _mm_cmplt_ps(py, yMin), below2 = _mm_cmplt_ps(py2, yMin);
        const __m128 right = _mm_andnot_ps(left, _mm_cmpgt_ps(px, xMax));
        const __m128 right2 = _mm_andnot_ps(left2, _mm_cmpgt_ps(px2, xMax));
        const __m128 above = _mm_andnot_ps(below, _mm_cmpgt_ps(py, yMax));
        const __m128 above2 = _mm_andnot_ps(below2, _mm_cmpgt_ps(py2, yMax));
        const unsigned all = (_mm_movemask_ps(_mm_and_ps(left, left2)) == 0xf ? kLeftOf : 0u)
            | (_mm_movemask_ps(_mm_and_ps(right, right2)) == 0xf ? kRightOf : 0u)
            | (_mm_movemask_ps(_mm_and_ps(below, below2)) == 0xf ? kBelow : 0u)
            | (_mm_movemask_ps(_mm_and_ps(above, above2)) == 0xf ? kAbove : 0u);
        if ((outside & all) == 0)
            return k;
        outside &= all;
    }
    return k;
}

#else

// Without four-wide comparisons every row takes the rule one at a time.
std::size_t PassNear(const float*, const float*, std::size_t k, std::size_t, const FloatView&, float, float)
{
    return k;
}

std::size_t PassOutside(const float*, const float*, std::size_t k, std::size_t, const FloatView&, unsigned&)
{
    return k;
}

std::size_t PassFar(const float*, const float*, std::size_t k, std::size_t, const FloatView&)
{
    return k;
}

#endif

// Appends kept indices so that breaks never lead, trail or come twice.
// The indices kept, written into a vector of the caller's, whose room is
// used again.
class Kept {
public:
    explicit Kept(std::vector<std::uint32_t>& into)
        : indices_(into)
    {
        indices_.clear();
    }
    void Add(std::uint32_t index)
    {
        if (indices_.empty() || indices_.back() != index)
            indices_.push_back(index);
    }
    // Rows [first, end), all after the last index kept.
    void AddAll(std::uint32_t first, std::uint32_t end)
    {
        for (std::uint32_t i = first; i < end; ++i)
            indices_.push_back(i);
    }
    void Break()
    {
        if (!indices_.empty() && indices_.back() != kPlotBreak)
            indices_.push_back(kPlotBreak);
    }
    void Finish()
    {
        if (!indices_.empty() && indices_.back() == kPlotBreak)
            indices_.pop_back();
    }

private:
    std::vector<std::uint32_t>& indices_;
};

} // namespace

PlotUndrawable CountUndrawable(
    std::span<const float> x, std::span<const float> y, std::size_t begin, std::size_t end)
{
    end = std::min(end, y.size());
    if (!x.empty())
        end = std::min(end, x.size());
    PlotUndrawable count;
    // Branch-free, so that the compiler does a million rows at a few a cycle.
    for (std::size_t i = begin; i < end; ++i) {
        const float a = x.empty() ? 0.0f : x[i];
        const float b = y[i];
        const bool beyond = std::isinf(a) || std::isinf(b);
        const bool nan = a != a || b != b;
        count.beyondRange += beyond ? 1 : 0;
        count.notANumber += nan && !beyond ? 1 : 0;
    }
    return count;
}

namespace {

// The smallest and largest value of each of K arrays over the rows
// [begin, end) in which all K are finite. Without a branch on a row, in
// eight lanes the compiler can take at once: the plot window works this out
// on the thread that answers the user, for every curve of a million rows,
// whenever it shows everything. v - v is 0 for a finite v only.
template <std::size_t K>
std::array<PlotExtent, K> FiniteRanges(const std::array<const float*, K>& arrays, std::size_t begin, std::size_t end)
{
    constexpr float kNone = std::numeric_limits<float>::infinity();
    constexpr std::size_t kLanes = 8;
    float low[K][kLanes];
    float high[K][kLanes];
    for (std::size_t k = 0; k < K; ++k)
        for (std::size_t l = 0; l < kLanes; ++l) {
            low[k][l] = kNone;
            high[k][l] = -kNone;
        }
    auto take = [&](std::size_t row, std::size_t lane) {
        bool finite = true;
        for (std::size_t k = 0; k < K; ++k) {
            const float v = arrays[k][row];
            finite = finite & (v - v == 0.0f);
        }
        for (std::size_t k = 0; k < K; ++k) {
            const float v = arrays[k][row];
            low[k][lane] = std::min(low[k][lane], finite ? v : kNone);
            high[k][lane] = std::max(high[k][lane], finite ? v : -kNone);
        }
    };
    std::size_t row = begin;
    for (; row + kLanes <= end; row += kLanes)
        for (std::size_t l = 0; l < kLanes; ++l)
            take(row + l, l);
    for (std::size_t l = 0; row < end; ++row, ++l)
        take(row, l);
    std::array<PlotExtent, K> extents;
    for (std::size_t k = 0; k < K; ++k) {
        const float lowest = *std::min_element(low[k], low[k] + kLanes);
        const float highest = *std::max_element(high[k], high[k] + kLanes);
        if (lowest <= highest)
            extents[k] = PlotExtent { lowest, highest, false };
    }
    return extents;
}

} // namespace

PlotExtent ExtentOf(std::span<const float> values, std::size_t begin, std::size_t end)
{
    end = std::min(end, values.size());
    return begin < end ? FiniteRanges<1>({ values.data() }, begin, end)[0] : PlotExtent {};
}

PlotPointsExtent ExtentOfPoints(std::span<const float> x, std::span<const float> y, std::size_t begin, std::size_t end)
{
    end = std::min({ end, x.size(), y.size() });
    if (begin >= end)
        return {};
    const auto [xs, ys] = FiniteRanges<2>({ x.data(), y.data() }, begin, end);
    return { xs, ys };
}

std::vector<std::uint32_t> ReduceTimeSeries(std::span<const float> x, std::span<const float> y,
    const PlotViewport& view, std::size_t begin, std::size_t end)
{
    std::vector<std::uint32_t> kept;
    ReduceTimeSeries(x, y, view, begin, end, kept);
    return kept;
}

void ReduceTimeSeries(std::span<const float> x, std::span<const float> y, const PlotViewport& view,
    std::size_t begin, std::size_t end, std::vector<std::uint32_t>& into)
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

    Kept kept(into);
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

    // One row through the general rule: any x, NaN anywhere.
    auto visit = [&](std::size_t i) {
        const double xi = rowNumbers ? static_cast<double>(i + 1) : static_cast<double>(x[i]);
        const float yi = y[i];
        if (!std::isfinite(xi) || !std::isfinite(yi)) {
            closeRun();
            kept.Break();
            return;
        }
        long long place;
        if (xi < view.xMin)
            place = kLeft;
        else if (xi > view.xMax)
            place = kRight;
        else
            place = ColumnAt((xi - view.xMin) * scale, lastColumn);
        const auto index = static_cast<std::uint32_t>(i);
        if (place != column) {
            closeRun();
            column = place;
            first = last = lowest = highest = index;
            return;
        }
        last = index;
        if (yi < y[lowest])
            lowest = index;
        if (yi > y[highest])
            highest = index;
    };

    if (!rowNumbers || !(scale > 0)) {
        for (std::size_t i = rows.begin; i < rows.end; ++i)
            visit(i);
        closeRun();
        kept.Finish();
        return;
    }

    // Against the row number, the rows of one pixel column lie together and
    // the rows beside the view need no look at all: only the one next to the
    // view on either side is drawn (the line into and out of it). A zoomed
    // view then costs its own rows, and each column is one plain scan.
    auto clampRow = [&](double row) {
        if (!(row > static_cast<double>(rows.begin)))
            return rows.begin;
        if (!(row < static_cast<double>(rows.end)))
            return rows.end;
        return static_cast<std::size_t>(row);
    };
    // Row i holds x = i + 1; visible are xMin <= i + 1 <= xMax.
    const std::size_t firstVisible = clampRow(std::ceil(view.xMin) - 1);
    const std::size_t endVisible = std::max(firstVisible, clampRow(std::floor(view.xMax)));
    auto columnOf = [&](std::size_t i) {
        return ColumnAt((static_cast<double>(i + 1) - view.xMin) * scale, lastColumn);
    };
    if (firstVisible > rows.begin)
        visit(firstVisible - 1);
    for (std::size_t i = firstVisible; i < endVisible;) {
        const long long c = columnOf(i);
        // The first row of the next column: estimated, then settled by the
        // very expression the rows were placed by.
        std::size_t next = endVisible;
        if (c < lastColumn) {
            next = std::clamp(clampRow(std::ceil((c + 1) / scale + view.xMin - 1)), i + 1, endVisible);
            while (next < endVisible && columnOf(next) == c)
                ++next;
            while (next > i + 1 && columnOf(next - 1) != c)
                --next;
        }
        std::size_t low = i, high = i;
        float lowValue = y[i], highValue = y[i];
        bool finite = true;
        for (std::size_t k = i; k < next; ++k) {
            const float v = y[k];
            finite &= std::isfinite(v);
            if (v < lowValue) {
                lowValue = v;
                low = k;
            }
            if (v > highValue) {
                highValue = v;
                high = k;
            }
        }
        if (finite) {
            closeRun();
            kept.Add(static_cast<std::uint32_t>(i));
            kept.Add(static_cast<std::uint32_t>(std::min(low, high)));
            kept.Add(static_cast<std::uint32_t>(std::max(low, high)));
            kept.Add(static_cast<std::uint32_t>(next - 1));
        } else {
            for (std::size_t k = i; k < next; ++k)
                visit(k);
        }
        i = next;
    }
    if (endVisible < rows.end)
        visit(endVisible);
    closeRun();
    kept.Finish();
}

std::vector<std::uint32_t> ReduceXY(std::span<const float> x, std::span<const float> y,
    const PlotViewport& view, std::size_t begin, std::size_t end)
{
    std::vector<std::uint32_t> kept;
    ReduceXY(x, y, view, begin, end, kept);
    return kept;
}

void ReduceXY(std::span<const float> x, std::span<const float> y, const PlotViewport& view, std::size_t begin,
    std::size_t end, std::vector<std::uint32_t>& into)
{
    const RowRange rows = ClampRows(std::min(x.size(), y.size()), begin, end);
    const double sx = Scale(view.xMin, view.xMax, view.width);
    const double sy = Scale(view.yMin, view.yMax, view.height);

    const FloatView fast(view, sx, sy);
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

    Kept kept(into);
    bool any = false; // a point kept since the last break
    std::uint32_t lastKept = 0;
    bool pending = false; // a dropped point is the newest of the piece
    std::uint32_t newest = 0;
    unsigned outside = 0; // the sides all points of the current outside run share; 0: no such run
    // Rows kept one after another up to the last kept; the row before
    // that: no run.
    std::size_t run = 0;
    auto keep = [&](std::uint32_t index) {
        kept.Add(index);
        run = any && index == lastKept + std::size_t { 1 } ? run + 1 : 1;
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
        if (run >= 2 && outside == 0 && !pending && lastKept + std::size_t { 1 } == i) {
            // In a view where each row moves a pixel or more, as most views
            // of a record with few rows a loop do, every row is kept: taken
            // four at a time while they surely are, once two rows in a row
            // were (a dense record keeps one now and then).
            const std::size_t k = PassFar(x.data(), y.data(), i, rows.end, fast);
            if (k > i) {
                kept.AddAll(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(k));
                run += k - i;
                lastKept = newest = static_cast<std::uint32_t>(k - 1);
                i = k;
                if (i == rows.end)
                    break;
            }
        }
        if (any && outside == 0) {
            // Most rows of a dense record lie inside the view within a pixel
            // of the last point kept: passed over here four at a time while
            // they surely are. The row this stops at takes the rule below,
            // which also passes over one that is near after all.
            const std::size_t k = PassNear(x.data(), y.data(), i, rows.end, fast, x[lastKept], y[lastKept]);
            if (k > i) {
                pending = true;
                newest = static_cast<std::uint32_t>(k - 1);
                i = k;
                if (i == rows.end)
                    break;
            }
        }
        if (outside != 0) {
            // In a zoomed view most rows of a record lie beyond its sides, in
            // long runs: passed over eight at a time while they share a side
            // with the run, as the rule below would one by one.
            const std::size_t k = PassOutside(x.data(), y.data(), i, rows.end, fast, outside);
            if (k > i) {
                newest = static_cast<std::uint32_t>(k - 1);
                i = k;
                if (i == rows.end)
                    break;
            }
        }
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
    kept.Finish();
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
