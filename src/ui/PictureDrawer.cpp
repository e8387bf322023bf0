#include "PictureDrawer.h"

#include <QMetaObject>
#include <QPainter>
#include <QTimer>

#include <system_error>
#include <utility>

#ifdef _WIN32
#include "WindowsHeaders.h"
#elif defined(__linux__)
#include <sys/resource.h>
#endif

namespace {

// The drawing gives way to the window's own thread: on two cores, with two
// threads drawing, the window would otherwise wait for its turn to answer a
// click. On Linux a thread's niceness is its own, and the second drawing
// thread, which this one starts, inherits it.
void GiveWayToTheWindow()
{
#ifdef _WIN32
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#elif defined(__linux__)
    setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + 5);
#endif
}

} // namespace

PictureDrawer::PictureDrawer(QObject* parent, double readoutReach, PictureDone pictureDone, PointsDone pointsDone)
    : QObject(parent)
    , readoutReach_(readoutReach)
    , pictureDone_(std::move(pictureDone))
    , pointsDone_(std::move(pointsDone))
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
    GiveWayToTheWindow();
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
    // The readout's points after the picture: the picture is what the user
    // waits for.
    auto points = std::make_shared<const ReadoutGrid>(order.picture, order.size, readoutReach_, &abandon_);
    if (abandon_)
        return;
    Post([this, number, points = std::move(points)] { pointsDone_(number, points); });
}

void PictureDrawer::Post(std::function<void()> done)
{
    // Delivered on the window's thread; dropped with this object when the
    // window is gone first.
    QMetaObject::invokeMethod(this, std::move(done), Qt::QueuedConnection);
}
