// What users of a desktop tool expect besides the commands themselves: a
// word after each save, ranges marked with Shift+click or a drag, columns
// that can be widened, a warning
// for a file that is not what it seems, and folders and recent files kept
// from one run to the next.
#include "WindowTest.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

namespace quillon::ui::test {
namespace {

using namespace std::string_literals;

class ConveniencesTest : public WindowTest {
protected:
    void SetUp() override
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    QPoint RowCentre(int row)
    {
        QTableWidget* grid = form->StringGrid1;
        grid->scrollTo(grid->model()->index(row, 1));
        return grid->visualRect(grid->model()->index(row, 1)).center();
    }

    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(form->StringGrid1->viewport(), Qt::LeftButton, modifiers, RowCentre(row));
    }

    // Presses on one row, moves over the rows to the last with the button
    // held, and releases there.
    void DragRows(int from, int to)
    {
        QWidget* viewport = form->StringGrid1->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(from));
        const int step = from <= to ? 1 : -1;
        for (int row = from; row != to + step; row += step) {
            QMouseEvent move(QEvent::MouseMove, RowCentre(row), viewport->mapToGlobal(RowCentre(row)),
                Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, RowCentre(to));
    }

    // The rows marked, by table number.
    std::vector<int> Marked() const
    {
        std::vector<int> marked;
        for (int row = 0; row < form->StringGrid1->rowCount(); ++row)
            if (!Cell(form->StringGrid1, row, 5).isEmpty())
                marked.push_back(row + 1);
        return marked;
    }

    QStringList RecentEntries() const
    {
        QStringList entries;
        for (QAction* entry : form->N9->actions())
            entries << entry->text();
        return entries;
    }
};

TEST_F(ConveniencesTest, EachSaveIsConfirmedInTheStatusLineAndARefusalStillInABox)
{
    OpenCopy("load-test.csv");
    EXPECT_TRUE(form->statusBar()->currentMessage().isEmpty());
    ClickRow(1);
    ClickRow(3);
    seam.saveAnswers.push_back(Q(dir / "selected"));
    form->Button3Click();
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(form->statusBar()->currentMessage(),
        QStringLiteral("保存しました：selected.csv（データ 3 行、2 チャンネル）"));

    LoadConfiguration(Copy("load-test-config.txt"));
    seam.saveAnswers.push_back(Q(dir / "converted.csv"));
    form->Button7Click();
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(form->statusBar()->currentMessage(),
        QStringLiteral("保存しました：converted.csv（データ 3 行、3 チャンネル）"));
    EXPECT_EQ(form->Label12->text(), Q(dir / "converted.csv"));

    // The source's own name is refused in a message box, as before.
    form->statusBar()->clearMessage();
    seam.saveAnswers.push_back(Q(dir / "load-test.csv"));
    form->Button3Click();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SourceOverwrite()) });
    EXPECT_TRUE(form->statusBar()->currentMessage().isEmpty());
}

TEST_F(ConveniencesTest, ShiftClickMarksOrUnmarksTheRangeFromTheLastClickedRow)
{
    OpenCopy("twenty-channels.csv");
    ClickRow(2);
    ClickRow(6, Qt::ShiftModifier);
    EXPECT_EQ(Marked(), (std::vector<int> { 3, 4, 5, 6, 7 }));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("5"));

    // Row 5 is marked: the range from row 6 to row 5 is unmarked.
    ClickRow(4, Qt::ShiftModifier);
    EXPECT_EQ(Marked(), (std::vector<int> { 3, 4 }));

    // Upwards, over marked and unmarked rows alike.
    ClickRow(10);
    ClickRow(0, Qt::ShiftModifier);
    EXPECT_EQ(Marked(), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("11"));
    EXPECT_TRUE(seam.warnings.empty());

    // A range that would pass 16 is refused whole.
    ClickRow(19, Qt::ShiftModifier);
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SelectionLimit()) });
    EXPECT_EQ(Marked(), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("11"));

    // Space marks the keyboard's row and is the start of the next range.
    form->StringGrid1->setFocus();
    form->StringGrid1->setCurrentCell(15, 0);
    QTest::keyClick(form->StringGrid1, Qt::Key_Space);
    ClickRow(13, Qt::ShiftModifier);
    EXPECT_EQ(Marked(), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 16 }));
}

TEST_F(ConveniencesTest, DraggingOverRowsGivesThemThePressedRowsNewState)
{
    OpenCopy("twenty-channels.csv");
    DragRows(3, 7);
    EXPECT_EQ(Marked(), (std::vector<int> { 4, 5, 6, 7, 8 }));
    DragRows(6, 4);
    EXPECT_EQ(Marked(), (std::vector<int> { 4, 8 }));
    EXPECT_TRUE(seam.warnings.empty());

    // Past the limit: one message, and the rows up to the limit stay marked.
    DragRows(0, 19);
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SelectionLimit()) });
    EXPECT_LE(form->Selection().SelectedCount(), 16);
    EXPECT_EQ(form->Label4->text(), QString::number(form->Selection().SelectedCount()));
}

TEST_F(ConveniencesTest, ColumnsCanBeWidenedByDraggingTheHeadingEdge)
{
    const std::filesystem::path path = dir / "units.csv";
    WriteFileBytes(path, Sjis("1CH\r\n変位\r\n\r\nkN / mm\r\n"));
    Open(path);
    QHeaderView* header = form->StringGrid1->horizontalHeader();
    ASSERT_EQ(header->sectionSize(4), 42);
    // The cut unit shows whole when pointed at.
    EXPECT_EQ(form->StringGrid1->item(0, 4)->toolTip(), QStringLiteral("kN / mm"));

    const int edge = header->sectionViewportPosition(4) + header->sectionSize(4) - 1;
    const int middle = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, middle));
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 40, middle),
        header->viewport()->mapToGlobal(QPointF(edge + 40, middle)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 40, middle));
    EXPECT_EQ(header->sectionSize(4), 82);
    EXPECT_EQ(form->StringGrid1->item(0, 4)->toolTip(), QStringLiteral("kN / mm"));
    EXPECT_EQ(form->StringGrid2->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

TEST_F(ConveniencesTest, AFileThatIsNotWhatItSeemsOpensWithAWarning)
{
    const struct {
        const char* name;
        std::string bytes;
        Message warning;
    } files[] = {
        { "picture.png", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x20"s, messages::NotDataFile() },
        { "utf8.csv", "1CH,2CH\r\n荷重,変位\r\n,\r\nkN,mm\r\n", messages::Utf8File() },
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        seam.ClearRecords();
        const std::filesystem::path path = dir / file.name;
        WriteFileBytes(path, file.bytes);
        Open(path);
        // The file opens as the format says, then the warning.
        EXPECT_EQ(form->SourcePath(), path);
        EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(file.warning) });
    }

    // A configuration saved as UTF-8: the line-1 message, with the hint under it.
    seam.ClearRecords();
    OpenCopy("load-test.csv");
    const std::filesystem::path config = dir / "utf8.txt";
    WriteFileBytes(config, "構成ファイル\r\nメモ\r\nT,1\r\n");
    LoadConfiguration(config);
    const Message lineOne = messages::FormatError(1);
    const Message expected { lineOne.text + '\n' + messages::Utf8File().text, lineOne.title };
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(expected) });
    EXPECT_FALSE(form->Button7->isEnabled());

    // A code page 932 file says nothing more.
    seam.ClearRecords();
    Open(Copy("decoding.csv"));
    EXPECT_TRUE(seam.warnings.empty());
}

TEST_F(ConveniencesTest, EachDialogStartsInItsOwnFolderKeptAcrossRuns)
{
    std::filesystem::create_directories(dir / "data");
    std::filesystem::create_directories(dir / "configs");
    std::filesystem::create_directories(dir / "out");
    const std::filesystem::path data = dir / "data" / "load-test.csv";
    std::filesystem::copy_file(Fixture("load-test.csv"), data);
    const std::filesystem::path config = dir / "configs" / "config.txt";
    std::filesystem::copy_file(Fixture("load-test-config.txt"), config);

    Open(data);
    LoadConfiguration(config);
    form->Button5Click();
    seam.saveAnswers.push_back(Q(dir / "out" / "all.csv"));
    form->Button3Click();
    ASSERT_TRUE(seam.warnings.empty());
    EXPECT_EQ(seam.openRequests[0].folder, QString());
    EXPECT_EQ(seam.openRequests[1].folder, QString());
    EXPECT_EQ(seam.saveRequests[0].folder, QString());

    // A new run: every dialog starts where its kind of file was last chosen.
    seam.ClearRecords();
    form = std::make_unique<TForm1>(seam);
    Open(data);
    LoadConfiguration(config);
    seam.saveAnswers.push_back(QString());
    form->Button7Click();
    EXPECT_EQ(seam.openRequests[0].folder, Q(dir / "data"));
    EXPECT_EQ(seam.openRequests[1].folder, Q(dir / "configs"));
    EXPECT_EQ(seam.saveRequests[0].folder, Q(dir / "out"));
}

TEST_F(ConveniencesTest, RecentFilesOpenFromTheMenuAndAMissingOneIsRemoved)
{
    EXPECT_FALSE(form->N9->isEnabled());
    std::vector<std::filesystem::path> files;
    for (int i = 1; i <= 9; ++i) {
        const std::filesystem::path path = dir / ("data" + std::to_string(i) + ".csv");
        std::filesystem::copy_file(Fixture("load-test.csv"), path);
        files.push_back(path);
        Open(path);
    }
    Open(files[2]); // opened again: first, and only once
    ASSERT_TRUE(seam.warnings.empty());

    // Kept across runs: the menu of a new window lists them, most recent first.
    form = std::make_unique<TForm1>(seam);
    const QStringList expected = { QStringLiteral("&1 ") + Q(files[2]), QStringLiteral("&2 ") + Q(files[8]),
        QStringLiteral("&3 ") + Q(files[7]), QStringLiteral("&4 ") + Q(files[6]),
        QStringLiteral("&5 ") + Q(files[5]), QStringLiteral("&6 ") + Q(files[4]),
        QStringLiteral("&7 ") + Q(files[3]), QStringLiteral("&8 ") + Q(files[1]) };
    EXPECT_EQ(RecentEntries(), expected);
    EXPECT_TRUE(form->N9->isEnabled());

    form->N9->actions()[3]->trigger();
    EXPECT_EQ(form->SourcePath(), files[6]);
    EXPECT_EQ(form->Label8->text(), QStringLiteral("4"));
    EXPECT_TRUE(RecentEntries()[0].endsWith(QStringLiteral("data7.csv")));

    std::filesystem::remove(files[8]);
    form->N9->actions()[2]->trigger();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::RecentFileMissing(files[8])) });
    EXPECT_EQ(form->SourcePath(), files[6]);
    EXPECT_EQ(RecentEntries().size(), 7);
    EXPECT_FALSE(RecentEntries().join(u'|').contains(QStringLiteral("data9.csv")));
}

} // namespace
} // namespace quillon::ui::test
