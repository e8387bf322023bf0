#include "ReadoutGrid.h"

#include <algorithm>
#include <cmath>
#include <span>

using quillon::plot::DataRect;
using quillon::plot::PlotPicture;

QPointF ReadoutGrid::Place(QRect area, const DataRect& shown, QPointF data)
{
    const double xSpan = shown.xMax - shown.xMin;
    const double ySpan = shown.yMax - shown.yMin;
    return { area.left() + (xSpan > 0 ? (data.x() - shown.xMin) / xSpan * area.width() : 0.0),
        area.top() + (ySpan > 0 ? (shown.yMax - data.y()) / ySpan * area.height() : 0.0) };
}

QPointF ReadoutGrid::Place(QRect area, const DataRect& shown, const PlotPicture& picture, const Point& point)
{
    const float x = picture.x.empty() ? static_cast<float>(point.row + 1) : picture.x[point.row];
    return Place(area, shown, QPointF(x, picture.curves[point.curve].y[point.row]));
}

ReadoutGrid::ReadoutGrid(
    const PlotPicture& picture, QSize size, double reach, const std::atomic<bool>* abandon)
    : ReadoutGrid(quillon::plot::DrawnRows(picture, size), picture, reach, abandon)
{
}

ReadoutGrid::ReadoutGrid(const quillon::plot::DrawnRows& drawnRows, const PlotPicture& picture, double reach,
    const std::atomic<bool>* abandon)
    : area_(drawnRows.Placement().area)
    , shown_(drawnRows.Placement().shown)
    , bounds_(QRectF(area_).adjusted(-reach, -reach, reach, reach))
    , reach_(reach)
    , cell_(std::max(reach, 1.0))
    , columns_(std::max(1, static_cast<int>(std::ceil(bounds_.width() / cell_))))
    , cellRows_(std::max(1, static_cast<int>(std::ceil(bounds_.height() / cell_))))
    , curves_(picture.curves.size())
{
    const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(cellRows_);
    start_.assign(curves_ * cells + 1, 0);
    std::vector<std::uint32_t> cellOf;
    // A coordinate's cell, worked out as Place works out its pixel but in
    // fewer steps: the two may differ in the last bits, so a point is filed
    // by this and found by Place, with a cell to spare around the reach.
    struct Axis {
        double from = 0;
        double scale = 0;
        double offset = 0;
        double Cell(double v) const { return (v - from) * scale + offset; }
    };
    // Cells from the bounds' edge: (origin + (v - from) * pixels / span) / cell.
    const auto axis = [this](double from, double span, double pixels, double origin) {
        Axis a { from, 0, origin / cell_ };
        if (span > 0 || span < 0)
            a.scale = pixels / span / cell_;
        return a;
    };
    const double xSpan = shown_.xMax - shown_.xMin;
    const double ySpan = shown_.yMax - shown_.yMin;
    // Across from the left, xMin at the area's left edge; down from the
    // top, yMax at the area's top edge, y growing upwards.
    const Axis across = axis(shown_.xMin, xSpan > 0 ? xSpan : 0, area_.width(), area_.left() - bounds_.left());
    const Axis down = axis(shown_.yMax, ySpan > 0 ? -ySpan : 0, area_.height(), area_.top() - bounds_.top());
    // Curve by curve, so that no more than one curve's reduction is held
    // besides what is filed.
    for (std::size_t k = 0; k < curves_; ++k) {
        if (abandon && abandon->load(std::memory_order_relaxed)) {
            *this = ReadoutGrid();
            return;
        }
        const std::vector<std::uint32_t> drawn = drawnRows.Of(k);
        const std::span<const float> y = picture.curves[k].y;
        constexpr std::uint32_t kNoCell = UINT32_MAX;
        cellOf.assign(drawn.size(), kNoCell);
        std::vector<std::size_t> count(cells, 0);
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            const std::uint32_t row = drawn[i];
            if (row == quillon::kPlotBreak)
                continue;
            const double x = picture.x.empty() ? static_cast<double>(row) + 1 : picture.x[row];
            const double column = across.Cell(x);
            const double cellRow = down.Cell(y[row]);
            // A point a pixel beyond the bounds is filed in the cell at the
            // edge, where the readout looks at it anyway.
            if (!(column > -1 / cell_ && column < columns_ + 1 / cell_ && cellRow > -1 / cell_
                    && cellRow < cellRows_ + 1 / cell_))
                continue;
            const auto cell = static_cast<std::uint32_t>(
                static_cast<std::size_t>(std::clamp(static_cast<int>(cellRow), 0, cellRows_ - 1)) * columns_
                + static_cast<std::size_t>(std::clamp(static_cast<int>(column), 0, columns_ - 1)));
            cellOf[i] = cell;
            ++count[cell];
        }
        const std::size_t base = rows_.size();
        std::size_t at = base;
        for (std::size_t c = 0; c < cells; ++c) {
            start_[k * cells + c] = at;
            const std::size_t n = count[c];
            count[c] = at;
            at += n;
        }
        rows_.resize(at);
        for (std::size_t i = 0; i < drawn.size(); ++i)
            if (cellOf[i] != kNoCell)
                rows_[count[cellOf[i]]++] = drawn[i];
    }
    start_[curves_ * cells] = rows_.size();
}

int ReadoutGrid::Index(double v, double origin, int size) const
{
    const double cell = std::floor((v - origin) / cell_);
    return static_cast<int>(std::clamp(cell, 0.0, static_cast<double>(size - 1)));
}

std::optional<ReadoutGrid::Point> ReadoutGrid::Nearest(const PlotPicture& picture, QPointF at) const
{
    if (rows_.empty() || picture.curves.size() != curves_)
        return std::nullopt;
    // The cells the reach around `at` overlaps, and one more on each side
    // for a point filed on the edge of its cell.
    const int firstColumn = std::max(0, Index(at.x() - reach_, bounds_.left(), columns_) - 1);
    const int lastColumn = std::min(columns_ - 1, Index(at.x() + reach_, bounds_.left(), columns_) + 1);
    const int firstRow = std::max(0, Index(at.y() - reach_, bounds_.top(), cellRows_) - 1);
    const int lastRow = std::min(cellRows_ - 1, Index(at.y() + reach_, bounds_.top(), cellRows_) + 1);
    const std::size_t cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(cellRows_);

    double best = reach_ * reach_;
    std::optional<Point> nearest;
    for (std::size_t k = 0; k < curves_; ++k) {
        for (int r = firstRow; r <= lastRow; ++r) {
            for (int c = firstColumn; c <= lastColumn; ++c) {
                const std::size_t cell = k * cells + static_cast<std::size_t>(r) * columns_ + c;
                for (std::size_t i = start_[cell]; i < start_[cell + 1]; ++i) {
                    const Point point { k, rows_[i] };
                    const QPointF p = Place(area_, shown_, picture, point);
                    const double dx = p.x() - at.x();
                    const double dy = p.y() - at.y();
                    const double d = dx * dx + dy * dy;
                    // Curves come in order, a curve's cells do not: of its
                    // rows equally near, the first is taken here.
                    if (d < best || (d == best && nearest && nearest->curve == k && point.row < nearest->row)) {
                        best = d;
                        nearest = point;
                    }
                }
            }
        }
    }
    return nearest;
}
