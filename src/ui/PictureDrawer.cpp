#include "PictureDrawer.h"

#include <QMetaObject>
#include <QPainter>
#include <QTimer>

#include <system_error>
#include <utility>

PictureDrawer::PictureDrawer(QObject* parent, PictureDone pictureDone, RowsDone rowsDone)
    : QObject(parent)
    , pictureDone_(std::move(pictureDone))
    , rowsDone_(std::move(rowsDone))
{
    try {
        thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // No thread to be had (a limit on processes): Draw draws at once.
    }
}

PictureDrawer::~PictureDrawer()
{
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        next_.reset();
        abandon_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void PictureDrawer::Draw(Order order)
{
    if (!thread_.joinable()) {
        Run(order);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        next_ = std::move(order);
        AbandonWhenOverdue();
    }
    wake_.notify_one();
    // A drawing let run on may turn out slow: looked at again once its
    // moment is over, so that the order never waits for more than that.
    QTimer::singleShot(kPatience, this, [this] {
        const std::lock_guard lock(mutex_);
        AbandonWhenOverdue();
    });
}

void PictureDrawer::AbandonWhenOverdue()
{
    if (next_ && drawingSince_ && std::chrono::steady_clock::now() - *drawingSince_ >= kPatience)
        abandon_ = true;
}

void PictureDrawer::Work()
{
    for (;;) {
        Order order;
        {
            std::unique_lock lock(mutex_);
            drawingSince_.reset();
            wake_.wait(lock, [this] { return closing_ || next_; });
            if (closing_)
                return;
            order = std::move(*next_);
            next_.reset();
            abandon_ = false;
            drawingSince_ = std::chrono::steady_clock::now();
        }
        Run(order);
    }
}

void PictureDrawer::Run(Order& order)
{
    QImage image(order.size * order.ratio, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.setDevicePixelRatio(order.ratio);
    {
        QPainter painter(&image);
        quillon::plot::PaintPicture(painter, order.size, order.picture, 0, &abandon_);
    }
    if (abandon_)
        return;
    const std::uint64_t number = order.number;
    Post([this, number, image = std::move(image)] { pictureDone_(number, image); });
    // The readout's rows after the picture: the picture is what the user
    // waits for.
    std::vector<std::vector<std::uint32_t>> rows = quillon::plot::DrawnRows(order.picture, order.size, &abandon_);
    if (abandon_)
        return;
    Post([this, number, rows = std::move(rows)]() mutable { rowsDone_(number, std::move(rows)); });
}

void PictureDrawer::Post(std::function<void()> done)
{
    // Delivered on the window's thread; dropped with this object when the
    // window is gone first.
    QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}
