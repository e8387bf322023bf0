/*
 * Gives windows and their controls a common font, palette, frame and focus mark, and supplies the
 * label type that reports clicks. A window is prepared first, so that children made afterwards
 * inherit its font; labels are then created, styled and finally placed. Placing a label records
 * its least size on the label itself, and later text changes fit it against that record. The focus
 * mark is separate: it is installed once, as a style for the whole application.
 */
#include "WindowLook.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

// Declared by the resource compiler in the global namespace, so called from
// here.
static void RegisterQuillonResources()
{
#ifdef QUILLON_HAS_RESOURCES
    Q_INIT_RESOURCE(quillon);
#endif
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the label that took the press even when the pointer has left it, so
    // the position is checked: pressing inside and letting go outside is no click.
    const bool click
        = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    // A press and drag over a selectable text selects it: the user wants to
    // copy the text, not to open what it names.
    if (click && !hasSelectedText())
        emit Click();
}

namespace quillon::ui::look {

namespace {

// Wraps another style and changes only how keyboard focus looks. Focus rectangles are replaced by
// the frame, and other primitives pass through; a focused push button gets the frame after its
// normal drawing, so that it lies on top.
class FocusFrameStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        DrawFocusFrame(*painter, option->rect);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        // Some styles show a focused push button only by a tint of its
        // outline, without a focus rectangle: it gets the frame too.
        if (element == CE_PushButton && (option->state & State_HasFocus))
            DrawFocusFrame(*painter, subElementRect(SE_PushButtonFocusRect, option, widget));
    }

private:
    static void DrawFocusFrame(QPainter& painter, const QRect& rect)
    {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(kFocusFrame, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        // The two-pixel pen is centred on the path, so the path is moved in by one pixel to keep
        // the stroke inside. For a rectangle from 0 to 20 the path runs from 1 to 19 and the
        // stroke covers 0 to 2 and 18 to 20.
        painter.drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
        painter.restore();
    }
};

} // namespace

// The proxy creates its own base style from the current style's name, so it does not depend on the
// style object being replaced.
void SetUpFocusFrame()
{
    // The application takes the style and deletes it with the next one.
    QApplication::setStyle(new FocusFrameStyle(QApplication::style()->name()));
}

void SetUpResources()
{
    RegisterQuillonResources();
}

QFont WindowFont(int pixels, bool bold)
{
    QFont font(QString::fromUtf8(kFontFamily));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void SetPixelSize(QWidget& widget, int pixels)
{
    // Starts from the widget's present font, so family and weight stay. A label already placed is
    // not fitted again; call this before Place.
    QFont font = widget.font();
    font.setPixelSize(pixels);
    widget.setFont(font);
}

void SetTextColour(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive })
        for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
            palette.setColor(group, role, colour);
    widget.setPalette(palette);
}

void SetUpGround(QWidget& widget, const QColor& text)
{
    SetUpResources();
    widget.setFont(WindowFont(kFontPixels, true));
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, kGround);
    widget.setPalette(palette);
    // A child widget does not fill its own background by default; this makes the ground show on
    // client areas too.
    widget.setAutoFillBackground(true);
    SetTextColour(widget, text);
}

void SetUpSecondaryWindow(QWidget& window, const QColor& text)
{
    // Closing only hides the window; the widget and everything in it stay.
    // The program ends with its main window, whichever of these is open.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.setAttribute(Qt::WA_QuitOnClose, false);
    // Changing window flags hides a window that is already visible, so this belongs to set-up,
    // before the first show.
    SetFixedSizeFrame(window);
    SetUpGround(window, text);
}

void SetFixedSizeFrame(QWidget& window)
{
    // CustomizeWindowHint turns off the default title bar hints, leaving just the buttons named
    // here.
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

namespace {

const char kLeastSize[] = "quillonLeastSize";

// Takes the larger of least size and text size, separately for width and height. With a least size
// of 227 x 27, a text needing 240 x 25 gives 240 x 27, and a shorter text later brings the width
// back to 227. A label that was never placed has no record, which reads as -1 x -1, so the text
// alone decides.
void FitLabel(QLabel& label)
{
    const QSize least = label.property(kLeastSize).toSize();
    const QSize text = label.sizeHint();
    label.resize(std::max(least.width(), text.width()), std::max(least.height(), text.height()));
}

} // namespace

void Place(QWidget& widget, int left, int top, int width, int height)
{
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->setProperty(kLeastSize, QSize(width, height));
        label->move(left, top);
        FitLabel(*label);
        return;
    }
    widget.setGeometry(left, top, width, height);
}

void SetLabelText(QLabel& label, const QString& text)
{
    label.setText(text);
    FitLabel(label);
}

void MakeLink(QLabel& label)
{
    // Bold text can be wider, and the label is not fitted here, so a link should be made before it
    // is placed.
    QFont font = label.font();
    font.setBold(true);
    font.setUnderline(true);
    label.setFont(font);
    label.setCursor(Qt::PointingHandCursor);
}

void ShowInFront(QWidget& window)
{
    // Clears just the minimised bit, so a maximised or full-screen state would be kept.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

namespace {

template <class Label> Label* MakePlainLabel(QWidget& parent, const char* objectName, const QString& text)
{
    auto* label = new Label(text, &parent);
    label->setObjectName(QString::fromLatin1(objectName));
    // Plain text keeps Qt from reading a name or message containing "<" as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

QLabel* MakeLabel(QWidget& parent, const char* objectName, const QString& text)
{
    return MakePlainLabel<QLabel>(parent, objectName, text);
}

ClickLabel* MakeClickLabel(QWidget& parent, const char* objectName, const QString& text)
{
    return MakePlainLabel<ClickLabel>(parent, objectName, text);
}

ClickLabel* MakePicture(QWidget& parent, const char* objectName)
{
    SetUpResources();
    ClickLabel* picture = MakeClickLabel(parent, objectName, QString());
    picture->setPixmap(QPixmap(QStringLiteral(":/quillon/picture.png")));
    picture->setScaledContents(true);
    return picture;
}

} // namespace quillon::ui::look
