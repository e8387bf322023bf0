// quillon-cli-plot: the picture of "quillon-cli plot". quillon-cli starts it
// with the arguments after the verb; it reads the series as the window's
// plot reads them and draws them through the same picture, offscreen, so
// that no display is needed. Messages and exit statuses are quillon-cli's.
#include "Arguments.h"
#include "Configuration.h"
#include "Console.h"
#include "Cp932.h"
#include "DataFile.h"
#include "FileKind.h"
#include "FileKindWarning.h"
#include "Messages.h"
#include "Outcome.h"
#include "OutputFile.h"
#include "OutputName.h"
#include "PlotArguments.h"
#include "PlotData.h"
#include "PlotPicture.h"
#include "PlotSyntax.h"
#include "StopSignals.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace quillon::cli {

namespace {

// What a failed open, write or commit of the output means to the user, as
// the exports say it.
int OutputFailed(const OutputFile& out, const Argument& output)
{
    const std::filesystem::path name = output.text == "-" ? std::filesystem::path("-") : output.path;
    switch (out.Failure()) {
    case OutputFailure::Memory:
        return Refused(messages::OutOfMemory());
    case OutputFailure::Stopped:
        return kExitRefused; // a stop: the caller ends by its signal
    case OutputFailure::InUse:
        return Refused(messages::OutputInUse(name));
    case OutputFailure::None:
    case OutputFailure::Write:
        break;
    }
    return Refused(messages::OutputWriteFailed(name));
}

// A series' title in the legend and on an axis: its name and unit, decoded
// from code page 932, "name [unit]"; a channel without a name is called by
// its label.
QString SeriesTitle(const PlotSeries& series, const DataFileHeader& header, const FormulaTable& table)
{
    std::string name;
    std::string unit;
    if (series.source == PlotSeries::Source::Channel) {
        const auto k = static_cast<std::size_t>(series.number - 1);
        name = header.table.PointName[k];
        if (name.empty())
            name = header.rows[k][1];
        unit = header.table.ChannelUnit[k];
    } else {
        const FormulaRow& row = table[static_cast<std::size_t>(series.number - 1)];
        name = row.FormulaName;
        // As the converted file's fourth line has it: without blanks.
        for (const char c : row.FormulaUnit) {
            if (c != ' ')
                unit += c;
        }
    }
    QString title = QString::fromStdString(Cp932ToUtf8(name)).trimmed();
    const QString unitText = QString::fromStdString(Cp932ToUtf8(unit)).trimmed();
    if (title.isEmpty())
        title = series.source == PlotSeries::Source::Channel ? QStringLiteral("%1CH").arg(series.number)
                                                             : QStringLiteral("F%1").arg(series.number);
    if (!unitText.isEmpty())
        title += QStringLiteral(" [%1]").arg(unitText);
    return title;
}

// The y axis: the one series' title, or the units of several.
QString YTitle(const std::vector<QString>& titles)
{
    if (titles.size() == 1)
        return titles.front();
    QStringList units;
    for (const QString& title : titles) {
        const qsizetype open = title.lastIndexOf(QStringLiteral(" ["));
        if (open >= 0 && title.endsWith(u']')) {
            const QString unit = title.mid(open + 2, title.size() - open - 3);
            if (!units.contains(unit))
                units << unit;
        }
    }
    return units.isEmpty() ? QString() : QStringLiteral("[%1]").arg(units.join(QStringLiteral(", ")));
}

int Plot(const std::vector<Argument>& given)
{
    // Wrong usage says only the problem: quillon-cli prints the usage lines
    // after it.
    const ParsedArguments arguments = ParseArguments(kPlotSyntax, given);
    if (arguments.problem)
        return UsageProblem(*arguments.problem);
    if (arguments.help) {
        // quillon-cli answers "plot --help" itself; run on its own, this
        // program says how it is run.
        WriteText(stdout, "Usage: quillon-cli plot " + SingleFormUsage(kPlotSyntax) + "\n");
        return kExitDone;
    }
    const PlotArgumentsResult parsed = ReadPlotArguments(arguments);
    if (parsed.problem)
        return UsageProblem(*parsed.problem);
    const PlotArguments& plot = parsed.arguments;

    const DataFileHeaderResult header = ReadDataFileHeader(plot.source.path);
    if (header.error)
        return Refused(*header.error);
    WarnAboutFileKind(plot.source.path, kDataFileHeaderLines);
    const int channelCount = header.header.table.DataChannelCount;
    ConfigurationResult configuration;
    if (plot.config) {
        configuration = LoadConfiguration(plot.config->path, header.header.table);
        WarnAboutFileKind(plot.config->path, kConfigurationHeaderLines);
        if (configuration.error)
            return Refused(*configuration.error);
    }
    const int formulaCount = static_cast<int>(configuration.table.size());
    const SeriesListResult y = ResolveSeries("--y", plot.y, channelCount, formulaCount);
    if (y.problem)
        return UsageProblem(*y.problem);
    std::vector<PlotSeries> series = y.series;
    if (plot.x) {
        const SeriesListResult x = ResolveSeries("--x", { *plot.x }, channelCount, formulaCount);
        if (x.problem)
            return UsageProblem(*x.problem);
        series.push_back(x.series.front());
    }

    const OutputTarget target
        = plot.output.text == "-" ? OutputTarget::StandardOutput() : OutputTarget::File(plot.output.path);
    if (OutputNamesSourceFile(target, plot.source.path))
        return Refused(messages::SourceOverwrite());

    // The output is opened before the long read, so that one that cannot be
    // written is refused at once; it replaces an earlier file only once the
    // picture is complete.
    StopSignals stop;
    OutputFile out;
    if (!out.Open(target)) {
        const int status = OutputFailed(out, plot.output);
        stop.EndIfSignalled();
        return status;
    }
    PlotColumns columns;
    const ExportResult read = ReadPlotColumns(plot.source.path, channelCount,
        plot.config ? &configuration.table : nullptr, series, columns, stop.CancelOnSignal());
    if (read.status != ExportStatus::Done) {
        out.Abandon();
        stop.EndIfSignalled();
        return read.message ? Refused(*read.message) : kExitRefused;
    }

    plot::PlotPicture picture;
    std::vector<QString> titles;
    for (std::size_t i = 0; i < y.series.size(); ++i) {
        titles.push_back(SeriesTitle(y.series[i], header.header, configuration.table));
        picture.curves.push_back({ titles.back(), columns.values[i] });
    }
    picture.title = QString::fromStdString(plot.title);
    picture.yTitle = YTitle(titles);
    if (plot.x) {
        picture.mode = plot::PlotMode::XY;
        picture.x = columns.values.back();
        picture.xTitle = SeriesTitle(series.back(), header.header, configuration.table);
    } else {
        picture.mode = plot::PlotMode::TimeSeries;
        picture.xTitle = QStringLiteral("行番号");
    }

    // The picture is saved as the window saves it, into a folder of its
    // own, and its bytes then go through the safe writing of the exports.
    const QSize size(plot.width, plot.height);
    QTemporaryDir scratch;
    const QString name
        = plot.format == PictureFormat::Svg ? QStringLiteral("plot.svg") : QStringLiteral("plot.png");
    QFile saved(scratch.filePath(name));
    if (!scratch.isValid() || !plot::SavePicture(picture, size, saved.fileName())
        || !saved.open(QIODevice::ReadOnly)) {
        out.Abandon();
        return Refused(
            messages::OutputWriteFailed(target.standardOutput ? std::filesystem::path("-") : target.path));
    }
    const QByteArray bytes = saved.readAll();
    saved.close();
    if (!out.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        || !out.Commit()) {
        const int status = OutputFailed(out, plot.output);
        out.Abandon();
        stop.EndIfSignalled();
        return status;
    }
    stop.EndIfSignalled();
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
    // A file-size limit smaller than the picture is a failed write, as in
    // quillon-cli.
    quillon::cli::IgnoreFileSizeSignal();
    if (!quillon::cli::EnoughMemoryToStart())
        return quillon::cli::kExitRefused;
    std::vector<quillon::cli::Argument> arguments;
    for (int i = 1; i < argc; ++i)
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
