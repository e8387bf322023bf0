#include "LoopAnalysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillon {

namespace {

// How many rows pass between two reports of progress.
constexpr std::size_t kProgressRows = std::size_t { 1 } << 16;

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

bool Finite(float x, float y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// The rows of one cycle and what is worked out along them.
struct CycleRows {
    std::span<const float> x;
    std::span<const float> y;
    std::size_t first; // array indices, both included
    std::size_t last;
};

// The X where Y first crosses zero in rows [from, last], linear between the
// rows (a row where Y is zero gives its own X); rows that take no part are
// passed over.
std::optional<double> ZeroCrossing(const CycleRows& rows, std::size_t from)
{
    bool havePrevious = false;
    double px = 0, py = 0;
    for (std::size_t i = from; i <= rows.last; ++i) {
        if (!Finite(rows.x[i], rows.y[i]))
            continue;
        const double cx = rows.x[i];
        const double cy = rows.y[i];
        if (cy == 0)
            return cx;
        if (havePrevious && (py < 0) != (cy < 0))
            return px + (0 - py) * (cx - px) / (cy - py);
        havePrevious = true;
        px = cx;
        py = cy;
    }
    return std::nullopt;
}

LoopCycle Measure(const CycleRows& rows)
{
    LoopCycle cycle;
    cycle.firstRow = rows.first + 1;
    cycle.lastRow = rows.last + 1;
    std::size_t positive = rows.last + 1; // none found yet
    std::size_t negative = rows.last + 1;
    bool havePrevious = false;
    double px = 0, py = 0;
    for (std::size_t i = rows.first; i <= rows.last; ++i) {
        if (!Finite(rows.x[i], rows.y[i])) {
            // The step into and out of a row without a number is left out.
            havePrevious = false;
            continue;
        }
        const double cx = rows.x[i];
        const double cy = rows.y[i];
        if (positive > rows.last || cx > rows.x[positive])
            positive = i;
        if (negative > rows.last || cx < rows.x[negative])
            negative = i;
        if (havePrevious)
            cycle.energy += (py + cy) / 2 * (cx - px);
        havePrevious = true;
        px = cx;
        py = cy;
    }
    if (positive > rows.last) {
        cycle.xPeakPositive = cycle.yPeakPositive = cycle.xPeakNegative = cycle.yPeakNegative = kNoValue;
        return cycle;
    }
    cycle.xPeakPositive = rows.x[positive];
    cycle.yPeakPositive = rows.y[positive];
    cycle.xPeakNegative = rows.x[negative];
    cycle.yPeakNegative = rows.y[negative];
    if (cycle.xPeakPositive != cycle.xPeakNegative)
        cycle.secantStiffness
            = (cycle.yPeakPositive - cycle.yPeakNegative) / (cycle.xPeakPositive - cycle.xPeakNegative);
    cycle.residualPositive = ZeroCrossing(rows, positive);
    cycle.residualNegative = ZeroCrossing(rows, negative);
    const double strain
        = cycle.xPeakPositive * cycle.yPeakPositive / 2 + cycle.xPeakNegative * cycle.yPeakNegative / 2;
    if (strain != 0)
        cycle.damping = cycle.energy / (2 * std::numbers::pi * strain);
    return cycle;
}

// The envelope's points on one side: the origin and the peaks that pass
// every earlier cycle's peak on that side by more than the band.
std::vector<LoopPoint> EnvelopePoints(const std::vector<LoopCycle>& cycles, double band, bool positive)
{
    std::vector<LoopPoint> points { LoopPoint { 0, 0 } };
    double reached = -std::numeric_limits<double>::infinity(); // in the side's direction
    for (const LoopCycle& cycle : cycles) {
        const double x = positive ? cycle.xPeakPositive : cycle.xPeakNegative;
        const double y = positive ? cycle.yPeakPositive : cycle.yPeakNegative;
        if (!std::isfinite(x))
            continue;
        const double outward = positive ? x : -x;
        if (outward > 0 && outward > reached + band)
            points.push_back({ x, y });
        reached = std::max(reached, outward);
    }
    std::stable_sort(points.begin() + 1, points.end(),
        [](const LoopPoint& a, const LoopPoint& b) { return std::fabs(a.x) < std::fabs(b.x); });
    return points;
}

// Linear between two points of the envelope: the displacement where the
// load reaches `load` on the way from a to b.
double DisplacementAt(const LoopPoint& a, const LoopPoint& b, double load)
{
    return b.y == a.y ? b.x : a.x + (load - a.y) * (b.x - a.x) / (b.y - a.y);
}

} // namespace

EnvelopeSide EvaluateEnvelope(std::vector<LoopPoint> points)
{
    EnvelopeSide side;
    side.points = points;
    // The negative side is evaluated as its mirror image, and its loads and
    // displacements given back their sign.
    double sign = 1;
    for (const LoopPoint& p : points)
        if (p.x != 0) {
            sign = p.x < 0 ? -1 : 1;
            break;
        }
    for (LoopPoint& p : points)
        p = { std::fabs(p.x), std::fabs(p.y) };
    if (points.size() < 2)
        return side;

    std::size_t peak = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].y > points[peak].y)
            peak = i;
    const double pmax = points[peak].y;
    if (!(pmax > 0))
        return side;

    const double elasticLoad = 0.4 * pmax;
    double elasticDisplacement = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].y >= elasticLoad) {
            elasticDisplacement = DisplacementAt(points[i - 1], points[i], elasticLoad);
            break;
        }
    if (!(elasticDisplacement > 0))
        return side;
    const double ke = elasticLoad / elasticDisplacement;

    // du, and the envelope's load there.
    double du = points.back().x;
    double loadAtDu = points.back().y;
    std::size_t lastWhole = points.size() - 1; // the last point at or before du
    for (std::size_t i = peak + 1; i < points.size(); ++i)
        if (points[i].y <= 0.8 * pmax) {
            du = DisplacementAt(points[i - 1], points[i], 0.8 * pmax);
            loadAtDu = 0.8 * pmax;
            lastWhole = i - 1;
            break;
        }
    double area = 0;
    for (std::size_t i = 1; i <= lastWhole; ++i)
        area += (points[i - 1].y + points[i].y) / 2 * (points[i].x - points[i - 1].x);
    area += (points[lastWhole].y + loadAtDu) / 2 * (du - points[lastWhole].x);

    const double discriminant = du * du - 2 * area / ke;
    side.yieldFromPeak = discriminant < 0;
    const double py = side.yieldFromPeak ? 0.85 * pmax : ke * (du - std::sqrt(discriminant));
    const double dy = py / ke;

    side.evaluated = true;
    side.peakLoad = sign * pmax;
    side.peakDisplacement = sign * points[peak].x;
    side.elasticStiffness = ke;
    side.ultimateDisplacement = sign * du;
    side.area = area;
    side.yieldLoad = sign * py;
    side.yieldDisplacement = sign * dy;
    side.ductility = dy > 0 ? du / dy : 0;
    return side;
}

LoopAnalysis AnalyseLoops(std::span<const float> x, std::span<const float> y, std::size_t begin,
    std::size_t end, std::optional<double> band, const Progress& progress)
{
    LoopAnalysis analysis;
    end = std::min({ end, x.size(), y.size() });
    begin = std::min(begin, end);
    const std::uint64_t total = end - begin;
    // Three passes: the band, the boundaries, the cycles.
    const auto report = [&](std::size_t pass, std::size_t row) {
        if (!progress || (row - begin) % kProgressRows != 0)
            return true;
        return progress(pass * total / 3 + (row - begin) / 3, total);
    };

    if (band) {
        analysis.band = *band;
    } else {
        double largest = 0;
        for (std::size_t i = begin; i < end; ++i) {
            if (!report(0, i)) {
                analysis.cancelled = true;
                return analysis;
            }
            if (std::isfinite(x[i]))
                largest = std::max(largest, static_cast<double>(std::fabs(x[i])));
        }
        analysis.band = 0.01 * largest;
    }
    const double limit = analysis.band;

    std::vector<std::size_t> boundaries;
    if (begin < end && std::isfinite(x[begin]) && std::fabs(x[begin]) <= limit)
        boundaries.push_back(begin);
    bool below = false;
    for (std::size_t i = begin; i < end; ++i) {
        if (!report(1, i)) {
            analysis.cancelled = true;
            return analysis;
        }
        const float v = x[i];
        if (!std::isfinite(v))
            continue;
        if (v < -limit) {
            below = true;
        } else if (below && v >= 0) {
            boundaries.push_back(i);
            below = false;
        }
    }

    double cumulative = 0;
    for (std::size_t k = 0; k + 1 < boundaries.size(); ++k) {
        if (progress && !progress(2 * total / 3 + (boundaries[k] - begin) / 3, total)) {
            analysis.cancelled = true;
            return analysis;
        }
        LoopCycle cycle = Measure({ x, y, boundaries[k], boundaries[k + 1] });
        cycle.number = static_cast<int>(k) + 1;
        cumulative += cycle.energy;
        cycle.cumulativeEnergy = cumulative;
        analysis.cycles.push_back(cycle);
    }
    analysis.positive = EvaluateEnvelope(EnvelopePoints(analysis.cycles, limit, true));
    analysis.negative = EvaluateEnvelope(EnvelopePoints(analysis.cycles, limit, false));
    if (progress)
        progress(total, total);
    return analysis;
}

} // namespace quillon
