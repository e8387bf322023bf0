// The loops of a cyclic test, worked out by hand from their definitions:
// an elastic-perfectly-plastic spring, an envelope with every corner a
// sample, an ellipse, a noisy loading history of growing amplitudes.
#include "LoopAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace quillon {
namespace {

struct Record {
    std::vector<float> x;
    std::vector<float> y;
};

// A spring of stiffness 10 kN/mm that yields at 100 kN, led through the
// displacements of `path` in steps of 1 mm.
Record ElasticPlasticSpring(const std::vector<int>& path)
{
    constexpr double kStiffness = 10;
    constexpr double kYield = 100;
    Record record;
    double plastic = 0;
    int at = path.front();
    const auto add = [&](int d) {
        double force = kStiffness * (d - plastic);
        if (force > kYield) {
            plastic = d - kYield / kStiffness;
            force = kYield;
        } else if (force < -kYield) {
            plastic = d + kYield / kStiffness;
            force = -kYield;
        }
        record.x.push_back(static_cast<float>(d));
        record.y.push_back(static_cast<float>(force));
    };
    add(at);
    for (std::size_t i = 1; i < path.size(); ++i)
        while (at != path[i]) {
            at += path[i] > at ? 1 : -1;
            add(at);
        }
    return record;
}

TEST(LoopAnalysisTest, AnElasticPlasticSpringTwiceThroughItsAmplitude)
{
    const Record spring = ElasticPlasticSpring({ 0, 40, -40, 0, 40, -40, 0 });
    const LoopAnalysis loops = AnalyseLoops(spring.x, spring.y);
    ASSERT_FALSE(loops.cancelled);
    EXPECT_DOUBLE_EQ(loops.band, 0.4); // 1 % of 40 mm
    ASSERT_EQ(loops.cycles.size(), 2u);

    // The first cycle runs from row 1 to the return to zero (row 161),
    // where the second begins; both end where the record ends.
    const LoopCycle& first = loops.cycles[0];
    const LoopCycle& second = loops.cycles[1];
    EXPECT_EQ(first.firstRow, 1u);
    EXPECT_EQ(first.lastRow, 161u);
    EXPECT_EQ(second.firstRow, 161u);
    EXPECT_EQ(second.lastRow, spring.x.size());

    EXPECT_EQ(second.number, 2);
    EXPECT_DOUBLE_EQ(second.xPeakPositive, 40);
    EXPECT_DOUBLE_EQ(second.yPeakPositive, 100);
    EXPECT_DOUBLE_EQ(second.xPeakNegative, -40);
    EXPECT_DOUBLE_EQ(second.yPeakNegative, -100);
    EXPECT_DOUBLE_EQ(second.energy, 12000);
    ASSERT_TRUE(
        second.secantStiffness && second.damping && second.residualPositive && second.residualNegative);
    EXPECT_DOUBLE_EQ(*second.secantStiffness, 2.5);
    EXPECT_NEAR(*second.damping, 0.477465, 5e-7); // 12000 / (2 pi (2000 + 2000))
    EXPECT_DOUBLE_EQ(*second.residualPositive, 30);
    EXPECT_DOUBLE_EQ(*second.residualNegative, -30);
    EXPECT_DOUBLE_EQ(second.cumulativeEnergy, first.energy + second.energy);
}

TEST(LoopAnalysisTest, TheEnvelopeIsEvaluatedOnBothSidesWithTheirSigns)
{
    const std::vector<LoopPoint> positive { { 0, 0 }, { 10, 40 }, { 20, 70 }, { 40, 100 }, { 60, 80 } };
    std::vector<LoopPoint> negative;
    for (const LoopPoint& p : positive)
        negative.push_back({ -p.x, -p.y });
    const struct {
        const char* side;
        std::vector<LoopPoint> points;
        double sign;
    } sides[] = { { "positive", positive, 1 }, { "negative", negative, -1 } };
    for (const auto& s : sides) {
        SCOPED_TRACE(s.side);
        const EnvelopeSide e = EvaluateEnvelope(s.points);
        ASSERT_TRUE(e.evaluated);
        EXPECT_DOUBLE_EQ(e.peakLoad, s.sign * 100);
        EXPECT_DOUBLE_EQ(e.peakDisplacement, s.sign * 40);
        EXPECT_DOUBLE_EQ(e.elasticStiffness, 4);
        EXPECT_DOUBLE_EQ(e.ultimateDisplacement, s.sign * 60);
        EXPECT_DOUBLE_EQ(e.area, 4250);
        EXPECT_NEAR(e.yieldLoad, s.sign * 86.377, 5e-4);
        EXPECT_NEAR(e.yieldDisplacement, s.sign * 21.594, 5e-4);
        EXPECT_NEAR(e.ductility, 2.7785, 5e-5);
        EXPECT_FALSE(e.yieldFromPeak);
    }
}

TEST(LoopAnalysisTest, EnvelopesThatNeverFallOrRiseLateAreStillEvaluated)
{
    const struct {
        const char* what;
        std::vector<LoopPoint> points;
        double du, area, yieldLoad;
        bool fromPeak;
    } cases[] = {
        // Never falls to 80 kN: du is the last point.
        { "never falls", { { 0, 0 }, { 10, 40 }, { 40, 100 }, { 60, 95 } }, 60, 200 + 2100 + 1950,
            4 * (60 - std::sqrt(3600 - 2 * 4250 / 4.0)), false },
        // A load that rises above the elastic line late: du^2 < 2A/Ke, so
        // Py is 0.85 Pmax.
        { "rises late", { { 0, 0 }, { 10, 40 }, { 12, 100 }, { 13, 100 } }, 13, 200 + 140 + 100, 85, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const EnvelopeSide e = EvaluateEnvelope(c.points);
        ASSERT_TRUE(e.evaluated);
        EXPECT_DOUBLE_EQ(e.elasticStiffness, 4);
        EXPECT_DOUBLE_EQ(e.ultimateDisplacement, c.du);
        EXPECT_DOUBLE_EQ(e.area, c.area);
        EXPECT_NEAR(e.yieldLoad, c.yieldLoad, 1e-9);
        EXPECT_DOUBLE_EQ(e.yieldDisplacement, e.yieldLoad / 4);
        EXPECT_DOUBLE_EQ(e.ductility, c.du / e.yieldDisplacement);
        EXPECT_EQ(e.yieldFromPeak, c.fromPeak);
    }
    // Nothing beyond the origin: nothing to evaluate.
    EXPECT_FALSE(EvaluateEnvelope({ { 0, 0 } }).evaluated);
    EXPECT_FALSE(EvaluateEnvelope({ { 0, 0 }, { 10, 0 } }).evaluated);
}

// x = a sin t, y = b sin(t + phi): a loop of area pi a b sin phi.
TEST(LoopAnalysisTest, TheEnergyOfAnEllipseIsItsArea)
{
    constexpr double a = 25, b = 80, phi = 0.6;
    constexpr int perCycle = 200;
    Record ellipse;
    for (int i = 0; i <= 3 * perCycle; ++i) {
        // Every cycle starts at exactly t = 0, where x is exactly zero.
        const double t = 2 * std::numbers::pi * (i % perCycle) / perCycle;
        ellipse.x.push_back(static_cast<float>(a * std::sin(t)));
        ellipse.y.push_back(static_cast<float>(b * std::sin(t + phi)));
    }
    const LoopAnalysis loops = AnalyseLoops(ellipse.x, ellipse.y);
    ASSERT_EQ(loops.cycles.size(), 3u);
    const double area = std::numbers::pi * a * b * std::sin(phi);
    for (const LoopCycle& cycle : loops.cycles)
        EXPECT_NEAR(cycle.energy, area, 0.0002 * area) << "cycle " << cycle.number;
}

// Ten amplitudes growing by 1.4, two cycles each, with noise of +-1 % of
// the first amplitude: the band keeps the noise from making reversals.
Record GrowingHistory(double noise, unsigned seed)
{
    Record record;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    constexpr double first = 5;
    double amplitude = first;
    for (int level = 0; level < 10; ++level, amplitude *= 1.4)
        for (int repeat = 0; repeat < 2; ++repeat)
            for (int i = 0; i < 100; ++i) {
                const double t = 2 * std::numbers::pi * i / 100;
                const double x = amplitude * std::sin(t) + (i == 0 ? 0 : jitter(random));
                record.x.push_back(static_cast<float>(x));
                record.y.push_back(static_cast<float>(3 * x + 10 * std::cos(t)));
            }
    record.x.push_back(0);
    record.y.push_back(10);
    return record;
}

TEST(LoopAnalysisTest, NoiseWithinTheBandMakesNoCycles)
{
    for (const unsigned seed : { 1u, 2u, 3u }) {
        SCOPED_TRACE(seed);
        const Record history = GrowingHistory(0.05, seed);
        const LoopAnalysis loops = AnalyseLoops(history.x, history.y);
        EXPECT_EQ(loops.cycles.size(), 20u);
        // The envelope: the origin and the first cycle of each amplitude.
        EXPECT_EQ(loops.positive.points.size(), 11u);
        EXPECT_EQ(loops.negative.points.size(), 11u);
    }
    // Noise of a tenth of the first amplitude is still well within the
    // default band (1 % of the largest amplitude, 1.03); without a band it
    // makes reversals that are none.
    const Record noisy = GrowingHistory(0.5, 1);
    EXPECT_EQ(AnalyseLoops(noisy.x, noisy.y).cycles.size(), 20u);
    EXPECT_GT(AnalyseLoops(noisy.x, noisy.y, 0, noisy.x.size(), 0.0).cycles.size(), 20u);
}

TEST(LoopAnalysisTest, ARowRangeAnalysesItsRowsOnly)
{
    const Record spring = ElasticPlasticSpring({ 0, 40, -40, 0, 40, -40, 0 });
    const LoopAnalysis whole = AnalyseLoops(spring.x, spring.y);
    ASSERT_EQ(whole.cycles.size(), 2u);
    // Rows 161 to the end, as the row numbers count them: the second cycle.
    const LoopAnalysis part = AnalyseLoops(spring.x, spring.y, 160, spring.x.size(), whole.band);
    ASSERT_EQ(part.cycles.size(), 1u);
    LoopCycle expected = whole.cycles[1];
    expected.number = 1;
    expected.cumulativeEnergy = expected.energy;
    EXPECT_EQ(part.cycles[0], expected);
}

// Rows without a number take no part, and the cycles' energies still add up
// to the integral over the rows from the first boundary to the last.
TEST(LoopAnalysisTest, RowsWithoutANumberArePassedOver)
{
    Record spring = ElasticPlasticSpring({ 0, 40, -40, 0, 40, -40, 0 });
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    spring.y[50] = kNaN;
    spring.x[100] = std::numeric_limits<float>::infinity();
    const LoopAnalysis loops = AnalyseLoops(spring.x, spring.y);
    ASSERT_EQ(loops.cycles.size(), 2u);
    double integral = 0;
    for (std::size_t i = loops.cycles.front().firstRow; i < loops.cycles.back().lastRow; ++i) {
        const std::size_t a = i - 1, b = i;
        if (std::isfinite(spring.x[a]) && std::isfinite(spring.y[a]) && std::isfinite(spring.x[b])
            && std::isfinite(spring.y[b]))
            integral += (double(spring.y[a]) + spring.y[b]) / 2 * (double(spring.x[b]) - spring.x[a]);
    }
    EXPECT_NEAR(loops.cycles.back().cumulativeEnergy, integral, 1e-9 * std::fabs(integral));
    EXPECT_DOUBLE_EQ(loops.cycles[1].energy, 12000); // the second cycle has no gap
}

TEST(LoopAnalysisTest, ARecordWithoutAFullCycleHasNone)
{
    const std::vector<float> x { 0, 5, 10, 5, 0 };
    const std::vector<float> y { 0, 1, 2, 1, 0 };
    const LoopAnalysis loops = AnalyseLoops(x, y);
    EXPECT_TRUE(loops.cycles.empty());
    EXPECT_FALSE(loops.positive.evaluated);
    EXPECT_TRUE(AnalyseLoops({}, {}).cycles.empty());
}

TEST(LoopAnalysisTest, ProgressCanStopTheAnalysis)
{
    std::vector<float> x(300000), y(300000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<float>(std::sin(i * 0.01));
        y[i] = x[i];
    }
    int calls = 0;
    const LoopAnalysis stopped = AnalyseLoops(
        x, y, 0, x.size(), std::nullopt, [&](std::uint64_t, std::uint64_t) { return ++calls < 3; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.cycles.empty());
}

} // namespace
} // namespace quillon
