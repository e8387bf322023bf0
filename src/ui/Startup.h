// What the program does before its first window: the application's title,
// fonts and Qt's own Japanese texts, its windows, and the files named on its
// command line.
#pragma once

#include "AboutWindow.h"
#include "MainWindow.h"
#include "UsageWindow.h"

#include <QString>
#include <QStringList>

#include <functional>

class QApplication;

namespace quillon::ui {

class Seam;

// The application title, the program's resources, the Japanese gothic for
// "ＭＳ Ｐゴシック", and Japanese texts for the standard dialogs and buttons.
void SetUpApplication(QApplication& application);

struct StartupOptions {
    QStringList files; // data or configuration files to open, in order
    QString configuration; // --config FILE: a configuration to load after the files
};

// The arguments after the program's name. "--" ends the options, so a file
// whose name begins with "-" can still be named.
StartupOptions ParseStartupArguments(const QStringList& arguments);

// Opens the files and the configuration as if they had been dropped on the
// window; a refusal shows its message as it would then.
void OpenStartupFiles(MainWindow& form, const StartupOptions& options);

// The seam the program's windows ask through: the platform's own dialogs,
// message boxes and desktop (QtSeam). The program and the tests of its
// dialogs take it from here, so that the tests see what users get.
Seam& ProgramSeam();

// The program's windows, created in this order: the main window, then the
// about and the usage window (both hidden until a command shows them).
struct ProgramWindows {
    explicit ProgramWindows(Seam& seam);
    MainWindow main;
    AboutWindow about;
    UsageWindow usage;
};

// The window program: the application, its windows asking through `seam`,
// the files of the command line opened once the main window is on the
// screen, then the message loop until the main window closes. `started`,
// when given, runs after the files are open.
int RunWindowProgram(
    int argc, char** argv, Seam& seam, const std::function<void(ProgramWindows&)>& started = {});

} // namespace quillon::ui
