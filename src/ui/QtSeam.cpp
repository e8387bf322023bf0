/*
 * Asks the user for paths, shows messages and opens links through Qt's own dialogs and desktop
 * services, while the two free functions reach the user only through the Seam they are handed.
 */
#include "QtSeam.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace quillon::ui {

// Cancelling gives a null string, so callers test for an empty path before using it.
QString QtSeam::OpenFileName(QWidget* parent, const FileDialogRequest& request)
{
    return QFileDialog::getOpenFileName(parent, request.caption, request.folder, request.filter);
}

QString QtSeam::SaveFileName(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog::Options options;
    // Qt's dialog asks about overwriting by default; the flag turns that off, so the question is
    // then left to the caller.
    if (!request.confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    return QFileDialog::getSaveFileName(
        parent, request.caption, request.folder, request.filter, nullptr, options);
}

QStringList QtSeam::OpenFileNames(QWidget* parent, const FileDialogRequest& request)
{
    return QFileDialog::getOpenFileNames(parent, request.caption, request.folder, request.filter);
}

QString QtSeam::ExistingFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}

void QtSeam::Warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    // Blocks in a nested event loop until the box is closed, so other events still run meanwhile.
    box.exec();
}

bool QtSeam::Question(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Replacing a file is the step that cannot be undone: No is the default.
    box.setDefaultButton(QMessageBox::No);
    // Closing the box with Escape counts as No, so only an explicit Yes gives true.
    return box.exec() == QMessageBox::Yes;
}

void ShowMessage(Seam& seam, QWidget* parent, const Message& message)
{
    seam.Warning(parent, QString::fromStdString(message.title), QString::fromStdString(message.text));
}

bool MayReplaceLongerName(Seam& seam, QWidget* parent, const QString& path)
{
    const QFileInfo file(path);
    // A free path returns true without a question, because the || stops there.
    return !file.exists()
        || seam.Question(parent, QStringLiteral("保存の確認"),
            QStringLiteral("%1 は既に存在します。\n置き換えますか？").arg(file.fileName()));
}

bool QtSeam::OpenLink(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

} // namespace quillon::ui
