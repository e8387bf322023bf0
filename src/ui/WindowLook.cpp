#include "WindowLook.h"

#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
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
    widget.setAutoFillBackground(true);
    SetTextColour(widget, text);
}

void SetUpSecondaryWindow(QWidget& window, const QColor& text)
{
    // Closing only hides the window; the widget and everything in it stay.
    // The program ends with its main window, whichever of these is open.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.setAttribute(Qt::WA_QuitOnClose, false);
    SetFixedSizeFrame(window);
    SetUpGround(window, text);
}

void SetFixedSizeFrame(QWidget& window)
{
    window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

namespace {

const char kLeastSize[] = "quillonLeastSize";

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
    QFont font = label.font();
    font.setBold(true);
    font.setUnderline(true);
    label.setFont(font);
    label.setCursor(Qt::PointingHandCursor);
}

void ShowInFront(QWidget& window)
{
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
