// The curves and overlays of a plot picture.
#include "PlotCurves.h"

#include "CurveRaster.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <optional>
#include <system_error>
#include <thread>

namespace quillon::plot {

using namespace detail;

namespace {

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

// The rows of `y` in `rows` that the picture's mode draws at the viewport,
// into `kept` (room the caller may use again for the next curve).
void ReduceCurve(const PlotPicture& picture, std::span<const float> y, const PlotViewport& viewport, Rows rows,
    std::vector<std::uint32_t>& kept)
{
    if (picture.mode == PlotMode::XY)
        ReduceXY(picture.x, y, viewport, rows.begin, rows.end, kept);
    else
        ReduceTimeSeries(picture.x, y, viewport, rows.begin, rows.end, kept);
}

// A curve reduced for the viewport from the full series.
std::vector<std::uint32_t> ReduceCurve(
    const PlotPicture& picture, const PlotViewport& viewport, Rows rows, std::size_t i)
{
    std::vector<std::uint32_t> kept;
    ReduceCurve(picture, picture.curves[i].y, viewport, rows, kept);
    return kept;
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
    std::span<const float> y, const std::vector<std::uint32_t>& kept, const QRectF& guard,
    const std::atomic<bool>* abandon)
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
            // A curve of long segments can take seconds on its own.
            if (j % 1024 == 0 && Abandoned(abandon))
                return;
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
    const std::function<std::optional<std::size_t>()>& next, const std::atomic<bool>* abandon)
{
    const double width = penWidth * pixels.ratio;
    thread_local CurveRaster::Room room;
    CurveRaster raster(pixels.first, pixels.width, pixels.height, pixels.stride, layering, room);
    const QRectF guard
        = QRectF(0, 0, pixels.width, pixels.height).adjusted(-width - 2, -width - 2, width + 2, width + 2);
    const Mapping onLayer = map.OntoLayer(pixels.ratio);
    // The kept points of a curve, in room used again for the next curve.
    // (Kept by the thread between pictures, as its layers are, the room
    // made the smooth loops of plot-bench reduce and draw a third slower.)
    std::vector<std::uint32_t> kept;
    while (const std::optional<std::size_t> i = next()) {
        const std::span<const float> y = picture.curves[*i].y;
        ReduceCurve(picture, y, viewport, rows, kept);
        raster.Begin(CurveColour(*i).rgb() & 0xffffffu, width);
        RasterCurve(raster, onLayer, picture.x, y, kept, guard, abandon);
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

} // namespace

namespace detail {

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
    const PlotViewport& viewport, Rows rows, double penWidth, int threads, const std::atomic<bool>* abandon)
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
        return front < half && !Abandoned(abandon) ? std::optional<std::size_t>(front++) : std::nullopt;
    };
    auto fromTheBack = [&]() -> std::optional<std::size_t> {
        return back > half && !Abandoned(abandon) ? std::optional<std::size_t>(--back) : std::nullopt;
    };
    auto drawFront = [&] {
        DrawInto(*first, CurveRaster::Layering::Over, picture, map, viewport, rows, penWidth, fromTheFront,
            abandon);
    };
    if (above) {
        BothAtOnce(
            [&] {
                DrawInto(PixelsOf(*above, QPoint(0, 0), layerSize, ratio), CurveRaster::Layering::Under,
                    picture, map, viewport, rows, penWidth, fromTheBack, abandon);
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
            std::vector<std::uint32_t> kept;
            ReduceCurve(picture, y, viewport, Rows { overlay.firstRow, overlay.endRow }, kept);
            painter.setPen(pen);
            DrawCurve(painter, map, picture.x, y, kept, guard);
            break;
        }
        }
    }
}

} // namespace detail

PlotUndrawable UndrawnPoints(const PlotPicture& picture)
{
    PlotUndrawable undrawn;
    for (const PlotCurve& curve : picture.curves)
        undrawn += CountUndrawable(picture.x, curve.y, picture.firstRow, picture.endRow);
    return undrawn;
}

DrawnRows::DrawnRows(const PlotPicture& picture, QSize size)
    : picture_(picture)
{
    const Frame frame = FrameOf(picture, size);
    const QRect area = frame.layout.area;
    const DataRect& view = frame.view;
    placement_ = PlotPlacement { area, view };
    viewport_ = PlotViewport { view.xMin, view.xMax, view.yMin, view.yMax, area.width(), area.height() };
    const Rows rows = RowsOf(picture);
    begin_ = rows.begin;
    end_ = rows.end;
}

std::vector<std::uint32_t> DrawnRows::Of(std::size_t curve) const
{
    return ReduceCurve(picture_, viewport_, Rows { begin_, end_ }, curve);
}

} // namespace quillon::plot
