// The window program on a real X display with a real window manager
// (scripts/test's window stage runs these under Xvfb and openbox, on a
// 1366 x 768 and a 1920 x 1080 screen): what only a window manager decides,
// the frame it puts round the window, where the window ends up, which
// buttons the frame offers and what maximizing does, checked on the windows
// as the program creates and shows them.
#include "MainWindow.h"
#include "Startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

namespace quillon::ui::test {
namespace {

// Waits until `done` holds or the window manager had two seconds.
template <class Done> bool WaitFor(Done done)
{
    for (int i = 0; i < 100 && !done(); ++i)
        QTest::qWait(20);
    return done();
}

// What the window manager lets the user do with a window, from the
// _NET_WM_ALLOWED_ACTIONS it sets on the window's frame client.
QString AllowedActions(const QWidget& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window.winId()),
            QStringLiteral("_NET_WM_ALLOWED_ACTIONS") });
    xprop.waitForFinished(5000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

class RealScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display with a window manager (scripts/test's window stage)";
        available = QGuiApplication::primaryScreen()->availableGeometry();
    }

    // The frame the window manager drew round the window, once it has.
    static QRect Frame(QWidget& window)
    {
        EXPECT_TRUE(WaitFor([&] { return window.frameGeometry() != window.geometry(); }))
            << "the window manager put no frame round the window";
        return window.frameGeometry();
    }

    QRect available;
};

// At start-up the whole window, frame included, stands on the screen, and
// its client area shows without scrolling: at 1366 x 768 as on larger
// screens.
TEST_F(RealScreenTest, TheProgramsWindowFitsTheScreenAndNothingScrolls)
{
    ProgramWindows windows(ProgramSeam());
    MainWindow& main = windows.main;
    main.ShowOnScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QRect frame = Frame(main);
    EXPECT_TRUE(available.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
        << available.width() << "x" << available.height();
    EXPECT_FALSE(main.clientScroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(main.clientScroll->horizontalScrollBar()->isVisible());
    EXPECT_EQ(main.clientScroll->widget()->size(), MainWindow::kClientSize);
}

// The frame offers to maximize the main window, and maximizing gives the
// room to the grids; the about and usage windows, of fixed size, are not
// offered it.
TEST_F(RealScreenTest, MaximizingTheMainWindowGivesTheGridsTheRoom)
{
    ProgramWindows windows(ProgramSeam());
    MainWindow& main = windows.main;
    main.ShowOnScreen();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    Frame(main);
    EXPECT_TRUE(AllowedActions(main).contains(QStringLiteral("_NET_WM_ACTION_MAXIMIZE_HORZ")));
    const QSize before = main.size();
    const QRect grid = main.formulaGrid->geometry();

    main.showMaximized();
    ASSERT_TRUE(WaitFor([&] { return main.size() != before; })) << "maximizing did nothing";
    QTest::qWait(100);
    EXPECT_GE(main.frameGeometry().width(), available.width() - 2);
    EXPECT_GE(main.frameGeometry().height(), available.height() - 2);
    EXPECT_GT(main.formulaGrid->width(), grid.width());
    EXPECT_GE(main.formulaGrid->height(), grid.height());
    EXPECT_FALSE(main.clientScroll->verticalScrollBar()->isVisible());
    EXPECT_FALSE(main.clientScroll->horizontalScrollBar()->isVisible());

    for (QWidget* fixed : { static_cast<QWidget*>(&windows.about), static_cast<QWidget*>(&windows.usage) }) {
        SCOPED_TRACE(fixed->objectName().toStdString());
        fixed->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(fixed));
        Frame(*fixed);
        const QString actions = AllowedActions(*fixed);
        EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << actions.toStdString();
        EXPECT_FALSE(actions.contains(QStringLiteral("MAXIMIZE"))) << actions.toStdString();
    }
}

} // namespace
} // namespace quillon::ui::test
