#include "AboutWindow.h"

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

AboutWindow::AboutWindow(quillon::ui::Seam& seam, QWidget* parent)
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

    closePicture = look::MakePicture(*this, "closePicture");
    look::Place(*closePicture, 16, 16, 32, 32);

    programLabel = look::MakeLabel(*this, "programLabel", Text(settings::kProgramTitle));
    look::SetPixelSize(*programLabel, 27);
    look::Place(*programLabel, 64, 24, 223, 27);

    releaseDateLabel = look::MakeLabel(*this, "releaseDateLabel", Text(settings::kReleaseDate));
    look::Place(*releaseDateLabel, 72, 80, 80, 13);
    authorLabel = look::MakeLabel(*this, "authorLabel", Text(settings::kAuthorName));
    look::Place(*authorLabel, 72, 104, 79, 13);
    organisationLabel = look::MakeLabel(*this, "organisationLabel", Text(settings::kAuthorOrganisation));
    look::Place(*organisationLabel, 72, 128, 134, 13);

    webLink = look::MakeClickLabel(*this, "webLink", Text(settings::kWebAddress));
    look::MakeLink(*webLink);
    look::Place(*webLink, 48, 160, 255, 13);
    mailLink = look::MakeClickLabel(*this, "mailLink", Text(settings::kMailAddress));
    look::MakeLink(*mailLink);
    look::Place(*mailLink, 48, 184, 199, 13);

    for (QLabel* text : { programLabel, releaseDateLabel, authorLabel, organisationLabel,
             static_cast<QLabel*>(webLink), static_cast<QLabel*>(mailLink) })
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Selectable text shows the text cursor; the links keep the hand.
    webLink->setCursor(Qt::PointingHandCursor);
    mailLink->setCursor(Qt::PointingHandCursor);

    connect(closePicture, &ClickLabel::Click, this, &AboutWindow::OnClose);
    connect(webLink, &ClickLabel::Click, this, &AboutWindow::OnOpenWebSite);
    connect(mailLink, &ClickLabel::Click, this, &AboutWindow::OnWriteMail);
}

void AboutWindow::ShowModeless()
{
    quillon::ui::look::ShowInFront(*this);
}

void AboutWindow::OnClose()
{
    close();
}

void AboutWindow::OnOpenWebSite()
{
    // The start page lives under the address the label shows.
    const QString address = webLink->text() + QString::fromUtf8(quillon::ui::settings::kWebStartPage);
    if (!seam_.OpenLink(address)) {
        const quillon::Message message = quillon::messages::WebLinkFailed(address.toStdString());
        quillon::ui::ShowMessage(seam_, this, message);
    }
}

void AboutWindow::OnWriteMail()
{
    // A mail link is a URL: the Japanese subject goes over as UTF-8,
    // percent-encoded, which every mail program reads back as the same words.
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    link.setPath(mailLink->text());
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QString::fromUtf8(quillon::ui::settings::kMailSubject));
    link.setQuery(query);
    // A mail program that fails to start is not reported.
    seam_.OpenLink(link.toString(QUrl::FullyEncoded));
}
