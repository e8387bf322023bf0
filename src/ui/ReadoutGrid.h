// The points a plot picture draws, filed by where they lie on the screen,
// so that the readout finds the point nearest the pointer among the few
// near it. A picture of a million rows draws millions of points; looking at
// every one for each move of the mouse would keep the window from answering.
#pragma once

#include "PlotPicture.h"

#include <QPointF>
#include <QRect>
#include <QSize>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class ReadoutGrid {
public:
    // A drawn point: the curve's index in the picture and the point's row.
    struct Point {
        std::size_t curve = 0;
        std::uint32_t row = 0;
    };

    // Where the data point `data` lies in a widget whose plot area `area`
    // shows `shown`.
    static QPointF Place(QRect area, const quillon::plot::DataRect& shown, QPointF data);
    // Where a row of a curve lies in the picture.
    static QPointF Place(QRect area, const quillon::plot::DataRect& shown,
        const quillon::plot::PlotPicture& picture, const Point& point);

    ReadoutGrid() = default;
    // Files the points each curve of `picture` draws at `size` that lie
    // within `reach` pixels of its plot area, curve by curve. Left empty when
    // `abandon` turns true.
    ReadoutGrid(const quillon::plot::PlotPicture& picture, QSize size, double reach,
        const std::atomic<bool>* abandon = nullptr);

    // The point of `picture` (the one filed) nearest `at` and closer than
    // the reach; of points equally near, the one of the first curve, then
    // of the first row.
    std::optional<Point> Nearest(const quillon::plot::PlotPicture& picture, QPointF at) const;

private:
    // Filed from the rows `drawnRows` gives, where it places them.
    ReadoutGrid(const quillon::plot::DrawnRows& drawnRows, const quillon::plot::PlotPicture& picture,
        double reach, const std::atomic<bool>* abandon);
    int Index(double v, double origin, int size) const;

    QRect area_;
    quillon::plot::DataRect shown_;
    QRectF bounds_;
    double reach_ = 0;
    double cell_ = 1;
    int columns_ = 0;
    int cellRows_ = 0;
    std::size_t curves_ = 0;
    // The points of cell c of curve k are rows_[start_[k * cells + c],
    // start_[k * cells + c + 1]), in row order.
    std::vector<std::size_t> start_;
    std::vector<std::uint32_t> rows_;
};
