#include "PlotPicture.h"

#include "CurveRaster.h"

#include <QColor>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSaveFile>
#include <QStringList>
#ifdef QUILLON_PLOT_SVG
#include <QSvgGenerator>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>

namespace quillon::plot {

namespace {

// The space left around the data in WholeView, as a part of its span.
constexpr double kDataMargin = 0.03;

// Japanese axis titles and legends need a font that has the glyphs: the
// proportional gothics of Linux and Windows first, so that one face draws a
// whole text instead of a fallback glyph by glyph.
const QStringList& FontFamilies()
{
    static const QStringList families { "IPAPGothic", "Noto Sans CJK JP", "Yu Gothic UI", "Meiryo UI",
        "Meiryo", "MS PGothic", "IPAGothic", "DejaVu Sans", "Arial" };
    return families;
}

// Dark enough to show as a one-pixel line on white, and told apart from
// their neighbours in the list.
constexpr QRgb kCurveColours[]
    = { 0x1f4fbf, 0xd02020, 0x208a30, 0xe07800, 0x8040b0, 0x8a5a2a, 0xd040a0, 0x108a8a, 0x909010, 0x606060 };

constexpr QRgb kBackground = 0xffffff;
constexpr QRgb kGridColour = 0xdcdcdc;
constexpr QRgb kFrameColour = 0x000000;

struct Rows {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The rows drawn: the asked range cut to the longest series there is.
Rows RowsOf(const PlotPicture& picture)
{
    std::size_t rows = 0;
    for (const PlotCurve& curve : picture.curves)
        rows = std::max(rows, curve.y.size());
    if (!picture.x.empty() || picture.mode == PlotMode::XY)
        rows = std::min(rows, picture.x.size());
    const std::size_t end = std::min(picture.endRow, rows);
    return { std::min(picture.firstRow, end), end };
}

bool Usable(const DataRect& r)
{
    return std::isfinite(r.xMin) && std::isfinite(r.xMax) && std::isfinite(r.yMin) && std::isfinite(r.yMax)
        && std::isfinite(r.xMax - r.xMin) && std::isfinite(r.yMax - r.yMin) && r.xMax > r.xMin
        && r.yMax > r.yMin;
}

// An axis's range from the data's extent: a margin around it, and a span
// around a single value.
void AxisRange(PlotExtent extent, double& min, double& max)
{
    if (extent.empty) {
        min = 0;
        max = 1;
        return;
    }
    double low = extent.min;
    double high = extent.max;
    if (!(high > low)) {
        const double half = std::max(std::fabs(low) * 0.05, 0.5);
        low -= half;
        high += half;
    }
    const double margin = (high - low) * kDataMargin;
    min = low - margin;
    max = high + margin;
    if (!std::isfinite(max - min)) {
        // Values near the end of the float range: no margin then.
        min = extent.min;
        max = extent.max;
    }
}

// Grows `extent` by the points of a curve that are drawn: both coordinates
// finite, so that a row without its x widens nothing.
void AddDrawnPoints(
    std::span<const float> x, std::span<const float> y, Rows rows, PlotExtent& xs, PlotExtent& ys)
{
    float xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
    bool any = false;
    for (std::size_t i = rows.begin; i < std::min(rows.end, y.size()); ++i) {
        const float xi = x[i];
        const float yi = y[i];
        if (!std::isfinite(xi) || !std::isfinite(yi))
            continue;
        if (!any) {
            xLow = xHigh = xi;
            yLow = yHigh = yi;
            any = true;
            continue;
        }
        xLow = std::min(xLow, xi);
        xHigh = std::max(xHigh, xi);
        yLow = std::min(yLow, yi);
        yHigh = std::max(yHigh, yi);
    }
    if (!any)
        return;
    auto merge = [](PlotExtent& e, double low, double high) {
        e = e.empty ? PlotExtent { low, high, false }
                    : PlotExtent { std::min(e.min, low), std::max(e.max, high), false };
    };
    merge(xs, xLow, xHigh);
    merge(ys, yLow, yHigh);
}

DataRect DataBounds(const PlotPicture& picture)
{
    const Rows rows = RowsOf(picture);
    PlotExtent xs;
    PlotExtent ys;
    if (picture.x.empty()) {
        // Against the row number (an X-Y picture without x draws nothing).
        if (picture.mode == PlotMode::TimeSeries) {
            if (rows.end > rows.begin)
                xs = { static_cast<double>(rows.begin + 1), static_cast<double>(rows.end), false };
            for (const PlotCurve& curve : picture.curves) {
                const PlotExtent e = ExtentOf(curve.y, rows.begin, rows.end);
                if (!e.empty)
                    ys = ys.empty ? e
                                  : PlotExtent { std::min(ys.min, e.min), std::max(ys.max, e.max), false };
            }
        }
    } else {
        for (const PlotCurve& curve : picture.curves)
            AddDrawnPoints(picture.x, curve.y, rows, xs, ys);
    }
    DataRect r;
    AxisRange(xs, r.xMin, r.xMax);
    AxisRange(ys, r.yMin, r.yMax);
    return r;
}

// Widens the rectangle about its centre so that a data unit is as many
// pixels long across as up.
DataRect EqualAspect(DataRect r, QRect area)
{
    const double w = std::max(area.width(), 1);
    const double h = std::max(area.height(), 1);
    const double unit = std::max((r.xMax - r.xMin) / w, (r.yMax - r.yMin) / h);
    const double cx = (r.xMin + r.xMax) / 2;
    const double cy = (r.yMin + r.yMax) / 2;
    DataRect e { cx - unit * w / 2, cx + unit * w / 2, cy - unit * h / 2, cy + unit * h / 2 };
    return Usable(e) ? e : r;
}

DataRect FitToArea(const PlotPicture& picture, DataRect r, QRect area)
{
    return picture.mode == PlotMode::XY && picture.equalAspect ? EqualAspect(r, area) : r;
}

// Text sizes grow with the picture, so that an export at three times the
// window's size looks like the window, not like a stamp.
int FontPixels(QSize size)
{
    return std::clamp(std::min(size.width(), size.height()) / 55, 11, 48);
}

QFont PictureFont(int pixels, bool bold = false)
{
    QFont font;
    font.setFamilies(FontFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Texts are measured as a picture of pixels draws them. Measured for the
// screen instead, a font's hinted widths can differ by a pixel or two from
// the widths it is drawn with, and a legend sized to its text then cut the
// text's end off.
QFontMetrics Measured(const QFont& font)
{
    static const QImage device(1, 1, QImage::Format_RGB32);
    return QFontMetrics(font, &device);
}

int MaxTicks(int pixels, int pixelsPerTick)
{
    return std::max(2, pixels / std::max(pixelsPerTick, 1));
}

// Where everything goes in a picture of one size.
struct Layout {
    int fontPixels = 11;
    QFont font;
    QFont titleFont;
    int pad = 5;
    int tickLength = 4;
    QRect area;
};

// `view` is the rectangle asked for before equal aspect, whose y labels the
// left margin must hold.
Layout LayOut(const PlotPicture& picture, QSize size, const DataRect& view)
{
    Layout layout;
    layout.fontPixels = FontPixels(size);
    layout.font = PictureFont(layout.fontPixels);
    layout.titleFont = PictureFont(layout.fontPixels * 6 / 5, true);
    layout.pad = std::max(layout.fontPixels / 2, 3);
    layout.tickLength = std::max(layout.fontPixels / 3, 3);
    const QFontMetrics metrics = Measured(layout.font);
    const QFontMetrics titleMetrics = Measured(layout.titleFont);
    const int lineHeight = metrics.height();

    const int top
        = layout.pad + (picture.title.isEmpty() ? lineHeight / 2 : titleMetrics.height() + layout.pad);
    const int bottom = layout.tickLength + lineHeight + layout.pad
        + (picture.xTitle.isEmpty() ? 0 : lineHeight + layout.pad);
    const int areaHeight = size.height() - top - bottom;

    // The y labels' width depends on the ticks, which depend on the height
    // only; equal aspect can widen the range a little, and one figure of
    // slack keeps the wider labels that may give inside the picture.
    const PlotTicks ticks = NiceTicks(view.yMin, view.yMax, MaxTicks(areaHeight, lineHeight * 2));
    int labelWidth = 0;
    for (const double value : ticks.values)
        labelWidth = std::max(
            labelWidth, metrics.horizontalAdvance(QString::fromStdString(TickLabel(value, ticks.step))));
    labelWidth += metrics.horizontalAdvance(QStringLiteral("0"));
    const int left = layout.pad + (picture.yTitle.isEmpty() ? 0 : lineHeight + layout.pad) + labelWidth
        + layout.tickLength + layout.pad / 2;
    // The last x label is centred on the right edge and sticks out by half.
    const int right = layout.pad + metrics.horizontalAdvance(QStringLiteral("-0.00e+00")) / 2;

    layout.area = QRect(left, top, std::max(size.width() - left - right, 1), std::max(areaHeight, 1));
    return layout;
}

// From data coordinates to the picture's, y growing downwards there.
class Mapping {
public:
    Mapping(const DataRect& view, QRect area)
        : x0_(view.xMin)
        , y1_(view.yMax)
        , left_(area.x())
        , top_(area.y())
        , sx_(area.width() / (view.xMax - view.xMin))
        , sy_(area.height() / (view.yMax - view.yMin))
        , area_(area)
    {
    }
    double X(double x) const { return left_ + (x - x0_) * sx_; }
    double Y(double y) const { return top_ + (y1_ - y) * sy_; }
    QRect Area() const { return area_; }
    // The same onto a layer of the area's pixels, `ratio` of them to a
    // pixel of the picture.
    Mapping OntoLayer(double ratio) const
    {
        Mapping layer = *this;
        layer.left_ = layer.top_ = 0;
        layer.sx_ *= ratio;
        layer.sy_ *= ratio;
        return layer;
    }

private:
    double x0_, y1_, left_, top_, sx_, sy_;
    QRect area_;
};

// Cuts the segment a-b to the rectangle (Liang and Barsky's parametric
// clipping); false when nothing of it is inside. Raster painting takes
// coordinates as fixed-point numbers, so a point a million pixels outside,
// as a deep zoom gives, must never reach the painter.
bool ClipSegment(QPointF& a, QPointF& b, const QRectF& r)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    double t0 = 0;
    double t1 = 1;
    const double p[] = { -dx, dx, -dy, dy };
    const double q[] = { a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y() };
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF start = a;
    if (t0 > 0)
        a = QPointF(start.x() + t0 * dx, start.y() + t0 * dy);
    if (t1 < 1)
        b = QPointF(start.x() + t1 * dx, start.y() + t1 * dy);
    return true;
}

// Draws one reduced curve: the kept points joined, a lone point between two
// breaks as a dot, everything cut to `guard`.
void DrawCurve(QPainter& painter, const Mapping& map, std::span<const float> x, std::span<const float> y,
    const std::vector<std::uint32_t>& kept, const QRectF& guard)
{
    std::vector<QPointF> line;
    line.reserve(std::min<std::size_t>(kept.size(), 1 << 16));
    auto flush = [&] {
        // A piece that never leaves its place (a series standing still) is
        // a line of no length, which the painter leaves out: a dot. Kept
        // points lie a pixel apart, so only a short line can be one.
        if (line.size() >= 2 && line.size() <= 8) {
            const auto [left, right] = std::minmax_element(
                line.begin(), line.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
            const auto [top, bottom] = std::minmax_element(
                line.begin(), line.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
            if (right->x() - left->x() < 0.5 && bottom->y() - top->y() < 0.5) {
                painter.drawPoint(line.front());
                line.clear();
            }
        }
        if (line.size() >= 2)
            painter.drawPolyline(line.data(), static_cast<int>(line.size()));
        line.clear();
    };
    auto point = [&](std::uint32_t i) {
        return QPointF(map.X(x.empty() ? static_cast<double>(i) + 1 : x[i]), map.Y(y[i]));
    };
    std::size_t pieceStart = 0;
    for (std::size_t k = 0; k <= kept.size(); ++k) {
        if (k < kept.size() && kept[k] != kPlotBreak)
            continue;
        // kept[pieceStart, k) is one unbroken piece.
        if (k - pieceStart == 1) {
            const QPointF p = point(kept[pieceStart]);
            if (guard.contains(p))
                painter.drawPoint(p);
        }
        QPointF previous = k > pieceStart ? point(kept[pieceStart]) : QPointF();
        bool previousInside = guard.contains(previous);
        for (std::size_t j = pieceStart + 1; j < k; ++j) {
            const QPointF next = point(kept[j]);
            const bool nextInside = guard.contains(next);
            QPointF a = previous;
            QPointF b = next;
            previous = next;
            const bool cut = !(previousInside && nextInside);
            previousInside = nextInside;
            if (cut && !ClipSegment(a, b, guard)) {
                flush();
                continue;
            }
            if (line.empty() || line.back() != a) {
                flush();
                line.push_back(a);
            }
            line.push_back(b);
            if (b != next)
                flush();
        }
        flush();
        pieceStart = k + 1;
    }
}

QColor CurveColour(std::size_t i)
{
    return QColor::fromRgb(kCurveColours[i % std::size(kCurveColours)]);
}

// A curve reduced for the viewport from the full series.
std::vector<std::uint32_t> ReduceCurve(
    const PlotPicture& picture, const PlotViewport& viewport, Rows rows, std::size_t i)
{
    const std::span<const float> y = picture.curves[i].y;
    return picture.mode == PlotMode::XY ? ReduceXY(picture.x, y, viewport, rows.begin, rows.end)
                                        : ReduceTimeSeries(picture.x, y, viewport, rows.begin, rows.end);
}

// Draws curves [first, last) in their colours, in order, each reduced just
// before it is drawn.
void DrawKeptCurves(QPainter& painter, const PlotPicture& picture, const Mapping& map,
    const PlotViewport& viewport, Rows rows, std::size_t first, std::size_t last, double penWidth)
{
    // Cut to the area itself: an SVG file keeps no clipping of the painter's.
    const QRectF guard(map.Area());
    for (std::size_t i = first; i < last; ++i) {
        QPen pen(CurveColour(i), penWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        DrawCurve(
            painter, map, picture.x, picture.curves[i].y, ReduceCurve(picture, viewport, rows, i), guard);
    }
}

// Draws one reduced curve into `raster`, whose pixels `layer` maps onto:
// the kept points joined, a lone point between two breaks as a dot, every
// segment cut to `guard` (the pixels and a line's width around them).
void RasterCurve(CurveRaster& raster, const Mapping& layer, std::span<const float> x,
    std::span<const float> y, const std::vector<std::uint32_t>& kept, const QRectF& guard)
{
    auto point = [&](std::uint32_t i) {
        return QPointF(layer.X(x.empty() ? static_cast<double>(i) + 1 : x[i]), layer.Y(y[i]));
    };
    const double left = guard.left(), right = guard.right(), top = guard.top(), bottom = guard.bottom();
    auto inside
        = [&](QPointF p) { return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom; };
    std::size_t pieceStart = 0;
    for (std::size_t k = 0; k <= kept.size(); ++k) {
        if (k < kept.size() && kept[k] != kPlotBreak)
            continue;
        // kept[pieceStart, k) is one unbroken piece.
        if (k == pieceStart)
            continue;
        QPointF previous = point(kept[pieceStart]);
        bool previousInside = inside(previous);
        if (k - pieceStart == 1 && previousInside)
            raster.Segment(previous.x(), previous.y(), previous.x(), previous.y());
        for (std::size_t j = pieceStart + 1; j < k; ++j) {
            QPointF a = previous;
            QPointF b = point(kept[j]);
            previous = b;
            const bool nextInside = inside(b);
            const bool whole = previousInside && nextInside;
            previousInside = nextInside;
            if (whole || ClipSegment(a, b, guard))
                raster.Segment(a.x(), a.y(), b.x(), b.y());
        }
        pieceStart = k + 1;
    }
}

// Pixels the curves are drawn into: the plot area's, `ratio` of them to a
// pixel of the picture.
struct AreaPixels {
    std::uint32_t* first = nullptr;
    int width = 0;
    int height = 0;
    qsizetype stride = 0; // pixels from a row to the next
    qreal ratio = 1;
};

AreaPixels PixelsOf(QImage& image, QPoint at, QSize size, qreal ratio)
{
    const qsizetype stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(std::uint32_t));
    return { reinterpret_cast<std::uint32_t*>(image.bits()) + at.y() * stride + at.x(), size.width(),
        size.height(), stride, ratio };
}

// The plot area's pixels in the picture itself, when the curves can be
// drawn there: an image of one pixel to a pixel of the picture, of 32-bit
// pixels that no other image shares, holding the whole area.
std::optional<AreaPixels> PictureArea(QPaintDevice* device, QRect area)
{
    if (device->devType() != QInternal::Image || device->devicePixelRatioF() != 1)
        return std::nullopt;
    QImage& image = *static_cast<QImage*>(device);
    const QImage::Format format = image.format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        || !image.isDetached() || !image.rect().contains(area))
        return std::nullopt;
    return PixelsOf(image, area.topLeft(), area.size(), 1);
}

// A clear layer of the plot area's pixels, one of two this thread keeps
// between pictures: a repaint that allocated megabytes anew would wait for
// the system to hand out every page of them, in a virtual machine a good
// part of the repaint.
QImage& ClearLayer(int which, QSize size, qreal ratio)
{
    thread_local QImage layers[2];
    QImage& layer = layers[which];
    if (layer.size() != size || !layer.isDetached())
        layer = QImage(size, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    if (!layer.isNull())
        layer.fill(Qt::transparent);
    return layer;
}

// Draws curves into `pixels`, each reduced for this picture from the full
// series just before it is drawn, while its rows are still at hand: as long
// as `next` gives one (in their order for Layering::Over, from the last to
// the first for Under).
void DrawInto(const AreaPixels& pixels, CurveRaster::Layering layering, const PlotPicture& picture,
    const Mapping& map, const PlotViewport& viewport, Rows rows, double penWidth,
    const std::function<std::optional<std::size_t>()>& next)
{
    const double width = penWidth * pixels.ratio;
    CurveRaster raster(pixels.first, pixels.width, pixels.height, pixels.stride, layering);
    const QRectF guard
        = QRectF(0, 0, pixels.width, pixels.height).adjusted(-width - 2, -width - 2, width + 2, width + 2);
    const Mapping onLayer = map.OntoLayer(pixels.ratio);
    while (const std::optional<std::size_t> i = next()) {
        raster.Begin(CurveColour(*i).rgb() & 0xffffffu, width);
        RasterCurve(raster, onLayer, picture.x, picture.curves[*i].y,
            ReduceCurve(picture, viewport, rows, *i), guard);
        raster.End();
    }
}

// Runs `there` on a thread of its own while `here` runs on this one; both
// here, one after the other, when no thread can be started (a limit on
// processes).
void BothAtOnce(const std::function<void()>& there, const std::function<void()>& here)
{
    std::future<void> done;
    try {
        done = std::async(std::launch::async, there);
    } catch (const std::system_error&) {
        here();
        there();
        return;
    }
    here();
    done.get();
}

// Draws the curves onto `painter`, clipped to the plot area, each reduced
// for this picture from the full series. A picture of pixels (the window, a
// PNG, the clipboard) has its curves drawn straight into its pixels, or into
// a clear layer of the area's pixels laid over it. With two threads (two
// cores, or as `threads` asks) one draws the first half of the curves and
// the other the second half, into a layer of its own, each curve under those
// it drew before, which is laid over the first thread's curves, so that the
// curves still cover one another in their order. The halves are fixed by
// the number of curves, never by which thread is faster: a layer laid over
// rounds the colours where they mix a little differently from curves drawn
// in one pass, and the same picture must come out the same every time (the
// window shows what it saves, and quillon-cli plot draws what the window
// does). Other pictures (SVG) are drawn by the painter, one line at a time.
void DrawCurves(QPainter& painter, const PlotPicture& picture, const Mapping& map,
    const PlotViewport& viewport, Rows rows, double penWidth, int threads)
{
    const std::size_t count = picture.mode == PlotMode::XY && picture.x.empty() ? 0 : picture.curves.size();
    if (count == 0)
        return;
    QPaintDevice* const device = painter.device();
    const bool pixels = device && device->devType() == QInternal::Image && painter.transform().isIdentity();
    const auto byPainter = [&] { DrawKeptCurves(painter, picture, map, viewport, rows, 0, count, penWidth); };
    if (!pixels)
        return byPainter();

    const QRect area = map.Area();
    const qreal ratio = device->devicePixelRatioF();
    const QSize layerSize = area.size() * ratio;
    QImage* below = nullptr;
    std::optional<AreaPixels> first = PictureArea(device, area);
    if (!first) {
        below = &ClearLayer(0, layerSize, ratio);
        if (below->isNull())
            return byPainter();
        first = PixelsOf(*below, QPoint(0, 0), layerSize, ratio);
    }
    const bool two = count >= 2 && (threads > 0 ? threads >= 2 : std::thread::hardware_concurrency() >= 2);
    QImage* above = two ? &ClearLayer(1, layerSize, ratio) : nullptr;
    if (above && above->isNull())
        above = nullptr;

    // The first thread's curves are [0, half), the other's [half, count),
    // taken from the last back; one thread takes them all.
    const std::size_t half = above ? (count + 1) / 2 : count;
    std::size_t front = 0, back = count;
    auto fromTheFront = [&]() -> std::optional<std::size_t> {
        return front < half ? std::optional<std::size_t>(front++) : std::nullopt;
    };
    auto fromTheBack = [&]() -> std::optional<std::size_t> {
        return back > half ? std::optional<std::size_t>(--back) : std::nullopt;
    };
    auto drawFront = [&] {
        DrawInto(*first, CurveRaster::Layering::Over, picture, map, viewport, rows, penWidth, fromTheFront);
    };
    if (above) {
        BothAtOnce(
            [&] {
                DrawInto(PixelsOf(*above, QPoint(0, 0), layerSize, ratio), CurveRaster::Layering::Under,
                    picture, map, viewport, rows, penWidth, fromTheBack);
            },
            drawFront);
    } else {
        drawFront();
    }
    if (below)
        painter.drawImage(area.topLeft(), *below);
    if (above)
        painter.drawImage(area.topLeft(), *above);
}

// Draws the overlays over the curves, with the painter: they are few points
// (an envelope, the peaks) or one cycle's rows, reduced like a curve.
void DrawOverlays(QPainter& painter, const PlotPicture& picture, const Mapping& map,
    const PlotViewport& viewport, double penWidth)
{
    const QRectF guard
        = QRectF(map.Area()).adjusted(-4 * penWidth, -4 * penWidth, 4 * penWidth, 4 * penWidth);
    for (const PlotOverlay& overlay : picture.overlays) {
        QPen pen(QColor::fromRgb(overlay.colour), 2 * penWidth);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        std::vector<QPointF> shown;
        for (const QPointF& p : overlay.points)
            shown.emplace_back(map.X(p.x()), map.Y(p.y()));
        switch (overlay.kind) {
        case PlotOverlay::Kind::Dashed:
            pen.setStyle(Qt::DashLine);
            [[fallthrough]];
        case PlotOverlay::Kind::Line:
            painter.setPen(pen);
            for (std::size_t i = 1; i < shown.size(); ++i) {
                QPointF a = shown[i - 1], b = shown[i];
                if (ClipSegment(a, b, guard))
                    painter.drawLine(a, b);
            }
            break;
        case PlotOverlay::Kind::Markers: {
            pen.setWidthF(1.5 * penWidth);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const double radius = 3.5 * penWidth;
            for (const QPointF& p : shown)
                if (guard.contains(p))
                    painter.drawEllipse(p, radius, radius);
            break;
        }
        case PlotOverlay::Kind::Rows: {
            if (overlay.curve >= picture.curves.size())
                break;
            const std::span<const float> y = picture.curves[overlay.curve].y;
            const std::vector<std::uint32_t> kept = picture.mode == PlotMode::XY
                ? ReduceXY(picture.x, y, viewport, overlay.firstRow, overlay.endRow)
                : ReduceTimeSeries(picture.x, y, viewport, overlay.firstRow, overlay.endRow);
            painter.setPen(pen);
            DrawCurve(painter, map, picture.x, y, kept, guard);
            break;
        }
        }
    }
}

// Half a pixel in, so that a one-pixel line covers one row of pixels.
double Crisp(double v)
{
    return std::floor(v) + 0.5;
}

// The legend: a line of each curve's colour and its name, in a box at the
// plot area's upper right, as wide as the longest name needs. Only a name
// wider than a third of the plot area is shortened.
struct Legend {
    struct Entry {
        QString line;
        QRgb colour = 0;
        PlotOverlay::Kind sample = PlotOverlay::Kind::Line; // how its sample is drawn
    };
    QRect box;
    int sample = 0; // the colour line's length
    int lineHeight = 0;
    int textWidth = 0;
    std::vector<Entry> entries; // the curves, then the overlays that have a line
};

Legend LayOutLegend(const Layout& layout, const PlotPicture& picture)
{
    Legend legend;
    if (picture.curves.empty())
        return legend;
    const QFontMetrics metrics = Measured(layout.font);
    legend.sample = layout.fontPixels * 2;
    legend.lineHeight = metrics.height();
    const int widest = std::max(layout.area.width() / 3, layout.fontPixels);
    const auto add = [&](const QString& name, QRgb colour, PlotOverlay::Kind sample) {
        const QString line = metrics.horizontalAdvance(name) <= widest
            ? name
            : metrics.elidedText(name, Qt::ElideRight, widest);
        legend.textWidth = std::max(legend.textWidth, metrics.horizontalAdvance(line));
        legend.entries.push_back({ line, colour, sample });
    };
    for (std::size_t i = 0; i < picture.curves.size(); ++i)
        add(picture.curves[i].name, CurveColour(i).rgb(), PlotOverlay::Kind::Line);
    for (const PlotOverlay& overlay : picture.overlays)
        if (!overlay.legend.isEmpty())
            add(overlay.legend, overlay.colour, overlay.kind);
    const int width = legend.textWidth + legend.sample + 3 * layout.pad;
    legend.box = QRect(layout.area.right() - layout.pad - width, layout.area.top() + layout.pad, width,
        static_cast<int>(legend.entries.size()) * legend.lineHeight + layout.pad);
    return legend;
}

void DrawLegend(QPainter& painter, const Layout& layout, const PlotPicture& picture, double penWidth)
{
    const Legend legend = LayOutLegend(layout, picture);
    if (legend.entries.empty())
        return;
    const QRect& box = legend.box;
    painter.setPen(QPen(QColor::fromRgb(0xa0a0a0), 1));
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < legend.entries.size(); ++i) {
        const Legend::Entry& entry = legend.entries[i];
        const int rowTop = box.top() + layout.pad / 2 + static_cast<int>(i) * legend.lineHeight;
        const double mid = Crisp(rowTop + legend.lineHeight / 2.0);
        const QPointF from(box.left() + layout.pad, mid);
        const QPointF to(box.left() + layout.pad + legend.sample, mid);
        QPen pen(QColor::fromRgb(entry.colour), penWidth * 2);
        if (entry.sample == PlotOverlay::Kind::Dashed)
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        if (entry.sample == PlotOverlay::Kind::Markers) {
            pen.setWidthF(1.5 * penWidth);
            painter.setPen(pen);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawEllipse((from + to) / 2, 3.5 * penWidth, 3.5 * penWidth);
            painter.setRenderHint(QPainter::Antialiasing, false);
        } else {
            painter.drawLine(from, to);
        }
        painter.setPen(QColor::fromRgb(kFrameColour));
        // One pixel of slack: the text is drawn with the widths it was
        // measured with, but a glyph's ink may reach past its advance.
        const QRect textRect(
            box.left() + 2 * layout.pad + legend.sample, rowTop, legend.textWidth + 1, legend.lineHeight);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, entry.line);
    }
}

// The picture's layout and the data rectangle it shows, worked out once.
struct Frame {
    Layout layout;
    DataRect view;
};

Frame FrameOf(const PlotPicture& picture, QSize size)
{
    const DataRect asked = picture.view && Usable(*picture.view) ? *picture.view : DataBounds(picture);
    Frame frame { LayOut(picture, size, asked), asked };
    frame.view = FitToArea(picture, asked, frame.layout.area);
    return frame;
}

} // namespace

DataRect WholeView(const PlotPicture& picture, QSize size)
{
    const DataRect bounds = DataBounds(picture);
    const DataRect asked = picture.view && Usable(*picture.view) ? *picture.view : bounds;
    return FitToArea(picture, bounds, LayOut(picture, size, asked).area);
}

DataRect ShownView(const PlotPicture& picture, QSize size)
{
    return FrameOf(picture, size).view;
}

QRect PlotArea(const PlotPicture& picture, QSize size)
{
    return FrameOf(picture, size).layout.area;
}

void PaintPicture(QPainter& painter, QSize size, const PlotPicture& picture, int threads)
{
    const Frame frame = FrameOf(picture, size);
    const Layout& layout = frame.layout;
    const QRect area = layout.area;
    const DataRect& view = frame.view;
    const Mapping map(view, area);
    const QFontMetrics metrics = Measured(layout.font);
    const int lineHeight = metrics.height();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRect(QPoint(0, 0), size), QColor::fromRgb(kBackground));

    // Grid lines at the ticks.
    const PlotTicks xTicks = NiceTicks(view.xMin, view.xMax, MaxTicks(area.width(), layout.fontPixels * 5));
    const PlotTicks yTicks = NiceTicks(view.yMin, view.yMax, MaxTicks(area.height(), lineHeight * 2));
    painter.setPen(QPen(QColor::fromRgb(kGridColour), 1));
    for (const double v : xTicks.values) {
        const double px = Crisp(map.X(v));
        painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom() + 1));
    }
    for (const double v : yTicks.values) {
        const double py = Crisp(map.Y(v));
        painter.drawLine(QPointF(area.left(), py), QPointF(area.right() + 1, py));
    }

    // The curves, reduced for this picture's size from the full series.
    const Rows rows = RowsOf(picture);
    const PlotViewport viewport { view.xMin, view.xMax, view.yMin, view.yMax, area.width(), area.height() };
    const double penWidth = std::max(1.0, layout.fontPixels / 14.0);
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawCurves(painter, picture, map, viewport, rows, penWidth, threads);
    DrawOverlays(painter, picture, map, viewport, penWidth);
    painter.restore();

    // The frame, the ticks and their labels.
    painter.setPen(QPen(QColor::fromRgb(kFrameColour), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(area).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setFont(layout.font);
    for (const double v : xTicks.values) {
        const double px = Crisp(map.X(v));
        painter.drawLine(QPointF(px, area.bottom() + 1), QPointF(px, area.bottom() + 1 + layout.tickLength));
        const QString label = QString::fromStdString(TickLabel(v, xTicks.step));
        const int w = metrics.horizontalAdvance(label);
        painter.drawText(QRectF(px - w / 2.0 - 1, area.bottom() + 1 + layout.tickLength, w + 2, lineHeight),
            Qt::AlignCenter, label);
    }
    for (const double v : yTicks.values) {
        const double py = Crisp(map.Y(v));
        painter.drawLine(QPointF(area.left() - 1 - layout.tickLength, py), QPointF(area.left() - 1, py));
        const QString label = QString::fromStdString(TickLabel(v, yTicks.step));
        const double right = area.left() - 1 - layout.tickLength - layout.pad / 2.0;
        painter.drawText(
            QRectF(0, py - lineHeight / 2.0, right, lineHeight), Qt::AlignRight | Qt::AlignVCenter, label);
    }

    // The titles.
    if (!picture.xTitle.isEmpty()) {
        const int top = area.bottom() + 1 + layout.tickLength + lineHeight + layout.pad;
        painter.drawText(QRect(area.left(), top, area.width(), lineHeight), Qt::AlignCenter,
            metrics.elidedText(picture.xTitle, Qt::ElideRight, area.width()));
    }
    if (!picture.yTitle.isEmpty()) {
        painter.save();
        painter.translate(layout.pad, area.center().y());
        painter.rotate(-90);
        painter.drawText(QRect(-area.height() / 2, 0, area.height(), lineHeight), Qt::AlignCenter,
            metrics.elidedText(picture.yTitle, Qt::ElideRight, area.height()));
        painter.restore();
    }
    if (!picture.title.isEmpty()) {
        painter.setFont(layout.titleFont);
        const QFontMetrics titleMetrics = Measured(layout.titleFont);
        painter.drawText(QRect(0, layout.pad, size.width(), titleMetrics.height()), Qt::AlignCenter,
            titleMetrics.elidedText(picture.title, Qt::ElideRight, size.width() - 2 * layout.pad));
        painter.setFont(layout.font);
    }

    DrawLegend(painter, layout, picture, penWidth);
    painter.restore();
}

std::vector<QString> LegendLines(const PlotPicture& picture, QSize size)
{
    std::vector<QString> lines;
    for (const Legend::Entry& entry : LayOutLegend(FrameOf(picture, size).layout, picture).entries)
        lines.push_back(entry.line);
    return lines;
}

QImage RenderImage(const PlotPicture& picture, QSize size)
{
    if (size.isEmpty())
        return {};
    // A size too large to hold gives a null image, not a crash.
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    PaintPicture(painter, size, picture);
    painter.end();
    return image;
}

bool WritePicture(const PlotPicture& picture, QSize size, PictureFormat format, QIODevice& device)
{
    if (size.isEmpty())
        return false;
    if (format == PictureFormat::Png) {
        const QImage image = RenderImage(picture, size);
        return !image.isNull() && image.save(&device, "PNG");
    }
#ifdef QUILLON_PLOT_SVG
    QSvgGenerator generator;
    generator.setOutputDevice(&device);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // A pixel of the picture is a CSS pixel, 1/96 inch, as viewers and
    // office programs size an SVG.
    generator.setResolution(96);
    generator.setTitle(picture.title);
    QPainter painter;
    if (!painter.begin(&generator))
        return false;
    PaintPicture(painter, size, picture);
    return painter.end();
#else
    return false;
#endif
}

bool SavePicture(const PlotPicture& picture, QSize size, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    PictureFormat format = PictureFormat::Png;
    if (suffix == QLatin1String("svg") && CanSaveSvg())
        format = PictureFormat::Svg;
    else if (suffix != QLatin1String("png"))
        return false;
    // The picture goes to a temporary file beside the old one, which is
    // replaced only once every byte is written.
    QSaveFile file(path);
    if (size.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    if (!WritePicture(picture, size, format, file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool CanSaveSvg()
{
#ifdef QUILLON_PLOT_SVG
    return true;
#else
    return false;
#endif
}

} // namespace quillon::plot
