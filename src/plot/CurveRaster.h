// Curves drawn straight into a picture's pixels, antialiased. A dense X-Y
// record puts hundreds of thousands of short segments on the screen at every
// zoom: a painter takes some 60 ns a segment for lines one pixel wide, and
// strokes wider ones as the outline of the whole polyline, which takes
// seconds for such a curve. Either is too slow to follow a zoom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace quillon::plot {

// Draws onto pixels of premultiplied ARGB (0xAARRGGBB words, as a QImage of
// Format_ARGB32_Premultiplied holds them), which must outlive it.
//
// A curve is gathered first as the pixels its segments cover, each pixel as
// much as the segment that covers it most, and laid on at the curve's end:
// where a curve meets itself (a joint, a crossing, a loop retraced thousands
// of times) its pixels are laid on once, never darker than the line. A line
// under two pixels wide covers each column along its length (each row where
// it runs steeper than across) as much as the line's thickness there
// overlaps it, leaving out the column its end point takes, which the next
// segment covers; a wider line covers each pixel by its distance from the
// segment, so that its many segments join round, as a pen with round caps
// and joins draws them. A segment the curve already drew, from the very
// same point to the very same point, adds nothing and is passed over at the
// cost of a look-up.
class CurveRaster {
public:
    // How each curve is laid on: over what the pixels hold (curves drawn in
    // their order), or under it (curves drawn from the last to the first
    // onto clear pixels, which are then laid over the first curves).
    enum class Layering { Over, Under };

    // What a raster gathers a curve in besides the pixels, some megabytes
    // for a picture of a window's size: a caller drawing picture after
    // picture keeps one, so that a repaint neither allocates it anew nor
    // waits for the system to hand out its pages. One raster at a time may
    // use it.
    class Room {
        friend class CurveRaster;
        struct Drawing {
            double ax, ay, bx, by;
        };
        // No segment's: NaN equals nothing.
        static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        static constexpr Drawing kNone { kNaN, kNaN, kNaN, kNaN };
        // What the curve covers of each pixel so far, row by row.
        std::vector<std::uint8_t> coverage;
        // The columns of each row the curve may cover.
        std::vector<int> first;
        std::vector<int> last;
        // Segments the curve drew lately, by their end points, in a table
        // of fixed size (256 kB, whatever the curve's length) that forgets
        // the oldest of segments that hash alike: a record retracing a loop
        // passes the same few thousand segments again and again. Only a
        // segment of these very end points, in the same order, is passed
        // over, so forgetting one costs time, never a pixel.
        std::vector<Drawing> drawn;
        std::uint32_t remembered = 0; // segments entered since it was emptied
        bool open = false; // a curve begun and not ended
    };

    CurveRaster(std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride,
        Layering layering = Layering::Over);
    // The same gathering in `room`, which must outlive it.
    CurveRaster(
        std::uint32_t* pixels, int width, int height, std::ptrdiff_t stride, Layering layering, Room& room);

    // Starts a curve of the colour (0xRRGGBB) and the line width, in pixels.
    void Begin(std::uint32_t rgb, double width);
    // A straight piece of the curve from a to b, in pixels from the top left
    // corner of the pixels (a pixel's centre lies at +0.5); a = b is a dot.
    // Coordinates must be finite and within some million pixels of the
    // pixels: the painting cuts segments to its area first.
    void Segment(double ax, double ay, double bx, double by);
    // Ends the curve: lays on what it covers.
    void End();
    // Whether a segment the curve drew before is passed over (the default);
    // off, every segment is drawn again, which gives the same pixels slower.
    void PassRepeats(bool on) { passRepeats_ = on; }

private:
    // Lines at least this wide are drawn round (and slower).
    static constexpr double kRoundWidth = 2;
    // Segments a window of look-ups holds.
    static constexpr std::uint32_t kWindow = 1024;

    bool IsThin() const { return width_ < kRoundWidth; }
    void Thin(double ax, double ay, double bx, double by);
    void ThinDot(double x, double y);
    void Wide(double ax, double ay, double bx, double by);
    void Touch(int row, int first, int last);
    void Cover(std::uint8_t* row, int column, std::uint32_t a) const;
    // Whether the curve drew the segment before; remembers it if not.
    bool Drawn(double ax, double ay, double bx, double by);
    // Ends a window of segments: whether the next ones are looked up.
    void Judge();
    // Lays the curve's colour on one pixel, `a` of 255 covered.
    void Lay(std::uint32_t& pixel, std::uint32_t a) const;

    std::uint32_t* pixels_;
    int columns_;
    int rows_;
    std::ptrdiff_t stride_;
    Layering layering_;
    std::uint32_t colour_ = 0xff000000u; // premultiplied, opaque
    double width_ = 1;
    std::unique_ptr<Room> own_; // when no caller keeps one
    Room* room_;
    // The rows the curve may cover.
    int top_ = 0;
    int bottom_ = -1;
    // A curve that seldom retraces itself (a random walk, noise) would pay
    // the look-ups for nothing: they are judged a window of segments at a
    // time, and after a window of few repeats left out for some windows,
    // twice as many each time in a row, then tried again.
    std::uint32_t looked_ = 0; // segments of the window so far
    std::uint32_t repeats_ = 0; // of them found drawn before
    std::uint32_t quiet_ = 0; // windows still to draw without looking up
    std::uint32_t backOff_ = 1; // windows to leave out after the next poor one
    bool passRepeats_ = true;
};

} // namespace quillon::plot
