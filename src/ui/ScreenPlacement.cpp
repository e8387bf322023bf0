/*
 * Fits a wanted rectangle into an available one, solving each axis on its own by the same rule.
 */
#include "ScreenPlacement.h"

#include <algorithm>

namespace quillon::ui {

namespace {

// One axis: the start and length inside [areaStart, areaStart + areaLength).
void PlaceAxis(int areaStart, int areaLength, int& start, int& length)
{
    // Shortened first, so that the clamp's upper bound cannot fall below areaStart. In 0 to 1000,
    // start 900 with length 300 becomes start 700.
    length = std::min(length, areaLength);
    start = std::clamp(start, areaStart, areaStart + areaLength - length);
}

} // namespace

QRect PlaceOnScreen(const QRect& available, const QRect& wanted)
{
    int left = wanted.left();
    int width = wanted.width();
    int top = wanted.top();
    int height = wanted.height();
    PlaceAxis(available.left(), available.width(), left, width);
    PlaceAxis(available.top(), available.height(), top, height);
    return QRect(left, top, width, height);
}

} // namespace quillon::ui
