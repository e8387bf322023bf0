/*
 * Draws a plot onto any QPainter and, on top of that, produces it as an image, as PNG or SVG bytes
 * on a device, or as a file. Saving goes through WritePicture, whose PNG branch renders an image
 * first while its SVG branch paints straight into the generator; both end in PaintPicture.
 * PaintPicture takes its layout and data rectangle from one FrameOf call and paints from back to
 * front, so later layers cover earlier ones. Failures travel back as a null image or false.
 */
#include "PlotPicture.h"

#include "PlotCurves.h"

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

using namespace detail;

void PaintPicture(
    QPainter& painter, QSize size, const PlotPicture& picture, int threads, const std::atomic<bool>* abandon)
{
    const Frame frame = FrameOf(picture, size);
    const Layout& layout = frame.layout;
    const QRect area = layout.area;
    const DataRect& view = frame.view;
    const Mapping map(view, area);
    const QFontMetrics metrics = Measured(layout.font);
    const int lineHeight = metrics.height();

    painter.save();
    // Grid, frame and ticks are one-pixel lines at half-pixel positions, so they stay sharp
    // without smoothing. Only the curves and overlays switch it on, inside their own save and
    // restore.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.fillRect(QRect(QPoint(0, 0), size), QColor::fromRgb(kBackground));

    // Grid lines at the ticks.
    const PlotTicks xTicks = NiceTicks(view.xMin, view.xMax, MaxTicks(area.width(), layout.fontPixels * 5));
    // Labels on this axis stack by height, so the spacing per tick comes from the line height;
    // along x it comes from the font size, to leave room for the width of the numbers.
    const PlotTicks yTicks = NiceTicks(view.yMin, view.yMax, MaxTicks(area.height(), lineHeight * 2));
    painter.setPen(QPen(QColor::fromRgb(kGridColour), 1));
    for (const double v : xTicks.values) {
        const double px = Crisp(map.X(v));
        // QRect::bottom() is top + height - 1, so the + 1 takes the line to the area's true lower
        // edge.
        painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom() + 1));
    }
    for (const double v : yTicks.values) {
        const double py = Crisp(map.Y(v));
        painter.drawLine(QPointF(area.left(), py), QPointF(area.right() + 1, py));
    }

    // The curves, reduced for this picture's size from the full series.
    const Rows rows = RowsOf(picture);
    const PlotViewport viewport { view.xMin, view.xMax, view.yMin, view.yMax, area.width(), area.height() };
    // The pen grows with the font but is never thinner than one pixel: 11-pixel text gives 1,
    // 28-pixel text gives 2.
    const double penWidth = std::max(1.0, layout.fontPixels / 14.0);
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawCurves(painter, picture, map, viewport, rows, penWidth, threads, abandon);
    if (!Abandoned(abandon))
        DrawOverlays(painter, picture, map, viewport, penWidth);
    // Ends the clip to the plot area as well as the smoothing; the ticks, labels and titles that
    // follow lie outside that area and would otherwise be cut away.
    painter.restore();

    // The frame, the ticks and their labels.
    painter.setPen(QPen(QColor::fromRgb(kFrameColour), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel outwards puts the line on the pixels just outside the area, so it covers no
    // data: an area from x = 50 with width 600 gets its sides at 49.5 and 650.5.
    painter.drawRect(QRectF(area).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setFont(layout.font);
    for (const double v : xTicks.values) {
        const double px = Crisp(map.X(v));
        painter.drawLine(QPointF(px, area.bottom() + 1), QPointF(px, area.bottom() + 1 + layout.tickLength));
        const QString label = QString::fromStdString(TickLabel(v, xTicks.step));
        const int w = metrics.horizontalAdvance(label);
        // The box is centred on the tick with one spare pixel at each side: a label 30 wide at
        // 100.5 gets 84.5 to 116.5.
        painter.drawText(QRectF(px - w / 2.0 - 1, area.bottom() + 1 + layout.tickLength, w + 2, lineHeight),
            Qt::AlignCenter, label);
    }
    for (const double v : yTicks.values) {
        const double py = Crisp(map.Y(v));
        painter.drawLine(QPointF(area.left() - 1 - layout.tickLength, py), QPointF(area.left() - 1, py));
        const QString label = QString::fromStdString(TickLabel(v, yTicks.step));
        // The box starts at x = 0, so this is both its width and the edge the labels align to,
        // half a pad left of the ticks.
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
        // After the turn by -90 degrees x runs up the picture and y to the right, so the box below
        // is centred on the area's middle height and begins one pad from the picture's left edge.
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

QImage RenderImage(const PlotPicture& picture, QSize size)
{
    if (size.isEmpty())
        return {};
    // A size too large to hold gives a null image, not a crash.
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    // The new image's pixels are uninitialised; PaintPicture fills the whole size with the
    // background first, so no separate fill is needed.
    PaintPicture(painter, size, picture);
    // Painting has to be finished before the image is handed out.
    painter.end();
    return image;
}

bool WritePicture(const PlotPicture& picture, QSize size, PictureFormat format, QIODevice& device)
{
    if (size.isEmpty())
        return false;
    if (format == PictureFormat::Png) {
        // Compressed at Qt's quality 50 rather than zlib's default: half the
        // time (40 ms instead of 95 for a plot of 1200 x 800), for a file some
        // 5 % larger.
        constexpr int kPngQuality = 50;
        const QImage image = RenderImage(picture, size);
        return !image.isNull() && image.save(&device, "PNG", kPngQuality);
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
    // Declared after the generator, so it is destroyed first and never outlives the device it
    // paints on.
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
    // In a build without SVG an "svg" suffix falls through to the next test and is refused, rather
    // than being saved as PNG under the wrong name.
    if (suffix == QLatin1String("svg") && CanSaveSvg())
        format = PictureFormat::Svg;
    else if (suffix != QLatin1String("png"))
        return false;
    // The picture goes to a temporary file beside the old one, which is
    // replaced only once every byte is written.
    QSaveFile file(path);
    // The size is tested first, so an empty one is refused before any temporary file is created.
    if (size.isEmpty() || !file.open(QIODevice::WriteOnly))
        return false;
    if (!WritePicture(picture, size, format, file)) {
        file.cancelWriting();
        return false;
    }
    // Commit also fails when an earlier write to the file failed, which leaves the old file in
    // place.
    return file.commit();
}

// Depends on the same macro as the SVG branch of WritePicture; the two must stay in step, since
// SavePicture picks the format by this answer.
bool CanSaveSvg()
{
#ifdef QUILLON_PLOT_SVG
    return true;
#else
    return false;
#endif
}

} // namespace quillon::plot
