// Times the plot's drawing offscreen, as the plot window and `quillon-cli
// plot` draw it, on synthetic cyclic-loading records held in memory: the
// first paint (reductions from the full arrays, axes, legend), repaints
// after a zoom and a pan, and the peak memory. See bench/README.md.
//
//   plot-bench [--rows N] [--series N] [--size WxH] [--repeats N] [--threads 1|2]
//              [--kind smooth|noisy|retraced|walk|mixed|all] [--mode time|xy|both]
#include "PlotPicture.h"
#include "PlotRecords.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

using namespace quillon::plot;
using quillon::bench::kKinds;
using quillon::bench::Record;

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock and processor time of one piece of work, in milliseconds: on a
// machine that other work shares, the processor time says what the drawing
// itself costs.
struct Span {
    double wall = 0;
    double cpu = 0;
};

// The clock counts the processor time of the whole process, all threads together, so work shared
// by two threads can show more processor than wall-clock time. 1 s and 500,000,000 ns come out as
// 1500 ms.
double CpuMilliseconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <class Work> Span Time(Work work)
{
    // The values in the returned braces are evaluated left to right, so the wall clock is read as
    // soon as the work ends and the processor clock after it.
    const auto start = Clock::now();
    const double cpu = CpuMilliseconds();
    work();
    return { std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
        CpuMilliseconds() - cpu };
}

// The process's peak resident memory in bytes, as the kernel counts it.
long long PeakMemory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The 6 skips the label "VmHWM:"; atoll then passes over the blanks and stops at the unit.
        // The kernel gives kB, so 2048 becomes 2097152 bytes. Without such a line the result is
        // -1.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atoll(line.c_str() + 6) * 1024;
    }
    return -1;
}

struct Timing {
    Span median;
    Span worst;
};

// Needs at least one span, which main ensures by holding repeats at 1 or more. Wall and processor
// times are ranked apart, so the two halves of a median or a worst may come from different
// repaints. With 9 spans the median is index 4, the middle one; with 4 it is index 2, the upper of
// the middle two.
Timing Summary(std::vector<Span> spans)
{
    // Makes a comparison for one of the two fields. The inner lambda holds the member pointer by
    // value, because `field` is gone once `by` returns.
    auto by = [](double Span::*field) {
        return [field](const Span& a, const Span& b) { return a.*field < b.*field; };
    };
    Timing t;
    std::sort(spans.begin(), spans.end(), by(&Span::wall));
    t.median.wall = spans[spans.size() / 2].wall;
    t.worst.wall = spans.back().wall;
    std::sort(spans.begin(), spans.end(), by(&Span::cpu));
    t.median.cpu = spans[spans.size() / 2].cpu;
    t.worst.cpu = spans.back().cpu;
    return t;
}

// Paints the picture into `image` `repeats` times, each from the full
// arrays, after `change` has moved its view.
template <class Change>
Timing Paint(PlotPicture& picture, QImage& image, int repeats, int threads, Change change)
{
    std::vector<Span> spans;
    for (int i = 0; i < repeats; ++i) {
        // Moving the view stays outside the timed work. The painter inside it is destroyed before
        // the clock is read again, so the end of painting is counted.
        change(picture, i);
        spans.push_back(Time([&] {
            QPainter painter(&image);
            PaintPicture(painter, image.size(), picture, threads);
        }));
    }
    return Summary(spans);
}

struct Result {
    // Not owned: it points into a string in main's `names`, which must neither move nor go away
    // before the table is printed.
    const char* what;
    std::size_t curves;
    Span first;
    Span reduceOnly;
    Timing zoom;
    Timing pan;
};

// The picture is taken by value, so the views set for zoom and pan do not reach the caller's. The
// first paint and the reductions must come before those, while the view is still the one the
// caller gave.
Result Measure(const char* what, PlotPicture picture, QSize size, int repeats, int threads)
{
    // The first paint of the window: a new image, the whole data, nothing
    // reduced before.
    QImage image;
    const Span first = Time([&] {
        // Allocating the image belongs to the first paint's time; the zoom and pan repaints reuse
        // it.
        image = QImage(size, QImage::Format_RGB32);
        QPainter painter(&image);
        PaintPicture(painter, size, picture, threads);
    });

    // Of that, the reductions alone.
    const DataRect whole = WholeView(picture, size);
    const QRect area = PlotArea(picture, size);
    const quillon::PlotViewport viewport { whole.xMin, whole.xMax, whole.yMin, whole.yMax, area.width(),
        area.height() };
    // Adding up the sizes makes use of every reduction's result and gives the count printed below.
    // The curves are reduced one after another here, whatever `threads` says.
    std::size_t kept = 0;
    const Span reduceOnly = Time([&] {
        for (const PlotCurve& curve : picture.curves)
            kept += (picture.mode == PlotMode::XY ? quillon::ReduceXY(picture.x, curve.y, viewport)
                                                  : quillon::ReduceTimeSeries(picture.x, curve.y, viewport))
                        .size();
    });
    // Goes to standard error so that the table on standard output stays whole.
    std::fprintf(stderr, "%s: %zu points kept of the whole view\n", what, kept);

    // Zooming about a point: each step shows 70 % of the one before.
    const double cx = whole.xMin + (whole.xMax - whole.xMin) * 0.4;
    const double cy = whole.yMin + (whole.yMax - whole.yMin) * 0.55;
    const Timing zoom = Paint(picture, image, repeats, threads, [&](PlotPicture& p, int i) {
        // The point keeps its place in the view, as both sides shrink by the same factor. For x
        // from 0 to 100, cx is 40 and the first step (f = 0.7) shows 12 to 82, 70 wide; the ninth
        // has f of about 0.04.
        const double f = std::pow(0.7, i + 1);
        p.view = DataRect { cx - (cx - whole.xMin) * f, cx + (whole.xMax - cx) * f,
            cy - (cy - whole.yMin) * f, cy + (whole.yMax - cy) * f };
    });
    // Panning a view of a quarter of the width, a tenth of it a step.
    const double w = (whole.xMax - whole.xMin) / 4;
    const Timing pan = Paint(picture, image, repeats, threads, [&](PlotPicture& p, int i) {
        // For x from 0 to 100 the view is 25 wide and moves 2.5 a step: 0 to 25, then 2.5 to 27.5.
        // The first repaint is at the left end, and y keeps its whole range.
        const double left = whole.xMin + w * 0.1 * i;
        p.view = DataRect { left, left + w, whole.yMin, whole.yMax };
    });
    return { what, picture.curves.size(), first, reduceOnly, zoom, pan };
}

} // namespace

int main(int argc, char* argv[])
{
    std::size_t rows = 1'000'000;
    int series = 16;
    int width = 1200, height = 800;
    int repeats = 9;
    int threads = 0; // as the window: two where there are two cores
    std::string kind = "all";
    std::string mode = "both";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Null for the last argument, so an option without its value falls through to the usage
        // text. The --size branch is empty because sscanf has already stored both numbers in its
        // condition.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--rows" && value) {
            rows = std::strtoull(value, nullptr, 10);
        } else if (arg == "--series" && value) {
            series = std::atoi(value);
        } else if (arg == "--size" && value && std::sscanf(value, "%dx%d", &width, &height) == 2) {
        } else if (arg == "--threads" && value) {
            // Out-of-range numbers are pulled in: 5 becomes 2, and -1 becomes 0, the default.
            threads = std::clamp(std::atoi(value), 0, 2);
        } else if (arg == "--mode" && value
            && (std::strcmp(value, "time") == 0 || std::strcmp(value, "xy") == 0
                || std::strcmp(value, "both") == 0)) {
            mode = value;
        } else if (arg == "--kind" && value) {
            kind = value;
            // An unknown kind is emptied here and turned down after the loop, with a message of
            // its own in place of the usage text.
            if (kind != "all" && std::find_if(std::begin(kKinds), std::end(kKinds), [&](const char* k) {
                    return kind == k;
                }) == std::end(kKinds))
                kind.clear();
        } else if (arg == "--repeats" && value) {
            repeats = std::max(1, std::atoi(value));
        } else {
            std::fprintf(stderr,
                "usage: plot-bench [--rows N] [--series N] [--size WxH] [--repeats N] [--threads 1|2]\n"
                "                  [--kind smooth|noisy|retraced|walk|mixed|all] [--mode time|xy|both]\n");
            return 2;
        }
        // Steps over the value; each branch that gets here has used one.
        ++i;
    }
    if (kind.empty()) {
        std::fprintf(stderr, "plot-bench: --kind is one of smooth, noisy, retraced, walk, mixed, all\n");
        return 2;
    }
    // Two series are the least because the X-Y drawing spends the first on its x axis. Text that
    // is no number reads as 0 rows and ends here too.
    if (series < 2 || rows == 0 || width < 1 || height < 1) {
        std::fprintf(stderr, "plot-bench: at least 2 series, 1 row and 1x1 pixels\n");
        return 2;
    }
    // Must come before the QGuiApplication, which picks its platform when constructed. A platform
    // the user has set is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);

    const long long before = PeakMemory();
    const QSize size(width, height);
    std::vector<std::string> kinds;
    for (const char* k : kKinds) {
        if (kind == "all" || kind == k)
            kinds.push_back(k);
    }
    std::vector<std::string> names;
    std::vector<Result> results;
    // Each kind adds at most two names, 10 for all five kinds, so the vector never reallocates. If
    // it did, short strings would move and the pointers held in `results` would dangle.
    names.reserve(2 * kinds.size());
    for (const std::string& k : kinds) {
        // Lives for one round only, so the arrays of one kind are released before the next kind's
        // are made.
        const auto values = Record(k, rows, series);

        PlotPicture timeSeries;
        timeSeries.xTitle = QStringLiteral("行番号");
        timeSeries.yTitle = QStringLiteral("値");
        for (int s = 0; s < series; ++s)
            timeSeries.curves.push_back({ QStringLiteral("%1CH").arg(s + 1), values[s] });

        // The first series becomes x and the curves start at the second, so 16 series give 15
        // curves, labelled 2CH to 16CH.
        PlotPicture loops;
        loops.mode = PlotMode::XY;
        loops.x = values[0];
        loops.xTitle = QStringLiteral("載荷点変位 [mm]");
        loops.yTitle = QStringLiteral("荷重 [kN]");
        for (int s = 1; s < series; ++s)
            loops.curves.push_back({ QStringLiteral("%1CH").arg(s + 1), values[s] });

        if (mode != "xy") {
            names.push_back(k + ", time series");
            results.push_back(Measure(names.back().c_str(), timeSeries, size, repeats, threads));
        }
        if (mode != "time") {
            names.push_back(k + ", X-Y");
            results.push_back(Measure(names.back().c_str(), loops, size, repeats, threads));
        }
    }
    const long long peak = PeakMemory();
    const double valueCount = static_cast<double>(rows) * series;
    // By default 16,000,000 values take 64,000,000 bytes; with the 64 MB allowance that is
    // 131,108,864, printed as 125 MB.
    const double target = valueCount * 4 + 64.0 * 1024 * 1024;

    std::printf("%zu rows x %d series (%.0f MB of values), %dx%d pixels, %d repaints each;\n"
                "milliseconds, wall-clock (processor)\n\n",
        rows, series, valueCount * 4 / 1e6, width, height, repeats);
    std::printf("| Drawing | First paint | of it reducing | Zoom repaint, median / worst | "
                "Pan repaint, median / worst |\n");
    std::printf("|---|---|---|---|---|\n");
    for (const Result& r : results)
        std::printf("| %s, %zu curves | %.0f (%.0f) | %.0f (%.0f) | %.0f (%.0f) / %.0f (%.0f) | "
                    "%.0f (%.0f) / %.0f (%.0f) |\n",
            r.what, r.curves, r.first.wall, r.first.cpu, r.reduceOnly.wall, r.reduceOnly.cpu,
            r.zoom.median.wall, r.zoom.median.cpu, r.zoom.worst.wall, r.zoom.worst.cpu, r.pan.median.wall,
            r.pan.median.cpu, r.pan.worst.wall, r.pan.worst.cpu);
    std::printf(
        "\nPeak memory: %.0f MB (%.0f MB before the data; target under %.0f MB, 4 bytes a value + 64 MB)\n",
        peak / 1048576.0, before / 1048576.0, target / 1048576.0);
    std::printf(
        "Targets: first paint < 300 ms, repaint after zoom or pan < 50 ms (worst case, wall clock)\n");
    // Every drawing has to meet the limits, and by its worst repaint, not its median. Exactly 50
    // ms already misses.
    bool met = peak < target;
    for (const Result& r : results)
        met = met && r.first.wall < 300 && r.zoom.worst.wall < 50 && r.pan.worst.wall < 50;
    std::printf("%s\n", met ? "All targets met." : "Not all targets met.");
    // The exit status is 0 even when targets are missed; only bad arguments give 2.
    return 0;
}
