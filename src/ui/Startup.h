// What the program does before its first window: the application's title,
// fonts and Qt's own Japanese texts, and the files named on its command line.
#pragma once

#include <QString>
#include <QStringList>

class QApplication;
class MainWindow;

namespace quillon::ui {

// The application title, the program's resources, the Japanese gothic for
// "ＭＳ Ｐゴシック", and Japanese texts for the standard dialogs and buttons.
void SetUpApplication(QApplication& application);

struct StartupOptions {
    QStringList files; // data or configuration files to open, in order
    QString configuration; // --config FILE: a configuration to load after the files
    QString screenshot; // --screenshot PNG: save a picture of the window and quit
    // --scene NAME, with --screenshot: "saved" pictures the main window after
    // saving the first four channels, "about" the about window with its web
    // address selected, "screen" the whole screen with the window on it,
    // "plot-xy", "plot-drift" and "plot-time" the plot window with the
    // sample's loops and time series.
    QString scene;
};

// The arguments after the program's name. "--" ends the options, so a file
// whose name begins with "-" can still be named.
StartupOptions ParseStartupArguments(const QStringList& arguments);

// Opens the files and the configuration as if they had been dropped on the
// window; a refusal shows its message as it would then.
void OpenStartupFiles(MainWindow& form, const StartupOptions& options);

} // namespace quillon::ui
