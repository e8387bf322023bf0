// The plot as a picture: axes with nice ticks and their titles, grid lines,
// the curves reduced for the picture's size, a legend. The plot window shows
// it and saves it, and `quillon-cli plot` saves it, through these functions,
// so the same choice at the same size gives the same picture. Needs Qt's GUI
// module only (no widgets), so it also draws without a display.
#pragma once

#include "PlotData.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

class QIODevice;
class QPainter;

namespace quillon::plot {

enum class PlotMode {
    TimeSeries, // every curve against the row number or the x series
    XY, // every curve against the x series
};

// One curve: its legend text (name and unit, decoded) and its values, which
// must outlive the picture.
struct PlotCurve {
    QString name;
    std::span<const float> y;
};

// Something drawn over the curves in data coordinates: the loop analysis's
// envelope and EEEP lines, its peaks, a cycle picked out.
struct PlotOverlay {
    enum class Kind {
        Line, // the points joined
        Dashed, // the points joined by a dashed line
        Markers, // a small ring at each point
        Rows, // curve `curve` drawn again over rows [firstRow, endRow), thicker
    };
    Kind kind = Kind::Line;
    QRgb colour = 0;
    std::vector<QPointF> points;
    std::size_t curve = 0;
    std::size_t firstRow = 0;
    std::size_t endRow = 0;
    QString legend; // its line in the legend; empty for none
};

// A data rectangle.
struct DataRect {
    double xMin = 0;
    double xMax = 1;
    double yMin = 0;
    double yMax = 1;
};

struct PlotPicture {
    PlotMode mode = PlotMode::TimeSeries;
    QString title; // above the plot; empty for none
    QString xTitle; // e.g. "載荷点変位 [mm]"; time series against rows: "行番号"
    QString yTitle;
    std::span<const float> x; // empty: the row number (time series only)
    std::vector<PlotCurve> curves;
    // The rows drawn, [firstRow, endRow): the row range that picks one cycle.
    std::size_t firstRow = 0;
    std::size_t endRow = std::numeric_limits<std::size_t>::max();
    bool equalAspect = false; // X-Y: a unit is as long on both axes
    std::optional<DataRect> view; // the part shown; none: everything
    std::vector<PlotOverlay> overlays; // drawn over the curves, in order
};

// Everything the picture's rows hold, with a small margin, in the shape the
// picture of `size` shows it (equal aspect applied). A series without a
// finite value gives 0 to 1; a single value, a span around it.
DataRect WholeView(const PlotPicture& picture, QSize size);

// The data rectangle the picture of `size` draws into PlotArea: `view`
// (widened about its centre to equal aspect where asked), or WholeView when
// there is no view or it has no finite extent. Mouse positions map to data
// coordinates through this and PlotArea.
DataRect ShownView(const PlotPicture& picture, QSize size);

// The area inside the axes of a picture of `size`: where data is drawn, and
// what mouse positions map to data coordinates through.
QRect PlotArea(const PlotPicture& picture, QSize size);

// Both at once: working either out may look at every row (a picture that
// shows everything), which the window does on the thread that answers
// the user.
struct PlotPlacement {
    QRect area;
    DataRect shown;
};
PlotPlacement PlacementOf(const PlotPicture& picture, QSize size);

// The legend's lines as a picture of `size` shows them: each curve's name,
// shortened only where it is wider than a third of the plot area.
std::vector<QString> LegendLines(const PlotPicture& picture, QSize size);

// The points of the picture's curves that it cannot draw (beyond single
// precision, or not a number), in its rows, for the word said under it.
PlotUndrawable UndrawnPoints(const PlotPicture& picture);

// The rows each curve of a picture of `size` draws: its reduction for that
// size (kPlotBreak where the line breaks), so that a readout names a point
// the picture shows. Curve by curve: a million rows of a curve can keep a
// million points. The picture must outlive it.
class DrawnRows {
public:
    DrawnRows(const PlotPicture& picture, QSize size);
    std::vector<std::uint32_t> Of(std::size_t curve) const;
    // Where the picture draws them: PlacementOf, worked out once here.
    const PlotPlacement& Placement() const { return placement_; }

private:
    const PlotPicture& picture_;
    PlotPlacement placement_;
    PlotViewport viewport_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// Draws the picture onto `painter`, which covers `size` pixels. The curves
// of a picture of pixels are drawn on two threads where there are two cores;
// `threads` (1 or 2) says how many instead. A drawing no longer wanted (the
// window's view moved on while it was drawn) is abandoned by setting
// `abandon` from another thread: the curves not yet begun are left out, and
// the picture is unfinished and fit for nothing.
void PaintPicture(QPainter& painter, QSize size, const PlotPicture& picture, int threads = 0,
    const std::atomic<bool>* abandon = nullptr);

// The picture as an image of `size` (a null image for an empty size or one
// too large to hold), and saved as PNG or SVG (by the extension of `path`,
// any letter case); false when it cannot be written, leaving any file
// already at `path` as it was.
QImage RenderImage(const PlotPicture& picture, QSize size);
bool SavePicture(const PlotPicture& picture, QSize size, const QString& path);

// The picture's bytes as PNG or SVG, written to `device` as they are made
// (an open file, a pipe): false when it cannot be drawn or written, or is
// SVG in a build that cannot write it. What was written before a failure
// stays on the device; the caller decides what becomes of it.
enum class PictureFormat { Png, Svg };
bool WritePicture(const PlotPicture& picture, QSize size, PictureFormat format, QIODevice& device);

// Whether SavePicture writes SVG: false in a build without Qt's SVG module
// (the window for Windows, where its sources could not be had).
bool CanSaveSvg();

} // namespace quillon::plot
