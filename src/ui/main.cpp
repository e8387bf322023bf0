// Start-up: the application, its title, the main window, then the about and
// the usage window (both hidden), and the message loop until the main window
// closes.
#include "AboutWindow.h"
#include "MainWindow.h"
#include "PlotWindow.h"
#include "QtSeam.h"
#include "Startup.h"
#include "UsageWindow.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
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

// The program's own dialogs, except that a save is answered with a file of
// a scratch folder: the "saved" picture shows a real save's confirmation.
class SceneSeam final : public quillon::ui::Seam {
public:
    QString saveAnswer;

    QString OpenFileName(QWidget* parent, const quillon::ui::FileDialogRequest& request) override
    {
        return seam_.OpenFileName(parent, request);
    }
    QString SaveFileName(QWidget* parent, const quillon::ui::FileDialogRequest& request) override
    {
        return saveAnswer.isEmpty() ? seam_.SaveFileName(parent, request) : saveAnswer;
    }
    void Warning(QWidget* parent, const QString& title, const QString& text) override
    {
        seam_.Warning(parent, title, text);
    }
    bool Question(QWidget* parent, const QString& title, const QString& text) override
    {
        return seam_.Question(parent, title, text);
    }
    bool OpenLink(const QString& url) override { return seam_.OpenLink(url); }

private:
    quillon::ui::QtSeam seam_;
};

// Sets up the scene a screenshot asks for and returns the window to picture.
QWidget* SetUpScene(const QString& scene, MainWindow& form, AboutWindow& version, SceneSeam& seam,
    const QTemporaryDir& scratch)
{
    if (scene == QLatin1String("about")) {
        version.ShowModeless();
        version.webLink->setSelection(0, static_cast<int>(version.webLink->text().size()));
        return &version;
    }
    if (scene.startsWith(QLatin1String("plot-"))) {
        // The sample's loops: load against displacement, the converted drift
        // angle against the load (the storey shear of the one-storey frame),
        // and load and displacement against the elapsed time.
        using quillon::PlotSeries;
        using quillon::plot::PlotMode;
        const PlotSeries load { PlotSeries::Source::Channel, 1 };
        const PlotSeries displacement { PlotSeries::Source::Channel, 2 };
        const PlotSeries elapsed { PlotSeries::Source::Channel, 20 };
        const PlotSeries shear { PlotSeries::Source::Formula, 1 };
        const PlotSeries drift { PlotSeries::Source::Formula, 3 };
        PlotWindow& plot = *form.plotWindow;
        form.OnShowPlot();
        plot.resize(1100, 680);
        if (scene == QLatin1String("plot-xy"))
            plot.Choose({ load }, PlotMode::XY, displacement);
        else if (scene == QLatin1String("plot-drift"))
            plot.Choose({ shear }, PlotMode::XY, drift);
        else
            plot.Choose({ load, displacement }, PlotMode::TimeSeries, elapsed);
        return &plot;
    }
    if (scene == QLatin1String("saved")) {
        for (int row = 0; row < std::min(4, form.channelGrid->rowCount()); ++row) {
            form.channelGrid->setCurrentCell(row, 0);
            form.OnChannelGridClick();
        }
        seam.saveAnswer = QDir(scratch.path()).filePath(QStringLiteral("選択チャンネル.csv"));
        form.OnSaveSelection();
    }
    return &form;
}

} // namespace

int main(int argc, char* argv[])
{
#ifdef SIGXFSZ
    // Beyond a file-size limit (ulimit -f) a save's write fails and is said
    // as such, instead of the signal ending the window.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    Application application(argc, argv);
    quillon::ui::SetUpApplication(application);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const quillon::ui::StartupOptions options = quillon::ui::ParseStartupArguments(arguments);

    SceneSeam seam;
    MainWindow form(seam);
    AboutWindow version(seam);
    UsageWindow howTo;
    form.SetSecondaryWindows(&version, &howTo);
    form.show();
    // Placed again now that the platform may know the window's real frame
    // (on Windows it does once the window is shown).
    form.FitScreen(form.screen()->availableGeometry());

    // Files named on the command line open once the window is on the screen,
    // so that a message about them stands in front of it.
    QTimer::singleShot(0, &form, [&form, &version, &seam, options] {
        quillon::ui::OpenStartupFiles(form, options);
        if (options.screenshot.isEmpty())
            return;
        static QTemporaryDir scratch;
        QWidget* pictured = SetUpScene(options.scene, form, version, seam, scratch);
        // Taken once the grids have laid out what was just loaded, and the
        // plot window has read what it draws.
        auto* wait = new QTimer(&form);
        QObject::connect(wait, &QTimer::timeout, &form, [wait, pictured, options] {
            if (const auto* plot = qobject_cast<PlotWindow*>(pictured); plot && plot->Reading())
                return;
            wait->stop();
            // "screen": the whole screen, to show where the window stands on it.
            const QPixmap picture = options.scene == QLatin1String("screen")
                ? pictured->screen()->grabWindow(0)
                : pictured->grab();
            const bool saved = picture.save(options.screenshot, "PNG");
            if (!saved)
                std::fprintf(stderr, "quillon: cannot save %s\n", qPrintable(options.screenshot));
            QApplication::exit(saved ? 0 : 1);
        });
        wait->start(200);
    });
    return application.exec();
}
