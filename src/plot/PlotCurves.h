// The curves and overlays of a plot picture: each curve reduced for the
// picture's size and drawn, straight into its pixels on two threads where it
// has pixels, by the painter otherwise (SVG). Private to the plot library.
#pragma once

#include "PlotFrame.h"

#include <atomic>

class QPainter;

namespace quillon::plot::detail {

inline bool Abandoned(const std::atomic<bool>* abandon)
{
    return abandon && abandon->load(std::memory_order_relaxed);
}

// Draws the curves, clipped to the plot area; those not yet begun are left
// out once `abandon` turns true.
void DrawCurves(QPainter& painter, const PlotPicture& picture, const Mapping& map,
    const PlotViewport& viewport, Rows rows, double penWidth, int threads,
    const std::atomic<bool>* abandon = nullptr);

// Draws the overlays over the curves, with the painter.
void DrawOverlays(QPainter& painter, const PlotPicture& picture, const Mapping& map,
    const PlotViewport& viewport, double penWidth);

} // namespace quillon::plot::detail
