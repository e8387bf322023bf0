#include "QtSeam.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace quillon::ui {

QString QtSeam::OpenFileName(QWidget* parent, const FileDialogRequest& request)
{
    const QString name = QFileDialog::getOpenFileName(parent, request.caption, lastFolder_, request.filter);
    if (!name.isEmpty())
        lastFolder_ = QFileInfo(name).absolutePath();
    return name;
}

QString QtSeam::SaveFileName(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog::Options options;
    if (!request.confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    const QString name = QFileDialog::getSaveFileName(
        parent, request.caption, lastFolder_, request.filter, nullptr, options);
    if (!name.isEmpty())
        lastFolder_ = QFileInfo(name).absolutePath();
    return name;
}

void QtSeam::Warning(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtSeam::Question(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    // Replacing a file is the step that cannot be undone: No is the default.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool QtSeam::OpenLink(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

} // namespace quillon::ui
