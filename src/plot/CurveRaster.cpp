#include "CurveRaster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

namespace quillon::plot {

namespace {

// 255 times the part of a pixel that is covered, rounded.
std::uint32_t Level(double covered)
{
    return static_cast<std::uint32_t>(std::clamp(static_cast<int>(covered * 255 + 0.5), 0, 255));
}

// Lays `colour` (premultiplied, opaque) over a pixel, `a` of 255 covered:
// source over, each channel keeping (255 - a) of itself and taking a of the
// colour, rounded once so that none can pass 255; two channels at a time.
inline void Blend(std::uint32_t& pixel, std::uint32_t colour, std::uint32_t a)
{
    const std::uint32_t old = pixel;
    const std::uint32_t rest = 255 - a;
    std::uint32_t rb = (colour & 0x00ff00ffu) * a + (old & 0x00ff00ffu) * rest + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((colour >> 8) & 0x00ff00ffu) * a + ((old >> 8) & 0x00ff00ffu) * rest + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    pixel = ag | rb;
}

// The same laid under a pixel of premultiplied ARGB: the colour shows only
// as much as the pixel lets through, (255 - its alpha) of 255, so that
// curves drawn from the last to the first onto clear pixels cover one
// another as drawn in their order.
inline void BlendUnder(std::uint32_t& pixel, std::uint32_t colour, std::uint32_t a)
{
    // Each channel takes colour * a * through / 255², rounded once.
    const std::uint32_t old = pixel;
    const std::uint32_t weight = a * (255 - (old >> 24));
    std::uint32_t added = 0;
    for (int shift = 0; shift < 32; shift += 8)
        added |= ((((colour >> shift) & 0xff) * weight + 32512) / 65025) << shift;
    pixel = old + added;
}

} // namespace

CurveRaster::CurveRaster(
    std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride, Layering layering)
    : pixels_(pixels)
    , columns_(std::max(width, 0))
    , rows_(std::max(height, 0))
    , stride_(stride)
    , layering_(layering)
    , own_(std::make_unique<Room>())
    , room_(own_.get())
{
}

CurveRaster::CurveRaster(
    std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride, Layering layering, Room& room)
    : pixels_(pixels)
    , columns_(std::max(width, 0))
    , rows_(std::max(height, 0))
    , stride_(stride)
    , layering_(layering)
    , room_(&room)
{
}

void CurveRaster::Lay(std::uint32_t& pixel, std::uint32_t a) const
{
    if (layering_ == Layering::Over)
        Blend(pixel, colour_, a);
    else
        BlendUnder(pixel, colour_, a);
}

void CurveRaster::Begin(std::uint32_t rgb, double width)
{
    colour_ = 0xff000000u | (rgb & 0xffffffu);
    width_ = std::max(width, 0.0);
    const auto rows = static_cast<std::size_t>(rows_);
    const std::size_t pixels = static_cast<std::size_t>(columns_) * rows;
    // Room of another size, or left in the middle of a curve, is made clear.
    if (room_->open || room_->coverage.size() != pixels || room_->first.size() != rows) {
        room_->coverage.assign(pixels, 0);
        room_->first.assign(rows, INT_MAX);
        room_->last.assign(rows, INT_MIN);
    }
    room_->open = true;
    top_ = 0;
    bottom_ = -1;
    looked_ = repeats_ = quiet_ = 0;
    backOff_ = 1;
    if (room_->remembered != 0) {
        std::fill(room_->drawn.begin(), room_->drawn.end(), Room::kNone);
        room_->remembered = 0;
    }
}

void CurveRaster::Segment(double ax, double ay, double bx, double by)
{
    if (passRepeats_ && quiet_ == 0) {
        const bool drawn = Drawn(ax, ay, bx, by);
        repeats_ += drawn ? 1 : 0;
        if (++looked_ == kWindow)
            Judge();
        if (drawn)
            return;
    } else if (++looked_ == kWindow) {
        looked_ = 0;
        quiet_ -= quiet_ > 0 ? 1 : 0;
    }
    if (!IsThin())
        Wide(ax, ay, bx, by);
    else if (ax == bx && ay == by)
        ThinDot(ax, ay);
    else
        Thin(ax, ay, bx, by);
}

void CurveRaster::Judge()
{
    // Fewer than one segment in eight drawn before: the look-ups cost more
    // than the drawing they save.
    if (repeats_ * 8 < looked_) {
        quiet_ = backOff_;
        backOff_ = std::min<std::uint32_t>(backOff_ * 2, 64);
    } else {
        backOff_ = 1;
    }
    looked_ = 0;
    repeats_ = 0;
}

bool CurveRaster::Drawn(double ax, double ay, double bx, double by)
{
    // Sets of four entries, 128 bytes, that share a hash: 256 kB in all,
    // near at hand, and room for several thousand segments of a loop.
    constexpr std::size_t kWays = 4;
    constexpr std::size_t kSets = 2048;
    std::vector<Room::Drawing>& drawn = room_->drawn;
    if (drawn.empty())
        drawn.assign(kWays * kSets, Room::kNone);
    auto bits = [](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    // Each coordinate spread over the word by a multiplier of its own, the
    // four at once; the high bits, which every bit of the product reaches,
    // folded down.
    std::uint64_t hash = bits(ax) * 0x9e3779b97f4a7c15u ^ bits(ay) * 0xc2b2ae3d27d4eb4fu
        ^ bits(bx) * 0x165667b19e3779f9u ^ bits(by) * 0xd6e8feb86659fd93u;
    hash ^= hash >> 40;
    Room::Drawing* set = drawn.data() + (hash & (kSets - 1)) * kWays;
    for (std::size_t way = 0; way < kWays; ++way) {
        const Room::Drawing& entry = set[way];
        if (entry.ax == ax && entry.ay == ay && entry.bx == bx && entry.by == by)
            return true;
    }
    // Taken in turn, so that a set asked for more segments than it holds
    // still keeps most of them.
    set[room_->remembered++ % kWays] = Room::Drawing { ax, ay, bx, by };
    return false;
}

inline void CurveRaster::Cover(std::uint8_t* row, int column, std::uint32_t a) const
{
    row[column] = std::max(row[column], static_cast<std::uint8_t>(a));
}

void CurveRaster::Thin(double ax, double ay, double bx, double by)
{
    // u along the segment's longer direction, v across it.
    const bool across = std::fabs(bx - ax) >= std::fabs(by - ay);
    double u0 = across ? ax : ay, v0 = across ? ay : ax;
    double u1 = across ? bx : by, v1 = across ? by : bx;
    // The end point's own column (or row) is the next segment's: a dense
    // record's segments, a pixel long, would otherwise cover each column
    // twice over.
    const bool reversed = u0 > u1;
    if (reversed) {
        std::swap(u0, u1);
        std::swap(v0, v1);
    }
    const int uSize = across ? columns_ : rows_;
    const int vSize = across ? rows_ : columns_;
    int first = static_cast<int>(std::ceil(u0 - 0.5));
    int last = static_cast<int>(std::floor(u1 - 0.5));
    if (reversed && first + 0.5 == u0)
        ++first;
    if (!reversed && last + 0.5 == u1)
        --last;
    first = std::max(first, 0);
    last = std::min(last, uSize - 1);
    const double slope = (v1 - v0) / (u1 - u0);
    // Half the line's thickness measured across u: a line one pixel wide
    // covers a full pixel's worth of each column, more where it is aslant.
    const double half = width_ / 2 * std::sqrt(1 + slope * slope);
    const auto columns = static_cast<std::size_t>(columns_);
    int top = INT_MAX, bottom = INT_MIN;
    for (int u = first; u <= last; ++u) {
        const double v = v0 + (u + 0.5 - u0) * slope;
        const double low = v - half, high = v + half;
        const int from = std::max(0, static_cast<int>(std::floor(low)));
        const int to = std::min(vSize - 1, static_cast<int>(std::floor(high)));
        if (from > to)
            continue;
        if (!across) {
            std::uint8_t* row = room_->coverage.data() + static_cast<std::size_t>(u) * columns;
            for (int w = from; w <= to; ++w)
                Cover(row, w, Level(std::min(high, w + 1.0) - std::max(low, static_cast<double>(w))));
            Touch(u, from, to);
            continue;
        }
        for (int w = from; w <= to; ++w)
            Cover(room_->coverage.data() + static_cast<std::size_t>(w) * columns, u,
                Level(std::min(high, w + 1.0) - std::max(low, static_cast<double>(w))));
        top = std::min(top, from);
        bottom = std::max(bottom, to);
    }
    // Across, the rows the segment covers, each as far as all its columns:
    // no more than a row beyond the line's own for a segment no steeper
    // than across.
    if (across && first <= last) {
        for (int row = top; row <= bottom; ++row)
            Touch(row, first, last);
    }
}

void CurveRaster::ThinDot(double x, double y)
{
    // A square as wide as the line centred on the point, spread over the
    // pixels it overlaps.
    const double half = width_ / 2;
    const double left = x - half, right = x + half, top = y - half, bottom = y + half;
    const int firstColumn = std::max(0, static_cast<int>(std::floor(left)));
    const int lastColumn = std::min(columns_ - 1, static_cast<int>(std::floor(right)));
    const int firstRow = std::max(0, static_cast<int>(std::floor(top)));
    const int lastRow = std::min(rows_ - 1, static_cast<int>(std::floor(bottom)));
    if (firstColumn > lastColumn)
        return;
    for (int r = firstRow; r <= lastRow; ++r) {
        const double up = std::min(bottom, r + 1.0) - std::max(top, static_cast<double>(r));
        std::uint8_t* row
            = room_->coverage.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(columns_);
        for (int c = firstColumn; c <= lastColumn; ++c) {
            const double across = std::min(right, c + 1.0) - std::max(left, static_cast<double>(c));
            Cover(row, c, Level(across * up));
        }
        Touch(r, firstColumn, lastColumn);
    }
}

void CurveRaster::Touch(int row, int first, int last)
{
    room_->first[row] = std::min(room_->first[row], first);
    room_->last[row] = std::max(room_->last[row], last);
    top_ = bottom_ < top_ ? row : std::min(top_, row);
    bottom_ = std::max(bottom_, row);
}

void CurveRaster::Wide(double ax, double ay, double bx, double by)
{
    // A pixel's centre this near the segment is covered at all: coverage
    // falls from full to none over the pixel at either edge of the line.
    const auto r = static_cast<float>(width_ / 2 + 0.5);
    const float x0 = static_cast<float>(ax), y0 = static_cast<float>(ay);
    const float dx = static_cast<float>(bx - ax), dy = static_cast<float>(by - ay);
    const float length2 = dx * dx + dy * dy;
    const float inverse = length2 > 0 ? 1 / length2 : 0;

    // A pixel's centre within reach of the segment lies within reach of it
    // across and up: the rows, and in each row the columns, that can be.
    const double low = std::min(ay, by), high = std::max(ay, by);
    const int topRow = std::max(0, static_cast<int>(std::floor(low - r - 0.5)));
    const int bottomRow = std::min(rows_ - 1, static_cast<int>(std::ceil(high + r - 0.5)));
    for (int row = topRow; row <= bottomRow; ++row) {
        const double centreY = row + 0.5;
        // The part of the segment within reach up and down of this row, and
        // how far across it goes.
        const double from = std::max(centreY - r, low), to = std::min(centreY + r, high);
        if (from > to)
            continue;
        double left, right;
        if (ay == by) {
            left = std::min(ax, bx);
            right = std::max(ax, bx);
        } else {
            const double slope = (bx - ax) / (by - ay);
            const double xFrom = ax + (from - ay) * slope, xTo = ax + (to - ay) * slope;
            left = std::min(xFrom, xTo);
            right = std::max(xFrom, xTo);
        }
        const int firstColumn = std::max(0, static_cast<int>(std::floor(left - r - 0.5)));
        const int lastColumn = std::min(columns_ - 1, static_cast<int>(std::ceil(right + r - 0.5)));
        if (firstColumn > lastColumn)
            continue;
        std::uint8_t* cover
            = room_->coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_);
        const float cy = static_cast<float>(centreY) - y0;
        for (int column = firstColumn; column <= lastColumn; ++column) {
            const float cx = static_cast<float>(column) + 0.5f - x0;
            const float t = std::clamp((cx * dx + cy * dy) * inverse, 0.0f, 1.0f);
            const float ex = cx - t * dx, ey = cy - t * dy;
            const float distance2 = ex * ex + ey * ey;
            if (distance2 >= r * r)
                continue;
            const auto level = static_cast<std::uint8_t>(Level(r - std::sqrt(distance2)));
            cover[column] = std::max(cover[column], level);
        }
        Touch(row, firstColumn, lastColumn);
    }
}

void CurveRaster::End()
{
    for (int row = top_; row <= bottom_; ++row) {
        std::uint8_t* cover
            = room_->coverage.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_);
        std::uint32_t* pixel = pixels_ + row * stride_;
        const int last = room_->last[row];
        for (int column = room_->first[row]; column <= last; ++column) {
            // Most of the columns touched are clear: passed eight at a time.
            if (column + 8 <= last + 1) {
                std::uint64_t eight = 0;
                std::memcpy(&eight, cover + column, sizeof eight);
                if (eight == 0) {
                    column += 7;
                    continue;
                }
            }
            if (cover[column] != 0) {
                Lay(pixel[column], cover[column]);
                cover[column] = 0;
            }
        }
        room_->first[row] = INT_MAX;
        room_->last[row] = INT_MIN;
    }
    top_ = 0;
    bottom_ = -1;
    room_->open = false;
}

} // namespace quillon::plot
