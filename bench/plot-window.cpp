// Measures how the plot window answers while it draws: the plot's view of
// 15 X-Y curves (or 16 against the row number) of a synthetic record is
// shown offscreen and driven as a user drives it, wheel notches and a pan
// drag, while a timer on the window's thread ticks every 5 ms. The longest
// gap between ticks is the longest the window kept the user waiting for
// anything (a click, a key, a control); the time from the last notch to the
// picture of its view is how long the user waits for the picture. See
// bench/README.md ("The window while it draws").
//
//   plot-window [--rows N] [--kind smooth|noisy|retraced|walk|mixed] [--size WxH] [--time]
#include "PlotRecords.h"
#include "PlotView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace quillon::plot;

namespace {

// The window's thread's pauses: the gaps between ticks of a 5 ms timer,
// less the 5 ms.
class Heartbeat {
public:
    Heartbeat()
    {
        timer_.setInterval(5);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = clock_.nsecsElapsed() / 1e6;
            gaps_.push_back(std::max(0.0, now - last_ - 5));
            last_ = now;
        });
    }
    void Start()
    {
        gaps_.clear();
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // The longest pause and the 99th percentile, in milliseconds.
    std::pair<double, double> Stop()
    {
        timer_.stop();
        std::sort(gaps_.begin(), gaps_.end());
        if (gaps_.empty())
            return { 0, 0 };
        return { gaps_.back(), gaps_[gaps_.size() * 99 / 100] };
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0;
    std::vector<double> gaps_;
};

// Runs the event loop for `ms` milliseconds.
void Run(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Runs the event loop until the view shows the picture of its present view;
// the milliseconds that took.
double Settle(PlotView& view)
{
    QElapsedTimer timer;
    timer.start();
    while (!view.Current() && timer.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    std::size_t rows = 1'000'000;
    std::string kind = "retraced";
    int width = 1000, height = 700;
    bool timeSeries = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--time") {
            timeSeries = true;
            continue;
        }
        if (arg == "--rows" && value) {
            rows = std::strtoull(value, nullptr, 10);
        } else if (arg == "--kind" && value
            && std::find(std::begin(quillon::bench::kKinds), std::end(quillon::bench::kKinds), std::string(value))
                != std::end(quillon::bench::kKinds)) {
            kind = value;
        } else if (arg == "--size" && value && std::sscanf(value, "%dx%d", &width, &height) == 2) {
        } else {
            std::fprintf(stderr,
                "usage: plot-window [--rows N] [--kind smooth|noisy|retraced|walk|mixed] [--size WxH] "
                "[--time]\n");
            return 2;
        }
        ++i;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);

    const auto values = quillon::bench::Record(kind, std::max<std::size_t>(rows, 1), 16);
    PlotPicture picture;
    picture.mode = timeSeries ? PlotMode::TimeSeries : PlotMode::XY;
    if (!timeSeries)
        picture.x = values[0];
    for (std::size_t s = timeSeries ? 0 : 1; s < values.size(); ++s)
        picture.curves.push_back({ QStringLiteral("%1CH").arg(s + 1), values[s] });

    // The window as it stands before anything is chosen: shown, its fonts
    // loaded, an empty plot drawn.
    PlotView view;
    view.resize(width, height);
    view.show();
    view.SetPicture(PlotPicture {});
    Settle(view);
    Heartbeat heartbeat;
    heartbeat.Start();
    view.SetPicture(picture);
    const double first = Settle(view);
    const auto [firstPause, firstP99] = heartbeat.Stop();

    // Ten wheel notches, one every 150 ms, in about the middle; then the
    // picture of the last one.
    const QPointF at(width * 0.45, height * 0.4);
    heartbeat.Start();
    double handling = 0;
    for (int notch = 0; notch < 10; ++notch) {
        QWheelEvent wheel(at, view.mapToGlobal(at), QPoint(), QPoint(0, notch < 7 ? 120 : -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QElapsedTimer handled;
        handled.start();
        QApplication::sendEvent(&view, &wheel);
        handling = std::max(handling, handled.nsecsElapsed() / 1e6);
        Run(150);
    }
    const double afterWheel = Settle(view);
    const auto [wheelPause, wheelP99] = heartbeat.Stop();

    // A right-button drag across a third of the width, a move every 16 ms
    // (a screen's refresh), then the picture where it stopped.
    heartbeat.Start();
    const QPointF from(width * 0.3, height * 0.5);
    auto mouse = [&](QEvent::Type type, QPointF p, Qt::MouseButtons buttons) {
        QMouseEvent event(type, p, view.mapToGlobal(p), Qt::RightButton, buttons, Qt::NoModifier);
        QElapsedTimer handled;
        handled.start();
        QApplication::sendEvent(&view, &event);
        handling = std::max(handling, handled.nsecsElapsed() / 1e6);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::RightButton);
    for (int step = 1; step <= 40; ++step) {
        mouse(QEvent::MouseMove, from + QPointF(width / 3.0 * step / 40, 0), Qt::RightButton);
        Run(16);
    }
    mouse(QEvent::MouseButtonRelease, from + QPointF(width / 3.0, 0), Qt::NoButton);
    const double afterDrag = Settle(view);
    const auto [dragPause, dragP99] = heartbeat.Stop();

    std::printf("%s, %s, %zu curves, %zu rows, %dx%d: milliseconds\n", kind.c_str(),
        timeSeries ? "time series" : "X-Y", picture.curves.size(), rows, width, height);
    std::printf("| Phase | Window's longest pause | 99th percentile | Picture done after |\n");
    std::printf("|---|---|---|---|\n");
    std::printf("| first picture | %.0f | %.0f | %.0f |\n", firstPause, firstP99, first);
    std::printf("| 10 wheel notches, 150 ms apart | %.0f | %.0f | %.0f after the last |\n", wheelPause, wheelP99,
        afterWheel);
    std::printf("| pan drag, 40 moves 16 ms apart | %.0f | %.0f | %.0f after the release |\n", dragPause,
        dragP99, afterDrag);
    std::printf("Longest handling of one wheel or mouse event: %.1f ms\n", handling);
    std::printf("Target: the window answers within 50 ms at any time: %s\n",
        std::max({ firstPause, wheelPause, dragPause }) < 50 ? "met" : "not met");
    return 0;
}
