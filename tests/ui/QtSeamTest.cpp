// The seam as the program uses it: Qt's own dialogs and message boxes, with
// the filters, options, icons, buttons and Japanese texts the window asks for.
// Each dialog is answered from the event loop it runs.
#include "QtSeam.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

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
    QtSeam seam;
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
    QtSeam seam;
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
    QtSeam seam;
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

} // namespace
} // namespace quillon::ui::test
