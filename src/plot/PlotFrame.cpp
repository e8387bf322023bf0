// The frame of a plot picture: the data's bounds and the axes' ranges,
// fonts and text sizes, the layout of the plot area and the legend, and the
// views the picture shows.
#include "PlotFrame.h"

#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillon::plot {

using namespace detail;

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
    const PlotPointsExtent drawn = ExtentOfPoints(x, y, rows.begin, rows.end);
    if (drawn.x.empty)
        return;
    auto merge = [](PlotExtent& e, const PlotExtent& more) {
        e = e.empty ? more : PlotExtent { std::min(e.min, more.min), std::max(e.max, more.max), false };
    };
    merge(xs, drawn.x);
    merge(ys, drawn.y);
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

} // namespace

namespace detail {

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

Frame FrameOf(const PlotPicture& picture, QSize size)
{
    const DataRect asked = picture.view && Usable(*picture.view) ? *picture.view : DataBounds(picture);
    Frame frame { LayOut(picture, size, asked), asked };
    frame.view = FitToArea(picture, asked, frame.layout.area);
    return frame;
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

} // namespace detail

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

PlotPlacement PlacementOf(const PlotPicture& picture, QSize size)
{
    const Frame frame = FrameOf(picture, size);
    return { frame.layout.area, frame.view };
}

std::vector<QString> LegendLines(const PlotPicture& picture, QSize size)
{
    std::vector<QString> lines;
    for (const Legend::Entry& entry : LayOutLegend(FrameOf(picture, size).layout, picture).entries)
        lines.push_back(entry.line);
    return lines;
}

} // namespace quillon::plot
