// The things a test cannot click: file dialogs, message boxes, questions and
// handing a link to the desktop. The window asks through this seam; the
// program uses the Qt implementation, tests a scripted one. Every request is
// pure virtual: a seam that forgets one (a wrapper passing requests on, say)
// does not build, instead of quietly answering with less than the user asked.
#pragma once

#include "Messages.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace quillon::ui {

struct FileDialogRequest {
    QString caption;
    QString filter; // Qt form: "CSVファイル(*.csv);;すべて(*.*)"
    bool confirmOverwrite = false;
    QString folder; // where the dialog starts; empty: the platform's choice
};

class Seam {
public:
    virtual ~Seam() = default;

    // The chosen full path, or an empty string for a cancel.
    virtual QString OpenFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual QString SaveFileName(QWidget* parent, const FileDialogRequest& request) = 0;

    // Several files chosen at once (the batch dialog); empty for a cancel.
    virtual QStringList OpenFileNames(QWidget* parent, const FileDialogRequest& request) = 0;
    // An existing folder, starting at `folder`; empty for a cancel.
    virtual QString ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) = 0;

    // A modal box with the warning icon and one OK button.
    virtual void Warning(QWidget* parent, const QString& title, const QString& text) = 0;

    // A yes/no question; true for yes.
    virtual bool Question(QWidget* parent, const QString& title, const QString& text) = 0;

    // Hands a web address or a mailto: link to the desktop's default handler.
    // False when nothing could open it.
    virtual bool OpenLink(const QString& url) = 0;
};

// A save dialog asks about the name as typed. Where the program then adds
// an extension ("run1" saved as run1.csv), an existing file of the longer
// name would be replaced without a word: this asks about it. True to go on
// (no such file, or the user said yes).
bool MayReplaceLongerName(Seam& seam, QWidget* parent, const QString& path);

// A message of the core (its title and text) as the warning box.
void ShowMessage(Seam& seam, QWidget* parent, const Message& message);

} // namespace quillon::ui
