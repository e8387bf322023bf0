// Draws the plot window's pictures on a thread of their own, so that a
// picture of a million rows that takes a second never stops the window from
// answering: the window asks for the picture of its present view and size,
// goes on showing the last one meanwhile, and takes the new one when it is
// done. A new order waits for the drawing under way when that began only a
// moment ago (a drag over a quick picture then shows its pictures as it
// goes) and abandons it otherwise: a slow picture of a view the user has
// left is no longer wanted. Of the orders waiting only the newest is kept.
#pragma once

#include "PlotPicture.h"
#include "ReadoutGrid.h"

#include <QImage>
#include <QObject>
#include <QSize>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class PictureDrawer : public QObject {
public:
    struct Order {
        quillon::plot::PlotPicture picture;
        // What holds the picture's values: kept alive until the drawing is
        // done or abandoned, whatever the window lets go of meanwhile.
        std::vector<std::shared_ptr<const void>> owners;
        QSize size;
        qreal ratio = 1;
        std::uint64_t number = 0;
    };
    // Called on the window's thread with the order's number: the finished
    // picture, then the points it draws filed for the readout, which finds
    // them `readoutReach` pixels from the pointer.
    using PictureDone = std::function<void(std::uint64_t number, const QImage& image)>;
    using PointsDone = std::function<void(std::uint64_t number, std::shared_ptr<const ReadoutGrid> points)>;

    PictureDrawer(QObject* parent, double readoutReach, PictureDone pictureDone, PointsDone pointsDone);
    // Abandons the drawing under way and waits for its thread to end.
    ~PictureDrawer() override;

    // Draws `order` after the drawing under way (abandoned, when it has
    // run for longer than a moment); replaces an order not yet begun.
    void Draw(Order order);

    // How long a drawing under way is let run on when a newer order comes.
    static constexpr std::chrono::milliseconds kPatience { 60 };

private:
    void Work();
    // Abandons the drawing under way when an order waits and the drawing
    // has run for longer than kPatience. Called with mutex_ held.
    void AbandonWhenOverdue();
    void Run(Order& order);
    void Post(std::function<void()> done);

    double readoutReach_;
    PictureDone pictureDone_;
    PointsDone pointsDone_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Order> next_;
    bool closing_ = false;
    // When the drawing under way began; none while the thread waits.
    std::optional<std::chrono::steady_clock::time_point> drawingSince_;
    // Set when a newer order (or the end) makes the drawing under way
    // unwanted; cleared as the next order is taken.
    std::atomic<bool> abandon_ { false };
    std::thread thread_;
};
