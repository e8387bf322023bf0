// The batch dialog of the File menu driven as a user drives it: files
// chosen or dropped, a series with files refused on purpose, collisions and
// outputs over sources refused before anything starts, a cancel, the
// outputs the single commands write, and the log.
#include "WindowTest.h"

#include "ConvertedExport.h"
#include "FilePaths.h"
#include "OutputFile.h"
#include "SelectedExport.h"
#include "SeriesDialog.h"

#include <QApplication>
#include <QDropEvent>

#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QUrl>

namespace quillon::ui::test {
namespace {

namespace fs = std::filesystem;
using quillon::ui::ShownPath;

class SeriesDialogTest : public WindowTest {
protected:
    void SetUp() override
    {
        fs::create_directory(dir / "out");
        loaded = OpenCopy("load-test.csv");
    }

    // The dialog of the series conversion or series extraction command.
    SeriesDialog& Open(bool conversion)
    {
        if (conversion)
            form->OnSeriesConversion();
        else
            form->OnSeriesExtraction();
        SeriesDialog* dialog = form->SeriesWindow();
        if (!dialog)
            throw std::runtime_error("no batch dialog");
        return *dialog;
    }

    void LoadFixtureConfiguration()
    {
        LoadConfiguration(Copy("load-test-config.txt"));
        ASSERT_TRUE(seam.warnings.empty());
    }

    // Files chosen in the multi-select dialog.
    void Add(SeriesDialog& dialog, const std::vector<fs::path>& files)
    {
        QStringList names;
        for (const fs::path& file : files)
            names << Q(file);
        seam.openManyAnswers.push_back(names);
        dialog.OnAddFiles();
    }

    // Starts the series and waits for its end; false when it never ended.
    bool Run(SeriesDialog& dialog)
    {
        QSignalSpy ended(&dialog, &SeriesDialog::SeriesEnded);
        dialog.OnStart();
        return dialog.IsRunning() && ended.wait(30000);
    }

    static QStringList States(const SeriesDialog& dialog)
    {
        QStringList states;
        for (int row = 0; row < dialog.fileList->rowCount(); ++row)
            states << Cell(dialog.fileList, row, SeriesDialog::kStateColumn);
        return states;
    }

    // A data file of `channels` columns and `rows` data lines.
    fs::path MakeData(const char* name, int channels, int rows)
    {
        std::string text;
        for (int line = 0; line < 4; ++line) {
            for (int c = 1; c <= channels; ++c) {
                text += c > 1 ? "," : "";
                text += line == 3 ? "mm" : "x";
                text += std::to_string(c);
            }
            text += "\r\n";
        }
        std::string row;
        for (int c = 1; c <= channels; ++c) {
            row += c > 1 ? "," : "";
            row += std::to_string(c);
            row += ".25";
        }
        row += "\r\n";
        text.reserve(text.size() + row.size() * static_cast<std::size_t>(rows));
        for (int i = 0; i < rows; ++i)
            text += row;
        const fs::path path = dir / name;
        WriteFileBytes(path, text);
        return path;
    }

    std::string OneLine(const Message& message)
    {
        return QString::fromStdString(message.text).simplified().toStdString();
    }

    fs::path out() const { return dir / "out"; }

    fs::path loaded;
};

TEST_F(SeriesDialogTest, ConversionGoesOnPastRefusedFilesAndWritesWhatTheSingleCommandWrites)
{
    LoadFixtureConfiguration();
    const fs::path narrow = MakeData("narrow.csv", 2, 5); // the configuration needs channel 3
    const fs::path empty = dir / "empty.csv";
    WriteFileBytes(empty, "");
    const fs::path twenty = Copy("twenty-channels.csv");
    SeriesDialog& dialog = Open(true);
    Add(dialog, { loaded, narrow, empty });
    // Dropped on the dialog: the same as chosen; a file listed already is
    // not listed twice.
    QMimeData mime;
    mime.setUrls({ QUrl::fromLocalFile(Q(twenty)), QUrl::fromLocalFile(Q(loaded)) });
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    ASSERT_EQ(dialog.fileList->rowCount(), 4);
    dialog.folderEdit->setText(Q(out()));
    EXPECT_EQ(Cell(dialog.fileList, 0, SeriesDialog::kOutputColumn), QStringLiteral("load-test_conv.csv"));
    EXPECT_EQ(dialog.previewLabel->text(),
        QStringLiteral("出力: load-test_conv.csv, narrow_conv.csv, empty_conv.csv, …"));

    ASSERT_TRUE(Run(dialog));
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(States(dialog),
        (QStringList { QStringLiteral("完了"),
            QString::fromStdString("エラー: " + OneLine(messages::ChannelError())),
            QString::fromStdString("エラー: " + OneLine(messages::DataFileEmpty(empty))),
            QStringLiteral("完了") }));
    EXPECT_EQ(dialog.progressBar->value(), dialog.progressBar->maximum());
    EXPECT_EQ(quillon::test::FolderEntries(out()),
        (std::vector<std::string> { "load-test_conv.csv", "twenty-channels_conv.csv" }));
    std::size_t twentyRows = 0;
    for (const fs::path& source : { loaded, twenty }) {
        const fs::path single = dir / ("single-" + source.filename().string());
        const ChannelTable table = ReadDataFileHeader(source).header.table;
        const ConfigurationResult configuration
            = quillon::LoadConfiguration(dir / "load-test-config.txt", table);
        ASSERT_EQ(ExportConvertedFile(
                      source, table.DataChannelCount, configuration.table, OutputTarget::File(single))
                      .status,
            ExportStatus::Done);
        const std::string bytes = ReadFileBytes(single);
        EXPECT_TRUE(ReadFileBytes(out() / (source.stem().string() + "_conv.csv")) == bytes) << source;
        twentyRows = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) - 4;
    }

    // The dialog stays with the states; the log says the same, with the
    // data rows written (the three of the data file, as the status line of
    // a single save counts them).
    const QString log = dialog.Log();
    const QString expected = QStringLiteral("ファイル\t結果\tメッセージ\tデータ行数\r\n")
        + ShownPath(Q(loaded)) + QStringLiteral("\t完了\t\t3\r\n") + ShownPath(Q(narrow))
        + QStringLiteral("\tエラー\t") + QString::fromStdString(OneLine(messages::ChannelError()))
        + QStringLiteral("\t\r\n") + ShownPath(Q(empty)) + QStringLiteral("\tエラー\t")
        + QString::fromStdString(OneLine(messages::DataFileEmpty(empty))) + QStringLiteral("\t\r\n")
        + ShownPath(Q(twenty)) + QStringLiteral("\t完了\t\t") + QString::number(twentyRows)
        + QStringLiteral("\r\n");
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Cell(dialog.fileList, 0, SeriesDialog::kRowsColumn), QStringLiteral("3"));

    // A name without an extension gets ".txt", as the other saves add theirs.
    seam.saveAnswers.push_back(Q(dir / "log"));
    dialog.OnSaveLog();
    EXPECT_EQ(ReadFileBytes(dir / "log.txt"), "\xEF\xBB\xBF" + log.toStdString());
    EXPECT_FALSE(fs::exists(dir / "log"));

    // A second run over the same outputs asks before replacing them; no
    // leaves them as they are.
    const std::string before = ReadFileBytes(out() / "load-test_conv.csv");
    WriteFileBytes(out() / "load-test_conv.csv", "earlier");
    seam.questionAnswers.push_back(false);
    dialog.OnStart();
    EXPECT_FALSE(dialog.IsRunning());
    ASSERT_EQ(seam.questions.size(), 1u);
    EXPECT_EQ(ReadFileBytes(out() / "load-test_conv.csv"), "earlier");
    seam.questionAnswers.push_back(true);
    ASSERT_TRUE(Run(dialog));
    EXPECT_EQ(ReadFileBytes(out() / "load-test_conv.csv"), before);
}

TEST_F(SeriesDialogTest, ExtractionTakesTheMarkedChannelNumbersFromEachFile)
{
    form->channelGrid->setCurrentCell(1, 0);
    form->OnChannelGridClick();
    form->channelGrid->setCurrentCell(3, 0);
    form->OnChannelGridClick();
    ASSERT_EQ(form->Selection().SelectedCount(), 2);
    const fs::path three = MakeData("three.csv", 3, 4); // lacks channel 4
    const fs::path twenty = Copy("twenty-channels.csv");
    SeriesDialog& dialog = Open(false);
    EXPECT_EQ(dialog.workLabel->text(), QStringLiteral("抽出するチャンネル: 2, 4"));
    // Marks changed in the main window meanwhile do not change the series.
    form->channelGrid->setCurrentCell(0, 0);
    form->OnChannelGridClick();
    EXPECT_EQ(dialog.workLabel->text(), QStringLiteral("抽出するチャンネル: 2, 4"));
    Add(dialog, { loaded, three, twenty });
    dialog.folderEdit->setText(Q(out()));
    dialog.patternEdit->setText(QStringLiteral("{n}-{stem}"));
    EXPECT_EQ(dialog.previewLabel->text(),
        QStringLiteral("出力: 1-load-test.csv, 2-three.csv, 3-twenty-channels.csv"));
    ASSERT_TRUE(Run(dialog));
    EXPECT_EQ(States(dialog),
        (QStringList { QStringLiteral("完了"),
            QString::fromStdString("エラー: " + OneLine(messages::ChannelMissing("4", 3))),
            QStringLiteral("完了") }));
    EXPECT_EQ(quillon::test::FolderEntries(out()),
        (std::vector<std::string> { "1-load-test.csv", "3-twenty-channels.csv" }));
    for (const auto& [source, output] :
        { std::pair { loaded, "1-load-test.csv" }, { twenty, "3-twenty-channels.csv" } }) {
        std::vector<bool> marks(
            static_cast<std::size_t>(ReadDataFileHeader(source).header.table.DataChannelCount));
        marks[1] = marks[3] = true;
        const fs::path single = dir / "single.csv";
        ASSERT_EQ(
            ExportSelectedChannels(source, marks, OutputTarget::File(single)).status, ExportStatus::Done);
        EXPECT_TRUE(ReadFileBytes(out() / output) == ReadFileBytes(single)) << output;
    }
}

TEST_F(SeriesDialogTest, TheDialogLeavesTheWindowsFreeAndKeepsTheConfigurationItWasOpenedWith)
{
    LoadFixtureConfiguration();
    SeriesDialog& dialog = Open(true);
    dialog.show();
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(dialog.windowModality(), Qt::NonModal);
    EXPECT_EQ(dialog.workLabel->text(), QStringLiteral("構成ファイル: load-test-config.txt（試験A）"));

    // Another configuration loaded in the main window while the dialog is
    // open: the dialog still says, and the series still uses, the first.
    const fs::path other = dir / "other-config.txt";
    WriteFileBytes(other, quillon::test::kConfigurationMagic + "\r\n" + Sjis("別の試験") + "\r\nT,4\r\n");
    LoadConfiguration(other);
    ASSERT_TRUE(seam.warnings.empty());
    ASSERT_EQ(form->Formulas().size(), 1u);
    EXPECT_EQ(dialog.workLabel->text(), QStringLiteral("構成ファイル: load-test-config.txt（試験A）"));
    Add(dialog, { loaded });
    dialog.folderEdit->setText(Q(out()));
    ASSERT_TRUE(Run(dialog));
    const ChannelTable table = ReadDataFileHeader(loaded).header.table;
    const ConfigurationResult first = quillon::LoadConfiguration(dir / "load-test-config.txt", table);
    ASSERT_EQ(ExportConvertedFile(
                  loaded, table.DataChannelCount, first.table, OutputTarget::File(dir / "single.csv"))
                  .status,
        ExportStatus::Done);
    EXPECT_TRUE(ReadFileBytes(out() / "load-test_conv.csv") == ReadFileBytes(dir / "single.csv"));

    // Asked for an extraction meanwhile, the idle conversion dialog gives way.
    form->channelGrid->setCurrentCell(0, 0);
    form->OnChannelGridClick();
    SeriesDialog& extraction = Open(false);
    EXPECT_EQ(extraction.Kind(), quillon::SeriesKind::Extraction);
}

TEST_F(SeriesDialogTest, ExtractionWithoutMarksIsRefusedBeforeTheDialog)
{
    form->OnSeriesExtraction();
    EXPECT_EQ(form->SeriesWindow(), nullptr);
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::NoChannelSelected()) });
    EXPECT_FALSE(form->seriesConversionAction->isEnabled()); // no configuration loaded yet
}

// What refuses a series before its first file: shown while the user types
// and again, as a message, when the series would start; nothing is written.
struct RefusalCase {
    const char* name;
    const char* pattern;
    bool intoSourceFolder;
    Message (*message)(const fs::path& loaded, const fs::path& other, const fs::path& folder);
};

class SeriesRefusal : public SeriesDialogTest, public testing::WithParamInterface<RefusalCase> { };

TEST_P(SeriesRefusal, IsShownAndNothingStarts)
{
    LoadFixtureConfiguration();
    const fs::path other = Copy("twenty-channels.csv");
    const std::string loadedBytes = ReadFileBytes(loaded);
    SeriesDialog& dialog = Open(true);
    Add(dialog, { loaded, other });
    const fs::path folder = GetParam().intoSourceFolder ? dir.path() : out();
    dialog.folderEdit->setText(Q(folder));
    dialog.patternEdit->setText(QString::fromUtf8(GetParam().pattern));
    const Message message = GetParam().message(loaded, other, folder);
    EXPECT_EQ(dialog.previewLabel->text(), QString::fromStdString(message.text).replace(u'\n', u' '));
    dialog.OnStart();
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(message) });
    EXPECT_EQ(States(dialog), (QStringList { QStringLiteral("待機"), QStringLiteral("待機") }));
    EXPECT_TRUE(quillon::test::FolderEntries(out()).empty());
    EXPECT_EQ(ReadFileBytes(loaded), loadedBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeriesRefusal,
    testing::Values(RefusalCase { "Collision", "same", false,
                        [](const fs::path& loaded, const fs::path& other, const fs::path& folder) {
                            return messages::SeriesCollision(loaded, other, folder / "same.csv");
                        } },
        RefusalCase { "OutputNamesASource", "{name}", true,
            [](const fs::path& loaded, const fs::path&, const fs::path& folder) {
                return messages::SeriesOutputIsSource(loaded, folder / "load-test.csv");
            } },
        RefusalCase { "UnknownField", "{stem}_{date}", false,
            [](const fs::path&, const fs::path&, const fs::path&) {
                return messages::SeriesPatternField();
            } },
        RefusalCase { "NoName", "", false,
            [](const fs::path&, const fs::path&, const fs::path&) { return messages::SeriesNoFileName(); } }),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(SeriesDialogTest, NoFilesOrNoFolderIsRefused)
{
    LoadFixtureConfiguration();
    SeriesDialog& dialog = Open(true);
    dialog.OnStart();
    Add(dialog, { loaded });
    dialog.folderEdit->setText(Q(dir / "missing"));
    dialog.OnStart();
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_EQ(Warnings(),
        (std::vector<std::string> {
            Expected(messages::SeriesNoFiles()), Expected(messages::SeriesNoFolder(dir / "missing")) }));
}

// The preview line keeps its room whether it names a few outputs or holds a
// refusal long enough to wrap: nothing below it moves while the user types.
TEST_F(SeriesDialogTest, ALongRefusalInThePreviewMovesNothing)
{
    LoadFixtureConfiguration();
    SeriesDialog& dialog = Open(true);
    dialog.resize(760, 480);
    dialog.show();
    const fs::path deep = dir / std::string(60, 'd') / std::string(60, 'e');
    fs::create_directories(deep);
    Add(dialog, { loaded, Copy("twenty-channels.csv") });
    dialog.folderEdit->setText(Q(deep));
    QApplication::processEvents();
    const QRect progress = dialog.progressBar->geometry();
    const int previewHeight = dialog.previewLabel->height();

    // Both files would get the same output name: a refusal naming both.
    dialog.patternEdit->setText(QStringLiteral("same.csv"));
    QApplication::processEvents();
    EXPECT_GT(dialog.previewLabel->fontMetrics().horizontalAdvance(dialog.previewLabel->text()),
        dialog.previewLabel->width())
        << "the refusal should be long enough to wrap";
    EXPECT_EQ(dialog.progressBar->geometry(), progress);
    EXPECT_EQ(dialog.previewLabel->height(), previewHeight);
}

// Cancel while the first file is written: that file is not left behind
// (nor any temporary file), the rest are not started, and the dialog says so.
TEST_F(SeriesDialogTest, CancelLeavesNoOutputAndStartsNoMore)
{
    LoadFixtureConfiguration();
    const fs::path big = MakeData("big1.csv", 4, 1000000);
    fs::copy_file(big, dir / "big2.csv");
    fs::copy_file(big, dir / "big3.csv");
    SeriesDialog& dialog = Open(true);
    Add(dialog, { big, dir / "big2.csv", dir / "big3.csv" });
    dialog.folderEdit->setText(Q(out()));
    QObject::connect(&dialog, &SeriesDialog::SourceStarted, &dialog, [&dialog](int row) {
        EXPECT_TRUE(dialog.cancelButton->isEnabled());
        if (row == 0)
            dialog.OnCancel();
    });
    ASSERT_TRUE(Run(dialog));
    EXPECT_EQ(States(dialog),
        (QStringList { QStringLiteral("中止"), QStringLiteral("未実行"), QStringLiteral("未実行") }));
    EXPECT_TRUE(quillon::test::FolderEntries(out()).empty());
    EXPECT_TRUE(dialog.startButton->isEnabled());
    EXPECT_FALSE(dialog.cancelButton->isEnabled());
}

// Quitting while a series runs would break it off: the user is asked, and
// a no leaves the program and the series running.
TEST_F(SeriesDialogTest, QuittingWhileASeriesRunsAsksFirst)
{
    LoadFixtureConfiguration();
    const fs::path big = MakeData("big1.csv", 4, 1000000);
    SeriesDialog& dialog = Open(true);
    Add(dialog, { big });
    dialog.folderEdit->setText(Q(out()));
    form->show();
    QSignalSpy ended(&dialog, &SeriesDialog::SeriesEnded);
    QObject::connect(&dialog, &SeriesDialog::SourceStarted, &dialog, [this, &dialog] {
        seam.questionAnswers.push_back(false);
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(dialog.IsRunning());
        dialog.OnCancel();
    });
    dialog.OnStart();
    ASSERT_TRUE(ended.wait(30000));
    ASSERT_EQ(seam.questions.size(), 1u);
    EXPECT_EQ(seam.questions[0].text, QStringLiteral("一括処理を実行中です。\n中止して終了しますか？"));
    // Not running, the program quits without a question.
    EXPECT_TRUE(form->close());
    EXPECT_EQ(seam.questions.size(), 1u);
}

} // namespace
} // namespace quillon::ui::test
