#include "CurveRaster.h"
#include "PlotData.h"
#include "PlotPicture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace quillon::plot {
namespace {

constexpr std::uint32_t kWhite = 0xffffffffu;
constexpr std::uint32_t kClear = 0;
constexpr std::uint32_t kGuard = 0x5a5a5a5au;

// Pixels with a margin of guard words around every row and above and below
// the picture, so that a write outside it shows.
class Pixels {
public:
    Pixels(int width, int height, std::uint32_t fill)
        : width_(width)
        , height_(height)
        , stride_(width + 2 * kMargin)
        , words_(static_cast<std::size_t>(stride_) * (height + 2 * kMargin), kGuard)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                At(x, y) = fill;
    }
    std::uint32_t& At(int x, int y)
    {
        return words_[static_cast<std::size_t>(y + kMargin) * stride_ + x + kMargin];
    }
    CurveRaster Raster(CurveRaster::Layering layering = CurveRaster::Layering::Over)
    {
        return CurveRaster(&At(0, 0), width_, height_, stride_, layering);
    }
    bool GuardsIntact() const
    {
        std::size_t inside = 0;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            const auto row = static_cast<int>(i / stride_) - kMargin;
            const auto column = static_cast<int>(i % stride_) - kMargin;
            if (row >= 0 && row < height_ && column >= 0 && column < width_)
                ++inside;
            else if (words_[i] != kGuard)
                return false;
        }
        return inside == static_cast<std::size_t>(width_) * height_;
    }
    // The largest difference of a channel between two pictures of one size.
    int MostDifferent(Pixels& other)
    {
        int most = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    most = std::max(most,
                        std::abs(static_cast<int>((At(x, y) >> shift) & 0xff)
                            - static_cast<int>((other.At(x, y) >> shift) & 0xff)));
        return most;
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    static constexpr int kMargin = 8;
    int width_, height_, stride_;
    std::vector<std::uint32_t> words_;
};

int Channel(std::uint32_t pixel, int shift)
{
    return static_cast<int>((pixel >> shift) & 0xff);
}

// A straight line walked in short steps, as a dense record's kept points
// lie, draws as the line itself: joints, which two segments cover, are
// neither darker nor left out (lighter), for thin lines and wide ones,
// across and steep, each way round.
TEST(CurveRasterTest, ALineWalkedInShortStepsIsDrawnAsTheStraightLine)
{
    struct Case {
        const char* name;
        double ax, ay, bx, by, width;
    };
    const Case cases[] = {
        { "thin, aslant", 10.3, 20.7, 180.2, 95.1, 1 },
        { "thin, steep, backwards", 150.6, 110.2, 120.1, 5.9, 1 },
        { "thin, level", 5.2, 40.5, 190.8, 40.5, 1 },
        { "under two pixels, aslant", 10.3, 20.7, 180.2, 95.1, 1.6 },
        { "wide, aslant", 10.3, 20.7, 180.2, 95.1, 3 },
        { "wide, steep, backwards", 150.6, 110.2, 120.1, 5.9, 2.5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels whole(200, 120, kWhite), walked(200, 120, kWhite);
        CurveRaster once = whole.Raster();
        once.Begin(0x1f4fbf, c.width);
        once.Segment(c.ax, c.ay, c.bx, c.by);
        once.End();
        CurveRaster inSteps = walked.Raster();
        inSteps.Begin(0x1f4fbf, c.width);
        const int steps = static_cast<int>(std::hypot(c.bx - c.ax, c.by - c.ay) / 1.3);
        for (int s = 0; s < steps; ++s) {
            const double t0 = static_cast<double>(s) / steps, t1 = static_cast<double>(s + 1) / steps;
            inSteps.Segment(c.ax + (c.bx - c.ax) * t0, c.ay + (c.by - c.ay) * t0, c.ax + (c.bx - c.ax) * t1,
                c.ay + (c.by - c.ay) * t1);
        }
        inSteps.End();
        EXPECT_LE(walked.MostDifferent(whole), 2);
        EXPECT_TRUE(walked.GuardsIntact());
    }
}

// Where a curve meets itself it is laid on once, as much as the segment
// that covers a pixel most; distinct curves still cover one another. Two
// lines along pixel boundaries cover the rows and the columns beside them by
// half: where they cross, a curve of both covers the pixels by half, two
// curves of one line each by three quarters, the second laid over the first.
TEST(CurveRasterTest, ACurveMeetingItselfIsLaidOnOnce)
{
    struct Case {
        const char* name;
        double width;
        bool oneCurve;
        int alpha; // at the crossing
    };
    const Case cases[] = {
        { "one thin curve", 1, true, 128 },
        { "two thin curves", 1, false, 192 },
        { "one wide curve, drawn by distance", 2, true, 255 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels pixels(40, 40, kClear);
        CurveRaster raster = pixels.Raster();
        raster.Begin(0x000000, c.width);
        // Each line retraced backwards and forwards: nothing darker.
        raster.Segment(5, 20, 35, 20);
        raster.Segment(35, 20, 5, 20);
        raster.Segment(5, 20, 35, 20);
        if (!c.oneCurve) {
            raster.End();
            raster.Begin(0x000000, c.width);
        }
        raster.Segment(20, 5, 20, 35);
        raster.Segment(20, 35, 20, 5);
        raster.End();
        EXPECT_NEAR(Channel(pixels.At(19, 19), 24), c.alpha, 1);
        // Away from the crossing, the lines as they are.
        EXPECT_NEAR(Channel(pixels.At(10, 19), 24), c.width < 2 ? 128 : 255, 1);
        EXPECT_NEAR(Channel(pixels.At(19, 30), 24), c.width < 2 ? 128 : 255, 1);
    }
}

// Curves laid under one another from the last to the first, on clear
// pixels then laid over the picture, cover one another as curves laid over
// one another in their order: the later one on top where they cross.
TEST(CurveRasterTest, CurvesLaidUnderInReverseCoverAsCurvesLaidOverInOrder)
{
    struct Line {
        std::uint32_t rgb;
        double width, ax, ay, bx, by;
    };
    const Line lines[] = { { 0xd02020, 1, 5.3, 5.7, 90.2, 50.1 }, { 0x1f4fbf, 1.5, 5.1, 50.4, 88.8, 4.6 },
        { 0x208a30, 3, 45.5, 2.5, 47.2, 58.3 } };
    Pixels inOrder(100, 60, kWhite), layer(100, 60, kClear);
    CurveRaster over = inOrder.Raster();
    for (const Line& l : lines) {
        over.Begin(l.rgb, l.width);
        over.Segment(l.ax, l.ay, l.bx, l.by);
        over.End();
    }
    CurveRaster under = layer.Raster(CurveRaster::Layering::Under);
    for (auto l = std::rbegin(lines); l != std::rend(lines); ++l) {
        under.Begin(l->rgb, l->width);
        under.Segment(l->ax, l->ay, l->bx, l->by);
        under.End();
    }
    // The layer over white: each channel is the layer's plus white where
    // the layer lets it through.
    Pixels laid(100, 60, kWhite);
    for (int y = 0; y < laid.Height(); ++y) {
        for (int x = 0; x < laid.Width(); ++x) {
            const std::uint32_t top = layer.At(x, y);
            const int through = 255 - Channel(top, 24);
            std::uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8)
                out |= static_cast<std::uint32_t>(Channel(top, shift) + through) << shift;
            laid.At(x, y) = out;
        }
    }
    EXPECT_LE(laid.MostDifferent(inOrder), 2);
    // Where the green crosses the red, green is on top.
    const std::uint32_t crossing = inOrder.At(46, 27);
    EXPECT_GT(Channel(crossing, 8), Channel(crossing, 16));
    EXPECT_TRUE(layer.GuardsIntact());
}

// A one-pixel line through pixel centres covers one row of pixels fully and
// none beside it; on a clear layer it leaves the colour, opaque, there and
// nothing elsewhere. A wide line is as thick as asked.
TEST(CurveRasterTest, LinesCoverAsManyPixelsAsTheyAreWide)
{
    struct Case {
        double width;
        int fullRows; // rows fully covered about the line
    };
    for (const Case c : { Case { 1, 1 }, Case { 3, 3 }, Case { 5, 5 } }) {
        SCOPED_TRACE(c.width);
        Pixels pixels(60, 40, kClear);
        CurveRaster raster = pixels.Raster();
        raster.Begin(0x208a30, c.width);
        raster.Segment(10.5, 20.5, 50.5, 20.5);
        raster.End();
        const int half = c.fullRows / 2;
        for (int y = 0; y < pixels.Height(); ++y) {
            const std::uint32_t middle = pixels.At(30, y);
            if (std::abs(y - 20) <= half)
                EXPECT_EQ(middle, 0xff208a30u) << "row " << y;
            else
                EXPECT_EQ(middle, kClear) << "row " << y;
        }
        // Nothing far beyond the ends.
        EXPECT_EQ(pixels.At(5, 20), kClear);
        EXPECT_EQ(pixels.At(56, 20), kClear);
    }
}

// Partly covered pixels mix the colour with what is there in proportion,
// and on a clear layer stay premultiplied: no channel above the alpha.
TEST(CurveRasterTest, PartCoverageMixesInProportion)
{
    // A line along a pixel boundary covers the two rows beside it by half.
    Pixels onWhite(40, 20, kWhite), onClear(40, 20, kClear);
    for (Pixels* pixels : { &onWhite, &onClear }) {
        CurveRaster raster = pixels->Raster();
        raster.Begin(0x000000, 1);
        raster.Segment(5, 10, 35, 10);
        raster.End();
    }
    for (const int y : { 9, 10 }) {
        const std::uint32_t grey = onWhite.At(20, y);
        EXPECT_NEAR(Channel(grey, 0), 128, 1);
        EXPECT_EQ(Channel(grey, 24), 255);
        const std::uint32_t half = onClear.At(20, y);
        EXPECT_NEAR(Channel(half, 24), 128, 1);
        EXPECT_EQ(half & 0xffffffu, 0u);
    }
    Pixels coloured(40, 20, kClear);
    CurveRaster raster = coloured.Raster();
    raster.Begin(0xd02020, 1);
    raster.Segment(5, 10, 35, 10);
    raster.Segment(7.3, 2.2, 30.6, 17.9);
    raster.End();
    for (int y = 0; y < coloured.Height(); ++y)
        for (int x = 0; x < coloured.Width(); ++x)
            for (const int shift : { 0, 8, 16 })
                ASSERT_LE(Channel(coloured.At(x, y), shift), Channel(coloured.At(x, y), 24)) << x << "," << y;
}

// Segments that run off the pixels, far or near, and dots at and beyond the
// edges draw what lies inside and write nothing outside.
TEST(CurveRasterTest, NothingIsWrittenOutsideThePixels)
{
    for (const double width : { 1.0, 2.0, 6.0 }) {
        SCOPED_TRACE(width);
        Pixels pixels(50, 30, kWhite);
        CurveRaster raster = pixels.Raster();
        raster.Begin(0x8040b0, width);
        raster.Segment(-20, -20, 70, 50);
        raster.Segment(-3, 15, 53, 15.5);
        raster.Segment(25, -4, 25.2, 34);
        raster.Segment(-1000, 5, -900, 6);
        raster.Segment(0, 0, 0, 0);
        raster.Segment(49.9, 29.9, 49.9, 29.9);
        raster.Segment(-0.6, 10, -0.6, 10);
        raster.End();
        EXPECT_TRUE(pixels.GuardsIntact());
        EXPECT_NE(pixels.At(25, 15), kWhite);
        EXPECT_NE(pixels.At(0, 0), kWhite);
        EXPECT_NE(pixels.At(49, 29), kWhite);
    }
}

// A dot of a thin line is a square as wide as the line, spread over the
// pixels it overlaps; of a wide line, a disc as wide.
TEST(CurveRasterTest, DotsHaveTheLinesWidth)
{
    Pixels thin(20, 20, kClear);
    CurveRaster raster = thin.Raster();
    raster.Begin(0x000000, 1);
    raster.Segment(10, 10, 10, 10);
    raster.End();
    int alpha = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            alpha += Channel(thin.At(x, y), 24);
    EXPECT_NEAR(alpha, 255, 3);
    EXPECT_NEAR(Channel(thin.At(9, 9), 24), 64, 1);

    // One and a half pixels wide: 2.25 pixels' worth.
    Pixels wider(20, 20, kClear);
    raster = wider.Raster();
    raster.Begin(0x000000, 1.5);
    raster.Segment(10.5, 10.5, 10.5, 10.5);
    raster.End();
    alpha = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            alpha += Channel(wider.At(x, y), 24);
    EXPECT_NEAR(alpha, 2.25 * 255, 5);
    EXPECT_EQ(Channel(wider.At(10, 10), 24), 255);

    Pixels wide(20, 20, kClear);
    raster = wide.Raster();
    raster.Begin(0x000000, 5);
    raster.Segment(10, 10, 10, 10);
    raster.End();
    EXPECT_EQ(Channel(wide.At(10, 10), 24), 255);
    EXPECT_EQ(Channel(wide.At(11, 10), 24), 255);
    EXPECT_EQ(Channel(wide.At(10, 15), 24), 0);
    EXPECT_EQ(Channel(wide.At(3, 10), 24), 0);
}

// The records a plot draws, as X-Y curves in a 300 x 200 view of [-1.2,
// 1.2] x [-1.2, 1.2], reduced for it.
struct Record {
    const char* name;
    std::vector<float> x, y;
};

std::vector<Record> Records()
{
    std::vector<Record> records;
    std::uint32_t state = 777;
    auto jitter = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / (1u << 24) - 0.5;
    };
    auto loop = [](double t, double noise, std::vector<float>& x, std::vector<float>& y) {
        x.push_back(static_cast<float>(std::sin(t)));
        y.push_back(static_cast<float>(0.9 * std::sin(t - 0.4) + noise));
    };
    Record smooth { "smooth loops", {}, {} };
    for (int r = 0; r < 20000; ++r)
        loop(2 * std::numbers::pi * r / 2000.0, 0, smooth.x, smooth.y);
    records.push_back(std::move(smooth));
    // 40 rows a loop, each 20 pixels or so from the last: every one kept,
    // each loop's segments drawn a hundred times over, either way round.
    Record retraced { "retraced loop", {}, {} };
    for (int r = 0; r < 4000; ++r) {
        const int at = r % 80 < 40 ? r % 80 : 79 - r % 80;
        loop(2 * std::numbers::pi * at / 40.0, 0, retraced.x, retraced.y);
    }
    records.push_back(std::move(retraced));
    Record noisy { "noisy loops", {}, {} };
    for (int r = 0; r < 20000; ++r)
        loop(2 * std::numbers::pi * r / 2000.0, 0.05 * jitter(), noisy.x, noisy.y);
    records.push_back(std::move(noisy));
    Record walk { "random walk", {}, {} };
    double wx = 0, wy = 0;
    for (int r = 0; r < 20000; ++r) {
        wx = std::clamp(wx + 0.02 * jitter(), -1.0, 1.0);
        wy = std::clamp(wy + 0.02 * jitter(), -1.0, 1.0);
        walk.x.push_back(static_cast<float>(wx));
        walk.y.push_back(static_cast<float>(wy));
    }
    records.push_back(std::move(walk));
    // A retraced loop broken by NaN rows, with lone points between breaks.
    Record broken { "retraced, with breaks", {}, {} };
    for (int r = 0; r < 4000; ++r) {
        loop(2 * std::numbers::pi * (r % 40) / 40.0, 0, broken.x, broken.y);
        if (r % 97 == 0 || r % 97 == 2)
            broken.y.back() = std::numeric_limits<float>::quiet_NaN();
    }
    records.push_back(std::move(broken));
    return records;
}

// Draws a record's kept points into the pixels, joined, a lone point
// between two breaks a dot.
void DrawRecord(Pixels& pixels, const Record& record, double width, bool passRepeats)
{
    const PlotViewport view { -1.2, 1.2, -1.2, 1.2, pixels.Width(), pixels.Height() };
    const std::vector<std::uint32_t> kept = ReduceXY(record.x, record.y, view);
    auto px
        = [&](std::uint32_t i) { return (record.x[i] - view.xMin) * view.width / (view.xMax - view.xMin); };
    auto py
        = [&](std::uint32_t i) { return (view.yMax - record.y[i]) * view.height / (view.yMax - view.yMin); };
    CurveRaster raster = pixels.Raster();
    raster.PassRepeats(passRepeats);
    raster.Begin(0x1f4fbf, width);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (kept[k] == kPlotBreak)
            continue;
        const bool joined = k > 0 && kept[k - 1] != kPlotBreak;
        const bool alone = !joined && (k + 1 == kept.size() || kept[k + 1] == kPlotBreak);
        if (joined)
            raster.Segment(px(kept[k - 1]), py(kept[k - 1]), px(kept[k]), py(kept[k]));
        else if (alone)
            raster.Segment(px(kept[k]), py(kept[k]), px(kept[k]), py(kept[k]));
    }
    raster.End();
}

// Passing over the segments a curve drew before gives the very pixels that
// drawing every one of them again gives, whatever the record; the pictures
// compared are not blank.
TEST(CurveRasterTest, SegmentsDrawnAgainArePassedOverWithoutChangingThePicture)
{
    for (const Record& record : Records()) {
        for (const double width : { 1.0, 1.6, 3.0 }) {
            SCOPED_TRACE(std::string(record.name) + ", width " + std::to_string(width));
            Pixels fast(300, 200, kWhite), every(300, 200, kWhite), blank(300, 200, kWhite);
            DrawRecord(fast, record, width, true);
            DrawRecord(every, record, width, false);
            // Exact end points are passed over, so no rounding is allowed.
            EXPECT_EQ(fast.MostDifferent(every), 0);
            EXPECT_GE(every.MostDifferent(blank), 200);
            EXPECT_TRUE(fast.GuardsIntact());
        }
    }
}

// Three X-Y curves of 60 rows a loop, gone round `laps` times.
struct Retraced {
    explicit Retraced(int laps)
    {
        for (int lap = 0; lap < laps; ++lap) {
            for (int r = 0; r < 60; ++r) {
                const double t = 2 * std::numbers::pi * r / 60;
                values[0].push_back(static_cast<float>(std::sin(t)));
                for (int k = 1; k < 4; ++k)
                    values[k].push_back(static_cast<float>((0.5 + 0.2 * k) * std::sin(t - 0.3 * k)));
            }
        }
        picture.mode = PlotMode::XY;
        picture.x = values[0];
        for (std::size_t k = 1; k < values.size(); ++k)
            picture.curves.push_back({ QStringLiteral("荷重%1").arg(k), values[k] });
        picture.view = DataRect { -1.2, 1.2, -1.2, 1.2 };
    }
    std::vector<std::vector<float>> values = std::vector<std::vector<float>>(4);
    PlotPicture picture;
};

// A record that retraces its loops hundreds of times, as a long cyclic test
// does, gives the very picture of the loops gone round twice (once would
// lack the line from the last row back to the first), on one thread and
// on two, with lines a pixel wide and wider: a loop is laid on once however
// often it is drawn.
TEST(CurveRasterTest, ARecordRetracedManyTimesDrawsAsItsLoopsGoneRoundTwice)
{
    const Retraced twice(2), many(300);
    PlotPicture empty = twice.picture;
    empty.curves.clear();
    for (const QSize size : { QSize(500, 400), QSize(1700, 1400) }) {
        for (const int threads : { 1, 2 }) {
            SCOPED_TRACE(std::to_string(size.width()) + " pixels, threads " + std::to_string(threads));
            auto paint = [&](const PlotPicture& picture) {
                QImage image(size, QImage::Format_RGB32);
                QPainter painter(&image);
                PaintPicture(painter, size, picture, threads);
                return image;
            };
            const QImage once = paint(twice.picture);
            EXPECT_TRUE(paint(many.picture) == once);
            EXPECT_FALSE(paint(empty) == once);
        }
    }
}

} // namespace
} // namespace quillon::plot
