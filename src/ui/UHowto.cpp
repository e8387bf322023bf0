/*
 * Builds the guide window once, in the constructor, with fixed geometry and the text read from the
 * program's resources. Later calls only show or close that same window, so the guide is not read
 * again and the memo is not refilled.
 */
#include "UHowto.h"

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
    // A resource that cannot be opened gives an empty memo, with no message.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

THowTo::THowTo(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    namespace look = quillon::ui::look;

    setObjectName(QStringLiteral("HowTo"));
    setWindowTitle(QStringLiteral("使い方"));
    look::SetUpSecondaryWindow(*this, look::kNavy);
    // Sets the client area without the frame, whereas move() below places the frame's corner.
    setFixedSize(kClientSize);
    move(kPosition);

    Image1 = look::MakePicture(*this);
    look::Place(*Image1, 16, 16, 32, 32);

    Label1 = look::MakeLabel(*this, "Label1", QStringLiteral("Quillon 使い方"));
    look::SetPixelSize(*Label1, 27);
    look::Place(*Label1, 72, 24, 227, 27);

    Button1 = new QPushButton(QStringLiteral("閉じる"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    look::Place(*Button1, 336, 24, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &THowTo::Button1Click);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines wrap at the memo's width, so no text is lost without this bar.
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A copy is changed, so the colour takes effect only through setPalette.
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, look::kMemoGround);
    Memo1->setPalette(memoPalette);
    // Set as plain text, so any markup characters in the guide show literally.
    Memo1->setPlainText(UsageText());
    look::Place(*Memo1, 8, 56, 417, 385);

    connect(Image1, &TClickLabel::Click, this, &THowTo::Image1Click);
}

void THowTo::ShowModeless()
{
    quillon::ui::look::ShowInFront(*this);
}

void THowTo::Image1Click()
{
    close();
}

void THowTo::Button1Click()
{
    close();
}
