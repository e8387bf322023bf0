// The main window on screens smaller than the ones its layout was made for:
// the placement as a function of the available area, and the window that
// scrolls its client area where the screen is too small.
#include "ScreenPlacement.h"
#include "WindowTest.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace quillon::ui::test {
namespace {

TEST(ScreenPlacement, KeepsThePlaceWhereItFitsAndOtherwiseStaysInsideTheArea)
{
    // The window's frame at its place: 1142 x 754 at (82, 151).
    const QRect wanted(82, 151, 1142, 754);
    const struct {
        const char* name;
        QRect available;
        QRect placed;
    } cases[] = {
        { "largeScreen", QRect(0, 0, 1920, 1040), wanted },
        { "exactlyLargeEnough", QRect(0, 0, 1224, 905), wanted },
        { "lowScreenMovesUpAndShrinks", QRect(0, 0, 1366, 728), QRect(82, 0, 1142, 728) },
        { "lowButTallEnoughMovesUp", QRect(0, 0, 1366, 800), QRect(82, 46, 1142, 754) },
        { "panelAtTheTop", QRect(0, 32, 1366, 736), QRect(82, 32, 1142, 736) },
        { "narrowScreenShrinksBothWays", QRect(0, 0, 1024, 600), QRect(0, 0, 1024, 600) },
        { "narrowButLongMovesLeft", QRect(0, 0, 1200, 1040), QRect(58, 151, 1142, 754) },
        { "secondScreenToTheRight", QRect(1920, 0, 1280, 1000), QRect(1920, 151, 1142, 754) },
        { "screenAboveAndLeft", QRect(-1280, -1024, 1280, 1024), QRect(-1280 + 138, -1024 + 270, 1142, 754) },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QRect placed = PlaceOnScreen(test.available, wanted);
        EXPECT_EQ(placed, test.placed);
        EXPECT_TRUE(test.available.contains(placed));
    }
}

// 1366 x 768, the users' laptop screen: the whole window fits, nothing
// scrolls and nothing is cut.
TEST_F(WindowTest, OnA1366By768ScreenNothingScrollsOrIsCut)
{
    const QRect screen(0, 0, 1366, 768);
    form->FitScreen(screen);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect frame(form->pos(), form->size().grownBy(kAssumedFrame));
    EXPECT_TRUE(screen.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(form->x(), 82);
    EXPECT_FALSE(form->clientScroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(form->clientScroll->horizontalScrollBar()->isVisible());
    auto* client = form->findChild<QWidget*>(QStringLiteral("ClientArea"));
    ASSERT_NE(client, nullptr);
    const QRect shown(-client->pos(), form->clientScroll->viewport()->size());
    EXPECT_TRUE(shown.contains(form->creditLabel->geometry()));
    EXPECT_TRUE(shown.contains(form->statusLabel->geometry()));
}

// A screen lower than the window (a netbook, or a panel taking room): the
// window fits the screen and its lowest controls are reached by scrolling
// the client area.
TEST_F(WindowTest, OnALowerScreenTheWindowFitsAndTheClientAreaScrolls)
{
    const QRect screen(0, 0, 1280, 700);
    form->FitScreen(screen);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect frame(form->pos(), form->size().grownBy(kAssumedFrame));
    EXPECT_TRUE(screen.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();

    auto* client = form->findChild<QWidget*>(QStringLiteral("ClientArea"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->size(), MainWindow::kClientSize);
    QScrollBar* bar = form->clientScroll->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->maximum(), 0);
    // The screen is wide enough for the window and its vertical scroll bar.
    EXPECT_FALSE(form->clientScroll->horizontalScrollBar()->isVisible());
    // The bottom row and the credit line come into view when the area is
    // scrolled down.
    bar->setValue(bar->maximum());
    const QRect shown(-client->pos(), form->clientScroll->viewport()->size());
    EXPECT_TRUE(shown.contains(form->quitButton->geometry()));
    EXPECT_TRUE(shown.contains(form->creditLabel->geometry()));
}

} // namespace
} // namespace quillon::ui::test
