/*
 * Builds a fixed-size window once, in the constructor: a picture, a title, a close button and a
 * text box filled from a compiled-in resource. Later showings bring the same widgets to the front
 * without reading the guide again, which is why typed text and scroll position survive. Both the
 * button and the picture lead to one slot, and its close() merely hides the window.
 */
#include "UsageWindow.h"

#include "WindowLook.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The window as the user sees it: 446 x 497 with a classic frame around a
// 438 x 470 client area, placed at (389, 138).
constexpr QPoint kPosition(389, 138);
constexpr QSize kClientSize(438, 470);

// The user guide, kept as UTF-8 in the program's resources.
QString UsageText()
{
    QFile file(QStringLiteral(":/quillon/howto.txt"));
    // If the resource cannot be opened, the text box simply starts empty; no error is reported.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

UsageWindow::UsageWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    namespace look = quillon::ui::look;

    setObjectName(QStringLiteral("HowTo"));
    setWindowTitle(QStringLiteral("使い方"));
    // Comes before the children are made: they inherit its font, and it registers the resources
    // that UsageText reads.
    look::SetUpSecondaryWindow(*this, look::kNavy);
    setFixedSize(kClientSize);
    move(kPosition);

    closePicture = look::MakePicture(*this, "closePicture");
    look::Place(*closePicture, 16, 16, 32, 32);

    titleLabel = look::MakeLabel(*this, "titleLabel", QStringLiteral("Quillon 使い方"));
    // Set before Place, which measures the label's text in its current font.
    look::SetPixelSize(*titleLabel, 27);
    look::Place(*titleLabel, 72, 24, 227, 27);

    closeButton = new QPushButton(QStringLiteral("閉じる"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    look::Place(*closeButton, 336, 24, 75, 25);
    connect(closeButton, &QPushButton::clicked, this, &UsageWindow::OnClose);

    usageText = new QPlainTextEdit(this);
    usageText->setObjectName(QStringLiteral("usageText"));
    usageText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    usageText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    usageText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette memoPalette = usageText->palette();
    memoPalette.setColor(QPalette::Base, look::kMemoGround);
    usageText->setPalette(memoPalette);
    usageText->setPlainText(UsageText());
    look::Place(*usageText, 8, 56, 417, 385);

    connect(closePicture, &ClickLabel::Click, this, &UsageWindow::OnClose);
}

void UsageWindow::ShowModeless()
{
    quillon::ui::look::ShowInFront(*this);
}

void UsageWindow::OnClose()
{
    close();
}
