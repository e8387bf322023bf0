// The plot as the window shows it: the picture drawn through PaintPicture at
// the widget's size, and the mouse on it. The wheel zooms about the pointer,
// a left drag zooms to the dragged rectangle, a right or middle drag pans, a
// double click shows everything again; pointing shows the row number and
// values of the nearest point drawn.
#pragma once

#include "PlotPicture.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class PlotView : public QWidget {
    Q_OBJECT

public:
    explicit PlotView(QWidget* parent = nullptr);

    // What to draw. The curves' values must stay alive until the next call;
    // the part shown is the picture's own `view` (none: everything).
    void SetPicture(const quillon::plot::PlotPicture& picture);
    const quillon::plot::PlotPicture& Picture() const { return picture_; }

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
    // The points drawn at the present view and size, per curve, for the
    // readout; made again after every change of view, size or picture.
    void ReducePoints();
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

    quillon::plot::PlotPicture picture_;
    mutable std::optional<Frame> frame_;
    // The picture as last painted: the marker and the zoom rectangle follow
    // the pointer over it without reducing and drawing every curve again,
    // which costs tens of milliseconds on a file of a million rows.
    QImage painted_;
    bool paintedValid_ = false;
    std::vector<std::vector<std::uint32_t>> drawn_;
    bool drawnValid_ = false;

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
