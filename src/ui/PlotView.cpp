#include "PlotView.h"

#include "PictureDrawer.h"
#include "ReadoutGrid.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

using quillon::plot::DataRect;
using quillon::plot::PlotMode;

namespace {

// A drag shorter than this in one direction zooms only the other one: a
// flat drag over a time series picks a stretch of rows at full height.
constexpr int kLeastDrag = 4;
// One notch of the wheel shows this part of the width and height.
constexpr double kWheelStep = 0.8;
// The readout names a point only when the pointer is this close to it.
constexpr double kReadoutReach = 24;

QString Value(double value)
{
    return QString::number(value, 'g', 7);
}

} // namespace

PlotView::PlotView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PlotView"));
    setMouseTracking(true);
    setMinimumSize(320, 240);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContextMenuPolicy(Qt::NoContextMenu);
    drawer_ = new PictureDrawer(
        this, kReadoutReach, [this](std::uint64_t number, const QImage& image) { PictureDone(number, image); },
        [this](std::uint64_t number, std::shared_ptr<const ReadoutGrid> points) {
            PointsDone(number, std::move(points));
        });
}

PlotView::~PlotView()
{
    // The drawing under way reads picture_'s values: it ends first.
    delete drawer_;
}

void PlotView::SetPicture(
    const quillon::plot::PlotPicture& picture, std::vector<std::shared_ptr<const void>> owners)
{
    picture_ = picture;
    owners_ = std::move(owners);
    Changed();
    update();
}

bool PlotView::Current() const
{
    return paintedVersion_ == version_ && drawnVersion_ == version_;
}

DataRect PlotView::ShownRect() const
{
    return CurrentFrame().shown;
}

void PlotView::SetView(const std::optional<DataRect>& rect)
{
    picture_.view = rect;
    Changed();
    update();
    emit ViewChanged();
    // The pointer now stands over another point: the readout names it
    // without waiting for the mouse to move. While a pan drags the view
    // along, it is named once the button is let go.
    if (pointer_ && drag_ == Drag::None)
        RefreshReadout();
}

void PlotView::RefreshReadout()
{
    if (readoutPending_)
        return;
    // After the repaint the view change asked for, so that the picture
    // answers the wheel first.
    readoutPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            readoutPending_ = false;
            if (pointer_)
                emit Readout(ReadoutAt(*pointer_));
        },
        Qt::QueuedConnection);
}

QPointF PlotView::ToData(QPointF at) const
{
    const QRect area = CurrentFrame().area;
    const DataRect shown = CurrentFrame().shown;
    const double w = std::max(1, area.width());
    const double h = std::max(1, area.height());
    return { shown.xMin + (at.x() - area.left()) * (shown.xMax - shown.xMin) / w,
        shown.yMax - (at.y() - area.top()) * (shown.yMax - shown.yMin) / h };
}

QPointF PlotView::ToWidget(QPointF data) const
{
    return ReadoutGrid::Place(CurrentFrame().area, CurrentFrame().shown, data);
}

float PlotView::XOf(std::uint32_t row) const
{
    return picture_.x.empty() ? static_cast<float>(row + 1) : picture_.x[row];
}

QString PlotView::ReadoutAt(QPoint at)
{
    marked_.reset();
    const QRect area = CurrentFrame().area;
    if (picture_.curves.empty() || !area.contains(at)) {
        update();
        return {};
    }
    // The nearest of the points drawn: the reductions keep every point that
    // shows apart from its neighbours, so none nearer on the screen is missed.
    // Until the picture of this view is drawn there are none to name; the
    // readout is named again when they come.
    if (drawnVersion_ != version_) {
        update();
        return {};
    }
    const std::optional<ReadoutGrid::Point> nearest = drawn_ ? drawn_->Nearest(picture_, at) : std::nullopt;
    if (!nearest) {
        update();
        return {};
    }
    const std::size_t bestCurve = nearest->curve;
    const std::uint32_t bestRow = nearest->row;
    const float y = picture_.curves[bestCurve].y[bestRow];
    marked_ = QPointF(XOf(bestRow), y);
    update();
    QString text = QStringLiteral("行 %1").arg(bestRow + 1);
    if (!picture_.x.empty())
        text += QStringLiteral("　%1 = %2").arg(picture_.xTitle, Value(picture_.x[bestRow]));
    text += QStringLiteral("　%1 = %2").arg(picture_.curves[bestCurve].name, Value(y));
    return text;
}

void PlotView::paintEvent(QPaintEvent*)
{
    // Moved to a screen of another pixel ratio: the same view wants
    // another picture.
    if (ordered_ == version_ && ordered_ == paintedVersion_ && !painted_.isNull()
        && painted_.devicePixelRatio() != devicePixelRatioF())
        Changed();
    if (ordered_ != version_ && isVisible())
        Order();
    QPainter painter(this);
    if (paintedVersion_ == version_)
        painter.drawImage(0, 0, painted_);
    else
        PaintScaled(painter);
    if (marked_) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::black, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ToWidget(*marked_), 4.0, 4.0);
    }
    if (drag_ == Drag::Zoom) {
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(QColor(0, 0, 128, 24));
        painter.drawRect(QRect(pressAt_, dragAt_).normalized());
    }
}

void PlotView::PaintScaled(QPainter& painter)
{
    painter.fillRect(rect(), Qt::white);
    if (painted_.isNull() || !paintedFrame_)
        return;
    const Frame& was = *paintedFrame_;
    const Frame& now = CurrentFrame();
    // Outside the plot area (axes, titles, legend) as it was, where the
    // size is the same; the curves as they were, moved and scaled to where
    // the present view puts them.
    if (was.size == size())
        painter.drawImage(0, 0, painted_);
    const double xSpan = was.shown.xMax - was.shown.xMin;
    const double ySpan = was.shown.yMax - was.shown.yMin;
    painter.fillRect(now.area, Qt::white);
    if (!(xSpan > 0) || !(ySpan > 0) || was.area.isEmpty())
        return;
    const auto toNow = [&](double x, double y) {
        const DataRect& shown = now.shown;
        return QPointF(now.area.left() + (x - shown.xMin) / (shown.xMax - shown.xMin) * now.area.width(),
            now.area.top() + (shown.yMax - y) / (shown.yMax - shown.yMin) * now.area.height());
    };
    // The old area's corners in data, and where they lie now.
    const QRectF target(toNow(was.shown.xMin, was.shown.yMax), toNow(was.shown.xMax, was.shown.yMin));
    if (!target.isValid())
        return;
    painter.save();
    painter.setClipRect(now.area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = painted_.devicePixelRatio();
    const QRectF source(QPointF(was.area.topLeft()) * ratio, QSizeF(was.area.size()) * ratio);
    painter.drawImage(target, painted_, source);
    painter.restore();
}

void PlotView::Order()
{
    ordered_ = version_;
    orderedFrames_.emplace(version_, CurrentFrame());
    drawer_->Draw(PictureDrawer::Order { picture_, owners_, size(), devicePixelRatioF(), version_ });
}

void PlotView::PictureDone(std::uint64_t number, const QImage& image)
{
    // Orders are done in turn: those before this one were abandoned.
    const auto frame = orderedFrames_.find(number);
    if (frame == orderedFrames_.end())
        return;
    // A picture that is not yet of the present view still stands nearer to
    // it than the one shown.
    painted_ = image;
    paintedVersion_ = number;
    paintedFrame_ = frame->second;
    orderedFrames_.erase(orderedFrames_.begin(), std::next(frame));
    update();
}

void PlotView::PointsDone(std::uint64_t number, std::shared_ptr<const ReadoutGrid> points)
{
    if (number != version_)
        return;
    drawn_ = std::move(points);
    drawnVersion_ = number;
    emit PictureShown();
    // The pointer may stand over a point that could not be named before.
    if (pointer_ && drag_ == Drag::None)
        RefreshReadout();
}
void PlotView::resizeEvent(QResizeEvent*)
{
    Changed();
}

void PlotView::Changed()
{
    frame_.reset();
    ++version_;
    marked_.reset();
}

const PlotView::Frame& PlotView::CurrentFrame() const
{
    if (!frame_ || frame_->size != size()) {
        const quillon::plot::PlotPlacement placement = quillon::plot::PlacementOf(picture_, size());
        frame_ = Frame { size(), placement.area, placement.shown };
    }
    return *frame_;
}

void PlotView::wheelEvent(QWheelEvent* event)
{
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0 || picture_.curves.empty())
        return;
    const double factor = std::pow(kWheelStep, notches);
    pointer_ = event->position().toPoint();
    const QPointF about = ToData(event->position());
    const DataRect shown = ShownRect();
    SetView(DataRect { about.x() - (about.x() - shown.xMin) * factor,
        about.x() + (shown.xMax - about.x()) * factor, about.y() - (about.y() - shown.yMin) * factor,
        about.y() + (shown.yMax - about.y()) * factor });
    event->accept();
}

void PlotView::mousePressEvent(QMouseEvent* event)
{
    pressAt_ = dragAt_ = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        drag_ = Drag::Zoom;
    } else if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) {
        drag_ = Drag::Pan;
        panFrom_ = ShownRect();
    }
}

void PlotView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    pointer_ = at;
    switch (drag_) {
    case Drag::None:
        emit Readout(ReadoutAt(at));
        break;
    case Drag::Zoom:
        dragAt_ = at;
        update();
        break;
    case Drag::Pan: {
        const QRect area = CurrentFrame().area;
        const double dx
            = (at.x() - pressAt_.x()) * (panFrom_.xMax - panFrom_.xMin) / std::max(1, area.width());
        const double dy
            = (at.y() - pressAt_.y()) * (panFrom_.yMax - panFrom_.yMin) / std::max(1, area.height());
        SetView(DataRect { panFrom_.xMin - dx, panFrom_.xMax - dx, panFrom_.yMin + dy, panFrom_.yMax + dy });
        break;
    }
    }
}

void PlotView::mouseReleaseEvent(QMouseEvent* event)
{
    const Drag ended = drag_;
    drag_ = Drag::None;
    pointer_ = event->position().toPoint();
    if (ended != Drag::Zoom) {
        update();
        if (ended == Drag::Pan)
            RefreshReadout();
        return;
    }
    dragAt_ = event->position().toPoint();
    const int width = std::abs(dragAt_.x() - pressAt_.x());
    const int height = std::abs(dragAt_.y() - pressAt_.y());
    if ((width < kLeastDrag && height < kLeastDrag) || picture_.curves.empty()) {
        update();
        return;
    }
    const QPointF a = ToData(pressAt_);
    const QPointF b = ToData(dragAt_);
    DataRect rect = ShownRect();
    if (width >= kLeastDrag) {
        rect.xMin = std::min(a.x(), b.x());
        rect.xMax = std::max(a.x(), b.x());
    }
    if (height >= kLeastDrag) {
        rect.yMin = std::min(a.y(), b.y());
        rect.yMax = std::max(a.y(), b.y());
    }
    if (picture_.equalAspect && picture_.mode == PlotMode::XY) {
        // A unit stays as long on both axes: the rectangle grows in the
        // direction it is narrow in, about its centre.
        const QRect area = CurrentFrame().area;
        const double perPixel = std::max((rect.xMax - rect.xMin) / std::max(1, area.width()),
            (rect.yMax - rect.yMin) / std::max(1, area.height()));
        const double cx = (rect.xMin + rect.xMax) / 2;
        const double cy = (rect.yMin + rect.yMax) / 2;
        rect = DataRect { cx - perPixel * area.width() / 2, cx + perPixel * area.width() / 2,
            cy - perPixel * area.height() / 2, cy + perPixel * area.height() / 2 };
    }
    SetView(rect);
}

void PlotView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        drag_ = Drag::None;
        SetView(std::nullopt);
    }
}

void PlotView::leaveEvent(QEvent*)
{
    pointer_.reset();
    if (marked_) {
        marked_.reset();
        update();
    }
    emit Readout(QString());
}
