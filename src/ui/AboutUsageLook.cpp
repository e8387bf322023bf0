#include "AboutUsageLook.h"

#include <algorithm>

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

// The picture, icon and usage text are compiled into the program as the
// resource "quillon". Linked from a static library the resource's registration
// would be dropped unless something refers to it, so the windows do.
static void RegisterQuillonResources()
{
#ifdef QUILLON_HAS_RESOURCES
    Q_INIT_RESOURCE(quillon);
#endif
}

namespace quillon::ui::look {

void SetUpWindow(QWidget& window, const QColor& text)
{
    RegisterQuillonResources();
    // Closing only hides the window; the widget and everything in it stay.
    // The program ends with its main window, whichever of these is open.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.setAttribute(Qt::WA_QuitOnClose, false);

    QFont font(QString::fromUtf8(kFontFamily));
    font.setPixelSize(kFontPixels);
    font.setBold(true);
    window.setFont(font);

    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, kGround);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Text, text);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

QLabel* MakeLabel(QWidget& window, const char* objectName, const QString& text)
{
    auto* label = new QLabel(text, &window);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    // Text hangs from the label's top edge, so a label that grows to fit its
    // font's full height (underline included) keeps its text where it was.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QLabel* MakePicture(QWidget& window)
{
    auto* picture = new QLabel(&window);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(QPixmap(QStringLiteral(":/quillon/picture.png")));
    return picture;
}

void MakeLink(QLabel& label)
{
    QFont font = label.font();
    font.setBold(true);
    font.setUnderline(true);
    label.setFont(font);
    label.setCursor(Qt::PointingHandCursor);
}

void SetPixelSize(QWidget& widget, int pixels)
{
    QFont font = widget.font();
    font.setPixelSize(pixels);
    widget.setFont(font);
}

void Place(QWidget& widget, int left, int top, int width, int height)
{
    if (qobject_cast<QLabel*>(&widget) != nullptr) {
        const QSize text = widget.sizeHint();
        width = std::max(width, text.width());
        height = std::max(height, text.height());
    }
    widget.setGeometry(left, top, width, height);
}

bool IsClick(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    return widget != nullptr && mouse->button() == Qt::LeftButton
        && widget->rect().contains(mouse->position().toPoint());
}

void ShowInFront(QWidget& window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace quillon::ui::look
