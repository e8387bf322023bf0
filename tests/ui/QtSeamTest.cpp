// The seam as the program uses it (ProgramSeam, which the program's start-up
// hands to its windows): Qt's own dialogs and message boxes, with the
// filters, options, icons, buttons and Japanese texts the window asks for.
// Each dialog is answered from the event loop it runs, as a user would.
#include "SeriesDialog.h"
#include "Startup.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>

namespace quillon::ui::test {
namespace {

// Runs `answer` on the modal dialog once it is up.
void WhenModal(std::function<void(QWidget*)> answer)
{
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        answer(modal);
    });
}

TEST(QtSeam, WarningIsAWarningBoxWithOneOkButton)
{
    Seam& seam = ProgramSeam();
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    WhenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        box->accept();
    });
    seam.Warning(nullptr, QStringLiteral("ファイル名エラー"),
        QStringLiteral("元ファイルを書き換えることはできません　　　"));
    EXPECT_EQ(title, QStringLiteral("ファイル名エラー"));
    EXPECT_EQ(text, QStringLiteral("元ファイルを書き換えることはできません　　　"));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(QtSeam, QuestionAnswersYesOnlyForYesAndSpeaksJapanese)
{
    Seam& seam = ProgramSeam();
    for (const bool yes : { true, false }) {
        QString yesText;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            yesText = box->button(QMessageBox::Yes)->text();
            defaultButton = box->standardButton(box->defaultButton());
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(seam.Question(
                      nullptr, QStringLiteral("保存の確認"), QStringLiteral("out.csv は既に存在します。")),
            yes);
        // Qt's own button texts in Japanese, and No as the safe default.
        EXPECT_TRUE(yesText.contains(QStringLiteral("はい"))) << yesText.toStdString();
        EXPECT_EQ(defaultButton, QMessageBox::No);
    }
}

TEST(QtSeam, FileDialogsShowTheFiltersAndTheOverwriteOption)
{
    Seam& seam = ProgramSeam();
    const FileDialogRequest request { QString(), QStringLiteral("変換ファイル(*.csv);;すべて(*.*)"), true,
        QString() };
    QStringList filters;
    bool confirms = false;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    const auto inspect = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        mode = dialog->acceptMode();
        dialog->reject();
    };
    WhenModal(inspect);
    EXPECT_TRUE(seam.SaveFileName(nullptr, request).isEmpty());
    EXPECT_EQ(filters, QStringList({ QStringLiteral("変換ファイル(*.csv)"), QStringLiteral("すべて(*.*)") }));
    EXPECT_TRUE(confirms);
    EXPECT_EQ(mode, QFileDialog::AcceptSave);

    WhenModal(inspect);
    EXPECT_TRUE(seam.SaveFileName(nullptr, { QString(), request.filter, false, QString() }).isEmpty());
    EXPECT_FALSE(confirms);

    WhenModal(inspect);
    EXPECT_TRUE(seam.OpenFileName(nullptr,
                        { QString(), QStringLiteral("CSVファイル(*.csv);;すべて(*.*)"), false, QString() })
                    .isEmpty());
    EXPECT_EQ(filters, QStringList({ QStringLiteral("CSVファイル(*.csv)"), QStringLiteral("すべて(*.*)") }));
    EXPECT_EQ(mode, QFileDialog::AcceptOpen);
}

// Answers the file dialog that is up by typing `typed` into its name field
// and accepting, as a user does; records the dialog's mode. A dialog that
// does not take the answer (a file dialog of another kind) is cancelled, so
// that the test fails instead of waiting for a user.
void AnswerFileDialog(const QString& typed, QFileDialog::FileMode* mode = nullptr)
{
    WhenModal([typed, mode](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        if (mode)
            *mode = dialog->fileMode();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(typed);
        QMetaObject::invokeMethod(dialog, "accept");
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog did not take " << typed.toStdString();
            dialog->reject();
        }
    });
}

QString Q(const std::filesystem::path& path)
{
    return QString::fromStdU16String(path.u16string());
}

TEST(QtSeam, SeveralFilesAreChosenInOneVisitOfTheOpenDialog)
{
    quillon::test::TempDir dir;
    for (const char* name : { "run1.csv", "run2.csv", "run3.csv" })
        quillon::test::WriteFileBytes(dir / name, "1CH\r\n");
    Seam& seam = ProgramSeam();
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    AnswerFileDialog(QStringLiteral("\"run1.csv\" \"run3.csv\""), &mode);
    const QStringList chosen = seam.OpenFileNames(
        nullptr, { QString(), QStringLiteral("CSVファイル(*.csv);;すべて(*.*)"), false, Q(dir.path()) });
    EXPECT_EQ(mode, QFileDialog::ExistingFiles);
    EXPECT_EQ(chosen, QStringList({ Q(dir / "run1.csv"), Q(dir / "run3.csv") }));
}

TEST(QtSeam, AFolderIsChosenInTheFolderDialog)
{
    quillon::test::TempDir dir;
    std::filesystem::create_directory(dir / "出力");
    Seam& seam = ProgramSeam();
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    AnswerFileDialog(Q(dir / "出力"), &mode);
    const QString chosen = seam.ExistingFolder(nullptr, QStringLiteral("出力先フォルダ"), Q(dir.path()));
    EXPECT_EQ(mode, QFileDialog::Directory);
    EXPECT_EQ(QDir(chosen), QDir(Q(dir / "出力")));
}

// Links go to the desktop's handler for their scheme: web addresses and mail.
class LinkCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened.append(url); }
};

TEST(QtSeam, LinksGoToTheDesktopsHandlerForTheirScheme)
{
    LinkCatcher catcher;
    for (const char* scheme : { "https", "mailto" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
    Seam& seam = ProgramSeam();
    EXPECT_TRUE(seam.OpenLink(QStringLiteral("https://quillon.example.org/")));
    EXPECT_TRUE(
        seam.OpenLink(QStringLiteral("mailto:support@quillon.example.org?subject=%E8%B3%AA%E5%95%8F")));
    for (const char* scheme : { "https", "mailto" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0], QUrl(QStringLiteral("https://quillon.example.org/")));
    EXPECT_EQ(catcher.opened[1].scheme(), QStringLiteral("mailto"));
}

// The batch dialog as the program opens it, through the program's seam:
// several files added in one visit of the file dialog, and the output
// folder chosen through its dialog.
TEST(QtSeam, TheBatchDialogAddsSeveralFilesAtOnceAndChoosesItsFolder)
{
    quillon::test::TempDir dir;
    for (const char* name : { "run1.csv", "run2.csv" })
        quillon::test::WriteFileBytes(dir / name, "1CH\r\n");
    std::filesystem::create_directory(dir / "out");
    SeriesDialog::Setup setup;
    setup.kind = quillon::SeriesKind::Extraction;
    setup.channels = { 1 };
    setup.folder = Q(dir.path());
    SeriesDialog dialog(ProgramSeam(), setup);

    AnswerFileDialog(QStringLiteral("\"%1\" \"%2\"").arg(Q(dir / "run1.csv"), Q(dir / "run2.csv")));
    dialog.addButton->click();
    ASSERT_EQ(dialog.fileList->rowCount(), 2);

    AnswerFileDialog(Q(dir / "out"));
    dialog.folderButton->click();
    EXPECT_EQ(QDir(dialog.folderEdit->text()), QDir(Q(dir / "out")));
}

} // namespace
} // namespace quillon::ui::test

#include "QtSeamTest.moc"
