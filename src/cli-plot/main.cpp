// quillon-cli-plot: the picture of "quillon-cli plot". quillon-cli starts it
// with the arguments after the verb and a pipe as its standard output; it
// reads the series as the window's plot reads them, through the same
// loaded-source layer (so titles and legend entries are the window's), draws
// them through the same picture, offscreen, and writes the picture's bytes
// to the pipe. quillon-cli owns OUTPUT: it commits what it read only when
// this program ended well. Messages and exit statuses are quillon-cli's.
//
// This program writes no file, so a stop has nothing to clean up here: the
// stop signals keep their default action and end it at once in any phase
// (reading, drawing, encoding), and it ends with quillon-cli, which may be
// killed without a chance to pass anything on.
#include "Arguments.h"
#include "Console.h"
#include "FileKindWarning.h"
#include "LoadedSource.h"
#include "Messages.h"
#include "Outcome.h"
#include "PlotArguments.h"
#include "PlotData.h"
#include "PlotPicture.h"
#include "PlotSyntax.h"
#include "StopSignals.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <csignal>
#include <unistd.h>

namespace quillon::cli {

namespace {

// Ends this program when the quillon-cli that started it ends, however it
// ends (a kill -9 included); false when it has already gone.
bool EndWithParent(const char* parentText)
{
    char* end = nullptr;
    const long parent = std::strtol(parentText, &end, 10);
    if (end == parentText || *end != '\0' || parent <= 1)
        return false;
#ifdef __linux__
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
#endif
    // Checked once the death signal is set: a parent that went before it
    // was set sends none.
    return ::getppid() == static_cast<pid_t>(parent);
}

int Plot(const std::vector<Argument>& given)
{
    // Wrong usage says only the problem: quillon-cli prints the usage lines
    // after it. quillon-cli has checked the arguments already; the series
    // can be checked only against the source's header.
    const ParsedArguments arguments = ParseArguments(kPlotSyntax, given);
    if (arguments.problem)
        return UsageProblem(*arguments.problem);
    const PlotArgumentsResult parsed = ReadPlotArguments(arguments);
    if (parsed.problem)
        return UsageProblem(*parsed.problem);
    const PlotArguments& plot = parsed.arguments;

    SourceOpening opening = OpenSource(plot.source.path);
    if (opening.error)
        return Refused(*opening.error);
    LoadedSource& source = opening.source;
    PrintFileKindWarning(plot.source.path, source.kindWarning);
    if (plot.config) {
        const ConfigurationLoading loading = LoadSourceConfiguration(source, plot.config->path);
        PrintFileKindWarning(plot.config->path, loading.kindWarning);
        if (loading.error)
            return Refused(*loading.error);
    }
    const int formulaCount = static_cast<int>(source.formulas.size());
    const SeriesListResult y = ResolveSeries("--y", plot.y, source.ChannelCount(), formulaCount);
    if (y.problem)
        return UsageProblem(*y.problem);
    std::vector<PlotSeries> series = y.series;
    if (plot.x) {
        const SeriesListResult x = ResolveSeries("--x", { *plot.x }, source.ChannelCount(), formulaCount);
        if (x.problem)
            return UsageProblem(*x.problem);
        series.push_back(x.series.front());
    }

    PlotColumns columns;
    const ExportResult read = ReadPlotColumns(
        source.path, source.ChannelCount(), plot.config ? &source.formulas : nullptr, series, columns);
    if (read.status != ExportStatus::Done)
        return ExitStatusOf(read);

    // The picture the window draws for the same choice: its legend entries,
    // axis titles and row-number axis.
    plot::PlotPicture picture;
    for (std::size_t i = 0; i < y.series.size(); ++i) {
        picture.curves.push_back(
            { QString::fromStdString(SeriesEntry(source, y.series[i])), std::move(columns.values[i]) });
    }
    picture.title = QString::fromStdString(plot.title);
    picture.yTitle = QString::fromStdString(YAxisTitle(source, y.series));
    if (plot.x) {
        picture.mode = plot::PlotMode::XY;
        picture.x = std::move(columns.values.back());
        picture.xTitle = QString::fromStdString(SeriesTitle(source, series.back()));
    } else {
        picture.mode = plot::PlotMode::TimeSeries;
        picture.xTitle = QString::fromUtf8(kRowNumberTitle);
    }
    // Points the picture cannot hold are said, as under the window's plot.
    const PlotUndrawable undrawn = plot::UndrawnPoints(picture);
    if (undrawn.Total() > 0)
        WriteText(stderr,
            "quillon-cli: warning: " + messages::UndrawnPoints(undrawn.beyondRange, undrawn.notANumber)
                + "\n");

    // The bytes go to quillon-cli as they are made.
    QFile pipe;
    if (!pipe.open(STDOUT_FILENO, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        return kExitRefused;
    const plot::PictureFormat format
        = plot.format == PictureFormat::Svg ? plot::PictureFormat::Svg : plot::PictureFormat::Png;
    if (!plot::WritePicture(picture, QSize(plot.width, plot.height), format, pipe) || !pipe.flush())
        return Refused(messages::OutOfMemory());
    return kExitDone;
}

// Qt's own notes (a runtime folder it made up, a platform that cannot do
// something) are no messages of this command: standard error carries only
// what quillon-cli would say. Only Qt's reports of faults pass.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        WriteText(stderr, "quillon-cli: " + text.toStdString() + "\n");
}

} // namespace

} // namespace quillon::cli

int main(int argc, char** argv)
{
    // Run on its own, it would write a picture to a terminal: it is started
    // only by quillon-cli, which names itself first.
    if (argc < 3 || std::strcmp(argv[1], quillon::cli::kPlotHandOver) != 0) {
        quillon::cli::WriteText(stderr,
            "quillon-cli-plot: this program draws the pictures of \"quillon-cli plot\"; run that instead\n");
        return quillon::cli::kExitUsage;
    }
    if (!quillon::cli::EndWithParent(argv[2]))
        return quillon::cli::kExitRefused; // nobody is left to take the picture
    quillon::cli::IgnoreFileSizeSignal();
    if (!quillon::cli::EnoughMemoryToStart())
        return quillon::cli::kExitRefused;
    std::vector<quillon::cli::Argument> arguments;
    for (int i = 3; i < argc; ++i)
        arguments.push_back({ argv[i], std::filesystem::path(argv[i]) });
    // No display is needed to draw; a user who has one may still choose
    // another platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads options of its own from the arguments it is given ("-platform",
    // "-reverse"); ours are kept from it, so that a file of such a name is a
    // file.
    qInstallMessageHandler(quillon::cli::QtMessages);
    int qtArgc = 1;
    char* qtArgv[] = { argv[0], nullptr };
    QGuiApplication application(qtArgc, qtArgv);
    return quillon::cli::Plot(arguments);
}
