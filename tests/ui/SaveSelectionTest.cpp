// Saving the marked channels: the checks before the dialog, the dialog, the
// ".csv" rule with its question, the refusal of the source's own name, and
// the saved bytes.
#include "WindowTest.h"

namespace quillon::ui::test {
namespace {

// Drives the save command of the window against a scripted seam: each test marks channels, queues
// the file name the dialog will answer with, runs the command, then compares the recorded
// requests, warnings and questions and the bytes on disk. Answers have to be queued before the
// command, because the dialog is asked while the command runs. The fixture opens a fresh copy of
// the sample file for each test and keeps its bytes, so a test can show that the source was left
// alone.
class SaveSelectionTest : public WindowTest {
protected:
    void SetUp() override
    {
        source = OpenCopy("load-test.csv");
        sourceBytes = ReadFileBytes(source);
    }

    // Marks table numbers 2 and 4.
    void MarkTwoAndFour()
    {
        // Rows count from 0, so rows 1 and 3 hold numbers 2 and 4. The click handler takes no row
        // and works on the current cell, so the cell is set first. A click toggles the mark, so a
        // second call would clear both again.
        for (int row : { 1, 3 }) {
            form->channelGrid->setCurrentCell(row, 0);
            form->OnChannelGridClick();
        }
    }

    // Table numbers 2 and 4 of load-test.csv, header lines included.
    static std::string ExpectedOutput()
    {
        // The second field of the third header line is empty, yet its comma must stay so that the
        // columns line up.
        return "2CH,4CH\r\n" + Sjis("変位1,ひずみ") + "\r\n" + Sjis("東,") + "\r\n" + Sjis("mm,μ")
            + "\r\n0.50,0\r\n1.25,120\r\n2.50,-40\r\n";
    }

    std::filesystem::path source;
    std::string sourceBytes;
};

TEST_F(SaveSelectionTest, SavesTheMarkedColumnsOfEveryLine)
{
    MarkTwoAndFour();
    const std::filesystem::path output = dir / "selected.csv";
    seam.saveAnswers.push_back(Q(output));
    form->saveSelectionButton->click();

    ASSERT_EQ(seam.saveRequests.size(), 1u);
    EXPECT_EQ(seam.saveRequests[0].filter, QStringLiteral("CSVファイル(*.csv);;すべて(*.*)"));
    EXPECT_TRUE(seam.saveRequests[0].confirmOverwrite);
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(ReadFileBytes(output), ExpectedOutput());
    // The export changes no state of the window.
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("2"));
    EXPECT_EQ(Cell(form->channelGrid, 1, 5), QStringLiteral("●"));
    EXPECT_EQ(form->dataFileLabel->text(), Q(source));
    EXPECT_EQ(ReadFileBytes(source), sourceBytes);
}

TEST_F(SaveSelectionTest, MenuSaveRunsTheSameCommand)
{
    MarkTwoAndFour();
    seam.saveAnswers.push_back(Q(dir / "menu.csv"));
    form->saveSelectionAction->trigger();
    EXPECT_EQ(ReadFileBytes(dir / "menu.csv"), ExpectedOutput());
}

TEST_F(SaveSelectionTest, RefusesNoSelectionAndMoreThanSixteenBeforeTheDialog)
{
    // Opening another file leaves nothing marked, so the first save meets the empty selection and
    // the second, after marking all, meets twenty channels.
    const std::filesystem::path twenty = OpenCopy("twenty-channels.csv");
    form->OnSaveSelection();
    form->OnMarkAll();
    form->OnSaveSelection();
    EXPECT_EQ(Warnings(),
        (std::vector<std::string> {
            Expected(messages::NoChannelSelected()), Expected(messages::TooManyChannels()) }));
    // The literals pin the wording itself, trailing full-width spaces included, which the
    // comparison with the message functions cannot do.
    EXPECT_EQ(Warnings()[0], "チャンネル選択エラー|出力チャンネルが選択されておりません　　　");
    EXPECT_EQ(Warnings()[1], "チャンネル選択エラー|出力チャンネル数が16以上です　　　");
    EXPECT_TRUE(seam.saveRequests.empty());
    EXPECT_EQ(dir.Entries(), (std::vector<std::string> { "load-test.csv", "twenty-channels.csv" }));

    // Exactly sixteen pass.
    for (int row : { 0, 1, 2, 3 }) {
        // All twenty are still marked, so clicking the first four rows unmarks numbers 1 to 4 and
        // leaves 20 - 4 = 16, numbers 5 to 20.
        form->channelGrid->setCurrentCell(row, 0);
        form->OnChannelGridClick();
    }
    ASSERT_EQ(form->selectedCountLabel->text(), QStringLiteral("16"));
    seam.saveAnswers.push_back(Q(dir / "sixteen.csv"));
    form->OnSaveSelection();
    // Still the two warnings from above, as the records were not cleared.
    EXPECT_EQ(seam.warnings.size(), 2u);
    std::string labels;
    for (int number = 5; number <= 20; ++number) {
        if (number != 5)
            labels.push_back(',');
        labels += std::to_string(number);
        labels += "CH";
    }
    const std::string written = ReadFileBytes(dir / "sixteen.csv");
    EXPECT_EQ(written.substr(0, written.find('\n') + 1), labels + "\r\n");
}

TEST_F(SaveSelectionTest, CancelledDialogWritesNothing)
{
    MarkTwoAndFour();
    // An empty name is how the seam reports a cancelled dialog.
    seam.saveAnswers.push_back(QString());
    form->OnSaveSelection();
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(dir.Entries(), std::vector<std::string> { "load-test.csv" });
}

TEST_F(SaveSelectionTest, NameWithoutExtensionGetsCsvAndOtherExtensionsStay)
{
    MarkTwoAndFour();
    const struct {
        const char* typed;
        // A trailing dot counts as an extension, so "out." gets no ".csv" added.
        const char* written;
    } cases[] = { { "out", "out.csv" }, { "out.txt", "out.txt" }, { "out.", "out." } };
    for (const auto& name : cases) {
        seam.saveAnswers.push_back(Q(dir / name.typed));
        form->OnSaveSelection();
        EXPECT_EQ(ReadFileBytes(dir / name.written), ExpectedOutput()) << name.typed;
    }
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_TRUE(seam.questions.empty());
    EXPECT_EQ(dir.Entries(), (std::vector<std::string> { "load-test.csv", "out.", "out.csv", "out.txt" }));
}

TEST_F(SaveSelectionTest, AppendedCsvAsksBeforeReplacingAnExistingFile)
{
    MarkTwoAndFour();
    WriteFileBytes(dir / "result.csv", "keep me\r\n");

    // The dialog can only confirm the name typed, "result", which does not exist. The file at risk
    // is "result.csv", known only once the extension is added, so the window has to ask by itself.
    seam.saveAnswers.push_back(Q(dir / "result"));
    seam.questionAnswers.push_back(false);
    form->OnSaveSelection();
    ASSERT_EQ(seam.questions.size(), 1u);
    EXPECT_EQ(seam.questions[0].title, QStringLiteral("保存の確認"));
    EXPECT_EQ(seam.questions[0].text, QStringLiteral("result.csv は既に存在します。\n置き換えますか？"));
    EXPECT_EQ(ReadFileBytes(dir / "result.csv"), "keep me\r\n");

    seam.saveAnswers.push_back(Q(dir / "result"));
    seam.questionAnswers.push_back(true);
    form->OnSaveSelection();
    // The count runs over both saves: one question each.
    EXPECT_EQ(seam.questions.size(), 2u);
    EXPECT_EQ(ReadFileBytes(dir / "result.csv"), ExpectedOutput());
    EXPECT_TRUE(seam.warnings.empty());
}

TEST_F(SaveSelectionTest, RefusesTheSourceFileItself)
{
    MarkTwoAndFour();
    const std::filesystem::path sameByText = source;
    const std::filesystem::path otherCase = dir / "LOAD-TEST.CSV";
    // Becomes the source's name only after ".csv" is added, so the comparison has to follow that
    // step.
    const std::filesystem::path withoutExtension = dir / "load-test";
    const std::filesystem::path throughDotDot = dir / ".." / dir.path().filename() / "load-test.csv";
    for (const auto& chosen : { sameByText, otherCase, withoutExtension, throughDotDot }) {
        seam.ClearRecords();
        seam.saveAnswers.push_back(Q(chosen));
        form->OnSaveSelection();
        EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SourceOverwrite()) }) << chosen;
        // The source exists, so a replace question would appear here if it came before the
        // refusal.
        EXPECT_TRUE(seam.questions.empty()) << chosen;
    }
    EXPECT_EQ(Warnings()[0], "ファイル名エラー|元ファイルを書き換えることはできません　　　");
    EXPECT_EQ(ReadFileBytes(source), sourceBytes);
    // On a file system that tells case apart, a save to the upper-case name would show up as a
    // second entry.
    EXPECT_EQ(dir.Entries(), std::vector<std::string> { "load-test.csv" });
}

TEST_F(SaveSelectionTest, SourceGoneSinceItWasOpenedIsReportedAndNothingIsCreated)
{
    MarkTwoAndFour();
    // The save reads the source from disk again, so a file removed after opening makes it fail.
    std::filesystem::remove(source);
    seam.saveAnswers.push_back(Q(dir / "out.csv"));
    form->OnSaveSelection();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SourceReadFailed(source)) });
    EXPECT_TRUE(dir.Entries().empty());
}

} // namespace
} // namespace quillon::ui::test
