// "quillon-cli plot" as a user runs it: the pictures of known series, read
// back and compared with the picture the window draws for the same choice,
// their line pixels where the series put them; the refusals, which keep an
// earlier output. Built only with the window (the plot program needs Qt).
#include "PlotPicture.h"

#include <QGuiApplication>
#include <QImage>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

// The program run is quillon-cli as built, or a copy of it elsewhere.
namespace {
std::string gCliProgram = QUILLON_CLI_BUILT;
}
#define QUILLON_CLI (gCliProgram.c_str())

#include "CliRunner.h"
#include "Messages.h"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

const std::filesystem::path kPlotFixtures = std::filesystem::path(QUILLON_FIXTURES) / "plot";
const std::string kShapes = (kPlotFixtures / "shapes.csv").string();
const std::string kShapesConfig = (kPlotFixtures / "shapes-config.txt").string();

QImage LoadImage(const std::string& bytes, const char* format = "PNG")
{
    return QImage::fromData(
        reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), format);
}

// The columns of the shapes fixture: row i (from 0) holds i, i, and the
// square loop's y and x (0 to 100, 25 steps a side, closed).
struct Shapes {
    std::vector<float> diagonal;
    std::vector<float> loopX;
    std::vector<float> loopY;
    Shapes()
    {
        for (int k = 0; k < 100; ++k) {
            const int side = k / 25, step = 4 * (k % 25);
            const int x[] = { step, 100, 100 - step, 0 };
            const int y[] = { 0, step, 100, 100 - step };
            diagonal.push_back(static_cast<float>(k));
            loopX.push_back(static_cast<float>(x[side]));
            loopY.push_back(static_cast<float>(y[side]));
        }
        diagonal.push_back(100);
        loopX.push_back(0);
        loopY.push_back(0);
    }
};

// A pixel of a curve: coloured, where the grid, the frame and the texts are
// grey.
bool Coloured(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    return std::max({ r, g, b }) - std::min({ r, g, b }) > 80;
}

// Whether a curve passes within `reach` pixels of the data point (x, y).
bool CurveNear(const QImage& image, const plot::PlotPicture& picture, double x, double y, int reach = 2)
{
    const QRect area = plot::PlotArea(picture, image.size());
    const plot::DataRect view = plot::ShownView(picture, image.size());
    const double px = area.left() + (x - view.xMin) / (view.xMax - view.xMin) * area.width();
    const double py = area.bottom() - (y - view.yMin) / (view.yMax - view.yMin) * area.height();
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint at(static_cast<int>(px) + dx, static_cast<int>(py) + dy);
            if (image.rect().contains(at) && Coloured(image.pixel(at)))
                return true;
        }
    }
    return false;
}

// Pictures compared pixel by pixel.
void ExpectSamePicture(const QImage& actual, const QImage& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
}

class PlotCli : public ::testing::Test {
protected:
    std::filesystem::path output(const std::string& name = "plot.png") const { return folder_ / name; }
    TempDir folder_;
    Shapes shapes_;
};

// The diagonal against the row number: its pixels run corner to corner of
// the data, none lies off it, and the picture is the window's.
TEST_F(PlotCli, DiagonalTimeSeriesIsDrawnWhereItLies)
{
    const CliRun run = RunCli({ "plot", kShapes, output().string(), "--y", "2", "--size", "400x300" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const QImage image = LoadImage(ReadFileBytes(output()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(400, 300));

    plot::PlotPicture picture;
    picture.mode = plot::PlotMode::TimeSeries;
    picture.xTitle = QStringLiteral("行番号");
    picture.yTitle = QStringLiteral("対角 [mm]");
    picture.curves.push_back({ QStringLiteral("2: 対角 [mm]"), shapes_.diagonal });
    ExpectSamePicture(image, plot::RenderImage(picture, image.size()));
    // Row r + 1 holds r. The legend covers the top right corner.
    for (const double r : { 0.0, 10.0, 37.0, 50.0, 81.0 })
        EXPECT_TRUE(CurveNear(image, picture, r + 1, r)) << "row " << r + 1;
    for (const auto& [row, value] :
        { std::pair { 80.0, 20.0 }, { 60.0, 10.0 }, { 20.0, 60.0 }, { 10.0, 40.0 } })
        EXPECT_FALSE(CurveNear(image, picture, row, value)) << row << ", " << value;
}

// The square loop as X-Y: its corners and sides are drawn, its middle is
// empty.
TEST_F(PlotCli, SquareLoopIsDrawnAsXY)
{
    const CliRun run
        = RunCli({ "plot", "--size", "300x320", kShapes, "--x", "4", output().string(), "--y", "3" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage image = LoadImage(ReadFileBytes(output()));
    ASSERT_EQ(image.size(), QSize(300, 320));

    plot::PlotPicture picture;
    picture.mode = plot::PlotMode::XY;
    picture.x = shapes_.loopX;
    picture.xTitle = QStringLiteral("変位 [mm]");
    picture.yTitle = QStringLiteral("荷重 [kN]");
    picture.curves.push_back({ QStringLiteral("3: 荷重 [kN]"), shapes_.loopY });
    ExpectSamePicture(image, plot::RenderImage(picture, image.size()));
    // Not the top right corner, under the legend.
    for (const auto& [x, y] : { std::pair { 0.0, 0.0 }, { 100.0, 0.0 }, { 0.0, 100.0 }, { 50.0, 0.0 },
             { 100.0, 50.0 }, { 100.0, 70.0 }, { 30.0, 100.0 }, { 0.0, 50.0 } })
        EXPECT_TRUE(CurveNear(image, picture, x, y)) << x << ", " << y;
    for (const auto& [x, y] : { std::pair { 50.0, 50.0 }, { 25.0, 25.0 }, { 75.0, 40.0 } })
        EXPECT_FALSE(CurveNear(image, picture, x, y, 4)) << x << ", " << y;
}

// Formula rows are the converted file's values: F1 is the diagonal's sign
// change. SVG by the extension in any letter case, with the title.
TEST_F(PlotCli, FormulaRowsAndSvg)
{
    const CliRun run = RunCli({ "plot", kShapes, output("plot.SVG").string(), "--y", "F1,2", "--config",
        kShapesConfig, "--title", "図形の試験" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string svg = ReadFileBytes(output("plot.SVG"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("図形の試験"), std::string::npos);
    EXPECT_NE(svg.find("反対角"), std::string::npos); // the legend
    EXPECT_NE(svg.find("viewBox=\"0 0 1200 800\""), std::string::npos); // the default size

    const CliRun png = RunCli(
        { "plot", kShapes, output().string(), "--y", "F1", "--config", kShapesConfig, "--size", "400x300" });
    ASSERT_EQ(png.exitCode, 0) << png.err;
    const QImage image = LoadImage(ReadFileBytes(output()));
    std::vector<float> negated;
    for (const float v : shapes_.diagonal)
        negated.push_back(-v);
    plot::PlotPicture picture;
    picture.xTitle = QStringLiteral("行番号");
    picture.yTitle = QStringLiteral("反対角 [mm]");
    picture.curves.push_back({ QStringLiteral("F1: 反対角 [mm]"), negated });
    ExpectSamePicture(image, plot::RenderImage(picture, image.size()));
    EXPECT_TRUE(CurveNear(image, picture, 51, -50));
}

TEST_F(PlotCli, DashWritesPngToStandardOutput)
{
    const CliRun run = RunCli({ "plot", kShapes, "-", "--y", "1-2" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(LoadImage(run.out).size(), QSize(1200, 800)); // the default size
    EXPECT_EQ(FolderEntries(folder_.path()), std::vector<std::string> {});
}

// Values beyond single precision cannot be drawn: the picture is made and
// a warning says how many points it leaves out, as under the window's plot.
TEST_F(PlotCli, PointsThatCannotBeDrawnAreCounted)
{
    const std::filesystem::path source = folder_ / "huge.csv";
    WriteFileBytes(source, "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n1,2\r\n1e308,3\r\n2,-1e300\r\n3,4\r\n");
    const CliRun run
        = RunCli({ "plot", source.string(), output().string(), "--y", "1-2", "--size", "200x100" });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "quillon-cli: warning: " + messages::UndrawnPoints(2, 0) + "\n");
    EXPECT_EQ(LoadImage(ReadFileBytes(output())).size(), QSize(200, 100));
}

// Wrong usage (2, the problem and the usage lines) and refusals (1, the
// window's message); an existing output stays as it was.
TEST_F(PlotCli, RefusalsKeepAnExistingOutput)
{
    const std::string bad = (kPlotFixtures / "shapes-bad-config.txt").string();
    const std::string out = output().string();
    const std::string missing = (folder_ / "gone.csv").string();
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int exitCode;
        std::string err; // the first line of standard error
    } cases[] = {
        { "unknown channel", { "plot", kShapes, out, "--y", "2,5" }, 2,
            "quillon-cli: --y: \"5\" is not a table number of the data file, which has channels 1 to 4" },
        { "unknown x channel", { "plot", kShapes, out, "--y", "2", "--x", "0" }, 2,
            "quillon-cli: --x: \"0\" is not a table number of the data file, which has channels 1 to 4" },
        { "formula row beyond the configuration",
            { "plot", kShapes, out, "--y", "F1-F3", "--config", kShapesConfig }, 2,
            "quillon-cli: --y: \"F3\" is not a formula row of CONFIG, which has rows F1 to F2" },
        { "formula row without a configuration", { "plot", kShapes, out, "--y", "F1" }, 2,
            "quillon-cli: --y: formula rows such as \"F1\" need --config CONFIG" },
        { "bad configuration", { "plot", kShapes, out, "--y", "F1", "--config", bad }, 1,
            messages::FormatError(4).text.substr(0, messages::FormatError(4).text.find('\n')) },
        { "missing --y", { "plot", kShapes, out }, 2,
            "quillon-cli: plot needs --y LIST, the series to draw" },
        { "backward range", { "plot", kShapes, out, "--y", "F2-F1" }, 2,
            "quillon-cli: --y: the range \"F2-F1\" runs backwards; write it \"F1-F2\"" },
        { "not a series", { "plot", kShapes, out, "--y", "2,x" }, 2,
            "quillon-cli: --y: \"x\" is neither a table number, a range FIRST-LAST, a formula row F1 nor a "
            "range "
            "F1-F2" },
        { "two x", { "plot", kShapes, out, "--y", "2", "--x", "3-4" }, 2,
            "quillon-cli: --x \"3-4\" names more than one series; give one channel or formula row" },
        { "size without x", { "plot", kShapes, out, "--y", "2", "--size", "400" }, 2,
            "quillon-cli: --size \"400\" is no size WxH in pixels, each from 16 to 8192 (e.g. 1200x800)" },
        { "size too small", { "plot", kShapes, out, "--y", "2", "--size", "15x300" }, 2,
            "quillon-cli: --size \"15x300\" is no size WxH in pixels, each from 16 to 8192 (e.g. 1200x800)" },
        { "size too large", { "plot", kShapes, out, "--y", "2", "--size", "400x8193" }, 2,
            "quillon-cli: --size \"400x8193\" is no size WxH in pixels, each from 16 to 8192 (e.g. "
            "1200x800)" },
        { "size with a sign", { "plot", kShapes, out, "--y", "2", "--size", "+400x300" }, 2,
            "quillon-cli: --size \"+400x300\" is no size WxH in pixels, each from 16 to 8192 (e.g. "
            "1200x800)" },
        { "option without value", { "plot", kShapes, out, "--y" }, 2, "quillon-cli: --y needs a value" },
        { "option twice", { "plot", kShapes, out, "--y", "1", "--y", "2" }, 2,
            "quillon-cli: --y is given twice" },
        { "unknown option", { "plot", kShapes, out, "--y", "1", "--colour", "red" }, 2,
            "quillon-cli: plot has no option \"--colour\"" },
        { "no output", { "plot", kShapes, "--y", "1" }, 2,
            "quillon-cli: plot takes SOURCE OUTPUT and the options --y LIST [--x CH] [--config CONFIG] "
            "[--size WxH] [--title TEXT] (2 operands), 1 given" },
        { "output of another kind", { "plot", kShapes, (folder_ / "plot.jpg").string(), "--y", "1" }, 2,
            "quillon-cli: OUTPUT \"" + (folder_ / "plot.jpg").string()
                + "\" must end in .png or .svg, which says the picture's format (or be - for PNG on standard "
                  "output)" },
        { "output in a missing folder",
            { "plot", kShapes, (folder_ / "no" / "plot.png").string(), "--y", "1" }, 1,
            FirstLine(messages::OutputWriteFailed(folder_ / "no" / "plot.png").text) },
        { "missing source", { "plot", missing, out, "--y", "1" }, 1,
            FirstLine(messages::DataFileOpenFailed(missing).text) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(output(), "an earlier picture");
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FirstLine(run.err), c.err);
        // Wrong usage ends with quillon-cli's usage lines, once.
        const bool usage = run.err.find("Usage: quillon-cli channels SOURCE\n") != std::string::npos;
        EXPECT_EQ(usage, c.exitCode == 2);
        if (usage) {
            EXPECT_NE(run.err.find("       quillon-cli plot     SOURCE OUTPUT.png|OUTPUT.svg --y LIST"),
                std::string::npos);
        }
        EXPECT_TRUE(ReadFileBytes(output()) == "an earlier picture"); // not a picture printed in full
        EXPECT_EQ(FolderEntries(folder_.path()), std::vector<std::string> { "plot.png" });
    }
}

// A picture that cannot be written to standard output (a full disk behind a
// redirection) does not pass for success.
TEST_F(PlotCli, FullStandardOutputIsRefused)
{
    if (!HasFullDevice())
        GTEST_SKIP() << kNoFullDevice;
    const CliRun run = RunCli({ "plot", kShapes, "-", "--y", "1" }, WithStandardOutput(kFullDevice));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::OutputWriteFailed("-").text + "\n");
}

// The source named as the output, by another spelling, is refused as by the
// exports, and stays whole.
TEST_F(PlotCli, SourceAsOutputIsRefused)
{
    const std::filesystem::path source = folder_ / "run1.png";
    const std::string bytes = ReadFileBytes(kShapes);
    WriteFileBytes(source, bytes);
    const CliRun run = RunCli({ "plot", "run1.png", "./RUN1.PNG", "--y", "1" }, InFolder(folder_.path()));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, messages::SourceOverwrite().text + "\n");
    EXPECT_EQ(ReadFileBytes(source), bytes);
}

// ---- Stops, kills and broken pipes ----------------------------------------
// quillon-cli owns OUTPUT and commits it only when the plot program ended
// well; the plot program writes no file, ends at once on a stop in any phase
// and ends with quillon-cli however quillon-cli ends.

// A source large enough that an 8192x8192 X-Y picture of it is not done in
// the moments the stop tests wait: 2.5 million rows.
std::filesystem::path BigSource(const std::filesystem::path& folder)
{
    std::string bytes = "1CH,2CH\r\nA,B\r\nm,m\r\nkN,mm\r\n";
    bytes.reserve(40'100'000);
    for (int i = 0; bytes.size() < 40'000'000; ++i)
        bytes += std::to_string(i % 977) + ".25," + std::to_string((i * 7) % 1013) + ".5\r\n";
    const std::filesystem::path source = folder / "big.csv";
    WriteFileBytes(source, bytes);
    return source;
}

// Starts an 8192x8192 X-Y picture of `source`, standard output and error
// going nowhere; the process id of quillon-cli.
pid_t StartSlowPlot(const std::filesystem::path& source, const std::filesystem::path& output)
{
    const int devNull = ::open("/dev/null", O_WRONLY);
    const pid_t cli = StartCli(
        { "plot", source.string(), output.string(), "--y", "1", "--x", "2", "--size", "8192x8192" }, devNull);
    ::close(devNull);
    return cli;
}

// Whether process `pid` is still running (one that ended and that nobody
// has reaped yet counts as ended).
bool Runs(pid_t pid)
{
    std::string stat;
    try {
        stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    } catch (const std::exception&) {
        return false;
    }
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z'
        && stat[close + 2] != 'X';
}

bool EndsWithin(pid_t pid, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (Runs(pid)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        ::usleep(10'000);
    }
    return true;
}

// The plot program that quillon-cli `cli` started, once it runs; 0 when
// none ran within ten seconds.
pid_t PlotProgramOf(pid_t cli)
{
    for (int i = 0; i < 1000; ++i) {
        std::string children;
        try {
            children = ReadFileBytes(
                "/proc/" + std::to_string(cli) + "/task/" + std::to_string(cli) + "/children");
        } catch (const std::exception&) {
            return 0;
        }
        if (const pid_t child = static_cast<pid_t>(std::atol(children.c_str())); child > 0)
            return child;
        ::usleep(10'000);
    }
    return 0;
}

int WaitForCli(pid_t cli)
{
    int status = 0;
    while (::waitpid(cli, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

// The files under `folder`, at any depth. (Qt may make its runtime folder
// there when XDG_RUNTIME_DIR is not set: an empty folder, no picture.)
std::vector<std::string> FilesUnder(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory())
            files.push_back(entry.path().lexically_relative(folder).string());
    }
    return files;
}

// TMPDIR for the programs the test starts: a folder of the test's own, or
// one that does not exist.
class TemporaryFolderForPrograms {
public:
    explicit TemporaryFolderForPrograms(const std::filesystem::path& folder)
    {
        if (const char* const earlier = std::getenv("TMPDIR"))
            earlier_ = earlier;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderForPrograms()
    {
        if (earlier_)
            ::setenv("TMPDIR", earlier_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolderForPrograms(const TemporaryFolderForPrograms&) = delete;
    TemporaryFolderForPrograms& operator=(const TemporaryFolderForPrograms&) = delete;

private:
    std::optional<std::string> earlier_;
};

// A stop sent to quillon-cli (Ctrl-C, a batch system's kill) while the
// picture is read, drawn or encoded ends both programs at once; quillon-cli
// ends by the same signal, the earlier picture stays whole and nothing is
// left in the temporary folder. The time to end is asserted only loosely
// (it was half a minute for a large picture); bench/plot-stop measures it.
TEST_F(PlotCli, AStopInAnyPhaseEndsBothProgramsAtOnceAndKeepsAnEarlierPicture)
{
    const std::filesystem::path source = BigSource(folder_.path());
    TempDir temporary;
    const TemporaryFolderForPrograms tmpdir(temporary.path());
    const struct {
        int signal;
        int afterMs; // after the plot program started
    } cases[] = { { SIGINT, 0 }, { SIGTERM, 150 }, { SIGHUP, 600 }, { SIGINT, 1500 }, { SIGTERM, 3000 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.afterMs) + " ms, signal " + std::to_string(c.signal));
        WriteFileBytes(output(), "an earlier picture");
        const pid_t cli = StartSlowPlot(source, output());
        const pid_t plot = PlotProgramOf(cli);
        ASSERT_GT(plot, 0);
        ::usleep(static_cast<useconds_t>(c.afterMs) * 1000);
        const auto sent = std::chrono::steady_clock::now();
        ::kill(cli, c.signal);
        const int status = WaitForCli(cli);
        const auto took = std::chrono::steady_clock::now() - sent;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_LT(took, std::chrono::seconds(3));
        EXPECT_TRUE(EndsWithin(plot, std::chrono::seconds(3)));
        EXPECT_TRUE(ReadFileBytes(output()) == "an earlier picture"); // not a picture printed in full
        EXPECT_EQ(FolderEntries(folder_.path()), (std::vector<std::string> { "big.csv", "plot.png" }));
        EXPECT_EQ(FilesUnder(temporary.path()), std::vector<std::string> {});
    }
}

// kill -9 of quillon-cli gives it no chance to pass anything on: the plot
// program ends with it and never replaces the output afterwards.
TEST_F(PlotCli, KillOfQuillonCliEndsThePlotProgramAndTheOutputStays)
{
    const std::filesystem::path source = BigSource(folder_.path());
    WriteFileBytes(output(), "an earlier picture");
    const pid_t cli = StartSlowPlot(source, output());
    const pid_t plot = PlotProgramOf(cli);
    ASSERT_GT(plot, 0);
    ::usleep(300'000);
    ::kill(cli, SIGKILL);
    WaitForCli(cli);
    EXPECT_TRUE(EndsWithin(plot, std::chrono::seconds(3)));
    // Long enough for a plot program left running to have finished.
    ::usleep(500'000);
    EXPECT_TRUE(ReadFileBytes(output()) == "an earlier picture");
    EXPECT_EQ(FolderEntries(folder_.path()), (std::vector<std::string> { "big.csv", "plot.png" }));
}

// A reader that stops early ("quillon-cli plot ... - | head -c 10") ends
// the command by the broken pipe, and no picture is left anywhere.
TEST_F(PlotCli, AReaderThatStopsEarlyLeavesNothingBehind)
{
    TempDir temporary;
    const TemporaryFolderForPrograms tmpdir(temporary.path());
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0); // the command holds only the write end
    const pid_t cli = StartCli({ "plot", kShapes, "-", "--y", "1-4", "--size", "2000x2000" }, pipeEnds[1]);
    ::close(pipeEnds[1]);
    const pid_t plot = PlotProgramOf(cli);
    char first[10];
    std::size_t got = 0;
    while (got < sizeof first) {
        const ssize_t n = ::read(pipeEnds[0], first + got, sizeof first - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(pipeEnds[0]);
    EXPECT_EQ(std::string(first, got).substr(0, 8), "\x89PNG\r\n\x1a\n");
    const int status = WaitForCli(cli);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
    if (plot > 0) {
        EXPECT_TRUE(EndsWithin(plot, std::chrono::seconds(3)));
    }
    EXPECT_EQ(FilesUnder(temporary.path()), std::vector<std::string> {});
    EXPECT_EQ(FolderEntries(folder_.path()), std::vector<std::string> {});
}

// The picture needs no temporary folder: a missing one changes nothing.
TEST_F(PlotCli, AMissingTemporaryFolderIsNoObstacle)
{
    // Set for the command alone: the test needs a temporary folder itself.
    const std::string saved = gCliProgram;
    gCliProgram = "/usr/bin/env";
    const CliRun run = RunCli({ "TMPDIR=" + (folder_ / "missing").string(), QUILLON_CLI_BUILT, "plot",
        kShapes, output().string(), "--y", "2", "--size", "400x300" });
    gCliProgram = saved;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(LoadImage(ReadFileBytes(output())).size(), QSize(400, 300));
}

// The plot program is quillon-cli's helper: run on its own it would write a
// picture to a terminal, so it says what to run instead and writes nothing.
TEST_F(PlotCli, ThePlotProgramOnItsOwnRefuses)
{
    const std::string program
        = (std::filesystem::path(QUILLON_CLI_BUILT).parent_path() / "quillon-cli-plot").string();
    const std::string saved = gCliProgram;
    gCliProgram = program;
    const CliRun run = RunCli({ kShapes, output().string(), "--y", "2" });
    gCliProgram = saved;
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
        "quillon-cli-plot: this program draws the pictures of \"quillon-cli plot\"; run that instead\n");
    EXPECT_FALSE(std::filesystem::exists(output()));
}

// A quillon-cli without the plot program beside it (a build without the
// window) says so; the plot program is never looked for on PATH.
TEST_F(PlotCli, WithoutThePlotProgramPlotIsUnavailable)
{
    const std::filesystem::path copy = folder_ / "quillon-cli";
    std::filesystem::copy_file(QUILLON_CLI_BUILT, copy);
    const std::string built = gCliProgram;
    gCliProgram = copy.string();
    CliOptions options;
    const CliRun run = RunCli({ "plot", kShapes, output().string(), "--y", "1" }, options);
    const CliRun other = RunCli({ "channels", kShapes }, options);
    gCliProgram = built;
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err,
        "quillon-cli: plot is unavailable in this build: it needs the program quillon-cli-plot beside "
        "quillon-cli, "
        "which is built and installed with the window\n");
    EXPECT_FALSE(std::filesystem::exists(output()));
    EXPECT_EQ(other.exitCode, 0); // the other verbs run as before
}

} // namespace
} // namespace quillon::test

int main(int argc, char** argv)
{
    // The pictures compared are drawn here too, with the same fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
