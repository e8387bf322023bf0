#include "UVersion.h"

#include "AppSettings.h"
#include "Messages.h"
#include "Seam.h"
#include "WindowLook.h"

#include <QLabel>
#include <QUrl>
#include <QUrlQuery>

namespace {

// The window as the user sees it: 346 x 239 with a classic frame around a
// 338 x 212 client area, placed at (394, 293).
constexpr QPoint kPosition(394, 293);
constexpr QSize kClientSize(338, 212);

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TVersion::TVersion(quillon::ui::Seam& seam, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , seam_(seam)
{
    namespace settings = quillon::ui::settings;
    namespace look = quillon::ui::look;

    setObjectName(QStringLiteral("Version"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    look::SetUpSecondaryWindow(*this, look::kBlue);
    setFixedSize(kClientSize);
    move(kPosition);

    Image1 = look::MakePicture(*this);
    look::Place(*Image1, 16, 16, 32, 32);

    Label1 = look::MakeLabel(*this, "Label1", Text(settings::kProgramTitle));
    look::SetPixelSize(*Label1, 27);
    look::Place(*Label1, 64, 24, 223, 27);

    Label2 = look::MakeLabel(*this, "Label2", Text(settings::kReleaseDate));
    look::Place(*Label2, 72, 80, 80, 13);
    Label3 = look::MakeLabel(*this, "Label3", Text(settings::kAuthorName));
    look::Place(*Label3, 72, 104, 79, 13);
    Label4 = look::MakeLabel(*this, "Label4", Text(settings::kAuthorOrganisation));
    look::Place(*Label4, 72, 128, 134, 13);

    Label5 = look::MakeClickLabel(*this, "Label5", Text(settings::kWebAddress));
    look::MakeLink(*Label5);
    look::Place(*Label5, 48, 160, 255, 13);
    Label6 = look::MakeClickLabel(*this, "Label6", Text(settings::kMailAddress));
    look::MakeLink(*Label6);
    look::Place(*Label6, 48, 184, 199, 13);

    for (QLabel* text :
        { Label1, Label2, Label3, Label4, static_cast<QLabel*>(Label5), static_cast<QLabel*>(Label6) })
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selectable text shows the text cursor; the links keep the hand.
    Label5->setCursor(Qt::PointingHandCursor);
    Label6->setCursor(Qt::PointingHandCursor);

    connect(Image1, &TClickLabel::Click, this, &TVersion::Image1Click);
    connect(Label5, &TClickLabel::Click, this, &TVersion::Label5Click);
    connect(Label6, &TClickLabel::Click, this, &TVersion::Label6Click);
}

void TVersion::ShowModeless()
{
    quillon::ui::look::ShowInFront(*this);
}

void TVersion::Image1Click()
{
    close();
}

void TVersion::Label5Click()
{
    // The start page lives under the address the label shows.
    const QString address = Label5->text() + QString::fromUtf8(quillon::ui::settings::kWebStartPage);
    if (!seam_.OpenLink(address)) {
        const quillon::Message message = quillon::messages::WebLinkFailed(address.toStdString());
        seam_.Warning(this, QString::fromUtf8(message.title), QString::fromUtf8(message.text));
    }
}

void TVersion::Label6Click()
{
    // A mail link is a URL: the Japanese subject goes over as UTF-8,
    // percent-encoded, which every mail program reads back as the same words.
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(Label6->text());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QString::fromUtf8(quillon::ui::settings::kMailSubject));
    link.setQuery(query);
    // A mail program that fails to start is not reported.
    seam_.OpenLink(link.toString(QUrl::FullyEncoded));
}
