#include "PlotPicture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace quillon::plot {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The first curve is drawn in blue, the second in red: on white, with the
// grey grid and black text, a pixel whose blue stands well above its red
// belongs to the first curve (or its legend sample).
bool FirstCurve(QRgb p)
{
    return qBlue(p) - qRed(p) > 40;
}

bool SecondCurve(QRgb p)
{
    return qRed(p) - qBlue(p) > 40 && qRed(p) - qGreen(p) > 40;
}

struct Point {
    double x, y;
};

// The series of a test and the picture drawing them, which only points
// into the series.
struct Plot {
    std::vector<float> x;
    std::vector<std::vector<float>> ys;
    PlotPicture picture;

    void Link()
    {
        picture.x = x;
        picture.curves.clear();
        for (std::size_t i = 0; i < ys.size(); ++i)
            picture.curves.push_back({ QStringLiteral("曲線%1").arg(i + 1), ys[i] });
    }
};

// Walks the corners in fine steps, `laps` times.
void Walk(const std::vector<Point>& corners, int stepsPerSide, int laps, std::vector<float>& x,
    std::vector<float>& y)
{
    for (int lap = 0; lap < laps; ++lap) {
        for (std::size_t c = 0; c + 1 < corners.size(); ++c) {
            for (int s = 0; s < stepsPerSide; ++s) {
                const double f = static_cast<double>(s) / stepsPerSide;
                x.push_back(static_cast<float>(corners[c].x + (corners[c + 1].x - corners[c].x) * f));
                y.push_back(static_cast<float>(corners[c].y + (corners[c + 1].y - corners[c].y) * f));
            }
        }
    }
    x.push_back(static_cast<float>(corners.back().x));
    y.push_back(static_cast<float>(corners.back().y));
}

// From data coordinates to the picture's, as the picture says it maps them.
class Map {
public:
    Map(const PlotPicture& picture, QSize size)
        : area_(PlotArea(picture, size))
        , view_(ShownView(picture, size))
    {
    }
    QPointF operator()(Point p) const
    {
        return { area_.x() + (p.x - view_.xMin) * area_.width() / (view_.xMax - view_.xMin),
            area_.y() + (view_.yMax - p.y) * area_.height() / (view_.yMax - view_.yMin) };
    }
    QRect Area() const { return area_; }

    // The legend sits in the top right corner of the plot area: the checks
    // of where lines lie leave that corner out.
    bool NearLegend(QPointF p) const
    {
        return p.x() > area_.center().x() && p.y() < area_.top() + area_.height() / 4.0;
    }

private:
    QRect area_;
    DataRect view_;
};

double DistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + t * d;
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

// Checks that the first curve's pixels lie on `path` and nowhere else: each
// point along it (every few pixels) has a curve pixel within a pixel, and
// every curve pixel of the picture is within two pixels of it, none outside
// the plot area.
void ExpectDrawnAlong(const QImage& image, const Map& map, const std::vector<Point>& path)
{
    std::vector<QPointF> mapped;
    for (const Point& p : path)
        mapped.push_back(map(p));
    for (std::size_t i = 0; i + 1 < mapped.size(); ++i) {
        const QPointF a = mapped[i], b = mapped[i + 1];
        const int samples = std::max(2, static_cast<int>(std::hypot(b.x() - a.x(), b.y() - a.y()) / 4));
        for (int s = 0; s <= samples; ++s) {
            const QPointF p = a + (b - a) * (static_cast<double>(s) / samples);
            if (map.NearLegend(p) || !QRectF(map.Area()).contains(p))
                continue;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx) {
                    const QPoint q(static_cast<int>(p.x()) + dx, static_cast<int>(p.y()) + dy);
                    found = image.rect().contains(q) && FirstCurve(image.pixel(q));
                }
            EXPECT_TRUE(found) << "no line at (" << p.x() << ", " << p.y() << ")";
        }
    }
    int stray = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!FirstCurve(image.pixel(x, y)))
                continue;
            const QPointF centre(x + 0.5, y + 0.5);
            if (map.NearLegend(centre) && map.Area().contains(x, y))
                continue;
            double nearest = std::numeric_limits<double>::infinity();
            for (std::size_t i = 0; i + 1 < mapped.size(); ++i)
                nearest = std::min(nearest, DistanceToSegment(centre, mapped[i], mapped[i + 1]));
            const bool inArea = map.Area().adjusted(-1, -1, 1, 1).contains(x, y);
            if ((nearest > 2.2 || !inArea) && ++stray <= 10)
                ADD_FAILURE() << "stray curve pixel at (" << x << ", " << y << "), " << nearest << " px off";
        }
    }
}

std::vector<Point> Square(double low, double high)
{
    return { { low, low }, { high, low }, { high, high }, { low, high }, { low, low } };
}

TEST(PlotPictureTest, LinesLieWhereTheDataSaysAndNowhereElse)
{
    struct Case {
        const char* name;
        Plot plot;
        std::vector<Point> path; // in data coordinates
        QSize size;
    };
    std::vector<Case> cases;
    {
        Case c { "falling diagonal", {}, { { 0, 100 }, { 100, 0 } }, { 400, 300 } };
        c.plot.ys.resize(1);
        Walk(c.path, 100, 1, c.plot.x, c.plot.ys[0]);
        c.plot.picture.mode = PlotMode::XY;
        c.plot.picture.view = DataRect { 0, 100, 0, 100 };
        cases.push_back(std::move(c));
    }
    {
        Case c { "square loop walked twice", {}, Square(20, 60), { 500, 400 } };
        c.plot.ys.resize(1);
        Walk(c.path, 300, 2, c.plot.x, c.plot.ys[0]);
        c.plot.picture.mode = PlotMode::XY;
        c.plot.picture.view = DataRect { 0, 100, 0, 100 };
        c.plot.picture.title = QStringLiteral("ループ");
        c.plot.picture.xTitle = QStringLiteral("載荷点変位 [mm]");
        c.plot.picture.yTitle = QStringLiteral("載荷点荷重 [kN]");
        cases.push_back(std::move(c));
    }
    {
        // A picture large enough for lines wider than a pixel.
        Case c { "square loop, wide lines", {}, Square(20, 60), { 1700, 1400 } };
        c.plot.ys.resize(1);
        Walk(c.path, 500, 2, c.plot.x, c.plot.ys[0]);
        c.plot.picture.mode = PlotMode::XY;
        c.plot.picture.view = DataRect { 0, 100, 0, 100 };
        cases.push_back(std::move(c));
    }
    {
        // Only the second square's rows are asked for: the first, larger
        // one must not show.
        Case c { "row range picks one loop", {}, Square(30, 50), { 400, 400 } };
        c.plot.ys.resize(1);
        Walk(Square(10, 90), 50, 1, c.plot.x, c.plot.ys[0]);
        c.plot.picture.firstRow = c.plot.x.size();
        Walk(c.path, 50, 1, c.plot.x, c.plot.ys[0]);
        c.plot.picture.endRow = c.plot.x.size();
        Walk(Square(5, 95), 50, 1, c.plot.x, c.plot.ys[0]);
        c.plot.picture.mode = PlotMode::XY;
        c.plot.picture.view = DataRect { 0, 100, 0, 100 };
        cases.push_back(std::move(c));
    }
    {
        // Against the row number: row r + 1 holds 1000 - r.
        Case c { "time series", {}, { { 1, 1000 }, { 1000, 1 } }, { 640, 480 } };
        c.plot.ys.push_back({});
        for (int r = 0; r < 1000; ++r)
            c.plot.ys[0].push_back(static_cast<float>(1000 - r));
        c.plot.picture.xTitle = QStringLiteral("行番号");
        cases.push_back(std::move(c));
    }
    {
        // Zoomed a million times into one long line: it still crosses the
        // view corner to corner.
        Case c { "deep zoom", {}, { { 499999, 499999 }, { 500001, 500001 } }, { 300, 300 } };
        c.plot.x = { 0, 1e6f };
        c.plot.ys = { { 0, 1e6f } };
        c.plot.picture.mode = PlotMode::XY;
        c.plot.picture.view = DataRect { 499999, 500001, 499999, 500001 };
        cases.push_back(std::move(c));
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plot.Link();
        const QImage image = RenderImage(c.plot.picture, c.size);
        ASSERT_EQ(image.size(), c.size);
        ExpectDrawnAlong(image, Map(c.plot.picture, c.size), c.path);
    }
}

TEST(PlotPictureTest, EveryOneRowSpikeReachesItsHeightAtEverySize)
{
    // 200,000 rows, most of them 0, a few single rows far up or down: at any
    // size many rows share a pixel column, and each spike must still show
    // at its full height, the picture being reduced anew for its own size.
    Plot plot;
    plot.ys = { std::vector<float>(200000, 0.0f) };
    const std::pair<std::size_t, float> spikes[]
        = { { 777, 90 }, { 50001, -80 }, { 123456, 60 }, { 199998, -95 } };
    for (const auto& [row, value] : spikes)
        plot.ys[0][row] = value;
    plot.picture.view = DataRect { 1, 200000, -100, 100 };
    plot.Link();
    for (const QSize size : { QSize(300, 200), QSize(1200, 800), QSize(3000, 2000) }) {
        SCOPED_TRACE(size.width());
        const QImage image = RenderImage(plot.picture, size);
        const Map map(plot.picture, size);
        for (const auto& [row, value] : spikes) {
            // The tip, a pixel short of it, lies on the curve.
            const QPointF tip = map({ static_cast<double>(row + 1), value * 0.99 });
            bool found = false;
            for (int dx = -1; dx <= 1; ++dx)
                found = found
                    || FirstCurve(image.pixel(static_cast<int>(tip.x()) + dx, static_cast<int>(tip.y())));
            EXPECT_TRUE(found) << "row " << row + 1;
        }
    }
}

TEST(PlotPictureTest, WholeViewHoldsEveryRowDrawnAndTheAreaLiesInsideThePicture)
{
    Plot plot;
    // Rows that are not drawn widen nothing: the one without x, the one
    // past the rows asked for.
    plot.x = { -3, 7, 2, kNaN, 100 };
    plot.ys = { { 10, 20, 15, 0, -500 }, { 12, 11, kNaN, 13, 1000 } };
    plot.picture.mode = PlotMode::XY;
    plot.picture.endRow = 4;
    plot.Link();
    const QSize sizes[] = { { 400, 300 }, { 1200, 800 }, { 120, 90 } };
    for (const QSize size : sizes) {
        const QRect area = PlotArea(plot.picture, size);
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(area)) << size.width();
        const DataRect whole = WholeView(plot.picture, size);
        EXPECT_LT(whole.xMin, -3);
        EXPECT_GT(whole.xMax, 7);
        EXPECT_LT(whole.yMin, 10);
        EXPECT_GT(whole.yMax, 20);
        // A small margin only: the data fills most of the area.
        EXPECT_GT(10 / (whole.xMax - whole.xMin), 0.85);
        EXPECT_GT(10 / (whole.yMax - whole.yMin), 0.85);
        const DataRect shown = ShownView(plot.picture, size);
        EXPECT_EQ(shown.xMin, whole.xMin);
        EXPECT_EQ(shown.yMax, whole.yMax);
    }

    // Against row numbers, the x axis runs over the rows drawn.
    Plot rows;
    rows.ys = { std::vector<float>(50, 1.0f) };
    rows.picture.firstRow = 10;
    rows.picture.endRow = 30;
    rows.Link();
    const DataRect whole = WholeView(rows.picture, { 400, 300 });
    EXPECT_LT(whole.xMin, 11);
    EXPECT_GT(whole.xMin, 10);
    EXPECT_GT(whole.xMax, 30);
    EXPECT_LT(whole.xMax, 31);
    EXPECT_LT(whole.yMin, 1);
    EXPECT_GT(whole.yMax, 1);
}

TEST(PlotPictureTest, EqualAspectDrawsASquareAsASquare)
{
    Plot plot;
    plot.ys.resize(1);
    Walk(Square(0, 10), 100, 1, plot.x, plot.ys[0]);
    plot.picture.mode = PlotMode::XY;
    plot.Link();
    const QSize size(700, 300);
    // The bounding box of the curve's pixels below the legend's corner.
    auto box = [&](const PlotPicture& picture) {
        const QImage image = RenderImage(picture, size);
        const Map map(picture, size);
        QRect bounds;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (FirstCurve(image.pixel(x, y)) && !map.NearLegend(QPointF(x, y)))
                    bounds |= QRect(x, y, 1, 1);
        return bounds;
    };
    const QRect stretched = box(plot.picture);
    EXPECT_GT(stretched.width(), stretched.height() * 3 / 2);

    plot.picture.equalAspect = true;
    const QRect square = box(plot.picture);
    EXPECT_NEAR(square.width(), square.height(), 3);
    const DataRect whole = WholeView(plot.picture, size);
    const QRect area = PlotArea(plot.picture, size);
    EXPECT_NEAR((whole.xMax - whole.xMin) / area.width(), (whole.yMax - whole.yMin) / area.height(), 1e-9);

    // A view asked for is widened the same way, about its centre.
    plot.picture.view = DataRect { 4, 6, 0, 10 };
    const DataRect shown = ShownView(plot.picture, size);
    EXPECT_NEAR((shown.xMin + shown.xMax) / 2, 5, 1e-9);
    EXPECT_NEAR(shown.yMin, 0, 1e-9);
    EXPECT_NEAR(shown.yMax, 10, 1e-9);
    EXPECT_NEAR((shown.xMax - shown.xMin) / area.width(), 10.0 / area.height(), 1e-9);
}

TEST(PlotPictureTest, TwoCurvesAreDrawnInTheirOwnColours)
{
    Plot plot;
    for (int r = 0; r < 200; ++r) {
        plot.ys.resize(2);
        plot.ys[0].push_back(-5);
        plot.ys[1].push_back(5);
    }
    plot.picture.view = DataRect { 0, 201, -10, 10 };
    plot.Link();
    const QSize size(400, 300);
    const QImage image = RenderImage(plot.picture, size);
    const Map map(plot.picture, size);
    const QPointF low = map({ 50, -5 }), high = map({ 50, 5 });
    auto anyNear = [&](QPointF p, bool (*test)(QRgb)) {
        for (int dy = -1; dy <= 1; ++dy)
            if (test(image.pixel(static_cast<int>(p.x()), static_cast<int>(p.y()) + dy)))
                return true;
        return false;
    };
    EXPECT_TRUE(anyNear(low, FirstCurve));
    EXPECT_FALSE(anyNear(low, SecondCurve));
    EXPECT_TRUE(anyNear(high, SecondCurve));
    EXPECT_FALSE(anyNear(high, FirstCurve));
}

// Overlays are drawn over the curves where their data coordinates say, in
// their colours, and those with a legend line get one: the loop analysis's
// envelope, its peaks, a cycle picked out.
TEST(PlotPictureTest, OverlaysAreDrawnOverTheCurvesWhereTheDataSays)
{
    Plot plot;
    plot.x = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    plot.ys = { { 0, 1, 0, 1, 0, 1, 0, 1, 0, 1 } };
    plot.Link();
    plot.picture.mode = PlotMode::XY;
    plot.picture.view = DataRect { -1, 10, -5, 5 };
    constexpr QRgb kGreen = 0x00c000, kPurple = 0x9000c0, kOrange = 0xff8000;
    plot.picture.overlays = {
        { PlotOverlay::Kind::Line, kGreen, { { 0, -3 }, { 9, -3 } }, 0, 0, 0, QStringLiteral("包絡線") },
        { PlotOverlay::Kind::Markers, kPurple, { { 4.5, 3 } }, 0, 0, 0, QString() },
        { PlotOverlay::Kind::Rows, kOrange, {}, 0, 4, 7, QStringLiteral("サイクル 2") },
    };
    const QSize size(600, 400);
    const QImage image = RenderImage(plot.picture, size).convertToFormat(QImage::Format_RGB32);
    const Map map(plot.picture, size);
    const auto colourNear = [&](Point p, QRgb colour) {
        const QPointF at = map(p);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if ((image.pixel(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy) & 0xffffff)
                    == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(colourNear({ 2, -3 }, kGreen));
    EXPECT_TRUE(colourNear({ 7, -3 }, kGreen));
    EXPECT_FALSE(colourNear({ 2, -1.5 }, kGreen));
    EXPECT_TRUE(colourNear({ 4.5 + 0.09, 3 }, kPurple) || colourNear({ 4.5 - 0.09, 3 }, kPurple));
    // Rows 5 to 7 of the curve (indices 4 to 6) are drawn again in orange;
    // the rest of the curve is not.
    EXPECT_TRUE(colourNear({ 5, 1 }, kOrange));
    EXPECT_TRUE(colourNear({ 4.5, 0.5 }, kOrange));
    EXPECT_FALSE(colourNear({ 1.5, 0.5 }, kOrange));
    EXPECT_FALSE(colourNear({ 8, 0 }, kOrange));
    const std::vector<QString> legend = LegendLines(plot.picture, size);
    EXPECT_EQ(legend,
        (std::vector<QString> {
            QStringLiteral("曲線1"), QStringLiteral("包絡線"), QStringLiteral("サイクル 2") }));
}

// The legend is as wide as its names: a short name is never cut (it was,
// by a pixel of hinting, at the default 1200 x 800), and only a name wider
// than a third of the plot area is shortened.
TEST(PlotPictureTest, TheLegendFitsItsNamesAndShortensOnlyVeryLongOnes)
{
    Plot plot;
    plot.ys = { { 1, 2, 3 }, { 3, 2, 1 } };
    plot.Link();
    const QString shortName = QStringLiteral("1: 載荷点荷重 [kN]");
    const QString longName = QStringLiteral("F2: ") + QString(80, QChar(u'長')) + QStringLiteral(" [mm]");
    plot.picture.curves[0].name = shortName;
    plot.picture.curves[1].name = longName;
    for (const QSize size : { QSize(1200, 800), QSize(640, 480), QSize(1600, 1000) }) {
        SCOPED_TRACE(size.width());
        const std::vector<QString> lines = LegendLines(plot.picture, size);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], shortName);
        EXPECT_NE(lines[1], longName);
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("F2: 長長")));
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…")));
    }
    // A name that fits a wide picture is shortened in a small one only.
    plot.picture.curves[1].name = QStringLiteral("F2: ") + QString(12, QChar(u'長'));
    EXPECT_EQ(LegendLines(plot.picture, QSize(1200, 800))[1], plot.picture.curves[1].name);
    EXPECT_NE(LegendLines(plot.picture, QSize(300, 200))[1], plot.picture.curves[1].name);
}

// Curves drawn on two threads give the picture drawn on one thread: one
// thread draws from the first curve on, the other from the last back onto a
// layer, each curve under the ones before it, laid over the first thread's.
// The later curves cover the earlier ones as they do drawn in their order,
// but for the rounding of colours blended in another order.
TEST(PlotPictureTest, CurvesDrawnOnTwoThreadsGiveThePictureDrawnOnOne)
{
    Plot plot;
    // Five curves of jumps across the whole area: every point is kept, some
    // 100,000 in all, and each curve covers the ones before it.
    std::uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    const std::size_t rows = 20'000;
    for (std::size_t r = 0; r < rows; ++r)
        plot.x.push_back(next());
    plot.ys.resize(5);
    for (auto& y : plot.ys)
        for (std::size_t r = 0; r < rows; ++r)
            y.push_back(next());
    plot.Link();
    plot.picture.mode = PlotMode::XY;
    plot.picture.view = DataRect { 0, 1, 0, 1 };

    // One size with lines a pixel wide, one with wider lines.
    for (const QSize size : { QSize(500, 400), QSize(1600, 1300) }) {
        SCOPED_TRACE(size.width());
        auto paint = [&](int threads) {
            QImage image(size, QImage::Format_RGB32);
            QPainter painter(&image);
            PaintPicture(painter, size, plot.picture, threads);
            return image;
        };
        const QImage layered = paint(2);
        const QImage inOrder = paint(1);
        int worst = 0; // the largest difference of a colour channel
        double total = 0; // of every channel of every pixel
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = layered.pixel(x, y), b = inOrder.pixel(x, y);
                for (const int d : { qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b) }) {
                    worst = std::max(worst, std::abs(d));
                    total += std::abs(d);
                }
            }
        }
        // Rounding only: a curve out of its place would differ by a good
        // part of 255 where the curves cross, here nearly everywhere.
        EXPECT_LE(worst, 8);
        const double mean = total / (3.0 * size.width() * size.height());
        EXPECT_LT(mean, 2.0);
        // And curves were drawn at all: the red one shows.
        int red = 0;
        for (int y = 0; y < size.height(); y += 3)
            for (int x = 0; x < size.width(); x += 3)
                red += SecondCurve(layered.pixel(x, y));
        EXPECT_GT(red, 0);
    }
}

TEST(PlotPictureTest, PicturesWithoutDrawableDataDrawAxesAndNoCurve)
{
    struct Case {
        const char* name;
        Plot plot;
    };
    std::vector<Case> cases;
    auto add
        = [&](const char* name, PlotMode mode, std::vector<float> x, std::vector<std::vector<float>> ys) {
              Case c { name, {} };
              c.plot.x = std::move(x);
              c.plot.ys = std::move(ys);
              c.plot.picture.mode = mode;
              cases.push_back(std::move(c));
              return &cases.back().plot.picture;
          };
    add("no curves", PlotMode::TimeSeries, {}, {});
    add("no curves, X-Y", PlotMode::XY, { 1, 2 }, {});
    add("empty series", PlotMode::TimeSeries, {}, { {} });
    add("NaN only", PlotMode::TimeSeries, {}, { std::vector<float>(1000, kNaN) });
    add("NaN only, X-Y", PlotMode::XY, std::vector<float>(10, 1.0f), { std::vector<float>(10, kNaN) });
    add("infinities only", PlotMode::XY, { kInf, -kInf, 1 }, { { 1, 2, kInf } });
    add("X-Y without an x series", PlotMode::XY, {}, { { 1, 2, 3 } });
    add("rows past the end", PlotMode::TimeSeries, {}, { { 1, 2, 3 } })->firstRow = 10;
    add("rows the wrong way round", PlotMode::XY, { 1, 2, 3 }, { { 1, 2, 3 } })->firstRow = 2;
    cases.back().plot.picture.endRow = 1;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.plot.Link();
        const QSize size(300, 200);
        const QImage image = RenderImage(c.plot.picture, size);
        ASSERT_EQ(image.size(), size);
        // Nothing to show gives the unit range (a time series keeps its
        // rows across).
        const DataRect whole = WholeView(c.plot.picture, size);
        EXPECT_EQ(whole.yMin, 0);
        EXPECT_EQ(whole.yMax, 1);
        if (c.plot.picture.mode == PlotMode::XY) {
            EXPECT_EQ(whole.xMin, 0);
            EXPECT_EQ(whole.xMax, 1);
        }
        const Map map(c.plot.picture, size);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!map.NearLegend(QPointF(x, y))) {
                    ASSERT_FALSE(FirstCurve(image.pixel(x, y))) << x << ", " << y;
                }
            }
        }
        // The frame is drawn all the same.
        EXPECT_EQ(image.pixel(map.Area().center().x(), map.Area().bottom() + 1), qRgb(0, 0, 0));
    }
}

TEST(PlotPictureTest, LonePointsAndFlatSeriesAreShown)
{
    struct Case {
        const char* name;
        PlotMode mode;
        std::vector<float> x, y;
        Point at;
    };
    const Case cases[] = {
        { "single row", PlotMode::XY, { 3 }, { 4 }, { 3, 4 } },
        { "a point between gaps", PlotMode::TimeSeries, {}, { kNaN, kNaN, 7, kNaN, kNaN }, { 3, 7 } },
        { "one value throughout", PlotMode::TimeSeries, {}, std::vector<float>(100, 2.5f), { 50, 2.5 } },
        { "one place throughout", PlotMode::XY, std::vector<float>(100, -1), std::vector<float>(100, 1),
            { -1, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plot plot;
        plot.x = c.x;
        plot.ys = { c.y };
        plot.picture.mode = c.mode;
        plot.Link();
        const QSize size(300, 200);
        const QImage image = RenderImage(plot.picture, size);
        const QPointF p = Map(plot.picture, size)({ c.at.x, c.at.y });
        bool found = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                found = found
                    || FirstCurve(image.pixel(static_cast<int>(p.x()) + dx, static_cast<int>(p.y()) + dy));
        EXPECT_TRUE(found);
    }
}

TEST(PlotPictureTest, ViewsWithoutExtentFallBackToTheWholeView)
{
    Plot plot;
    plot.x = { 0, 1, 2 };
    plot.ys = { { 5, 6, 7 } };
    plot.picture.mode = PlotMode::XY;
    plot.Link();
    const QSize size(300, 200);
    const DataRect whole = WholeView(plot.picture, size);
    const DataRect views[] = { { 1, 1, 0, 10 }, { 0, 10, 3, 2 }, { std::nan(""), 1, 0, 1 },
        { 0, std::numeric_limits<double>::infinity(), 0, 1 } };
    for (const DataRect& view : views) {
        plot.picture.view = view;
        const DataRect shown = ShownView(plot.picture, size);
        EXPECT_EQ(shown.xMin, whole.xMin);
        EXPECT_EQ(shown.xMax, whole.xMax);
        EXPECT_EQ(shown.yMin, whole.yMin);
        EXPECT_EQ(shown.yMax, whole.yMax);
        EXPECT_FALSE(RenderImage(plot.picture, size).isNull());
    }
}

Plot Diagonal()
{
    Plot plot;
    plot.ys.resize(1);
    // Beyond the view on both ends, which no picture may draw outside its
    // plot area (an SVG file is not cut by the painter's clipping).
    Walk({ { -50, 150 }, { 150, -50 } }, 1000, 1, plot.x, plot.ys[0]);
    plot.picture.mode = PlotMode::XY;
    plot.picture.view = DataRect { 0, 100, 0, 100 };
    plot.picture.title = QStringLiteral("試験体A");
    plot.picture.xTitle = QStringLiteral("載荷点変位 [mm]");
    plot.picture.yTitle = QStringLiteral("載荷点荷重 [kN]");
    plot.Link();
    return plot;
}

TEST(PlotPictureTest, ImagesHaveTheSizeAskedFor)
{
    const Plot plot = Diagonal();
    const QSize sizes[] = { { 1, 1 }, { 50, 40 }, { 400, 300 }, { 3000, 2000 } };
    for (const QSize size : sizes)
        EXPECT_EQ(RenderImage(plot.picture, size).size(), size);
    const QSize empty[] = { { 0, 0 }, { 0, 100 }, { -5, 10 } };
    for (const QSize size : empty)
        EXPECT_TRUE(RenderImage(plot.picture, size).isNull());
}

// The curves are drawn straight into an image of 32-bit pixels and through
// a layer into any other, or one of two pixels to a pixel of the picture (a
// high-resolution screen): every way gives the same picture.
TEST(PlotPictureTest, ImagesOfEveryKindShowTheSameCurves)
{
    const Plot plot = Diagonal();
    const QSize size(400, 300);
    auto paint = [&](QImage::Format format, qreal ratio) {
        QImage image(size * ratio, format);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        PaintPicture(painter, size, plot.picture);
        painter.end();
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage straight = paint(QImage::Format_RGB32, 1);
    for (const QImage::Format format : { QImage::Format_ARGB32, QImage::Format_RGB888 }) {
        SCOPED_TRACE(format);
        const QImage layered = paint(format, 1);
        int worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = straight.pixel(x, y), b = layered.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                    std::abs(qBlue(a) - qBlue(b)) });
            }
        EXPECT_LE(worst, 2);
    }

    // Twice as many pixels: the line runs corner to corner of the area, no
    // curve pixel lies far from it.
    const QImage sharp = paint(QImage::Format_ARGB32_Premultiplied, 2);
    const Map map(plot.picture, size);
    int onLine = 0;
    for (int y = 0; y < sharp.height(); ++y) {
        for (int x = 0; x < sharp.width(); ++x) {
            if (!FirstCurve(sharp.pixel(x, y)))
                continue;
            const QPointF p((x + 0.5) / 2, (y + 0.5) / 2);
            if (map.NearLegend(p) && map.Area().contains(p.toPoint()))
                continue;
            const double off = DistanceToSegment(p, map({ 0, 100 }), map({ 100, 0 }));
            ASSERT_LT(off, 1.5) << x << ", " << y;
            ++onLine;
        }
    }
    // Some two pixels across for each of the line's pixels along.
    EXPECT_GT(onLine, map.Area().width() * 2);
}

TEST(PlotPictureTest, SavesPngAndSvgThatReadBackAsTheSamePicture)
{
    const Plot plot = Diagonal();
    test::TempDir dir;
    const QSize size(480, 360);
    const std::vector<Point> path { { 0, 100 }, { 100, 0 } };
    const Map map(plot.picture, size);

    for (const char* name : { "plot.png", "PLOT2.PNG" }) {
        SCOPED_TRACE(name);
        const QString file = QString::fromStdString((dir / name).string());
        ASSERT_TRUE(SavePicture(plot.picture, size, file));
        QImage read(file, "PNG");
        ASSERT_EQ(read.size(), size);
        read = read.convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(read, RenderImage(plot.picture, size));
    }

    for (const char* name : { "plot.svg", "plot2.Svg" }) {
        SCOPED_TRACE(name);
        const QString file = QString::fromStdString((dir / name).string());
        ASSERT_TRUE(SavePicture(plot.picture, size, file));
        QSvgRenderer renderer(file);
        ASSERT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.viewBox(), QRect(QPoint(0, 0), size));
        // Drawn back, the SVG shows the line where the PNG does.
        QImage drawn(size, QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        renderer.render(&painter);
        painter.end();
        ExpectDrawnAlong(drawn, map, path);
    }

    // The same picture gives the same bytes, the texts kept as text.
    const QString first = QString::fromStdString((dir / "a.svg").string());
    const QString second = QString::fromStdString((dir / "b.svg").string());
    ASSERT_TRUE(SavePicture(plot.picture, size, first));
    ASSERT_TRUE(SavePicture(plot.picture, size, second));
    const std::string bytes = test::ReadFileBytes(dir / "a.svg");
    EXPECT_EQ(bytes, test::ReadFileBytes(dir / "b.svg"));
    EXPECT_NE(bytes.find(">載荷点変位"), std::string::npos);
    EXPECT_NE(bytes.find(">載荷点荷重"), std::string::npos);
    EXPECT_NE(bytes.find("<title>試験体A</title>"), std::string::npos);
}

TEST(PlotPictureTest, RefusesWhatItCannotWriteAndLeavesTheOldFile)
{
    const Plot plot = Diagonal();
    test::TempDir dir;
    test::WriteFileBytes(dir / "old.png", "old picture");
    const struct {
        const char* name;
        const char* file;
        QSize size;
    } cases[] = {
        { "no known extension", "plot.jpg", { 100, 100 } },
        { "no extension", "plot", { 100, 100 } },
        { "no such folder", "missing/plot.png", { 100, 100 } },
        { "empty size over an old file", "old.png", { 0, 100 } },
        { "too large to hold over an old file", "old.png", { 1 << 20, 1 << 20 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SavePicture(plot.picture, c.size, QString::fromStdString((dir / c.file).string())));
    }
    EXPECT_EQ(test::ReadFileBytes(dir / "old.png"), "old picture");
    EXPECT_EQ(dir.Entries(), std::vector<std::string> { "old.png" });
}

} // namespace
} // namespace quillon::plot
