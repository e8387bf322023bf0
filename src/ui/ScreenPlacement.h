// Where a window of fixed size goes on a screen that may be smaller than the
// screens its layout was made for.
#pragma once

#include <QMargins>
#include <QRect>

namespace quillon::ui {

// The frame rectangle for a window that wants `wanted` (its frame at its
// place with its size) on a screen whose available area is `available`: the
// wanted rectangle where it fits; otherwise moved the least distance that
// puts it wholly inside; and where the area is narrower or lower than the
// window, as wide or as high as the area.
QRect PlaceOnScreen(const QRect& available, const QRect& wanted);

// The frame a window has around its client widgets before the window system
// has told its real size: a classic caption and border.
inline constexpr QMargins kAssumedFrame { 8, 30, 8, 8 };

} // namespace quillon::ui
