// The seam as the program uses it: the platform's file dialogs, Qt message
// boxes and the desktop's handler for links.
#pragma once

#include "Seam.h"

namespace quillon::ui {

class QtSeam final : public Seam {
public:
    QString OpenFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString SaveFileName(QWidget* parent, const FileDialogRequest& request) override;
    QStringList OpenFileNames(QWidget* parent, const FileDialogRequest& request) override;
    QString ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) override;
    void Warning(QWidget* parent, const QString& title, const QString& text) override;
    bool Question(QWidget* parent, const QString& title, const QString& text) override;
    bool OpenLink(const QString& url) override;
};

} // namespace quillon::ui
