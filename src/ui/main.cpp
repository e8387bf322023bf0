// Start-up: the application, its title, the main window, then the about and
// the usage window (both hidden), and the message loop until the main window
// closes.
#include "QtSeam.h"
#include "Startup.h"
#include "UHowto.h"
#include "UVersion.h"
#include "Unit1.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

// An unexpected exception from a command: shown, and the program goes on.
class Application final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            QMessageBox::critical(activeWindow(), applicationName(), QString::fromLocal8Bit(error.what()));
        } catch (...) {
            QMessageBox::critical(activeWindow(), applicationName(), QString());
        }
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    Application application(argc, argv);
    quillon::ui::SetUpApplication(application);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const quillon::ui::StartupOptions options = quillon::ui::ParseStartupArguments(arguments);

    quillon::ui::QtSeam seam;
    TForm1 form(seam);
    TVersion version(seam);
    THowTo howTo;
    form.SetSecondaryWindows(&version, &howTo);
    form.show();

    // Files named on the command line open once the window is on the screen,
    // so that a message about them stands in front of it.
    QTimer::singleShot(0, &form, [&form, options] {
        quillon::ui::OpenStartupFiles(form, options);
        if (options.screenshot.isEmpty())
            return;
        // Taken once the grids have laid out what was just loaded.
        QTimer::singleShot(200, &form, [&form, options] {
            const bool saved = form.grab().save(options.screenshot, "PNG");
            if (!saved)
                std::fprintf(stderr, "quillon: cannot save %s\n", qPrintable(options.screenshot));
            QApplication::exit(saved ? 0 : 1);
        });
    });
    return application.exec();
}
