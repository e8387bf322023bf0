// Marking channels in the channel grid: a mouse click toggles its row, the
// arrow keys only move, the space bar toggles the row the keyboard is on; a
// single click never marks a 17th channel; Shift+click and drag mark ranges;
// set-all and clear-all.
#include "WindowTest.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace quillon::ui::test {
namespace {

// Sends Qt mouse and key events to the channel grid and its viewport, then reads back the mark
// column, the count label and the warnings recorded by the seam. The window is shown before each
// test because the helpers turn table rows into viewport pixels. ClickRow, MoveOver, DragRows and
// Marks use rows counted from 0, while Marked returns numbers counted from 1, so ClickRow(2) shows
// up as 3. The marking tests open a data file first, as a grid without one refuses marks.
class SelectionTest : public WindowTest {
protected:
    void SetUp() override
    {
        form->show();
        // A fatal failure in SetUp keeps the test body from running, so no test clicks on a window
        // that was not exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    QPoint RowCentre(int row)
    {
        QTableWidget* grid = form->channelGrid;
        // Scroll before measuring: visualRect is relative to the viewport, and a row scrolled out
        // of sight would give a point outside it. The call can therefore move the grid, and a
        // centre kept from before a scroll may point at another row.
        grid->scrollTo(grid->model()->index(row, 1));
        return grid->visualRect(grid->model()->index(row, 1)).center();
    }

    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(form->channelGrid->viewport(), Qt::LeftButton, modifiers, RowCentre(row));
    }

    // Moves over a row with the left button held.
    void MoveOver(int row)
    {
        QWidget* viewport = form->channelGrid->viewport();
        // A move changes no button, so the button argument is NoButton and the held one goes into
        // the buttons state. Without LeftButton there, the event would be a plain hover and not a
        // drag.
        QMouseEvent move(QEvent::MouseMove, RowCentre(row), viewport->mapToGlobal(RowCentre(row)),
            Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }

    // Presses on one row, moves over the rows to the last with the button
    // held, and releases there.
    void DragRows(int from, int to)
    {
        QWidget* viewport = form->channelGrid->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(from));
        const int step = from <= to ? 1 : -1;
        // The end is one step past the last row, so both ends are visited in either direction:
        // from 6 to 4 the step is -1 and the moves go to 6, 5 and 4. With equal ends there is one
        // move, on the pressed row.
        for (int row = from; row != to + step; row += step)
            MoveOver(row);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(to));
    }

    // The rows marked, by table number.
    std::vector<int> Marked() const
    {
        std::vector<int> marked;
        for (int row = 0; row < form->channelGrid->rowCount(); ++row)
            if (!Cell(form->channelGrid, row, 5).isEmpty())
                marked.push_back(row + 1);
        return marked;
    }

    void Key(Qt::Key key) { QTest::keyClick(form->channelGrid, key); }

    QStringList Marks() const
    {
        // Holds one string per row, empty where unmarked, so comparing it with a full list checks
        // the row count as well as the marks.
        QStringList marks;
        for (int row = 0; row < form->channelGrid->rowCount(); ++row)
            marks << Cell(form->channelGrid, row, 5);
        return marks;
    }
};

TEST_F(SelectionTest, ClickBeforeAnyFileShowsTheNoFileDataWarning)
{
    ClickRow(0);
    form->channelGrid->setFocus();
    Key(Qt::Key_Space);
    // The click and the space bar must each warn, hence two copies of the same message.
    EXPECT_EQ(Warnings(), std::vector<std::string>(2, Expected(messages::NoFileData())));
    // The literal pins the wording and the title|text form, which a comparison against the
    // messages function alone would not notice changing.
    EXPECT_EQ(Warnings()[0], "ファイル入力エラー|ファイルデータが読み込まれていません　　　");
    EXPECT_EQ(Cell(form->channelGrid, 0, 5), QString());
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("0"));
}

TEST_F(SelectionTest, MouseClickTogglesItsRow)
{
    OpenCopy("load-test.csv");
    ClickRow(1);
    ClickRow(3);
    EXPECT_EQ(Marks(), QStringList({ QString(), QStringLiteral("●"), QString(), QStringLiteral("●") }));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("2"));
    ClickRow(1);
    EXPECT_EQ(Marks(), QStringList({ QString(), QString(), QString(), QStringLiteral("●") }));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("1"));
    EXPECT_TRUE(seam.warnings.empty());
}

TEST_F(SelectionTest, DoubleClickTogglesItsRowOnce)
{
    OpenCopy("load-test.csv");
    QTableWidget* grid = form->channelGrid;
    const QPoint centre = grid->visualRect(grid->model()->index(2, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    // The second half of the double click must not toggle again; if it did, the mark set by the
    // first click would be gone and the count would be 0.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(Cell(grid, 2, 5), QStringLiteral("●"));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("1"));
}

TEST_F(SelectionTest, ArrowKeysMoveWithoutMarkingAndSpaceMarks)
{
    OpenCopy("load-test.csv");
    ClickRow(0);
    // Down twice takes the current row from 0 to 2. Row 1 is passed over and must stay unmarked.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(form->channelGrid->currentRow(), 2);
    EXPECT_EQ(Marks(), QStringList({ QStringLiteral("●"), QString(), QString(), QString() }));
    Key(Qt::Key_Space);
    EXPECT_EQ(Marks(), QStringList({ QStringLiteral("●"), QString(), QStringLiteral("●"), QString() }));
    // Back from row 2 to row 0, where the space bar finds a mark and removes it, leaving row 2
    // alone.
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Key(Qt::Key_Space);
    EXPECT_EQ(Marks(), QStringList({ QString(), QString(), QStringLiteral("●"), QString() }));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("1"));
}

TEST_F(SelectionTest, SeventeenthClickIsRefusedAndAMarkedRowStillUnmarks)
{
    OpenCopy("twenty-channels.csv");
    for (int row = 0; row < 16; ++row)
        ClickRow(row);
    // Asserted, because the rest of the test means nothing unless exactly 16 rows are marked when
    // row 16 is clicked.
    ASSERT_EQ(form->selectedCountLabel->text(), QStringLiteral("16"));
    ASSERT_TRUE(seam.warnings.empty());

    ClickRow(16);
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SelectionLimit()) });
    EXPECT_EQ(
        Warnings()[0], "選択チャンネルオーバー|16チャンネル以上の出力チャンネルを選択することはできません");
    EXPECT_EQ(Cell(form->channelGrid, 16, 5), QString());
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("16"));

    // At the limit a marked row still unmarks, 16 to 15, which makes room for row 16. The warning
    // count stays at 1 from the earlier refusal.
    ClickRow(5);
    EXPECT_EQ(Cell(form->channelGrid, 5, 5), QString());
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("15"));
    ClickRow(16);
    EXPECT_EQ(Cell(form->channelGrid, 16, 5), QStringLiteral("●"));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("16"));
    EXPECT_EQ(seam.warnings.size(), 1u);
}

TEST_F(SelectionTest, SetAllMarksBeyondSixteenAndClearAllUnmarksEverything)
{
    OpenCopy("twenty-channels.csv");
    form->markAllButton->click();
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("20"));
    EXPECT_EQ(Marks(), QStringList(20, QStringLiteral("●")));

    // Both clicks work above the limit: the count goes from 20 to 19 and back to 20 without a
    // warning.
    ClickRow(7);
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("19"));
    ClickRow(7);
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("20"));
    EXPECT_TRUE(seam.warnings.empty());

    form->clearAllButton->click();
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("0"));
    EXPECT_EQ(Marks(), QStringList(20, QString()));
}

TEST_F(SelectionTest, SetAllAndClearAllBeforeAnyFileTouchNoRow)
{
    // Unlike a row click, the two buttons stay silent when no file is open.
    form->markAllButton->click();
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("0"));
    EXPECT_EQ(Cell(form->channelGrid, 0, 5), QString());
    form->clearAllButton->click();
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("0"));
    EXPECT_TRUE(seam.warnings.empty());
}

TEST_F(SelectionTest, ShiftClickMarksOrUnmarksTheRangeFromTheLastClickedRow)
{
    OpenCopy("twenty-channels.csv");
    ClickRow(2);
    // The clicked end decides the state: row 6 was unmarked, so rows 2 to 6 all become marked,
    // which Marked reports as 3 to 7.
    ClickRow(6, Qt::ShiftModifier);
    EXPECT_EQ(Marked(), (std::vector<int> { 3, 4, 5, 6, 7 }));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("5"));

    // Row 5 is marked: the range from row 6 to row 5 is unmarked.
    ClickRow(4, Qt::ShiftModifier);
    // The previous Shift+click moved the start of the range to row 6, so rows 6, 5 and 4 lose
    // their marks. Had the start stayed at row 2, the numbers left would be 6 and 7.
    EXPECT_EQ(Marked(), (std::vector<int> { 3, 4 }));

    // Upwards, over marked and unmarked rows alike.
    ClickRow(10);
    ClickRow(0, Qt::ShiftModifier);
    EXPECT_EQ(Marked(), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("11"));
    EXPECT_TRUE(seam.warnings.empty());

    // A range that would pass 16 is refused whole.
    ClickRow(19, Qt::ShiftModifier);
    // Reaching row 19 would bring the marks to 20. Nothing is marked, not even the rows that would
    // still have fitted.
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SelectionLimit()) });
    EXPECT_EQ(Marked(), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("11"));

    // Space marks the keyboard's row and is the start of the next range.
    form->channelGrid->setFocus();
    // Setting the current cell marks nothing; the space bar then marks number 16, and the
    // Shift+click on row 13 adds 14 and 15.
    form->channelGrid->setCurrentCell(15, 0);
    QTest::keyClick(form->channelGrid, Qt::Key_Space);
    ClickRow(13, Qt::ShiftModifier);
    EXPECT_EQ(Marked(), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16 }));
}

TEST_F(SelectionTest, DraggingOverRowsGivesThemThePressedRowsNewState)
{
    OpenCopy("twenty-channels.csv");
    DragRows(3, 7);
    EXPECT_EQ(Marked(), (std::vector<int> { 4, 5, 6, 7, 8 }));
    // Row 6 is marked, so pressing it unmarks, and the drag carries that state over rows 5 and 4.
    // Numbers 5 to 7 go; 4 and 8 stay.
    DragRows(6, 4);
    EXPECT_EQ(Marked(), (std::vector<int> { 4, 8 }));
    EXPECT_TRUE(seam.warnings.empty());

    // Dragged back towards the pressed row, the rows left behind get the
    // state they had before the drag.
    QWidget* viewport = form->channelGrid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(10));
    // Row 13 is reached and left again, so its number, 14, is missing from the expected marks.
    for (const int row : { 11, 12, 13, 12 })
        MoveOver(row);
    EXPECT_EQ(Marked(), (std::vector<int> { 4, 8, 11, 12, 13 }));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(12));
    EXPECT_TRUE(seam.warnings.empty());
}

TEST_F(SelectionTest, ADragPastTheLimitIsRefusedWholeAndSaysSoWhenReleased)
{
    OpenCopy("twenty-channels.csv");
    ClickRow(1);
    ClickRow(18);
    QWidget* viewport = form->channelGrid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(3));
    // Up to row 16 the drag still fits: 2 earlier marks and 14 dragged rows make 16. It runs on
    // well past that point to show that the refusal holds until the release.
    for (int row = 4; row <= 19; ++row)
        MoveOver(row);
    // The range from row 4 would mark a 17th channel at row 18: while the
    // button is held the marks are back as the drag found them and nothing
    // is said yet.
    EXPECT_EQ(Marked(), (std::vector<int> { 2, 19 }));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("2"));
    EXPECT_TRUE(seam.warnings.empty());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(19));
    // One warning for the whole drag, however many moves went past the limit.
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SelectionLimit()) });
    EXPECT_EQ(Marked(), (std::vector<int> { 2, 19 }));
}

} // namespace
} // namespace quillon::ui::test
