// Marking channels in the channel grid: a mouse click toggles its row, the
// arrow keys only move, the space bar toggles the row the keyboard is on; a
// single click never marks a 17th channel; set-all and clear-all.
#include "WindowTest.h"

#include <QTest>

namespace quillon::ui::test {
namespace {

class SelectionTest : public WindowTest {
protected:
    void SetUp() override
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void ClickRow(int row)
    {
        QTableWidget* grid = form->StringGrid1;
        grid->scrollTo(grid->model()->index(row, 1));
        const QPoint centre = grid->visualRect(grid->model()->index(row, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    void Key(Qt::Key key) { QTest::keyClick(form->StringGrid1, key); }

    QStringList Marks() const
    {
        QStringList marks;
        for (int row = 0; row < form->StringGrid1->rowCount(); ++row)
            marks << Cell(form->StringGrid1, row, 5);
        return marks;
    }
};

TEST_F(SelectionTest, ClickBeforeAnyFileShowsTheNoFileDataWarning)
{
    ClickRow(0);
    form->StringGrid1->setFocus();
    Key(Qt::Key_Space);
    EXPECT_EQ(Warnings(), std::vector<std::string>(2, Expected(messages::NoFileData())));
    EXPECT_EQ(Warnings()[0], "ファイル入力エラー|ファイルデータが読み込まれていません　　　");
    EXPECT_EQ(Cell(form->StringGrid1, 0, 5), QString());
    EXPECT_EQ(form->Label4->text(), QStringLiteral("0"));
}

TEST_F(SelectionTest, MouseClickTogglesItsRow)
{
    OpenCopy("load-test.csv");
    ClickRow(1);
    ClickRow(3);
    EXPECT_EQ(Marks(), QStringList({ QString(), QStringLiteral("●"), QString(), QStringLiteral("●") }));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("2"));
    ClickRow(1);
    EXPECT_EQ(Marks(), QStringList({ QString(), QString(), QString(), QStringLiteral("●") }));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("1"));
    EXPECT_TRUE(seam.warnings.empty());
}

TEST_F(SelectionTest, DoubleClickTogglesItsRowOnce)
{
    OpenCopy("load-test.csv");
    QTableWidget* grid = form->StringGrid1;
    const QPoint centre = grid->visualRect(grid->model()->index(2, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(Cell(grid, 2, 5), QStringLiteral("●"));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("1"));
}

TEST_F(SelectionTest, ArrowKeysMoveWithoutMarkingAndSpaceMarks)
{
    OpenCopy("load-test.csv");
    ClickRow(0);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(form->StringGrid1->currentRow(), 2);
    EXPECT_EQ(Marks(), QStringList({ QStringLiteral("●"), QString(), QString(), QString() }));
    Key(Qt::Key_Space);
    EXPECT_EQ(Marks(), QStringList({ QStringLiteral("●"), QString(), QStringLiteral("●"), QString() }));
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    Key(Qt::Key_Space);
    EXPECT_EQ(Marks(), QStringList({ QString(), QString(), QStringLiteral("●"), QString() }));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("1"));
}

TEST_F(SelectionTest, SeventeenthClickIsRefusedAndAMarkedRowStillUnmarks)
{
    OpenCopy("twenty-channels.csv");
    for (int row = 0; row < 16; ++row)
        ClickRow(row);
    ASSERT_EQ(form->Label4->text(), QStringLiteral("16"));
    ASSERT_TRUE(seam.warnings.empty());

    ClickRow(16);
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SelectionLimit()) });
    EXPECT_EQ(
        Warnings()[0], "選択チャンネルオーバー|16チャンネル以上の出力チャンネルを選択することはできません");
    EXPECT_EQ(Cell(form->StringGrid1, 16, 5), QString());
    EXPECT_EQ(form->Label4->text(), QStringLiteral("16"));

    ClickRow(5);
    EXPECT_EQ(Cell(form->StringGrid1, 5, 5), QString());
    EXPECT_EQ(form->Label4->text(), QStringLiteral("15"));
    ClickRow(16);
    EXPECT_EQ(Cell(form->StringGrid1, 16, 5), QStringLiteral("●"));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("16"));
    EXPECT_EQ(seam.warnings.size(), 1u);
}

TEST_F(SelectionTest, SetAllMarksBeyondSixteenAndClearAllUnmarksEverything)
{
    OpenCopy("twenty-channels.csv");
    form->Button5->click();
    EXPECT_EQ(form->Label4->text(), QStringLiteral("20"));
    EXPECT_EQ(Marks(), QStringList(20, QStringLiteral("●")));

    ClickRow(7);
    EXPECT_EQ(form->Label4->text(), QStringLiteral("19"));
    ClickRow(7);
    EXPECT_EQ(form->Label4->text(), QStringLiteral("20"));
    EXPECT_TRUE(seam.warnings.empty());

    form->Button4->click();
    EXPECT_EQ(form->Label4->text(), QStringLiteral("0"));
    EXPECT_EQ(Marks(), QStringList(20, QString()));
}

TEST_F(SelectionTest, SetAllAndClearAllBeforeAnyFileTouchNoRow)
{
    form->Button5->click();
    EXPECT_EQ(form->Label4->text(), QStringLiteral("0"));
    EXPECT_EQ(Cell(form->StringGrid1, 0, 5), QString());
    form->Button4->click();
    EXPECT_EQ(form->Label4->text(), QStringLiteral("0"));
    EXPECT_TRUE(seam.warnings.empty());
}

} // namespace
} // namespace quillon::ui::test
