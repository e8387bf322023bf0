#include "Messages.h"
#include "PlotData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillon {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// "(x,y)", for a readable failure; appended piece by piece, as "(" + a
// string draws a false -Wrestrict from GCC 12 in optimised builds.
std::string Place(int x, int y)
{
    std::string place = "(";
    place += std::to_string(x);
    place += ',';
    place += std::to_string(y);
    place += ')';
    return place;
}

// The pixels a polyline touches in a viewport, found the way a screen does:
// every pixel a segment passes through, sampled finely enough that none is
// skipped. Pieces are split where the indices hold kPlotBreak.
class Raster {
public:
    explicit Raster(const PlotViewport& view)
        : view_(view)
        , lit_(static_cast<std::size_t>(view.width) * view.height, false)
    {
    }

    double Px(double x) const { return (x - view_.xMin) * (view_.width / (view_.xMax - view_.xMin)); }
    double Py(double y) const { return (y - view_.yMin) * (view_.height / (view_.yMax - view_.yMin)); }

    void Draw(std::span<const float> x, std::span<const float> y, const std::vector<std::uint32_t>& indices)
    {
        bool havePrevious = false;
        double px0 = 0, py0 = 0;
        for (const std::uint32_t i : indices) {
            if (i == kPlotBreak) {
                havePrevious = false;
                continue;
            }
            const double px = Px(x.empty() ? i + 1.0 : x[i]);
            const double py = Py(y[i]);
            if (havePrevious)
                Segment(px0, py0, px, py);
            else
                Mark(px, py);
            px0 = px;
            py0 = py;
            havePrevious = true;
        }
    }

    // The pixels of the full series: every row of [begin, end), NaN and
    // infinities splitting it as a screen would.
    void DrawAll(std::span<const float> x, std::span<const float> y, std::size_t begin, std::size_t end)
    {
        std::vector<std::uint32_t> all;
        end = std::min(end, y.size());
        for (std::size_t i = begin; i < end; ++i) {
            const bool finite = std::isfinite(y[i]) && (x.empty() || std::isfinite(x[i]));
            all.push_back(finite ? static_cast<std::uint32_t>(i) : kPlotBreak);
        }
        Draw(x, y, all);
    }

    bool Lit(int cx, int cy) const
    {
        if (cx < 0 || cy < 0 || cx >= view_.width || cy >= view_.height)
            return false;
        return lit_[static_cast<std::size_t>(cy) * view_.width + cx];
    }

    // The lit pixels that have no lit pixel of `other` within `reach`
    // pixels across and up, as "(x,y)" texts for a readable failure.
    std::vector<std::string> NotNear(const Raster& other, int reach) const
    {
        std::vector<std::string> missing;
        for (int cy = 0; cy < view_.height; ++cy) {
            for (int cx = 0; cx < view_.width; ++cx) {
                if (!Lit(cx, cy))
                    continue;
                bool found = false;
                for (int dy = -reach; dy <= reach && !found; ++dy)
                    for (int dx = -reach; dx <= reach && !found; ++dx)
                        found = other.Lit(cx + dx, cy + dy);
                if (!found)
                    missing.push_back(Place(cx, cy));
            }
        }
        return missing;
    }

    std::size_t Count() const { return static_cast<std::size_t>(std::count(lit_.begin(), lit_.end(), true)); }

private:
    void Mark(double px, double py)
    {
        if (!(px >= 0 && py >= 0 && px < view_.width && py < view_.height))
            return;
        lit_[static_cast<std::size_t>(py) * view_.width + static_cast<std::size_t>(px)] = true;
    }

    // Samples at most a quarter pixel apart, only where the segment can
    // meet the viewport.
    void Segment(double x0, double y0, double x1, double y1)
    {
        const double w = view_.width;
        const double h = view_.height;
        if ((x0 < 0 && x1 < 0) || (x0 >= w && x1 >= w) || (y0 < 0 && y1 < 0) || (y0 >= h && y1 >= h))
            return;
        double t0 = 0, t1 = 1;
        // Cut to a little more than the viewport so that the sampling stays
        // short for points far outside.
        const double p[] = { -(x1 - x0), x1 - x0, -(y1 - y0), y1 - y0 };
        const double q[] = { x0 + 1, w + 1 - x0, y0 + 1, h + 1 - y0 };
        for (int k = 0; k < 4; ++k) {
            if (p[k] == 0) {
                if (q[k] < 0)
                    return;
                continue;
            }
            const double t = q[k] / p[k];
            if (p[k] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        if (t0 > t1)
            return;
        const double length = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0)) * (t1 - t0);
        const int steps = static_cast<int>(std::ceil(length * 4)) + 1;
        for (int s = 0; s <= steps; ++s) {
            const double t = t0 + (t1 - t0) * s / steps;
            Mark(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
        }
    }

    PlotViewport view_;
    std::vector<bool> lit_;
};

// What every reduction's result must be: rows of [begin, end) in rising
// order, never a NaN or infinite one, a break exactly where such a row lies
// between two kept ones, and none leading, trailing or doubled.
void ExpectWellFormed(std::span<const float> x, std::span<const float> y,
    const std::vector<std::uint32_t>& kept, std::size_t begin, std::size_t end)
{
    end = std::min(end, y.size());
    auto finite = [&](std::size_t i) { return std::isfinite(y[i]) && (x.empty() || std::isfinite(x[i])); };
    ASSERT_TRUE(kept.empty() || (kept.front() != kPlotBreak && kept.back() != kPlotBreak));
    std::int64_t previous = -1;
    bool brokeSince = false;
    for (const std::uint32_t i : kept) {
        if (i == kPlotBreak) {
            ASSERT_FALSE(brokeSince) << "two breaks in a row";
            brokeSince = true;
            continue;
        }
        ASSERT_GE(i, begin);
        ASSERT_LT(i, end);
        ASSERT_TRUE(finite(i)) << "row " << i << " is not a number";
        if (previous >= 0) {
            ASSERT_GT(static_cast<std::int64_t>(i), previous);
            bool gap = false;
            for (auto r = static_cast<std::size_t>(previous) + 1; r < i; ++r)
                gap = gap || !finite(r);
            EXPECT_EQ(gap, brokeSince) << "between rows " << previous << " and " << i;
        }
        previous = i;
        brokeSince = false;
    }
}

std::vector<float> Ramp(std::size_t n, float from, float step)
{
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = from + step * static_cast<float>(i);
    return v;
}

// Cycles of growing amplitude around the origin, as a cyclic loading test
// gives them; each cycle retraces the one before it closely.
void Loops(std::size_t n, int cycles, std::vector<float>& x, std::vector<float>& y)
{
    x.resize(n);
    y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * cycles * static_cast<double>(i) / static_cast<double>(n);
        const double amplitude = 1 + std::floor(t / (2 * std::numbers::pi)) * 0.1;
        x[i] = static_cast<float>(amplitude * std::sin(t));
        y[i] = static_cast<float>(amplitude * (std::sin(t - 0.6) + 0.05 * std::sin(7 * t)));
    }
}

struct Series {
    std::string name;
    std::vector<float> x; // empty: the row number
    std::vector<float> y;
};

std::vector<Series> TimeSeriesCases()
{
    std::vector<Series> cases;
    {
        Series s { "spike and dip in a flat run", {}, std::vector<float>(1000, 0.0f) };
        s.y[500] = 1000;
        s.y[501] = -1000;
        s.y[502] = 3;
        cases.push_back(s);
    }
    cases.push_back({ "flat run", {}, std::vector<float>(777, 5.0f) });
    cases.push_back({ "single point", {}, { 2.5f } });
    {
        Series s { "NaN and infinity gaps", {}, {} };
        for (int i = 0; i < 900; ++i)
            s.y.push_back(std::sin(i * 0.05f) * 10);
        s.y[0] = kNaN;
        s.y[100] = kNaN;
        for (int i = 300; i < 340; ++i)
            s.y[i] = kNaN;
        s.y[600] = kInf;
        s.y[601] = -kInf;
        s.y[899] = kNaN;
        cases.push_back(s);
    }
    {
        Series s { "noise", {}, std::vector<float>(20000) };
        std::mt19937 random(7);
        std::normal_distribution<float> normal(0, 3);
        for (float& v : s.y)
            v = normal(random);
        cases.push_back(s);
    }
    {
        // Against elapsed time that stops and goes back, as a channel may.
        Series s { "x not in order", Ramp(3000, 0, 0.01f), {} };
        for (std::size_t i = 1000; i < 1500; ++i)
            s.x[i] = 10 - 0.01f * static_cast<float>(i - 1000);
        s.x[2000] = kNaN;
        for (std::size_t i = 0; i < s.x.size(); ++i)
            s.y.push_back(std::cos(static_cast<float>(i) * 0.02f) * (i % 97 == 0 ? 4.0f : 1.0f));
        cases.push_back(s);
    }
    return cases;
}

struct View {
    std::string name;
    PlotViewport viewport;
    std::size_t begin;
    std::size_t end;
};

// A whole view of the series, one that cuts it on every side, and a row
// range inside it.
std::vector<View> ViewsOf(std::span<const float> x, std::span<const float> y)
{
    PlotExtent xs = x.empty() ? PlotExtent { 1, static_cast<double>(y.size()), false } : ExtentOf(x);
    PlotExtent ys = ExtentOf(y);
    if (ys.empty)
        ys = { 0, 1, false };
    const double xm = std::max((xs.max - xs.min) * 0.05, 0.5);
    const double ym = std::max((ys.max - ys.min) * 0.05, 0.5);
    const double xc = (xs.min + xs.max) / 2, xh = (xs.max - xs.min) / 2;
    const double yc = (ys.min + ys.max) / 2, yh = (ys.max - ys.min) / 2;
    return {
        { "whole", { xs.min - xm, xs.max + xm, ys.min - ym, ys.max + ym, 97, 61 }, 0, kAll },
        { "cut on every side",
            { xc - xh * 0.3 - 0.1, xc + xh * 0.45 + 0.1, yc - yh * 0.2 - 0.1, yc + yh * 0.5 + 0.1, 53, 40 },
            0, kAll },
        { "row range", { xs.min - xm, xs.max + xm, ys.min - ym, ys.max + ym, 80, 50 }, y.size() / 5,
            y.size() * 3 / 4 },
        { "one pixel", { xs.min - xm, xs.max + xm, ys.min - ym, ys.max + ym, 1, 1 }, 0, kAll },
    };
}

TEST(PlotReductionTest, TimeSeriesDrawsExactlyTheFullSeriesPixels)
{
    for (const Series& s : TimeSeriesCases()) {
        for (const View& v : ViewsOf(s.x, s.y)) {
            SCOPED_TRACE(s.name + ", " + v.name);
            const auto kept = ReduceTimeSeries(s.x, s.y, v.viewport, v.begin, v.end);
            ExpectWellFormed(s.x, s.y, kept, v.begin, v.end);
            Raster full(v.viewport), reduced(v.viewport);
            full.DrawAll(s.x, s.y, v.begin, v.end);
            reduced.Draw(s.x, s.y, kept);
            EXPECT_EQ(full.NotNear(reduced, 0), std::vector<std::string> {}) << "pixels lost";
            EXPECT_EQ(reduced.NotNear(full, 0), std::vector<std::string> {}) << "pixels added";
        }
    }
}

TEST(PlotReductionTest, TimeSeriesKeepsEveryColumnsExtremesAndAtMostFourPointsOfEach)
{
    for (const Series& s : TimeSeriesCases()) {
        for (const View& v : ViewsOf(s.x, s.y)) {
            SCOPED_TRACE(s.name + ", " + v.name);
            const auto kept = ReduceTimeSeries(s.x, s.y, v.viewport, v.begin, v.end);
            const std::set<std::uint32_t> keptSet(kept.begin(), kept.end());
            const PlotViewport& vp = v.viewport;
            const double scale = vp.width / (vp.xMax - vp.xMin);
            auto column = [&](std::size_t i) -> long long {
                const double xi = s.x.empty() ? i + 1.0 : s.x[i];
                if (!std::isfinite(xi) || !std::isfinite(s.y[i]))
                    return -3;
                if (xi < vp.xMin)
                    return -1;
                if (xi > vp.xMax)
                    return -2;
                return std::min(
                    static_cast<long long>((xi - vp.xMin) * scale), static_cast<long long>(vp.width - 1));
            };
            // Each run of rows in one column: its lowest and highest values
            // appear among the kept rows of that run, and no more than four
            // rows of it are kept.
            const std::size_t end = std::min(v.end, s.y.size());
            std::size_t runStart = v.begin;
            for (std::size_t i = v.begin; i <= end; ++i) {
                if (i < end && column(i) == column(runStart))
                    continue;
                if (runStart < i && column(runStart) >= 0) {
                    float low = s.y[runStart], high = s.y[runStart];
                    float keptLow = kInf, keptHigh = -kInf;
                    int keptCount = 0;
                    for (std::size_t r = runStart; r < i; ++r) {
                        low = std::min(low, s.y[r]);
                        high = std::max(high, s.y[r]);
                        if (keptSet.count(static_cast<std::uint32_t>(r))) {
                            keptLow = std::min(keptLow, s.y[r]);
                            keptHigh = std::max(keptHigh, s.y[r]);
                            ++keptCount;
                        }
                    }
                    EXPECT_EQ(keptLow, low) << "rows from " << runStart;
                    EXPECT_EQ(keptHigh, high) << "rows from " << runStart;
                    EXPECT_LE(keptCount, 4);
                    EXPECT_TRUE(keptSet.count(static_cast<std::uint32_t>(runStart)));
                    EXPECT_TRUE(keptSet.count(static_cast<std::uint32_t>(i - 1)));
                }
                runStart = i;
            }
        }
    }
}

TEST(PlotReductionTest, TimeSeriesOfAMillionRowsKeepsAFewPointsPerColumn)
{
    std::vector<float> y(1'000'000);
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = static_cast<float>(std::sin(i * 0.001) + (i % 2000 == 0 ? 10 : 0));
    const PlotViewport view { 1, 1e6, -2, 12, 800, 500 };
    const auto kept = ReduceTimeSeries({}, y, view);
    EXPECT_LE(kept.size(), 4u * 800);
    // Every one of the 500 spikes is drawn, though a pixel column holds
    // 1250 rows.
    std::size_t spikes = 0;
    for (const std::uint32_t i : kept)
        spikes += y[i] > 8;
    EXPECT_EQ(spikes, 500u);
}

std::vector<Series> XYCases()
{
    std::vector<Series> cases;
    {
        Series s { "loops that retrace", {}, {} };
        Loops(20000, 8, s.x, s.y);
        cases.push_back(s);
    }
    {
        // The same square three times over, each side walked in fine steps.
        Series s { "square walked three times", {}, {} };
        for (int lap = 0; lap < 3; ++lap) {
            for (int k = 0; k < 400; ++k) {
                const float t = k / 100.0f;
                const int side = k / 100;
                const float f = t - side;
                const float corners[][2] = { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } };
                s.x.push_back(corners[side][0] + (corners[side + 1][0] - corners[side][0]) * f);
                s.y.push_back(corners[side][1] + (corners[side + 1][1] - corners[side][1]) * f);
            }
        }
        cases.push_back(s);
    }
    cases.push_back({ "single point", { 1.0f }, { 2.0f } });
    cases.push_back(
        { "one place many times", std::vector<float>(500, 3.0f), std::vector<float>(500, -1.0f) });
    {
        Series s { "NaN and infinity gaps", {}, {} };
        Loops(5000, 3, s.x, s.y);
        for (int i = 1000; i < 1100; ++i)
            s.y[i] = kNaN;
        s.x[2000] = kNaN;
        s.x[3000] = kInf;
        s.y[4999] = kNaN;
        cases.push_back(s);
    }
    {
        // Long runs, which are passed over several rows at a time, broken by
        // NaN and infinities in their middle: a loop, a long excursion far
        // to the right (beyond the cut view), a long stay on one point.
        Series s { "gaps in long runs", {}, {} };
        Loops(1000, 2, s.x, s.y);
        for (int i = 0; i < 2000; ++i) {
            s.x.push_back(1000 + std::sin(i * 0.01f));
            s.y.push_back(std::cos(i * 0.013f));
        }
        s.x.resize(4000, 0.5f);
        s.y.resize(4000, 0.5f);
        s.x[1500] = kInf;
        s.y[1777] = kNaN;
        s.x[2500] = -kInf;
        s.y[2900] = kInf;
        s.x[3333] = kInf;
        s.y[3600] = kNaN;
        cases.push_back(s);
    }
    {
        // Jumps across the view from one side to another, which a merged run
        // outside must not hide.
        Series s { "jumps across", {}, {} };
        const float points[][2] = { { -50, 0 }, { -40, 1 }, { -45, -1 }, { 50, 0 }, { 45, 2 }, { 0, 80 },
            { 1, 70 }, { -60, -60 }, { 60, 60 }, { 0, 0 }, { 0.1f, 0.1f }, { -70, 5 } };
        for (const auto& p : points) {
            s.x.push_back(p[0]);
            s.y.push_back(p[1]);
        }
        cases.push_back(s);
    }
    {
        Series s { "noise", std::vector<float>(10000), std::vector<float>(10000) };
        std::mt19937 random(11);
        std::normal_distribution<float> normal(0, 1);
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            s.x[i] = normal(random);
            s.y[i] = normal(random);
        }
        cases.push_back(s);
    }
    return cases;
}

TEST(PlotReductionTest, XYDropsOnlyPointsWithinAPixelOfTheLastKept)
{
    for (const Series& s : XYCases()) {
        for (const View& v : ViewsOf(s.x, s.y)) {
            SCOPED_TRACE(s.name + ", " + v.name);
            const PlotViewport& vp = v.viewport;
            const auto kept = ReduceXY(s.x, s.y, vp, v.begin, v.end);
            ExpectWellFormed(s.x, s.y, kept, v.begin, v.end);

            // Every visible point left out lies within a pixel of the point
            // kept last before it.
            const double sx = vp.width / (vp.xMax - vp.xMin);
            const double sy = vp.height / (vp.yMax - vp.yMin);
            const std::set<std::uint32_t> keptSet(kept.begin(), kept.end());
            const std::size_t end = std::min(v.end, s.y.size());
            std::int64_t lastKept = -1;
            for (std::size_t i = v.begin; i < end; ++i) {
                if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) {
                    lastKept = -1;
                    continue;
                }
                if (keptSet.count(static_cast<std::uint32_t>(i))) {
                    lastKept = static_cast<std::int64_t>(i);
                    continue;
                }
                const bool visible
                    = s.x[i] >= vp.xMin && s.x[i] <= vp.xMax && s.y[i] >= vp.yMin && s.y[i] <= vp.yMax;
                if (!visible)
                    continue;
                ASSERT_GE(lastKept, 0) << "row " << i << " dropped with nothing kept before it";
                const double dx = (s.x[i] - s.x[lastKept]) * sx;
                const double dy = (s.y[i] - s.y[lastKept]) * sy;
                EXPECT_LT(dx * dx + dy * dy, 1.0)
                    << "row " << i << " dropped " << std::sqrt(dx * dx + dy * dy) << " pixels from row "
                    << lastKept;
            }

            // So the reduced curve lights the same pixels give or take one.
            Raster full(vp), reduced(vp);
            full.DrawAll(s.x, s.y, v.begin, v.end);
            reduced.Draw(s.x, s.y, kept);
            EXPECT_EQ(full.NotNear(reduced, 1), std::vector<std::string> {}) << "pixels lost";
            EXPECT_EQ(reduced.NotNear(full, 1), std::vector<std::string> {}) << "pixels added";
        }
    }
}

// Rows that each move about a pixel, inside the view, keep exactly the
// rows the rule keeps taken one at a time in double precision: a row a
// pixel or more from the last kept one, and the last of a piece, however
// near. Whole runs of rows a pixel or more apart are taken several at a
// time in single precision; steps within a hair of a pixel, and far from
// the origin where floats are coarse, show where that would differ.
TEST(PlotReductionTest, XYKeepsRowsAPixelApartAsTheRuleOneRowAtATime)
{
    struct Case {
        const char* name;
        double origin; // added to every value
        double low, high; // the length of a step, in pixels
        int nanEvery; // a NaN row every so many rows; 0: none
    };
    const Case cases[] = {
        { "steps of a pixel and a hair", 0, 1.0001, 1.0001, 0 },
        { "steps of a hair under a pixel", 0, 0.9999, 0.9999, 0 },
        { "steps about a pixel", 0, 0.995, 1.005, 0 },
        { "steps of a few pixels and less", 0, 0.3, 6, 0 },
        { "steps about a pixel, far from the origin", 4096, 0.99, 1.01, 0 },
        { "steps of a few pixels, broken by NaN", 0, 1.5, 40, 37 },
    };
    const PlotViewport unit { -1, 1, -1, 1, 800, 600 };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlotViewport view { c.origin + unit.xMin, c.origin + unit.xMax, c.origin + unit.yMin,
            c.origin + unit.yMax, unit.width, unit.height };
        const double sx = view.width / (view.xMax - view.xMin), sy = view.height / (view.yMax - view.yMin);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> length(c.low, c.high), angle(0, 2 * std::numbers::pi);
        std::vector<float> x, y;
        double px = 0, py = 0;
        for (int i = 0; i < 20000; ++i) {
            const double a = angle(random), step = length(random);
            // Turned back at the view's edges, so every row lies inside.
            px = std::clamp(px + step * std::cos(a) / sx, -0.9, 0.9);
            py = std::clamp(py + step * std::sin(a) / sy, -0.9, 0.9);
            const bool nan = c.nanEvery != 0 && i % c.nanEvery == c.nanEvery - 1;
            x.push_back(static_cast<float>(c.origin + px));
            y.push_back(nan ? kNaN : static_cast<float>(c.origin + py));
        }
        std::vector<std::uint32_t> expected;
        std::int64_t lastKept = -1, newest = -1;
        auto closePiece = [&] {
            if (newest >= 0 && newest != lastKept)
                expected.push_back(static_cast<std::uint32_t>(newest));
            lastKept = newest = -1;
        };
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (std::isnan(y[i])) {
                closePiece();
                if (!expected.empty() && expected.back() != kPlotBreak)
                    expected.push_back(kPlotBreak);
                continue;
            }
            newest = static_cast<std::int64_t>(i);
            const double dx = lastKept < 0 ? 0 : (static_cast<double>(x[i]) - x[lastKept]) * sx;
            const double dy = lastKept < 0 ? 0 : (static_cast<double>(y[i]) - y[lastKept]) * sy;
            if (lastKept < 0 || dx * dx + dy * dy >= 1.0) {
                expected.push_back(static_cast<std::uint32_t>(i));
                lastKept = newest;
            }
        }
        closePiece();
        if (!expected.empty() && expected.back() == kPlotBreak)
            expected.pop_back();
        const std::vector<std::uint32_t> kept = ReduceXY(x, y, view);
        ASSERT_EQ(kept.size(), expected.size());
        EXPECT_EQ(kept, expected);
        // Not an empty reduction that any rule would give.
        EXPECT_GT(kept.size(), 100u);
    }
}

TEST(PlotReductionTest, XYKeepsTheLinesIntoAndOutOfTheViewExactly)
{
    // Far outside and back: each crossing of the view's edge is drawn from
    // the very points of the series.
    const std::vector<float> x { 0, 0.2f, 500, 600, 700, 0.5f, -300, -400, 0.7f, 0.71f };
    const std::vector<float> y { 0, 0.1f, 0.5f, 900, 0.4f, 0.3f, 0.2f, -100, 0.6f, 0.6f };
    const PlotViewport view { -1, 1, -1, 1, 100, 100 };
    const std::vector<std::uint32_t> expected { 0, 1, 2, 4, 5, 6, 7, 8, 9 };
    EXPECT_EQ(ReduceXY(x, y, view), expected);
}

TEST(PlotReductionTest, XYOfDenseLoopsKeepsAboutOnePointPerPixelOfPath)
{
    std::vector<float> x, y;
    Loops(1'000'000, 20, x, y);
    const PlotViewport view { -3.2, 3.2, -3.2, 3.2, 600, 400 };
    const auto kept = ReduceXY(x, y, view);
    // Each cycle is less than 2 * (600 + 400) * 1.5 pixels long.
    EXPECT_LT(kept.size(), 20u * 3000);
    EXPECT_GT(kept.size(), 20u * 300);
}

TEST(PlotReductionTest, ViewsOfNoExtentAndEmptySeriesGiveNoCrash)
{
    const std::vector<float> y { 1, 2, 3, kNaN, 5 };
    const PlotViewport cases[] = {
        { 0, 0, 0, 0, 10, 10 },
        { 1, 0, 1, 0, 10, 10 },
        { kNaN, 1, 0, 1, 10, 10 },
        { 0, 10, 0, 10, 0, -5 },
    };
    for (const PlotViewport& view : cases) {
        ExpectWellFormed({}, y, ReduceTimeSeries({}, y, view), 0, kAll);
        ExpectWellFormed(y, y, ReduceXY(y, y, view), 0, kAll);
    }
    EXPECT_TRUE(ReduceTimeSeries({}, {}, PlotViewport {}).empty());
    EXPECT_TRUE(ReduceXY({}, {}, PlotViewport {}).empty());
    const std::vector<float> nans(10, kNaN);
    EXPECT_TRUE(ReduceTimeSeries({}, nans, PlotViewport {}).empty());
    EXPECT_TRUE(ReduceXY(nans, nans, PlotViewport {}).empty());
    // A range that starts past the end, or ends before it starts.
    EXPECT_TRUE(ReduceTimeSeries({}, y, PlotViewport {}, 9, 20).empty());
    EXPECT_TRUE(ReduceXY(y, y, PlotViewport {}, 4, 2).empty());
}

TEST(PlotReductionTest, ExtentLeavesOutNaNAndInfinities)
{
    const std::vector<float> v { kNaN, 3, -kInf, -2, 7.5f, kInf, kNaN };
    const struct {
        const char* name;
        std::size_t begin, end;
        bool empty;
        double min, max;
    } cases[] = {
        { "all", 0, kAll, false, -2, 7.5 },
        { "range", 1, 3, false, 3, 3 },
        { "only not-numbers", 5, 7, true, 0, 0 },
        { "past the end", 10, 20, true, 0, 0 },
        { "reversed", 4, 1, true, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PlotExtent e = ExtentOf(v, c.begin, c.end);
        EXPECT_EQ(e.empty, c.empty);
        if (!c.empty) {
            EXPECT_EQ(e.min, c.min);
            EXPECT_EQ(e.max, c.max);
        }
    }
}

// Over long runs too, taken eight at a time, and over points: a row's point
// widens the extents only when its x and its y are both finite.
TEST(PlotReductionTest, ExtentsOfLongRunsAndOfPointsMatchALookAtEveryRow)
{
    std::vector<float> x, y;
    for (int r = 0; r < 1003; ++r) {
        x.push_back(static_cast<float>((r * 37) % 101) - 50);
        y.push_back(static_cast<float>((r * 53) % 211) / 4);
    }
    // Beyond every other value, but each on a row whose other coordinate is
    // not drawn, so only ExtentOf of the one array sees them; and the
    // extremes of both in the last, partial run of eight.
    x[17] = 900;
    y[17] = kNaN;
    y[400] = -800;
    x[400] = kInf;
    x[1001] = -60;
    y[1002] = 99;
    const auto every = [](const std::vector<float>* a, const std::vector<float>* b, std::size_t begin,
                           std::size_t end) {
        PlotExtent e;
        for (std::size_t r = begin; r < end; ++r) {
            if (!std::isfinite((*a)[r]) || (b && !std::isfinite((*b)[r])))
                continue;
            const double v = (*a)[r];
            e = e.empty ? PlotExtent { v, v, false } : PlotExtent { std::min(e.min, v), std::max(e.max, v), false };
        }
        return e;
    };
    const auto same = [](const PlotExtent& a, const PlotExtent& b) {
        return a.empty == b.empty && (a.empty || (a.min == b.min && a.max == b.max));
    };
    for (const auto& [begin, end] : { std::pair<std::size_t, std::size_t> { 0, 1003 }, { 3, 1000 }, { 5, 12 },
             { 1001, 1003 }, { 400, 401 } }) {
        SCOPED_TRACE(std::to_string(begin) + ".." + std::to_string(end));
        EXPECT_TRUE(same(ExtentOf(x, begin, end), every(&x, nullptr, begin, end)));
        EXPECT_TRUE(same(ExtentOf(y, begin, end), every(&y, nullptr, begin, end)));
        const PlotPointsExtent points = ExtentOfPoints(x, y, begin, end);
        EXPECT_TRUE(same(points.x, every(&x, &y, begin, end)));
        EXPECT_TRUE(same(points.y, every(&y, &x, begin, end)));
    }
    EXPECT_EQ(ExtentOf(x).max, 900);
    EXPECT_EQ(ExtentOfPoints(x, y).x.max, 50);
    EXPECT_EQ(ExtentOfPoints(x, y).y.min, 0);
}

// Points no picture draws are counted, each once, by the worse of its x and
// y, in the rows asked for; the plot says how many and why.
TEST(PlotReductionTest, UndrawablePointsAreCountedByTheirReason)
{
    const std::vector<float> x { 1, kInf, 3, kNaN, 5, 6, -kInf };
    const std::vector<float> y { kNaN, 2, kNaN, 4, -kInf, 6, kNaN };
    const struct {
        const char* what;
        std::vector<float> x;
        std::size_t begin, end;
        std::size_t beyond, nan;
    } cases[] = {
        { "against the row number", {}, 0, kAll, 1, 3 },
        { "against x: a point beyond the range is that, whatever its other value", x, 0, kAll, 3, 3 },
        { "only the rows drawn", x, 2, 5, 1, 2 },
        { "no rows", x, 5, 5, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PlotUndrawable count = CountUndrawable(c.x, y, c.begin, c.end);
        EXPECT_EQ(count.beyondRange, c.beyond);
        EXPECT_EQ(count.notANumber, c.nan);
    }
    EXPECT_EQ(messages::UndrawnPoints(0, 0), "");
    EXPECT_EQ(messages::UndrawnPoints(3, 0), "単精度の範囲（±3.4e+38）を超える値の 3 点は描いていません");
    EXPECT_EQ(messages::UndrawnPoints(0, 2), "数値でない値の 2 点は描いていません");
    EXPECT_EQ(messages::UndrawnPoints(1, 2),
        "単精度の範囲（±3.4e+38）を超える値の 1 点と数値でない値の 2 点は描いていません");
}

TEST(PlotReductionTest, NiceTicks)
{
    const struct {
        double min, max;
        int maxTicks;
        double step;
        std::vector<double> values;
    } cases[] = {
        { 0, 10, 6, 2, { 0, 2, 4, 6, 8, 10 } },
        { 0, 10, 11, 1, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
        { 0, 1, 5, 0.5, { 0, 0.5, 1 } },
        { -3.7, 12.2, 8, 2, { -2, 0, 2, 4, 6, 8, 10, 12 } },
        { 10, 0, 6, 2, { 0, 2, 4, 6, 8, 10 } },
        { 0.1, 0.3, 3, 0.1, { 0.1, 0.2, 0.3 } },
        { 1e6, 5e6, 5, 1e6, { 1e6, 2e6, 3e6, 4e6, 5e6 } },
        { -0.004, 0.0031, 4, 0.002, { -0.004, -0.002, 0, 0.002 } },
        { 0, 10, 1, 20, { 0 } },
        { 3.1, 3.9, 2, 0.5, { 3.5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + " to " + std::to_string(c.max));
        const PlotTicks ticks = NiceTicks(c.min, c.max, c.maxTicks);
        EXPECT_DOUBLE_EQ(ticks.step, c.step);
        ASSERT_EQ(ticks.values.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(ticks.values[i], c.values[i], std::fabs(c.step) * 1e-9);
    }
}

TEST(PlotReductionTest, NiceTicksStayWithinTheirBoundsAndCount)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> exponent(-8, 12);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int n = 0; n < 2000; ++n) {
        const double scale = std::pow(10.0, exponent(random));
        const double a = unit(random) * scale, b = a + std::fabs(unit(random)) * scale;
        // With room for one tick only, a range may hold no nice multiple.
        const int maxTicks = 2 + n % 12;
        const PlotTicks ticks = NiceTicks(a, b, maxTicks);
        SCOPED_TRACE(std::to_string(a) + " to " + std::to_string(b));
        if (!(b > a)) {
            EXPECT_TRUE(ticks.values.empty());
            continue;
        }
        ASSERT_FALSE(ticks.values.empty());
        EXPECT_LE(ticks.values.size(), static_cast<std::size_t>(maxTicks));
        // 1, 2 or 5 times a power of ten.
        const double mantissa = ticks.step / std::pow(10.0, std::floor(std::log10(ticks.step) + 1e-12));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-9 || std::fabs(mantissa - 2) < 1e-9
            || std::fabs(mantissa - 5) < 1e-9)
            << ticks.step;
        for (std::size_t i = 0; i < ticks.values.size(); ++i) {
            EXPECT_GE(ticks.values[i], a);
            EXPECT_LE(ticks.values[i], b);
            if (i > 0) {
                EXPECT_NEAR(ticks.values[i] - ticks.values[i - 1], ticks.step, ticks.step * 1e-6);
            }
        }
        // A finer nice step would give too many: the one chosen is the finest.
        const double finer = ticks.step * (mantissa < 3 ? 0.5 : 0.4);
        EXPECT_GT(std::floor(b / finer + 1e-9) - std::ceil(a / finer - 1e-9) + 1, maxTicks);
    }
}

TEST(PlotReductionTest, NiceTicksOfNoRangeOrNoNumberAreNone)
{
    const struct {
        double min, max;
        int maxTicks;
    } cases[] = {
        { 5, 5, 4 },
        { std::nan(""), 1, 4 },
        { 0, std::numeric_limits<double>::infinity(), 4 },
        { -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(), 4 },
        { 0, 1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE(NiceTicks(c.min, c.max, c.maxTicks).values.empty()) << c.min << " " << c.max;
    // Far from zero, a range of a few units still gives distinct ticks in
    // order, and returns.
    const PlotTicks far = NiceTicks(1e17, 1e17 + 64, 4);
    EXPECT_FALSE(far.values.empty());
    EXPECT_TRUE(std::is_sorted(far.values.begin(), far.values.end()));
}

TEST(PlotReductionTest, TickLabels)
{
    const struct {
        double value, step;
        const char* label;
    } cases[] = {
        { 0, 0.5, "0" },
        { -0.0, 1, "0" },
        { 1e-17, 0.1, "0" },
        { 0.5, 0.5, "0.5" },
        { -1.5, 0.5, "-1.5" },
        { 0.3, 0.1, "0.3" },
        { 0.01, 0.01, "0.01" },
        { 0.004, 0.002, "0.004" },
        { 10, 2, "10" },
        { -2, 2, "-2" },
        { 100, 20, "100" },
        { 12345, 5, "12345" },
        { 1.5e6, 5e5, "1500000" },
        { 1e6, 1e6, "1.0e+06" },
        { 2.5e7, 5e6, "2.5e+07" },
        { -4e9, 1e9, "-4.0e+09" },
        { 3e-5, 1e-5, "3.0e-05" },
        { 1.25e-5, 5e-7, "1.25e-05" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickLabel(c.value, c.step), c.label) << c.value << " by " << c.step;
}

} // namespace
} // namespace quillon
