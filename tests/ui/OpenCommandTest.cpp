// The open command: the dialog, the channel grid, the labels, the enabling
// of the configuration command, and what a refused file leaves alone.
#include "WindowTest.h"

#include <QPushButton>
#include <QTest>

namespace quillon::ui::test {
namespace {

// Follows one successful open from the dialog to the grid, the labels and the stored path. The
// later tests rely on the same file and its four channels.
TEST_F(WindowTest, OpenFillsTheChannelGridAndEnablesTheConfigurationCommand)
{
    const std::filesystem::path path = Copy("load-test.csv");
    Open(path);

    ASSERT_EQ(seam.openRequests.size(), 1u);
    // Qt separates the filters by two semicolons; the first, for CSV files, is the one offered
    // initially.
    EXPECT_EQ(seam.openRequests[0].filter, QStringLiteral("CSVファイル(*.csv);;すべて(*.*)"));
    EXPECT_TRUE(seam.warnings.empty());
    // The grid shrinks from its 29 blank rows to one row for each channel. The check is fatal
    // because the loop below reads four rows.
    ASSERT_EQ(form->channelGrid->rowCount(), 4);
    // The cells follow the column order of the grid: number, channel, point name, memo, unit,
    // mark. The number is padded to four characters, so 1 is "   1", and the last cell stays empty
    // until a channel is selected.
    const QStringList rows[] = {
        { QStringLiteral("   1"), QStringLiteral("1CH"), QStringLiteral("荷重"), QStringLiteral("載荷"),
            QStringLiteral("kN"), QString() },
        { QStringLiteral("   2"), QStringLiteral("2CH"), QStringLiteral("変位1"), QStringLiteral("東"),
            QStringLiteral("mm"), QString() },
        { QStringLiteral("   3"), QStringLiteral("3CH"), QStringLiteral("変位2"), QStringLiteral("西"),
            QStringLiteral("mm"), QString() },
        { QStringLiteral("   4"), QStringLiteral("4CH"), QStringLiteral("ひずみ"), QString(),
            QStringLiteral("μ"), QString() },
    };
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(Cell(form->channelGrid, row, column), rows[row][column]) << row << "," << column;
    EXPECT_EQ(form->dataFileLabel->text(), Q(path));
    EXPECT_EQ(form->channelCountLabel->text(), QStringLiteral("4"));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("0"));
    EXPECT_TRUE(form->loadConfigurationButton->isEnabled());
    // Opening data unlocks only the configuration command; converting still lacks its formulas.
    EXPECT_FALSE(form->convertButton->isEnabled());
    EXPECT_EQ(form->SourcePath(), path);
}

// The three ways must lead to the same command, so each has to ask the dialog exactly once.
TEST_F(WindowTest, ButtonMenuAndFileNameLabelAllRunTheOpenCommand)
{
    const std::filesystem::path path = Copy("load-test.csv");
    form->show();
    // The third way sends a real mouse click to the label, which calls for a window that is on the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const std::function<void()> ways[] = {
        [&] { form->openDataButton->click(); },
        [&] { form->openDataAction->trigger(); },
        [&] { QTest::mouseClick(form->dataFileLabel, Qt::LeftButton); },
    };
    for (const auto& way : ways) {
        // The answer is queued before the command runs, because the dialog is answered during the
        // call. An empty queue at the end shows that each way took its own answer.
        seam.openAnswers.push_back(Q(path));
        way();
    }
    EXPECT_EQ(seam.openRequests.size(), 3u);
    EXPECT_TRUE(seam.openAnswers.empty());
    EXPECT_EQ(form->channelCountLabel->text(), QStringLiteral("4"));
}

// A cancelled dialog is no error: no warning appears, and the table loaded before stays in place.
TEST_F(WindowTest, CancelledOpenChangesNothing)
{
    const std::filesystem::path path = OpenCopy("load-test.csv");
    // A null string plays the part of the dialog closed without a choice.
    seam.openAnswers.push_back(QString());
    form->OnOpenData();
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(form->dataFileLabel->text(), Q(path));
    EXPECT_EQ(form->channelGrid->rowCount(), 4);
    // Once a data file is open the configuration command stays enabled.
    EXPECT_TRUE(form->loadConfigurationButton->isEnabled());
}

// A mark is set before the refusals, so the test can tell a table that was kept from one that was
// loaded again: reloading would clear the mark.
TEST_F(WindowTest, RefusedFileShowsItsMessageAndKeepsTheLoadedTable)
{
    const std::filesystem::path loaded = OpenCopy("load-test.csv");
    // The click handler works on the current cell, so the cell is chosen first. This marks the
    // second channel, which is row 1.
    form->channelGrid->setCurrentCell(1, 0);
    form->OnChannelGridClick();

    const std::filesystem::path missing = dir / "missing.csv";
    const std::filesystem::path empty = dir / "empty.csv";
    WriteFileBytes(empty, "");
    // Two kinds of failure, each with its own message: a file that cannot be opened, and one that
    // opens but holds nothing.
    const struct {
        std::filesystem::path path;
        Message message;
    } refusals[] = {
        { missing, messages::DataFileOpenFailed(missing) },
        { empty, messages::DataFileEmpty(empty) },
    };
    for (const auto& refusal : refusals) {
        // Drops the records of the previous pass, so that exactly one warning is expected each
        // time.
        seam.ClearRecords();
        Open(refusal.path);
        EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(refusal.message) });
        EXPECT_EQ(form->dataFileLabel->text(), Q(loaded));
        EXPECT_EQ(form->SourcePath(), loaded);
        EXPECT_EQ(form->Channels().DataChannelCount, 4);
        EXPECT_EQ(form->channelGrid->rowCount(), 4);
        EXPECT_EQ(form->channelCountLabel->text(), QStringLiteral("4"));
        EXPECT_EQ(Cell(form->channelGrid, 1, 5), QStringLiteral("●"));
        EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("1"));
    }
}

// The first open differs from a later one: with no earlier table to fall back on, the window has
// to stay in its starting state.
TEST_F(WindowTest, RefusedFirstFileLeavesTheConfigurationCommandDisabled)
{
    Open(dir / "missing.csv");
    EXPECT_EQ(seam.warnings.size(), 1u);
    EXPECT_EQ(form->dataFileLabel->text(), QStringLiteral("ファイル名"));
    EXPECT_FALSE(form->loadConfigurationButton->isEnabled());
}

// Goes from the larger file to the smaller, so that leftover rows or marks would show: 20 marked
// channels before, 4 unmarked ones after.
TEST_F(WindowTest, OpeningAnotherFileReplacesTheGridAndClearsTheMarks)
{
    OpenCopy("twenty-channels.csv");
    form->OnMarkAll();
    ASSERT_EQ(form->selectedCountLabel->text(), QStringLiteral("20"));

    const std::filesystem::path smaller = OpenCopy("load-test.csv");
    EXPECT_EQ(form->channelGrid->rowCount(), 4);
    EXPECT_EQ(form->channelCountLabel->text(), QStringLiteral("4"));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("0"));
    // The label and the selection behind it are checked apart, since one could be reset without
    // the other.
    EXPECT_EQ(form->Selection().SelectedCount(), 0);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(Cell(form->channelGrid, row, 5), QString());
    EXPECT_EQ(form->dataFileLabel->text(), Q(smaller));
}

// A name wider than the left half is shortened in the middle on the screen,
// and shown whole when the label is pointed at; the exports still read the
// whole name.
TEST_F(WindowTest, LongFileNameIsShortenedOnScreenButKeptWhole)
{
    EXPECT_EQ(form->dataFileLabel->toolTip(), QStringLiteral("ファイル読み込み"));
    std::filesystem::path folder = dir.path();
    // Four nested folders with long names make the path far wider than the space left of the
    // divider, whatever the temporary folder is called.
    for (int level = 0; level < 4; ++level)
        folder /= "とても長いフォルダの名前がここに続きますとても長いフォルダの名前";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "load-test.csv";
    std::filesystem::copy_file(Fixture("load-test.csv"), path);
    Open(path);

    EXPECT_TRUE(seam.warnings.empty());
    const QString shown = form->dataFileLabel->text();
    EXPECT_NE(shown, Q(path));
    // U+2026 is the single ellipsis character that takes the place of the removed middle; the file
    // name at the end has to survive.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("load-test.csv")));
    // The left half ends with the channel grid, at 8 + 457 = 465.
    EXPECT_LE(form->dataFileLabel->geometry().right(), 465);
    EXPECT_EQ(form->dataFileLabel->toolTip(), Q(path));
    EXPECT_EQ(form->SourcePath(), path);

    // Saving has to read the source again by its full path, not by the shortened label. With all
    // four channels marked, the export must equal the source byte for byte.
    form->OnMarkAll();
    seam.saveAnswers.push_back(Q(dir / "all.csv"));
    form->OnSaveSelection();
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(ReadFileBytes(dir / "all.csv"), ReadFileBytes(path));
}

TEST_F(WindowTest, TextWiderThanItsColumnIsShownWholeWhenPointedAt)
{
    const std::filesystem::path path = dir / "wide.csv";
    // The lines give channels, point names, memos and units. The first name is short and the
    // second too wide for the 132 pixels of its column; both memos are empty.
    WriteFileBytes(path, Sjis("1CH,2CH\r\n荷重,変位計 DP-01 東側柱脚の水平変位\r\n,\r\nkN,mm\r\n"));
    Open(path);
    EXPECT_EQ(Cell(form->channelGrid, 1, 2), QStringLiteral("変位計 DP-01 東側柱脚の水平変位"));
    EXPECT_EQ(form->channelGrid->item(1, 2)->toolTip(), QStringLiteral("変位計 DP-01 東側柱脚の水平変位"));
    // A name that fits its column gets no tooltip, so pointing at it does not repeat what is
    // already readable.
    EXPECT_TRUE(form->channelGrid->item(0, 2)->toolTip().isEmpty());
}

} // namespace
} // namespace quillon::ui::test
