// How the main window looks and answers the keyboard: disabled commands grey
// with a hint saying what to do first, each grid one stop of the tab order,
// the shortcuts of the menus, fixed-size frames without a maximize button,
// and a formula grid that highlights nothing.
#include "AboutWindow.h"
#include "PlotWindow.h"
#include "UsageWindow.h"
#include "WindowTest.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

namespace quillon::ui::test {
namespace {

const QColor kTeal(0, 128, 128);

// Pixels of a widget drawn in the given colour.
int PixelsOf(QWidget& widget, const QColor& colour)
{
    const QImage image = widget.grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++count;
    return count;
}

// Pixels of a control drawn in the window's teal: its text when enabled.
int TealPixels(QWidget& widget)
{
    return PixelsOf(widget, kTeal);
}

class ShownWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        form->SetSecondaryWindows(&version, &howTo);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void Keys(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(),
            static_cast<Qt::Key>(key), modifiers);
    }

    AboutWindow version { seam };
    UsageWindow howTo;
};

TEST_F(ShownWindowTest, DisabledCommandsAreGreyAndSayWhatToDoFirst)
{
    struct Command {
        QPushButton* button;
        QAction* entry;
        const char16_t* disabledHint;
        const char16_t* enabledHint;
    };
    const Command commands[] = {
        { form->loadConfigurationButton, form->loadConfigurationAction, u"データファイルを開いてください",
            u"構成ファイルの読込" },
        { form->convertButton, form->convertAction, u"構成ファイルを読み込んでください",
            u"変換式で変換してデータファイルとして保存" },
    };
    const auto expectState = [&](const Command& command, bool enabled) {
        SCOPED_TRACE(command.button->objectName().toStdString());
        EXPECT_EQ(command.button->isEnabled(), enabled);
        EXPECT_EQ(command.entry->isEnabled(), enabled);
        EXPECT_EQ(command.button->toolTip(),
            QString::fromUtf16(enabled ? command.enabledHint : command.disabledHint));
        // The palette's disabled colour group, not the teal of a live button.
        EXPECT_EQ(command.button->palette().color(QPalette::Disabled, QPalette::ButtonText),
            QApplication::palette().color(QPalette::Disabled, QPalette::ButtonText));
        EXPECT_EQ(command.button->palette().color(QPalette::Active, QPalette::ButtonText), kTeal);
        if (enabled)
            EXPECT_GT(TealPixels(*command.button), 0);
        else
            EXPECT_EQ(TealPixels(*command.button), 0);
    };
    expectState(commands[0], false);
    expectState(commands[1], false);
    EXPECT_GT(TealPixels(*form->saveSelectionButton), 0); // an enabled button of the same face
    // Pointing at a disabled button shows its hint.
    QHelpEvent pointed(
        QEvent::ToolTip, QPoint(5, 5), form->loadConfigurationButton->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(form->loadConfigurationButton, &pointed);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("データファイルを開いてください"));
    QToolTip::hideText();

    OpenCopy("load-test.csv");
    expectState(commands[0], true);
    expectState(commands[1], false);

    LoadConfiguration(Copy("load-test-config.txt"));
    ASSERT_TRUE(seam.warnings.empty());
    expectState(commands[0], true);
    expectState(commands[1], true);
}

TEST_F(ShownWindowTest, TabAndShiftTabLeaveEachGridAndArrowsMoveInside)
{
    OpenCopy("load-test.csv");
    form->channelGrid->setFocus();
    form->channelGrid->setCurrentCell(0, 0);
    Keys(Qt::Key_Down);
    EXPECT_EQ(form->channelGrid->currentRow(), 1);
    Keys(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->saveSelectionButton);

    form->channelGrid->setFocus();
    Keys(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->openDataButton);

    form->formulaGrid->setFocus();
    Keys(Qt::Key_Backtab, Qt::ShiftModifier);
    // The convert button is disabled until a configuration is loaded: the one before it.
    EXPECT_EQ(QApplication::focusWidget(), form->loadConfigurationButton);
    form->formulaGrid->setFocus();
    Keys(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->quitButton);
}

TEST_F(ShownWindowTest, ShortcutsRunTheirCommands)
{
    // Ctrl+O: the open dialog (cancelled).
    seam.openAnswers.push_back(QString());
    Keys(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(seam.openRequests.size(), 1u);
    EXPECT_TRUE(seam.openRequests[0].filter.startsWith(QStringLiteral("CSVファイル")));

    // Ctrl+L does nothing while the configuration command is disabled.
    Keys(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(seam.openRequests.size(), 1u);

    OpenCopy("load-test.csv");
    // Ctrl+S: the save command, which says no channel is marked.
    Keys(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::NoChannelSelected()) });
    seam.ClearRecords();

    // Ctrl+L: the configuration dialog.
    seam.openAnswers.push_back(Q(Copy("load-test-config.txt")));
    Keys(Qt::Key_L, Qt::ControlModifier);
    ASSERT_EQ(seam.openRequests.size(), 1u);
    EXPECT_TRUE(seam.openRequests[0].filter.startsWith(QStringLiteral("構成ファイル")));
    EXPECT_TRUE(form->convertButton->isEnabled());

    // Ctrl+Shift+S: the conversion's save dialog (cancelled).
    seam.saveAnswers.push_back(QString());
    Keys(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(seam.saveRequests.size(), 1u);
    EXPECT_TRUE(seam.saveRequests[0].filter.startsWith(QStringLiteral("変換ファイル")));

    // F1: the usage window.
    Keys(Qt::Key_F1);
    EXPECT_TRUE(howTo.isVisible());
    howTo.close();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    // Ctrl+Q: quit.
    Keys(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(seam.warnings.empty());
}

// F1 and Ctrl+Q are the program's, not the main window's: they answer in the
// plot window and the other windows too.
TEST_F(ShownWindowTest, TheProgramsShortcutsAnswerInEveryWindow)
{
    OpenCopy("load-test.csv");
    form->OnShowPlot();
    PlotWindow* plot = form->plotWindow;
    QApplication::setActiveWindow(plot);
    ASSERT_TRUE(QTest::qWaitForWindowActive(plot));

    QTest::keyClick(plot, Qt::Key_F1);
    EXPECT_TRUE(howTo.isVisible());
    howTo.close();

    version.ShowModeless();
    QApplication::setActiveWindow(&version);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&version));
    QTest::keyClick(&version, Qt::Key_F1);
    EXPECT_TRUE(howTo.isVisible());
    howTo.close();

    QApplication::setActiveWindow(plot);
    ASSERT_TRUE(QTest::qWaitForWindowActive(plot));
    QTest::keyClick(plot, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(seam.warnings.empty());
}

// The keyboard's place is plain to see: a solid navy frame two pixels wide
// round the focused button and the grid cell the keyboard stands on.
TEST_F(ShownWindowTest, TheFocusedControlHasAPlainFrame)
{
    QPushButton* button = form->openDataButton;
    form->quitButton->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(PixelsOf(*button, look::kFocusFrame), 0);
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    // Two pixels wide on every side, less what the corners and the style's
    // margins take.
    EXPECT_GT(PixelsOf(*button, look::kFocusFrame), 2 * (button->width() + button->height()));

    OpenCopy("load-test.csv");
    QTableWidget* grid = form->channelGrid;
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentCell(2, 1);
    const QRect cell = grid->visualRect(grid->model()->index(2, 1));
    const QImage shown = grid->viewport()->grab().toImage();
    int framed = 0;
    for (int x = cell.left(); x <= cell.right(); ++x)
        framed += shown.pixelColor(x, cell.top() + 1) == look::kFocusFrame ? 1 : 0;
    EXPECT_GT(framed, cell.width() / 2);
}

TEST_F(ShownWindowTest, FixedSizeWindowsHaveNoMaximizeButton)
{
    for (QWidget* window : { static_cast<QWidget*>(&version), static_cast<QWidget*>(&howTo) }) {
        SCOPED_TRACE(window->objectName().toStdString());
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
    }
}

TEST_F(ShownWindowTest, FormulaGridHighlightsNoRowAndItsHeadingRowRunsToTheEdge)
{
    OpenCopy("load-test.csv");
    LoadConfiguration(Copy("load-test-config.txt"));
    QTableWidget* grid = form->formulaGrid;
    const QPoint row1 = grid->visualRect(grid->model()->index(1, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, row1);
    EXPECT_TRUE(grid->selectedItems().isEmpty());
    // No pixel of the row is painted in the highlight colour.
    const QColor highlight = grid->palette().color(QPalette::Active, QPalette::Highlight);
    const QImage cells = grid->viewport()->grab().toImage();
    int highlighted = 0;
    for (int x = 0; x < cells.width(); ++x)
        if (cells.pixelColor(x, row1.y()) == highlight)
            ++highlighted;
    EXPECT_EQ(highlighted, 0);

    // The formulas' heading runs to the grid's edge (the column takes the
    // room of a wider window), in the heading row's colour, not the ground.
    QHeaderView* header = grid->horizontalHeader();
    const int lastEdge = header->sectionViewportPosition(3) + header->sectionSize(3);
    EXPECT_EQ(lastEdge, header->viewport()->width());
    const QImage heading = header->viewport()->grab().toImage();
    const QColor strip = heading.pixelColor(header->viewport()->width() - 2, header->height() / 2);
    EXPECT_NE(strip, QColor(200, 255, 255));
}

} // namespace
} // namespace quillon::ui::test
