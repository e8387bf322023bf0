// quillon-screenshot: the window program as scripts/screenshot pictures it
// for the README. It runs the program's own start-up with the platform's
// dialogs, opens the files it is given, sets up one scene and saves a
// picture of it. It is built with the window but never installed.
//
//   quillon-screenshot PICTURE.png SCENE [FILES...] [--config CONFIG]
//
// Scenes: "window" (the main window with the files loaded), "start" (as
// "window"; the script passes no files), "saved" (after saving the first
// four channels), "about" (the about window with its web address
// selected), "screen" (the whole screen with the window on it),
// "maximized" (the main window maximized, as a whole-screen picture), "plot-xy",
// "plot-drift" and "plot-time" (the plot window: the sample's loops, the
// converted drift angle, the time series).
#include "LoopPanel.h"
#include "PlotView.h"
#include "PlotWindow.h"
#include "QtSeam.h"
#include "Startup.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using quillon::ui::FileDialogRequest;

// The program's own dialogs, except that a save is answered with a file of
// a scratch folder: the "saved" picture shows a real save's confirmation.
class SceneSeam final : public quillon::ui::Seam {
public:
    QString saveAnswer;

    QString OpenFileName(QWidget* parent, const FileDialogRequest& request) override
    {
        return seam_.OpenFileName(parent, request);
    }
    QString SaveFileName(QWidget* parent, const FileDialogRequest& request) override
    {
        return saveAnswer.isEmpty() ? seam_.SaveFileName(parent, request) : saveAnswer;
    }
    QStringList OpenFileNames(QWidget* parent, const FileDialogRequest& request) override
    {
        return seam_.OpenFileNames(parent, request);
    }
    QString ExistingFolder(QWidget* parent, const QString& caption, const QString& folder) override
    {
        return seam_.ExistingFolder(parent, caption, folder);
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

// Sets up the scene and returns the window to picture.
QWidget* SetUpScene(
    const QString& scene, quillon::ui::ProgramWindows& windows, SceneSeam& seam, const QTemporaryDir& scratch)
{
    MainWindow& main = windows.main;
    if (scene == QLatin1String("about")) {
        windows.about.ShowModeless();
        windows.about.webLink->setSelection(0, static_cast<int>(windows.about.webLink->text().size()));
        return &windows.about;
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
        PlotWindow& plot = *main.plotWindow;
        main.OnShowPlot();
        plot.resize(1100, 680);
        if (scene == QLatin1String("plot-xy")) {
            plot.Choose({ load }, PlotMode::XY, displacement);
        } else if (scene == QLatin1String("plot-loops")) {
            // The loop analysis under the loops, one cycle picked out.
            plot.resize(1200, 900);
            plot.Choose({ load }, PlotMode::XY, displacement);
            plot.loopPanel->setChecked(true);
        } else if (scene == QLatin1String("plot-drift"))
            plot.Choose({ shear }, PlotMode::XY, drift);
        else
            plot.Choose({ load, displacement }, PlotMode::TimeSeries, elapsed);
        return &plot;
    }
    if (scene == QLatin1String("maximized")) {
        main.showMaximized();
        return &main;
    }
    if (scene == QLatin1String("saved")) {
        for (int row = 0; row < std::min(4, main.channelGrid->rowCount()); ++row) {
            main.channelGrid->setCurrentCell(row, 0);
            main.OnChannelGridClick();
        }
        seam.saveAnswer = QDir(scratch.path()).filePath(QStringLiteral("選択チャンネル.csv"));
        main.OnSaveSelection();
    }
    return &main;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: quillon-screenshot PICTURE.png SCENE [FILES...] [--config CONFIG]\n");
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[1]);
    const QString scene = QString::fromLocal8Bit(argv[2]);
    // The program sees its own name and the files, as the window program would.
    std::vector<char*> programArguments { argv[0] };
    programArguments.insert(programArguments.end(), argv + 3, argv + argc);
    programArguments.push_back(nullptr);
    int programArgc = static_cast<int>(programArguments.size()) - 1;

    SceneSeam seam;
    return quillon::ui::RunWindowProgram(programArgc, programArguments.data(), seam,
        [&seam, picture, scene](quillon::ui::ProgramWindows& windows) {
            static QTemporaryDir scratch;
            QWidget* pictured = SetUpScene(scene, windows, seam, scratch);
            // Taken once the grids have laid out what was just loaded, and
            // the plot window has read what it draws.
            auto* wait = new QTimer(&windows.main);
            QObject::connect(wait, &QTimer::timeout, &windows.main, [wait, pictured, picture, scene] {
                if (const auto* plot = qobject_cast<PlotWindow*>(pictured)) {
                    if (plot->Reading() || plot->loopPanel->Analysing())
                        return;
                    // The picture is drawn on a thread of its own.
                    if (!plot->view->Current()) {
                        plot->view->update();
                        return;
                    }
                    QTableWidget* cycles = plot->loopPanel->cycleTable;
                    if (plot->loopPanel->isChecked() && cycles->rowCount() > 6
                        && cycles->selectedItems().isEmpty()) {
                        cycles->selectRow(6);
                        return;
                    }
                }
                wait->stop();
                const QPixmap shot
                    = scene == QLatin1String("screen") ? pictured->screen()->grabWindow(0) : pictured->grab();
                const bool saved = shot.save(picture, "PNG");
                if (!saved)
                    std::fprintf(stderr, "quillon-screenshot: cannot save %s\n", qPrintable(picture));
                QApplication::exit(saved ? 0 : 1);
            });
            wait->start(200);
        });
}
