// The frame of a plot picture, shared by the files that draw it: where the
// plot area, the titles and the legend go for a picture of one size, the
// data rectangle it shows, the mapping from data to pixels, the colours.
// Private to the plot library.
#pragma once

#include "PlotPicture.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>

#include <cmath>
#include <cstddef>

class QPainter;

namespace quillon::plot::detail {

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
Rows RowsOf(const PlotPicture& picture);

// Texts are measured as a picture of pixels draws them (see PlotFrame.cpp).
QFontMetrics Measured(const QFont& font);

int MaxTicks(int pixels, int pixelsPerTick);

// Where everything goes in a picture of one size.
struct Layout {
    int fontPixels = 11;
    QFont font;
    QFont titleFont;
    int pad = 5;
    int tickLength = 4;
    QRect area;
};

// The picture's layout and the data rectangle it shows, worked out once.
struct Frame {
    Layout layout;
    DataRect view;
};

Frame FrameOf(const PlotPicture& picture, QSize size);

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

inline QColor CurveColour(std::size_t i)
{
    return QColor::fromRgb(kCurveColours[i % std::size(kCurveColours)]);
}

// Half a pixel in, so that a one-pixel line covers one row of pixels.
inline double Crisp(double v)
{
    return std::floor(v) + 0.5;
}

// Draws the legend of the curves and overlays at the plot area's upper
// right.
void DrawLegend(QPainter& painter, const Layout& layout, const PlotPicture& picture, double penWidth);

} // namespace quillon::plot::detail
