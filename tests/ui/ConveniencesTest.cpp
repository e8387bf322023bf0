// What users of a desktop tool expect besides the commands themselves: a
// word after each save, columns that can be widened, a warning
// for a file that is not what it seems, and folders and recent files kept
// from one run to the next.
#include "WindowTest.h"

#include "FilePaths.h"

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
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

    QStringList RecentEntries() const
    {
        QStringList entries;
        for (QAction* entry : form->recentFilesMenu->actions())
            entries << entry->text();
        return entries;
    }
};

TEST_F(ConveniencesTest, EachSaveIsConfirmedInTheStatusLineAndARefusalStillInABox)
{
    OpenCopy("load-test.csv");
    EXPECT_TRUE(form->statusLabel->text().isEmpty());
    for (int row : { 1, 3 }) {
        form->channelGrid->setCurrentCell(row, 0);
        form->OnChannelGridClick();
    }
    seam.saveAnswers.push_back(Q(dir / "selected"));
    form->OnSaveSelection();
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(
        form->statusLabel->text(), QStringLiteral("保存しました：selected.csv（データ 3 行、2 チャンネル）"));

    LoadConfiguration(Copy("load-test-config.txt"));
    seam.saveAnswers.push_back(Q(dir / "converted.csv"));
    form->OnConvert();
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(form->statusLabel->text(),
        QStringLiteral("保存しました：converted.csv（データ 3 行、3 チャンネル）"));
    EXPECT_EQ(form->convertedFileLabel->text(), Q(dir / "converted.csv"));

    // The source's own name is refused in a message box, as before; the
    // status line still names the last save.
    seam.saveAnswers.push_back(Q(dir / "load-test.csv"));
    form->OnSaveSelection();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SourceOverwrite()) });
    EXPECT_EQ(form->statusLabel->text(),
        QStringLiteral("保存しました：converted.csv（データ 3 行、3 チャンネル）"));

    // A name too long for the line is shortened in the middle and read whole
    // in the tooltip; the line stays inside the client area, left of the
    // credit line.
    const std::filesystem::path longName = dir / (std::string(150, 'x') + ".csv");
    seam.saveAnswers.push_back(Q(longName));
    form->OnConvert();
    const QString whole = QString::fromStdString(messages::SavedSummary(longName, 3, 3));
    EXPECT_EQ(form->statusLabel->toolTip(), whole);
    EXPECT_NE(form->statusLabel->text(), whole);
    EXPECT_TRUE(form->statusLabel->text().contains(QStringLiteral("…")));
    EXPECT_LE(form->statusLabel->fontMetrics().horizontalAdvance(form->statusLabel->text()),
        form->statusLabel->width());
    EXPECT_LT(form->statusLabel->geometry().right(), form->creditLabel->x());
}

TEST_F(ConveniencesTest, ColumnsCanBeWidenedByDraggingTheHeadingEdge)
{
    const std::filesystem::path path = dir / "units.csv";
    WriteFileBytes(path, Sjis("1CH\r\n変位\r\n\r\nkN / mm\r\n"));
    Open(path);
    QHeaderView* header = form->channelGrid->horizontalHeader();
    ASSERT_EQ(header->sectionSize(4), 42);
    // The cut unit shows whole when pointed at.
    EXPECT_EQ(form->channelGrid->item(0, 4)->toolTip(), QStringLiteral("kN / mm"));

    const int edge = header->sectionViewportPosition(4) + header->sectionSize(4) - 1;
    const int middle = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, middle));
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + 40, middle),
        header->viewport()->mapToGlobal(QPointF(edge + 40, middle)), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &move);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 40, middle));
    EXPECT_EQ(header->sectionSize(4), 82);
    EXPECT_EQ(form->channelGrid->item(0, 4)->toolTip(), QStringLiteral("kN / mm"));
    EXPECT_EQ(form->formulaGrid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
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
    EXPECT_FALSE(form->convertButton->isEnabled());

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
    form->OnMarkAll();
    seam.saveAnswers.push_back(Q(dir / "out" / "all.csv"));
    form->OnSaveSelection();
    ASSERT_TRUE(seam.warnings.empty());
    EXPECT_EQ(seam.openRequests[0].folder, QString());
    EXPECT_EQ(seam.openRequests[1].folder, QString());
    EXPECT_EQ(seam.saveRequests[0].folder, QString());

    // A new run: every dialog starts where its kind of file was last chosen.
    seam.ClearRecords();
    form = std::make_unique<MainWindow>(seam);
    Open(data);
    LoadConfiguration(config);
    seam.saveAnswers.push_back(QString());
    form->OnConvert();
    EXPECT_EQ(seam.openRequests[0].folder, Q(dir / "data"));
    EXPECT_EQ(seam.openRequests[1].folder, Q(dir / "configs"));
    EXPECT_EQ(seam.saveRequests[0].folder, Q(dir / "out"));
}

TEST_F(ConveniencesTest, RecentFilesOpenFromTheMenuAndAMissingOneIsRemoved)
{
    EXPECT_FALSE(form->recentFilesMenu->isEnabled());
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
    form = std::make_unique<MainWindow>(seam);
    const QStringList expected = { QStringLiteral("&1 ") + Q(files[2]), QStringLiteral("&2 ") + Q(files[8]),
        QStringLiteral("&3 ") + Q(files[7]), QStringLiteral("&4 ") + Q(files[6]),
        QStringLiteral("&5 ") + Q(files[5]), QStringLiteral("&6 ") + Q(files[4]),
        QStringLiteral("&7 ") + Q(files[3]), QStringLiteral("&8 ") + Q(files[1]) };
    EXPECT_EQ(RecentEntries(), expected);
    EXPECT_TRUE(form->recentFilesMenu->isEnabled());

    form->recentFilesMenu->actions()[3]->trigger();
    EXPECT_EQ(form->SourcePath(), files[6]);
    EXPECT_EQ(form->channelCountLabel->text(), QStringLiteral("4"));
    EXPECT_TRUE(RecentEntries()[0].endsWith(QStringLiteral("data7.csv")));

    std::filesystem::remove(files[8]);
    form->recentFilesMenu->actions()[2]->trigger();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::RecentFileMissing(files[8])) });
    EXPECT_EQ(form->SourcePath(), files[6]);
    EXPECT_EQ(RecentEntries().size(), 7);
    EXPECT_FALSE(RecentEntries().join(u'|').contains(QStringLiteral("data9.csv")));
}

// A long path is shortened in the middle to keep the menu narrow; its file
// name and drive stay, and the whole path is the entry's tooltip.
TEST_F(ConveniencesTest, ALongRecentPathIsShortenedInTheMiddle)
{
    std::filesystem::path folder = dir.path();
    for (int i = 0; i < 8; ++i)
        folder /= "試験データ_" + std::to_string(i) + "_2024年度_構造実験室";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "載荷試験_第3体.csv";
    std::filesystem::copy_file(Fixture("load-test.csv"), path);
    Open(path);
    ASSERT_TRUE(seam.warnings.empty());

    QAction* entry = form->recentFilesMenu->actions().front();
    EXPECT_EQ(entry->toolTip(), ShownPath(Q(path)));
    EXPECT_TRUE(form->recentFilesMenu->toolTipsVisible());
    EXPECT_TRUE(entry->text().startsWith(QStringLiteral("&1 ") + ShownPath(Q(dir.path())).left(4)));
    EXPECT_TRUE(entry->text().endsWith(QStringLiteral("載荷試験_第3体.csv")));
    EXPECT_TRUE(entry->text().contains(QStringLiteral("…")));
    // The menu stays far narrower than the 930 pixels of the whole path.
    EXPECT_LT(form->recentFilesMenu->sizeHint().width(), 600);
}

} // namespace
} // namespace quillon::ui::test
