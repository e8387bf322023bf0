// The about and usage windows: their controls where the user expects them,
// showing and hiding without losing what the user did, and the web and mail
// links handed to the desktop with the right addresses.
#include "AboutWindow.h"
#include "AppSettings.h"
#include "ScriptedSeam.h"
#include "UsageWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

namespace {

using quillon::ui::ScriptedSeam;
namespace settings = quillon::ui::settings;

struct ControlPlace {
    const char* name;
    QRect place; // left, top, width, height
    QString text;
};

// A finished left click (press and release) on a control.
void Click(QWidget& widget)
{
    const QPointF inside(widget.width() / 2.0, widget.height() / 2.0);
    const QPointF global = widget.mapToGlobal(inside);
    QMouseEvent press(
        QEvent::MouseButtonPress, inside, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(
        QEvent::MouseButtonRelease, inside, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

// Closes the window as its frame's close box does: a close request that the
// window may accept or refuse.
void CloseBox(QWidget& window)
{
    window.close();
}

int VisibleWindowsNamed(const QString& name)
{
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == name && window->isVisible())
            ++count;
    return count;
}

QImage ResourcePicture()
{
    return QImage(QStringLiteral(":/quillon/picture.png")).convertToFormat(QImage::Format_ARGB32);
}

// Checks a control's object name, place and text. Labels size themselves to
// their text, so their width and height are minimums.
void ExpectControl(QWidget& window, const ControlPlace& expected)
{
    SCOPED_TRACE(expected.name);
    auto* control = window.findChild<QWidget*>(QString::fromLatin1(expected.name));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), &window);
    EXPECT_EQ(control->x(), expected.place.x());
    EXPECT_EQ(control->y(), expected.place.y());
    if (auto* label = qobject_cast<QLabel*>(control)) {
        EXPECT_GE(control->width(), expected.place.width());
        EXPECT_GE(control->height(), expected.place.height());
        EXPECT_GE(control->width(), label->sizeHint().width()) << "text cut";
        EXPECT_GE(control->height(), label->sizeHint().height()) << "text or underline cut";
        EXPECT_EQ(label->text(), expected.text);
    } else {
        EXPECT_EQ(control->width(), expected.place.width());
        EXPECT_EQ(control->height(), expected.place.height());
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text(), expected.text);
        }
    }
}

void ExpectWindowLook(const QWidget& window, const QColor& text)
{
    EXPECT_EQ(window.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(window.font().pixelSize(), 13);
    EXPECT_TRUE(window.font().bold());
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(200, 255, 255));
    EXPECT_EQ(window.palette().color(QPalette::WindowText), text);
    EXPECT_TRUE(window.autoFillBackground());
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.isVisible()) << "created hidden";
    // A visible about or usage window must not keep the program running once
    // the main window is closed.
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
}

class AboutWindowTest : public ::testing::Test {
protected:
    ScriptedSeam seam;
    AboutWindow window { seam };
};

class UsageWindowTest : public ::testing::Test {
protected:
    UsageWindow window;
};

TEST_F(AboutWindowTest, ShowsTheProgramItsDateAuthorsAndLinksInTheirPlaces)
{
    EXPECT_EQ(window.objectName(), QStringLiteral("Version"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("バージョン情報"));
    // The client area inside a 346 x 239 frame, the frame at (394, 293).
    EXPECT_EQ(window.size(), QSize(338, 212));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.pos(), QPoint(394, 293));
    ExpectWindowLook(window, QColor(0, 0, 255));

    const ControlPlace controls[] = {
        { "closePicture", { 16, 16, 32, 32 }, {} },
        { "programLabel", { 64, 24, 223, 27 }, QStringLiteral("Quillon Ver3.7") },
        { "releaseDateLabel", { 72, 80, 80, 13 }, QStringLiteral("2010/08/30") },
        { "authorLabel", { 72, 104, 79, 13 }, QString::fromUtf8(settings::kAuthorName) },
        { "organisationLabel", { 72, 128, 134, 13 }, QString::fromUtf8(settings::kAuthorOrganisation) },
        { "webLink", { 48, 160, 255, 13 }, QStringLiteral("https://quillon.example.org/") },
        { "mailLink", { 48, 184, 199, 13 }, QStringLiteral("support@quillon.example.org") },
    };
    for (const ControlPlace& control : controls)
        ExpectControl(window, control);

    EXPECT_EQ(window.programLabel->font().pixelSize(), 27);
    EXPECT_TRUE(window.programLabel->font().bold());
    for (QLabel* link : { window.webLink, window.mailLink }) {
        EXPECT_TRUE(link->font().bold());
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    for (QLabel* plain : { window.releaseDateLabel, window.authorLabel, window.organisationLabel })
        EXPECT_FALSE(plain->font().underline());

    const QImage shown = window.closePicture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown.size(), QSize(32, 32));
    EXPECT_EQ(shown, ResourcePicture());
}

TEST_F(UsageWindowTest, ShowsTheTitleTheCloseButtonAndTheHelpTextInTheirPlaces)
{
    EXPECT_EQ(window.objectName(), QStringLiteral("HowTo"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("使い方"));
    EXPECT_EQ(window.size(), QSize(438, 470)); // inside a 446 x 497 frame
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.pos(), QPoint(389, 138));
    ExpectWindowLook(window, QColor(0, 0, 128));

    const ControlPlace controls[] = {
        { "closePicture", { 16, 16, 32, 32 }, {} },
        { "titleLabel", { 72, 24, 227, 27 }, QStringLiteral("Quillon 使い方") },
        { "closeButton", { 336, 24, 75, 25 }, QStringLiteral("閉じる") },
        { "usageText", { 8, 56, 417, 385 }, {} },
    };
    for (const ControlPlace& control : controls)
        ExpectControl(window, control);
    EXPECT_EQ(window.titleLabel->font().pixelSize(), 27);

    QPlainTextEdit& memo = *window.usageText;
    EXPECT_EQ(memo.palette().color(QPalette::Base), QColor(218, 253, 254));
    EXPECT_EQ(memo.palette().color(QPalette::Text), QColor(0, 0, 128));
    EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(memo.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(memo.isReadOnly());

    QFile text(QStringLiteral(":/quillon/howto.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(text.readAll());
    EXPECT_TRUE(guide.startsWith(QStringLiteral("　　\n\n　　　　Quillon     Ver3.7")));
    EXPECT_EQ(memo.toPlainText(), guide);

    EXPECT_EQ(
        window.closePicture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), ResourcePicture());
}

// The picture is drawn in the sixteen colours of the classic palette, and the
// icon is the same drawing at a size a task bar can show sharply.
TEST(ProgramPictures, PictureIs32By32InTheClassicSixteenColoursAndTheIconIsLarger)
{
    const QRgb classic[] = { 0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF };
    const auto isClassic = [&](QRgb pixel) {
        return std::find(std::begin(classic), std::end(classic), pixel & 0xFFFFFF) != std::end(classic);
    };
    const QImage picture = ResourcePicture();
    ASSERT_EQ(picture.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(qAlpha(picture.pixel(x, y)), 255) << x << "," << y;
            ASSERT_TRUE(isClassic(picture.pixel(x, y))) << x << "," << y;
        }

    const QImage icon = QImage(QStringLiteral(":/quillon/icon.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.width(), icon.height());
    EXPECT_GE(icon.width(), 64);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb pixel = icon.pixel(x, y);
            if (qAlpha(pixel) != 0) {
                ASSERT_TRUE(isClassic(pixel)) << x << "," << y;
            }
        }
}

TEST_F(AboutWindowTest, ShowingTwiceLeavesOneWindowInFront)
{
    window.ShowModeless();
    window.ShowModeless();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(VisibleWindowsNamed(QStringLiteral("Version")), 1);

    // A minimised window comes back when it is asked for again.
    window.setWindowState(Qt::WindowMinimized);
    window.ShowModeless();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(VisibleWindowsNamed(QStringLiteral("Version")), 1);
}

TEST_F(UsageWindowTest, ShowingTwiceLeavesOneWindowInFront)
{
    window.ShowModeless();
    window.ShowModeless();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(VisibleWindowsNamed(QStringLiteral("HowTo")), 1);
}

TEST_F(AboutWindowTest, ThePictureAndTheCloseBoxHideTheWindow)
{
    window.ShowModeless();
    Click(*window.closePicture);
    EXPECT_FALSE(window.isVisible());

    window.ShowModeless();
    CloseBox(window);
    EXPECT_FALSE(window.isVisible());
    window.ShowModeless();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(seam.links.empty());
}

// Each way of closing the usage window only hides it: what the user typed
// and where the text was scrolled to are there when it is shown again.
TEST_F(UsageWindowTest, EveryCloseHidesTheWindowAndKeepsTheTextAndItsScrollPosition)
{
    const std::pair<const char*, std::function<void(UsageWindow&)>> closers[] = {
        { "closeButton", [](UsageWindow& w) { w.closeButton->click(); } },
        { "closePicture", [](UsageWindow& w) { Click(*w.closePicture); } },
        { "close box", [](UsageWindow& w) { CloseBox(w); } },
    };
    window.ShowModeless();
    QPlainTextEdit& memo = *window.usageText;
    const QString original = memo.toPlainText();
    QString typed;
    for (const auto& [how, close] : closers) {
        SCOPED_TRACE(how);
        window.ShowModeless();
        // Type one character at the end, as a user would.
        memo.moveCursor(QTextCursor::End);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("あ"));
        QApplication::sendEvent(&memo, &key);
        typed += QStringLiteral("あ");
        ASSERT_EQ(memo.toPlainText(), original + typed);

        QScrollBar& scroll = *memo.verticalScrollBar();
        ASSERT_GT(scroll.maximum(), 100) << "the guide is longer than the window";
        const int position = scroll.maximum() / 3 + static_cast<int>(typed.size());
        scroll.setValue(position);

        close(window);
        EXPECT_FALSE(window.isVisible());
        window.ShowModeless();
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(memo.toPlainText(), original + typed);
        EXPECT_EQ(scroll.value(), position);
    }
}

// Closing the main window ends the program by closing every window. An about
// or usage window that refused its close would keep the program running with
// no main window, so both windows accept the close and simply hide.
TEST(AboutAndUsageWindows, BothOpenStillLetEveryWindowClose)
{
    ScriptedSeam seam;
    AboutWindow about(seam);
    UsageWindow usage;
    about.ShowModeless();
    usage.ShowModeless();
    usage.usageText->setPlainText(QStringLiteral("メモ"));

    QApplication::closeAllWindows();
    EXPECT_FALSE(about.isVisible());
    EXPECT_FALSE(usage.isVisible());
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();

    usage.ShowModeless();
    EXPECT_EQ(usage.usageText->toPlainText(), QStringLiteral("メモ"));
}

TEST_F(AboutWindowTest, TheWebLinkOpensTheStartPage)
{
    window.ShowModeless();
    Click(*window.webLink);
    ASSERT_EQ(seam.links.size(), 1u);
    EXPECT_EQ(seam.links[0], QStringLiteral("https://quillon.example.org/index.htm"));
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_TRUE(window.isVisible());
}

// The message names the address, so that the user can copy it from the
// window into a browser by hand.
TEST_F(AboutWindowTest, AWebLinkNothingCanOpenIsReportedWithItsAddressAndTheWindowStays)
{
    seam.linkResult = false;
    window.ShowModeless();
    window.OnOpenWebSite();
    ASSERT_EQ(seam.links.size(), 1u);
    ASSERT_EQ(seam.warnings.size(), 1u);
    EXPECT_EQ(seam.warnings[0].title, QStringLiteral("readme.htm呼び出しエラー"));
    EXPECT_EQ(seam.warnings[0].text,
        QStringLiteral("インターネットエクスプローラの起動に失敗しました　　　　\nhttps://"
                       "quillon.example.org/index.htm"));
    EXPECT_TRUE(window.isVisible());
}

// Every text can be selected with the mouse and copied; a drag over a link
// selects its text without opening it, a click still opens it.
TEST_F(AboutWindowTest, TextsCanBeSelectedAndADragOverALinkDoesNotOpenIt)
{
    window.ShowModeless();
    for (QLabel* label :
        { window.programLabel, window.releaseDateLabel, window.authorLabel, window.organisationLabel,
            static_cast<QLabel*>(window.webLink), static_cast<QLabel*>(window.mailLink) }) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
    QLabel& link = *window.webLink;
    const QPointF start(2, link.height() / 2.0);
    const QPointF end(link.width() - 2, link.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, start, link.mapToGlobal(start), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&link, &press);
    QMouseEvent move(
        QEvent::MouseMove, end, link.mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&link, &move);
    QMouseEvent release(
        QEvent::MouseButtonRelease, end, link.mapToGlobal(end), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&link, &release);
    EXPECT_EQ(link.selectedText(), QString::fromUtf8(settings::kWebAddress));
    EXPECT_TRUE(seam.links.empty());

    Click(link);
    EXPECT_EQ(seam.links.size(), 1u);
}

// The Japanese subject travels percent-encoded as UTF-8, the form every mail
// program reads back as "Quillonについて".
TEST_F(AboutWindowTest, TheMailLinkStartsAMailWithTheSubjectAndAFailureStaysSilent)
{
    const QString expected = QStringLiteral(
        "mailto:support@quillon.example.org?subject=Quillon%E3%81%AB%E3%81%A4%E3%81%84%E3%81%A6");
    for (const bool opens : { true, false }) {
        SCOPED_TRACE(opens ? "opened" : "nothing could open it");
        seam.ClearRecords();
        seam.linkResult = opens;
        window.ShowModeless();
        Click(*window.mailLink);
        ASSERT_EQ(seam.links.size(), 1u);
        EXPECT_EQ(seam.links[0], expected);
        EXPECT_EQ(QUrl(seam.links[0]).query(QUrl::FullyDecoded), QStringLiteral("subject=Quillonについて"));
        EXPECT_TRUE(seam.warnings.empty());
    }
}

TEST_F(AboutWindowTest, OnlyALeftClickOnTheLinkOpensIt)
{
    const QPointF inside(5, 5);
    QMouseEvent right(QEvent::MouseButtonRelease, inside, window.webLink->mapToGlobal(inside),
        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.webLink, &right);
    EXPECT_TRUE(seam.links.empty());
}

} // namespace
