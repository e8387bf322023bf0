// The plot as the window shows it: the picture drawn through PaintPicture at
// the widget's size, and the mouse on it. The wheel zooms about the pointer,
// a left drag zooms to the dragged rectangle, a right or middle drag pans, a
// double click shows everything again; pointing shows the row number and
// values of the nearest point drawn. Pictures are drawn on a thread of their
// own (PictureDrawer): until the picture of a new view is done, the last one
// is shown moved and scaled to it.
#pragma once

#include "PlotPicture.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class PictureDrawer;
class ReadoutGrid;

class PlotView : public QWidget {
    Q_OBJECT

public:
    explicit PlotView(QWidget* parent = nullptr);
    ~PlotView() override;

    // What to draw; the part shown is the picture's own `view` (none:
    // everything). `owners` hold the curves' values: the view keeps them
    // for as long as a picture of them is drawn.
    void SetPicture(const quillon::plot::PlotPicture& picture,
        std::vector<std::shared_ptr<const void>> owners = {});
    const quillon::plot::PlotPicture& Picture() const { return picture_; }
    const std::vector<std::shared_ptr<const void>>& Owners() const { return owners_; }

    // Whether the picture shown is the one of the present view and size,
    // and the readout knows its points; PictureShown tells when it becomes so.
    bool Current() const;

    // The data rectangle shown now: the zoomed part (widened to equal
    // aspect where asked), or everything.
    quillon::plot::DataRect ShownRect() const;
    // Shows `rect` (none: everything) and tells ViewChanged.
    void SetView(const std::optional<quillon::plot::DataRect>& rect);

    // The point drawn nearest to the widget position `at` (within the plot
    // area), as "行 r: x = ..., name = ..."; empty when none is near. Also
    // what pointing there shows.
    QString ReadoutAt(QPoint at);

    // Widget position <-> data coordinates of the picture as shown now.
    QPointF ToData(QPointF at) const;
    QPointF ToWidget(QPointF data) const;

signals:
    void ViewChanged();
    void Readout(const QString& text);
    void PictureShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    float XOf(std::uint32_t row) const;

    // The plot area and the data rectangle shown, kept until the picture,
    // the view or the size changes: working them out measures the axes'
    // texts, too slow to repeat for every point the readout looks at.
    struct Frame {
        QSize size;
        QRect area;
        quillon::plot::DataRect shown;
    };
    const Frame& CurrentFrame() const;
    void Changed();
    // Asks the drawer for the picture of the present state.
    void Order();
    void PictureDone(std::uint64_t number, const QImage& image);
    void PointsDone(std::uint64_t number, std::shared_ptr<const ReadoutGrid> points);
    // The last picture moved and scaled from the frame it was drawn for to
    // the present one.
    void PaintScaled(QPainter& painter);

    quillon::plot::PlotPicture picture_;
    std::vector<std::shared_ptr<const void>> owners_;
    mutable std::optional<Frame> frame_;
    // Counts the changes of picture, view and size; an order carries the
    // count it was made at, and what comes back is current when it matches.
    std::uint64_t version_ = 1;
    std::uint64_t ordered_ = 0;
    // The picture as last drawn, and the frame it was drawn for: the marker
    // and the zoom rectangle follow the pointer over it without drawing
    // every curve again, and it stands in for the picture of a new view
    // until that is done.
    QImage painted_;
    std::uint64_t paintedVersion_ = 0;
    std::optional<Frame> paintedFrame_;
    // The frames of the orders not yet done, by their count.
    std::map<std::uint64_t, Frame> orderedFrames_;
    // The points drawn at the present view and size, for the readout; they
    // come from the drawer with the picture.
    std::shared_ptr<const ReadoutGrid> drawn_;
    std::uint64_t drawnVersion_ = 0;
    PictureDrawer* drawer_ = nullptr;

    enum class Drag { None, Zoom, Pan };
    Drag drag_ = Drag::None;
    QPoint pressAt_;
    QPoint dragAt_;
    quillon::plot::DataRect panFrom_;

    // The point the readout names, marked on the picture.
    std::optional<QPointF> marked_;
    // Where the pointer stands over the plot, while it does; the readout is
    // named again for it when the view changes under it.
    std::optional<QPoint> pointer_;
    bool readoutPending_ = false;
    void RefreshReadout();
};
