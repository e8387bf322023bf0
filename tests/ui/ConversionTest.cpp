// The configuration-file command and the conversion command: the listing,
// the labels, the enabling of the conversion, what a failed load leaves
// alone, the converted bytes, and a cancelled export.
#include "WindowTest.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace quillon::ui::test {
namespace {

// Runs the configuration and conversion commands through the window and checks the formula
// listing, the labels, the warnings and the bytes written. A test queues its dialog answers in the
// seam, runs the command, then reads what the seam recorded and what lies in the test folder. The
// answers must be queued first, because the command asks for them while it runs. A second fixture
// further down cancels exports from a timer while they are still running.
class ConversionTest : public WindowTest {
protected:
    // The path of the opened copy is kept so that tests can delete the source or compare its bytes
    // after a refused export.
    void SetUp() override { source = OpenCopy("load-test.csv"); }

    QStringList Listing() const
    {
        QStringList rows;
        for (int row = 0; row < form->formulaGrid->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < 4; ++column)
                cells << Cell(form->formulaGrid, row, column);
            rows << cells.join(u'|');
        }
        return rows;
    }

    static QStringList ExpectedListing()
    {
        return { QStringLiteral("   1|荷重|kN| = CH[1]"), QStringLiteral("   2|西変位|mm| = -CH[2]"),
            QStringLiteral("   3|平均変位|mm| = (+CH[2]-CH[3])/2.") };
    }

    static std::string ExpectedConverted()
    {
        // The figures follow from the three formulas. In the first data row -0.500000 means that
        // channel 2 holds 0.5, and (0.5 - CH[3]) / 2 = 0.125 then makes channel 3 0.25. Sjis wraps
        // just the Japanese text, as the digits, commas and line ends are the same bytes in code
        // page 932.
        return "1CH,2CH,3CH\r\n" + Sjis("荷重,西変位,平均変位") + "\r\n" + Sjis(",東,")
            + "\r\nkN,mm,mm\r\n"
              "0.000000,-0.500000,0.125000\r\n"
              "10.500000,-1.250000,1.000000\r\n"
              "-3.200000,-2.500000,0.500000\r\n";
    }

    std::filesystem::path LoadFixtureConfiguration()
    {
        const std::filesystem::path path = Copy("load-test-config.txt");
        LoadConfiguration(path);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(seam.warnings.empty());
        // Later checks count requests and warnings from zero, so the load must leave none behind.
        seam.ClearRecords();
        return path;
    }

    std::filesystem::path source;
};

TEST_F(ConversionTest, LoadListsTheFormulasAndEnablesTheConversion)
{
    const std::filesystem::path path = Copy("load-test-config.txt");
    LoadConfiguration(path);

    ASSERT_EQ(seam.openRequests.size(), 1u);
    EXPECT_EQ(seam.openRequests[0].filter, QStringLiteral("構成ファイル(*.txt);;すべて(*.*)"));
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(Listing(), ExpectedListing());
    EXPECT_EQ(form->configurationFileLabel->text(), Q(path));
    EXPECT_EQ(form->configurationMemoLabel->text(), QStringLiteral("試験A"));
    EXPECT_TRUE(form->convertedFileLabel->text().isEmpty());
    EXPECT_TRUE(form->convertButton->isEnabled());
    EXPECT_EQ(form->Formulas().size(), 3u);
}

TEST_F(ConversionTest, CancelledLoadChangesNothing)
{
    // An empty answer stands for a dialog closed without a choice.
    seam.openAnswers.push_back(QString());
    form->loadConfigurationButton->click();
    EXPECT_EQ(seam.openRequests.size(), 1u);
    EXPECT_FALSE(form->convertButton->isEnabled());
    EXPECT_TRUE(form->configurationFileLabel->text().isEmpty());
    // The grid has 16 rows until a load completes; after that it has one row per formula.
    EXPECT_EQ(form->formulaGrid->rowCount(), 16);
}

// Each file fails on a different test; after any of them the window shows
// what the last completed load left, and the conversion stays enabled.
TEST_F(ConversionTest, FailedLoadChangesNothingVisible)
{
    struct FailedLoad {
        const char* name;
        std::string bytes;
        Message message;
    };
    const std::filesystem::path missing = dir / "missing.txt";
    // In order: a blank after the first line's text, channel 5 where the open file has 4, a
    // lower-case t on the fifth line of the file, and a file that does not exist. Line numbers
    // count from the top, including the first line and the memo.
    const FailedLoad failures[] = {
        { "blank-after-magic.txt", Sjis("構成ファイル \r\nメモ\r\nT,1\r\n"), messages::FormatError(1) },
        { "channel-beyond.txt", Sjis("構成ファイル\r\n別の試験\r\nT,1\r\nT,5\r\n"),
            messages::ChannelError() },
        { "unknown-kind.txt", Sjis("構成ファイル\r\n別の試験\r\nT,1\r\nC,2\r\nt,3\r\n"),
            messages::FormatError(5) },
        { "missing.txt", std::string(), messages::ConfigurationOpenFailed(missing) },
    };
    const std::filesystem::path loaded = LoadFixtureConfiguration();
    seam.saveAnswers.push_back(Q(dir / "converted.csv"));
    // A conversion is run first so that the output label holds a name. A completed load clears
    // that label, so its survival shows that the failed load did not get that far.
    form->OnConvert();
    const QString outputLabel = form->convertedFileLabel->text();
    ASSERT_FALSE(outputLabel.isEmpty());

    for (const FailedLoad& failure : failures) {
        SCOPED_TRACE(failure.name);
        seam.ClearRecords();
        const std::filesystem::path path = dir / failure.name;
        // Empty bytes mean that the file is not written, which makes opening missing.txt fail.
        if (!failure.bytes.empty())
            WriteFileBytes(path, failure.bytes);
        LoadConfiguration(path);
        EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(failure.message) });
        EXPECT_EQ(Listing(), ExpectedListing());
        EXPECT_EQ(form->configurationFileLabel->text(), Q(loaded));
        // Two of the failing files carry a different memo, so a load that showed it before finding
        // the bad line would be caught here.
        EXPECT_EQ(form->configurationMemoLabel->text(), QStringLiteral("試験A"));
        EXPECT_EQ(form->convertedFileLabel->text(), outputLabel);
        EXPECT_TRUE(form->convertButton->isEnabled());
        EXPECT_EQ(form->Formulas().size(), 3u);
    }
    // Spelled out in full to pin the wording and to show where the line number 5 goes.
    EXPECT_EQ(Expected(messages::FormatError(5)),
        "構成ファイルデータエラー|5 行目に許されない記号または数値があります"
        "　　　　\n変換式の書式が正しくありません．　　");
    EXPECT_EQ(Expected(messages::ChannelError()),
        "チャンネル指定エラー|構成ファイルに指定できないチャンネル番号が設定されています　　　　");
}

TEST_F(ConversionTest, FailedFirstLoadLeavesTheConversionDisabled)
{
    const std::filesystem::path path = dir / "bad.txt";
    WriteFileBytes(path, "not a configuration\r\n");
    LoadConfiguration(path);
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::FormatError(1)) });
    EXPECT_FALSE(form->convertButton->isEnabled());
    EXPECT_TRUE(form->configurationFileLabel->text().isEmpty());
    EXPECT_TRUE(form->configurationMemoLabel->text().isEmpty());
    EXPECT_EQ(form->formulaGrid->rowCount(), 16);
}

TEST_F(ConversionTest, ConvertWritesTheFormulaResultsAndNamesTheOutput)
{
    LoadFixtureConfiguration();
    const std::filesystem::path output = dir / "converted.csv";
    seam.saveAnswers.push_back(Q(output));
    form->convertButton->click();

    ASSERT_EQ(seam.saveRequests.size(), 1u);
    EXPECT_EQ(seam.saveRequests[0].filter, QStringLiteral("変換ファイル(*.csv);;すべて(*.*)"));
    EXPECT_TRUE(seam.saveRequests[0].confirmOverwrite);
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(ReadFileBytes(output), ExpectedConverted());
    EXPECT_EQ(form->convertedFileLabel->text(), Q(output));

    // The next completed load clears the output name.
    LoadFixtureConfiguration();
    EXPECT_TRUE(form->convertedFileLabel->text().isEmpty());
}

TEST_F(ConversionTest, ConvertAppendsCsvAndAsksBeforeReplacingTheLongerName)
{
    LoadFixtureConfiguration();
    WriteFileBytes(dir / "result.csv", "old\r\n");
    // The chosen name has no extension and does not exist itself; result.csv, the name after .csv
    // is appended, does. The question must therefore come after the name is completed. Answering
    // no keeps the old bytes and leaves the label empty.
    seam.saveAnswers.push_back(Q(dir / "result"));
    seam.questionAnswers.push_back(false);
    form->OnConvert();
    ASSERT_EQ(seam.questions.size(), 1u);
    EXPECT_EQ(seam.questions[0].text, QStringLiteral("result.csv は既に存在します。\n置き換えますか？"));
    EXPECT_EQ(ReadFileBytes(dir / "result.csv"), "old\r\n");
    EXPECT_TRUE(form->convertedFileLabel->text().isEmpty());

    seam.saveAnswers.push_back(Q(dir / "result"));
    seam.questionAnswers.push_back(true);
    form->OnConvert();
    EXPECT_EQ(ReadFileBytes(dir / "result.csv"), ExpectedConverted());
    EXPECT_EQ(form->convertedFileLabel->text(), Q(dir / "result.csv"));

    seam.saveAnswers.push_back(Q(dir / "fresh"));
    form->OnConvert();
    EXPECT_EQ(ReadFileBytes(dir / "fresh.csv"), ExpectedConverted());
    // Still 2: fresh.csv did not exist, so nothing was asked for the third export.
    EXPECT_EQ(seam.questions.size(), 2u);
}

TEST_F(ConversionTest, ConvertRefusesTheSourceNameAndKeepsTheOutputLabel)
{
    LoadFixtureConfiguration();
    seam.saveAnswers.push_back(Q(dir / "first.csv"));
    form->OnConvert();
    const std::string sourceBytes = ReadFileBytes(source);

    // Differs from the source in letter case and lacks .csv, so the refusal has to work on the
    // completed name and ignore case. The label keeps the name of the export that succeeded
    // before.
    seam.saveAnswers.push_back(Q(dir / "LOAD-TEST"));
    form->OnConvert();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SourceOverwrite()) });
    EXPECT_EQ(form->convertedFileLabel->text(), Q(dir / "first.csv"));
    EXPECT_EQ(ReadFileBytes(source), sourceBytes);
}

TEST_F(ConversionTest, ConfigurationWithoutFormulasLoadsAndItsConversionIsRefused)
{
    const std::filesystem::path path = dir / "empty-config.txt";
    // A first line and a memo without formulas is a valid configuration: the listing goes to 0
    // rows and the conversion is enabled. The refusal comes when converting, before none.csv is
    // created.
    WriteFileBytes(path, Sjis("構成ファイル\r\n空\r\n"));
    LoadConfiguration(path);
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(form->formulaGrid->rowCount(), 0);
    EXPECT_TRUE(form->convertButton->isEnabled());

    seam.saveAnswers.push_back(Q(dir / "none.csv"));
    form->OnConvert();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::NoFormulas()) });
    EXPECT_FALSE(std::filesystem::exists(dir / "none.csv"));
}

TEST_F(ConversionTest, OpeningAnotherDataFileKeepsTheFormulasAndTheConversion)
{
    LoadFixtureConfiguration();
    OpenCopy("decoding.csv");
    // Formulas belong to the configuration and not to the data file, so opening another one leaves
    // them listed.
    EXPECT_EQ(Listing(), ExpectedListing());
    EXPECT_TRUE(form->convertButton->isEnabled());
    EXPECT_EQ(form->configurationMemoLabel->text(), QStringLiteral("試験A"));
}

TEST_F(ConversionTest, ConversionRefusesFormulasBeyondTheDataFileOpenNow)
{
    LoadFixtureConfiguration();
    const std::filesystem::path narrow = dir / "two-channels.csv";
    // The third formula reads channel 3, and this file has two channels. The formulas passed when
    // the four-channel file was open, so the conversion has to check them again against the file
    // open now.
    WriteFileBytes(narrow, "1CH,2CH\r\nA,B\r\n,\r\nkN,mm\r\n1,2\r\n");
    Open(narrow);
    seam.saveAnswers.push_back(Q(dir / "out.csv"));
    form->OnConvert();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::ChannelError()) });
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
    EXPECT_TRUE(form->convertedFileLabel->text().isEmpty());
}

TEST_F(ConversionTest, SourceGoneSinceItWasOpenedIsReportedAndNothingIsCreated)
{
    LoadFixtureConfiguration();
    std::filesystem::remove(source);
    seam.saveAnswers.push_back(Q(dir / "out.csv"));
    form->OnConvert();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SourceReadFailed(source)) });
    // The source is deleted and the configuration copy is all that remains, so neither an output
    // nor a temporary file was left behind.
    EXPECT_EQ(dir.Entries(), std::vector<std::string> { "load-test-config.txt" });
    EXPECT_TRUE(form->convertedFileLabel->text().isEmpty());
}

// A source large enough to be read in several blocks, so the export reports
// its progress more than twice.
std::string LargeSource()
{
    std::string bytes = "1CH,2CH,3CH,4CH\r\nA,B,C,D\r\n,,,\r\nkN,mm,mm,mm\r\n";
    const std::string row = "1.0,2.0,3.0,4.0\r\n";
    // 6 MiB at 17 bytes a row is about 370,000 rows. Whole rows are added, so the last line is
    // complete and the size passes the limit by less than one row.
    while (bytes.size() < 6u * 1024 * 1024)
        bytes += row;
    return bytes;
}

// The export command does not return until it is done or cancelled, so the cancel has to come from
// a timer that fires while the export processes events.
class CancelTest : public WindowTest {
protected:
    // Presses the progress dialog's cancel button as soon as it shows.
    void CancelOnceShown()
    {
        // With a delay the export might end before the dialog shows, and there would be nothing to
        // cancel.
        form->SetProgressDelay(0);
        form->show();
        QObject::connect(&canceller, &QTimer::timeout, [this] {
            // Looked up on every tick, because the dialog may not exist yet. The wasCanceled test
            // keeps a dialog from being cancelled twice.
            auto* dialog = form->findChild<QProgressDialog*>(QStringLiteral("ProgressDialog"));
            if (dialog && dialog->isVisible() && !dialog->wasCanceled()) {
                EXPECT_FALSE(dialog->labelText().isEmpty());
                dialog->cancel();
                cancelled = true;
            }
        });
        // An interval of 0 fires again whenever the event loop is idle, so one call also serves a
        // second export in the same test, until stop.
        canceller.start(0);
    }

    // Being a member of the derived fixture, the timer is destroyed before the form in the base
    // class, so its handler cannot run on a form that is gone.
    QTimer canceller;
    bool cancelled = false;
};

TEST_F(CancelTest, CancelledSelectionExportLeavesNoFile)
{
    const std::filesystem::path path = dir / "large.csv";
    WriteFileBytes(path, LargeSource());
    Open(path);
    form->OnMarkAll();
    WriteFileBytes(dir / "existing.csv", "keep\r\n");
    seam.ClearRecords();

    CancelOnceShown();
    seam.saveAnswers.push_back(Q(dir / "out.csv"));
    form->OnSaveSelection();
    // The second export aims at a file that already exists. Cancelling must leave its old bytes,
    // so they may not be lost while the export is unfinished.
    seam.saveAnswers.push_back(Q(dir / "existing.csv"));
    form->OnSaveSelection();
    canceller.stop();

    // Shows that a cancel really took place; without it, a missing output could have another
    // cause.
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(dir.Entries(), (std::vector<std::string> { "existing.csv", "large.csv" }));
    EXPECT_EQ(ReadFileBytes(dir / "existing.csv"), "keep\r\n");
}

TEST_F(CancelTest, CancelledConversionLeavesNoFileAndNoOutputName)
{
    const std::filesystem::path path = dir / "large.csv";
    WriteFileBytes(path, LargeSource());
    Open(path);
    const std::filesystem::path config = dir / "config.txt";
    WriteFileBytes(config, Sjis("構成ファイル\r\nメモ\r\nT,1\r\nV,+,2,-,3,0,*,2,a,b\r\n"));
    LoadConfiguration(config);
    seam.ClearRecords();

    CancelOnceShown();
    seam.saveAnswers.push_back(Q(dir / "out.csv"));
    form->OnConvert();
    canceller.stop();

    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(seam.warnings.empty());
    // The dialog did return a name, but the label may show it only after the conversion has
    // completed.
    EXPECT_TRUE(form->convertedFileLabel->text().isEmpty());
    EXPECT_EQ(dir.Entries(), (std::vector<std::string> { "config.txt", "large.csv" }));
}

} // namespace
} // namespace quillon::ui::test
