#include "ReadoutGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

using quillon::plot::DataRect;
using quillon::plot::PlotMode;
using quillon::plot::PlotPicture;

namespace {

// The readout's rule, looking at every point drawn: the nearest closer than
// the reach, the first curve's and then the first row's of equally near ones.
std::optional<ReadoutGrid::Point> EveryPoint(const PlotPicture& picture, QSize size, QPointF at, double reach)
{
    const QRect area = quillon::plot::PlotArea(picture, size);
    const DataRect shown = quillon::plot::ShownView(picture, size);
    const quillon::plot::DrawnRows drawn(picture, size);
    double best = reach * reach;
    std::optional<ReadoutGrid::Point> nearest;
    for (std::size_t k = 0; k < picture.curves.size(); ++k) {
        for (const std::uint32_t row : drawn.Of(k)) {
            if (row == quillon::kPlotBreak)
                continue;
            const QPointF p = ReadoutGrid::Place(area, shown, picture, { k, row });
            const double d = (p.x() - at.x()) * (p.x() - at.x()) + (p.y() - at.y()) * (p.y() - at.y());
            if (d < best) {
                best = d;
                nearest = ReadoutGrid::Point { k, row };
            }
        }
    }
    return nearest;
}

} // namespace

// Filed by place, the points give the readout the very point that looking
// at every one of them gives, ties included: a loop retraced exactly puts
// the same point on the same pixel once a cycle, and two curves can meet.
TEST(ReadoutGridTest, TheNearestPointIsTheOneEveryPointGivesForEveryKindOfPicture)
{
    std::mt19937 random(11);
    std::vector<float> x, retraced, noisy, copy;
    std::normal_distribution<float> noise(0, 0.05f);
    for (int r = 0; r < 20000; ++r) {
        const double t = 2 * 3.14159265358979 * (r % 200) / 200.0;
        x.push_back(static_cast<float>(std::sin(t)));
        retraced.push_back(static_cast<float>(std::sin(t - 0.4)));
        noisy.push_back(static_cast<float>(std::sin(t - 0.4)) + noise(random));
    }
    copy = retraced;
    copy[5000] = std::nanf("");

    struct Case {
        const char* name;
        PlotMode mode;
        bool zoomed;
    };
    for (const Case& c : { Case { "X-Y whole", PlotMode::XY, false }, Case { "X-Y zoomed", PlotMode::XY, true },
             Case { "time series", PlotMode::TimeSeries, false } }) {
        PlotPicture picture;
        picture.mode = c.mode;
        if (c.mode == PlotMode::XY)
            picture.x = x;
        // The third curve lies on the first, so equally near points of
        // different curves abound.
        picture.curves = { { QStringLiteral("a"), retraced }, { QStringLiteral("b"), noisy },
            { QStringLiteral("c"), copy } };
        if (c.zoomed)
            picture.view = DataRect { 0.2, 0.6, -0.2, 0.4 };
        const QSize size(640, 480);
        const ReadoutGrid grid(picture, size, 24);
        const QRect area = quillon::plot::PlotArea(picture, size);
        std::uniform_int_distribution<int> across(area.left() - 30, area.right() + 30);
        std::uniform_int_distribution<int> down(area.top() - 30, area.bottom() + 30);
        int named = 0;
        for (int i = 0; i < 300; ++i) {
            const QPointF at(across(random), down(random));
            const std::optional<ReadoutGrid::Point> expected = EveryPoint(picture, size, at, 24);
            const std::optional<ReadoutGrid::Point> found = grid.Nearest(picture, at);
            ASSERT_EQ(found.has_value(), expected.has_value()) << c.name << " at " << at.x() << "," << at.y();
            if (expected) {
                ++named;
                EXPECT_EQ(found->curve, expected->curve) << c.name << " at " << at.x() << "," << at.y();
                EXPECT_EQ(found->row, expected->row) << c.name << " at " << at.x() << "," << at.y();
            }
        }
        // The pointers fell near curves often enough to try the rule.
        EXPECT_GT(named, 50) << c.name;
    }
}
