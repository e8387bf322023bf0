#include "PictureDrawer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using quillon::plot::PlotMode;
using quillon::plot::PlotPicture;

namespace {

// Points strewn over the whole picture: every segment crosses a good part of
// it, so that a picture of them takes far longer to draw than the test
// waits, on any machine.
struct Strewn {
    std::vector<float> x;
    std::vector<std::vector<float>> y;

    Strewn(std::size_t rows, int curves)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> anywhere(0, 1000);
        for (std::size_t r = 0; r < rows; ++r)
            x.push_back(anywhere(random));
        y.resize(static_cast<std::size_t>(curves));
        for (std::vector<float>& values : y)
            for (std::size_t r = 0; r < rows; ++r)
                values.push_back(anywhere(random));
    }

    PlotPicture Picture(std::size_t rows) const
    {
        PlotPicture picture;
        picture.mode = PlotMode::XY;
        picture.x = std::span(x).first(rows);
        for (const std::vector<float>& values : y)
            picture.curves.push_back({ QStringLiteral("荷重"), std::span(values).first(rows) });
        return picture;
    }
};

const Strewn& Data()
{
    static const Strewn data(400000, 4);
    return data;
}

struct Delivered {
    std::vector<std::uint64_t> pictures;
    std::vector<std::uint64_t> points;
    QImage last;
};

PictureDrawer::Order OrderOf(const PlotPicture& picture, QSize size, std::uint64_t number)
{
    return PictureDrawer::Order { picture, {}, size, 1, number };
}

// Runs the event loop until `done` or a minute has passed.
template <class Done> bool WaitFor(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

} // namespace

// The user zooms on while a slow picture is drawn: the slow one is abandoned
// and never shown, the newest is drawn, with the rows the readout needs.
TEST(PictureDrawerTest, ANewOrderAbandonsASlowDrawingAndOnlyTheNewestIsDone)
{
    Delivered delivered;
    PictureDrawer drawer(
        nullptr, 24,
        [&](std::uint64_t number, const QImage& image) {
            delivered.pictures.push_back(number);
            delivered.last = image;
        },
        [&](std::uint64_t number, std::shared_ptr<const ReadoutGrid> points) {
            delivered.points.push_back(number);
            EXPECT_TRUE(points->Nearest(Data().Picture(20), QPointF(-1000, -1000)) == std::nullopt);
        });
    drawer.Draw(OrderOf(Data().Picture(Data().x.size()), QSize(2000, 2000), 1));
    // Well into the slow drawing, past the moment it is let run on.
    QThread::msleep(2 * PictureDrawer::kPatience.count());
    const PlotPicture small = Data().Picture(20);
    drawer.Draw(OrderOf(small, QSize(400, 300), 2));
    ASSERT_TRUE(WaitFor([&] { return !delivered.points.empty(); }));
    // Nothing of the first order comes later either.
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.pictures, std::vector<std::uint64_t> { 2 });
    EXPECT_EQ(delivered.points, std::vector<std::uint64_t> { 2 });
    EXPECT_EQ(delivered.last.convertToFormat(QImage::Format_RGB32),
        quillon::plot::RenderImage(small, QSize(400, 300)).convertToFormat(QImage::Format_RGB32));
}

// A window closed while its picture is drawn ends the drawing and hears of
// it no more.
TEST(PictureDrawerTest, ADrawerDestroyedWhileDrawingEndsAndDeliversNothing)
{
    int calls = 0;
    {
        PictureDrawer drawer(
            nullptr, 24, [&](std::uint64_t, const QImage&) { ++calls; },
            [&](std::uint64_t, std::shared_ptr<const ReadoutGrid>) { ++calls; });
        drawer.Draw(OrderOf(Data().Picture(Data().x.size()), QSize(2000, 2000), 1));
        QThread::msleep(20);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}
