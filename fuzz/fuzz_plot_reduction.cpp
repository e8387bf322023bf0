// The X-Y reduction on series made of the input: must keep exactly the
// points the rule keeps taken one row at a time (the model below), the
// rule the fast passes over runs of rows (several rows at once, in single
// precision where that is surely right) only hurry along. The first bytes
// choose the view and the row range; then either raw floats (any bit
// pattern: NaN, infinities, subnormals) or a walk of small steps, which
// gives the long runs near a point, of rows each a pixel or more from the
// last, and beyond the view that the fast passes take, with a byte now and
// then for a NaN, an infinity or a jump.
#include "FuzzSupport.h"
#include "PlotData.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace quillon;
using namespace quillon::fuzz;

namespace {

// The rule, row by row, as the reduction's contract states it: a point
// within a pixel of the last kept one is left out unless it ends a piece;
// runs beyond a side of the view keep only their ends; the lines into and
// out of the view are kept exactly; NaN and infinities break the curve.
std::vector<std::uint32_t> ModelReduceXY(const std::vector<float>& x, const std::vector<float>& y,
    const PlotViewport& view, std::size_t begin, std::size_t end)
{
    end = std::min({ end, x.size(), y.size(), static_cast<std::size_t>(kPlotBreak) });
    begin = std::min(begin, end);
    auto scale = [](double min, double max, int pixels) {
        const double span = max - min;
        return !(span > 0) || !std::isfinite(span) ? 0.0 : std::max(pixels, 1) / span;
    };
    const double sx = scale(view.xMin, view.xMax, view.width);
    const double sy = scale(view.yMin, view.yMax, view.height);
    auto sides = [&](double px, double py) {
        unsigned s = 0;
        if (px < view.xMin)
            s |= 1;
        else if (px > view.xMax)
            s |= 2;
        if (py < view.yMin)
            s |= 4;
        else if (py > view.yMax)
            s |= 8;
        return s;
    };
    std::vector<std::uint32_t> kept;
    auto add = [&](std::uint32_t i) {
        if (kept.empty() || kept.back() != i)
            kept.push_back(i);
    };
    bool any = false, pending = false;
    std::uint32_t lastKept = 0, newest = 0;
    unsigned outside = 0;
    auto keep = [&](std::uint32_t i) {
        add(i);
        lastKept = i;
        any = true;
        pending = false;
    };
    auto closePiece = [&] {
        if (pending || (outside != 0 && newest != lastKept))
            keep(newest);
        outside = 0;
        any = false;
        pending = false;
    };
    for (std::size_t i = begin; i < end; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        if (!std::isfinite(x[i]) || !std::isfinite(y[i])) {
            closePiece();
            if (!kept.empty() && kept.back() != kPlotBreak)
                kept.push_back(kPlotBreak);
            continue;
        }
        const unsigned s = sides(x[i], y[i]);
        if (outside != 0 && (outside & s) != 0) {
            outside &= s;
            newest = index;
            continue;
        }
        if ((outside != 0 && newest != lastKept) || (pending && s != 0))
            keep(newest);
        outside = s;
        newest = index;
        if (s != 0 || !any) {
            keep(index);
            continue;
        }
        const double dx = (static_cast<double>(x[i]) - x[lastKept]) * sx;
        const double dy = (static_cast<double>(y[i]) - y[lastKept]) * sy;
        if (dx * dx + dy * dy < 1.0)
            pending = true;
        else
            keep(index);
    }
    closePiece();
    if (!kept.empty() && kept.back() == kPlotBreak)
        kept.pop_back();
    return kept;
}

// A view edge: mostly small numbers around the walk, now and then any
// double at all.
double Edge(Bytes& bytes)
{
    const std::uint8_t kind = bytes.Take();
    if (kind < 16)
        return bytes.TakeValue<double>();
    return static_cast<std::int8_t>(bytes.Take()) * 0.25 + (kind % 16) * 0.01;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes bytes(data, size);
    PlotViewport view;
    view.xMin = Edge(bytes);
    view.xMax = Edge(bytes);
    view.yMin = Edge(bytes);
    view.yMax = Edge(bytes);
    view.width = bytes.Take() * 8 + bytes.Take() % 8;
    view.height = bytes.Take() * 8 + bytes.Take() % 8;
    const std::uint8_t form = bytes.Take();
    const std::size_t begin = bytes.Take() % 16;
    const std::uint8_t endByte = bytes.Take();
    const std::size_t end = endByte == 0xff ? std::numeric_limits<std::size_t>::max() : endByte * 64u;

    std::vector<float> x, y;
    if (form % 2 == 0) {
        // Raw floats, eight bytes a row.
        while (bytes.Rest().size() >= 8) {
            x.push_back(bytes.TakeValue<float>());
            y.push_back(bytes.TakeValue<float>());
        }
    } else {
        // A walk: each byte pair a step of up to a few hundredths, each row
        // repeated a few times (a record that stands still), the steps'
        // size chosen by the form byte; a byte of 0x80 is a NaN, 0x7f an
        // infinity, 0x7e a jump far away.
        const float step = 0.002f * static_cast<float>(1 + form / 2);
        float px = 0, py = 0;
        while (bytes.Rest().size() >= 2) {
            const auto dx = static_cast<std::int8_t>(bytes.Take());
            const auto dy = static_cast<std::int8_t>(bytes.Take());
            const float nx = dx == -128 ? std::numeric_limits<float>::quiet_NaN()
                : dx == 127             ? std::numeric_limits<float>::infinity()
                : dx == 126             ? px + 1000
                                        : px + step * dx;
            const float ny = dy == -128 ? std::numeric_limits<float>::quiet_NaN()
                : dy == 127             ? -std::numeric_limits<float>::infinity()
                                        : py + step * dy;
            const int repeats = 1 + (static_cast<unsigned>(dx) & 3);
            for (int r = 0; r < repeats; ++r) {
                x.push_back(nx);
                y.push_back(ny);
            }
            if (std::isfinite(nx) && std::isfinite(ny) && std::fabs(nx) < 1e6f) {
                px = nx;
                py = ny;
            }
        }
    }

    const std::vector<std::uint32_t> fast = ReduceXY(x, y, view, begin, end);
    const std::vector<std::uint32_t> model = ModelReduceXY(x, y, view, begin, end);
    if (fast != model) {
        std::string detail = "rows " + std::to_string(x.size()) + ", kept " + std::to_string(fast.size())
            + " against the rule's " + std::to_string(model.size());
        for (std::size_t i = 0; i < std::min(fast.size(), model.size()); ++i) {
            if (fast[i] != model[i]) {
                detail += "; first difference at " + std::to_string(i) + ": " + std::to_string(fast[i])
                    + " against " + std::to_string(model[i]);
                break;
            }
        }
        Fail("the reduction keeps other points than the rule", detail);
    }
    return 0;
}
