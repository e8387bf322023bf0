// The plot window as a user drives it: choosing series, switching between
// time series and X-Y, zooming and panning with the mouse, the readout,
// saving and copying the picture, following the main window's files, and
// reads that are cancelled. The values drawn must be the values of the file.
#include "PlotWindow.h"
#include "LoopPanel.h"
#include "LoopReport.h"
#include "Messages.h"
#include "PlotView.h"
#include "WindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <cmath>
#include <functional>

namespace quillon::ui::test {
namespace {

using quillon::plot::DataRect;
using quillon::plot::PlotMode;

// A load test of `rows` rows: elapsed time, load and displacement, values a
// float holds exactly, so that what is drawn can be compared with ==.
struct LoadTest {
    std::vector<float> time, load, displacement;

    explicit LoadTest(int rows, int cycleRows = 40)
    {
        for (int i = 0; i < rows; ++i) {
            time.push_back(0.5f * static_cast<float>(i));
            // A triangle wave: loops of load against displacement.
            const int phase = i % cycleRows;
            const int quarter = cycleRows / 4;
            const int level = phase < quarter ? phase
                : phase < 3 * quarter         ? 2 * quarter - phase
                                              : phase - 4 * quarter;
            displacement.push_back(0.25f * static_cast<float>(level * (1 + i / cycleRows)));
            load.push_back(1.5f * static_cast<float>(level) + 0.125f * static_cast<float>(i % 3));
        }
    }

    std::string Bytes() const
    {
        std::string bytes
            = "1CH,2CH,3CH\r\n" + Sjis("経過時間,載荷点荷重,載荷点変位") + "\r\n,,\r\ns,kN,mm\r\n";
        for (std::size_t i = 0; i < time.size(); ++i)
            bytes += QStringLiteral("%1,%2,%3\r\n")
                         .arg(time[i], 0, 'f', 3)
                         .arg(load[i], 0, 'f', 3)
                         .arg(displacement[i], 0, 'f', 3)
                         .toStdString();
        return bytes;
    }
};

std::vector<float> Values(std::span<const float> span)
{
    return { span.begin(), span.end() };
}

class PlotWindowTest : public WindowTest {
protected:
    PlotWindow& Plot() { return *form->plotWindow; }
    PlotView& View() { return *form->plotWindow->view; }
    const quillon::plot::PlotPicture& Picture() { return View().Picture(); }

    std::filesystem::path Write(const char* name, const std::string& bytes)
    {
        const std::filesystem::path path = dir / name;
        WriteFileBytes(path, bytes);
        return path;
    }

    // Opens a data file in the main window, as the user does.
    void OpenData(const std::filesystem::path& path)
    {
        Open(path);
        ASSERT_TRUE(seam.warnings.empty()) << seam.warnings.front().text.toStdString();
    }

    // Waits until no read is running and none is waiting to start.
    void WaitForReads()
    {
        for (int i = 0; i < 500 && Plot().Reading(); ++i) {
            QSignalSpy finished(&Plot(), &PlotWindow::ReadFinished);
            finished.wait(20);
        }
        QCoreApplication::processEvents();
        ASSERT_FALSE(Plot().Reading());
    }

    // Waits until the view shows the picture of its present view and size
    // and its readout knows the points drawn: pictures are drawn on a
    // thread of their own.
    void WaitForPicture()
    {
        View().update();
        for (int i = 0; i < 500 && !View().Current(); ++i) {
            QSignalSpy shown(&View(), &PlotView::PictureShown);
            shown.wait(20);
        }
        ASSERT_TRUE(View().Current());
    }

    // Saves or copies as the buttons do, and waits until the picture, drawn
    // beside the window, is made.
    void SavePicture() { MakePicture(&PlotWindow::OnSavePicture); }
    void CopyPicture() { MakePicture(&PlotWindow::OnCopyPicture); }
    template <class Command> void MakePicture(Command command)
    {
        std::invoke(command, Plot());
        for (int i = 0; i < 500 && Plot().MakingPicture(); ++i) {
            QSignalSpy made(&Plot(), &PlotWindow::PictureMade);
            made.wait(20);
        }
        ASSERT_FALSE(Plot().MakingPicture());
    }

    // Checks or unchecks the list entry of a series ("2: ..." or "F1: ...").
    void Check(const QString& prefix, bool checked = true)
    {
        for (int i = 0; i < Plot().seriesList->count(); ++i) {
            QListWidgetItem* item = Plot().seriesList->item(i);
            if (item->text().startsWith(prefix + u':')) {
                item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
                return;
            }
        }
        ADD_FAILURE() << "no series " << prefix.toStdString();
    }

    QStringList Listed() const
    {
        QStringList texts;
        for (int i = 0; i < form->plotWindow->seriesList->count(); ++i)
            texts << form->plotWindow->seriesList->item(i)->text();
        return texts;
    }

    QStringList CheckedTexts() const
    {
        QStringList texts;
        for (int i = 0; i < form->plotWindow->seriesList->count(); ++i)
            if (form->plotWindow->seriesList->item(i)->checkState() == Qt::Checked)
                texts << form->plotWindow->seriesList->item(i)->text();
        return texts;
    }

    void ChooseX(const QString& prefix)
    {
        QComboBox& combo = *Plot().xCombo;
        for (int i = 0; i < combo.count(); ++i) {
            if (combo.itemText(i).startsWith(prefix)) {
                combo.setCurrentIndex(i);
                return;
            }
        }
        ADD_FAILURE() << "no x " << prefix.toStdString();
    }

    // The plot window shown from the menu, its first read done.
    void ShowPlot()
    {
        form->OnShowPlot();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form->plotWindow));
        WaitForReads();
    }

    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, View().mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&View(), &event);
    }

    void Drag(QPointF from, QPointF to, Qt::MouseButton button)
    {
        Mouse(QEvent::MouseButtonPress, from, button, button);
        Mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
        Mouse(QEvent::MouseMove, to, Qt::NoButton, button);
        Mouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton);
    }

    LoadTest data { 200 };
};

TEST_F(PlotWindowTest, TheViewMenuOpensOneWindowWithTheMarkedChannelsCheckedAndKeepsItsStateWhileHidden)
{
    // 表示 stands between ファイル and ヘルプ, with グラフ on Ctrl+G.
    const QList<QAction*> menus = form->menuBar()->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->menu(), form->fileMenu);
    EXPECT_EQ(menus[1]->menu(), form->viewMenu);
    EXPECT_EQ(menus[2]->menu(), form->helpMenu);
    EXPECT_EQ(form->viewMenu->title(), QStringLiteral("表示(&V)"));
    EXPECT_EQ(form->plotAction->text(), QStringLiteral("グラフ(&G)"));
    EXPECT_EQ(form->plotAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));

    OpenData(Write("test.csv", data.Bytes()));
    form->channelGrid->setCurrentCell(1, 0);
    form->OnChannelGridClick();
    ShowPlot();
    PlotWindow* window = form->plotWindow;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("グラフ"));
    EXPECT_EQ(Listed(),
        (QStringList { QStringLiteral("1: 経過時間 [s]"), QStringLiteral("2: 載荷点荷重 [kN]"),
            QStringLiteral("3: 載荷点変位 [mm]") }));
    EXPECT_EQ(CheckedTexts(), QStringList { QStringLiteral("2: 載荷点荷重 [kN]") });
    ASSERT_EQ(Picture().curves.size(), 1u);
    // The legend names the series as the list does, with its identity.
    EXPECT_EQ(Picture().curves[0].name, QStringLiteral("2: 載荷点荷重 [kN]"));
    EXPECT_EQ(Picture().xTitle, QStringLiteral("行番号"));
    EXPECT_EQ(Picture().yTitle, QStringLiteral("載荷点荷重 [kN]"));
    EXPECT_EQ(Values(Picture().curves[0].y), data.load);

    // Closed and opened again: the same window, the user's choice kept
    // (the main window's marks count only while nothing is checked).
    Check(QStringLiteral("3"));
    WaitForReads();
    window->close();
    EXPECT_FALSE(window->isVisible());
    form->OnShowPlot();
    EXPECT_EQ(form->plotWindow, window);
    EXPECT_TRUE(window->isVisible());
    WaitForReads();
    EXPECT_EQ(CheckedTexts().size(), 2);
    EXPECT_EQ(Picture().curves.size(), 2u);
}

TEST_F(PlotWindowTest, TheValuesDrawnAreTheValuesReadAndTheReadoutNamesThem)
{
    OpenData(Write("test.csv", data.Bytes()));
    ShowPlot();
    EXPECT_TRUE(Picture().curves.empty());
    EXPECT_EQ(Plot().readoutLabel->text(), QStringLiteral("表示する系列をチェックしてください"));
    Check(QStringLiteral("2"));
    Check(QStringLiteral("3"));
    WaitForReads();
    ASSERT_EQ(Picture().curves.size(), 2u);
    EXPECT_EQ(Values(Picture().curves[0].y), data.load);
    EXPECT_EQ(Values(Picture().curves[1].y), data.displacement);
    EXPECT_EQ(Picture().yTitle, QStringLiteral("[kN, mm]"));

    // Pointing at a drawn point names its row and value: the top of a
    // load peak (row 11 holds the first cycle's highest load).
    WaitForPicture();
    const std::size_t row = 10;
    const QPointF at = View().ToWidget(QPointF(row + 1, data.load[row]));
    EXPECT_EQ(View().ReadoutAt(at.toPoint()),
        QStringLiteral("行 11　2: 載荷点荷重 [kN] = %1").arg(static_cast<double>(data.load[row])));
    // Far from every curve: nothing to name.
    EXPECT_TRUE(View().ReadoutAt(QPoint(1, 1)).isEmpty());

    // Against elapsed time, the readout also gives the x of the row.
    ChooseX(QStringLiteral("1:"));
    WaitForReads();
    WaitForPicture();
    EXPECT_EQ(Values(Picture().x), data.time);
    const QPointF timed = View().ToWidget(QPointF(data.time[row], data.load[row]));
    EXPECT_EQ(View().ReadoutAt(timed.toPoint()),
        QStringLiteral("行 11　経過時間 [s] = 5　2: 載荷点荷重 [kN] = %1")
            .arg(static_cast<double>(data.load[row])));
}

TEST_F(PlotWindowTest, ModesSwitchWithoutReadingAgainAndXYDrawsOnlyTheChosenRows)
{
    OpenData(Write("test.csv", data.Bytes()));
    ShowPlot();
    Check(QStringLiteral("2"));
    WaitForReads();

    QSignalSpy reads(&Plot(), &PlotWindow::ReadFinished);
    Plot().xyModeButton->setChecked(true);
    // X-Y starts against the first series not drawn, the time here; the
    // user picks the displacement, which is read once.
    EXPECT_TRUE(Plot().xCombo->currentText().startsWith(QStringLiteral("1:")));
    EXPECT_EQ(Plot().xCombo->findText(QStringLiteral("行番号")), -1);
    ChooseX(QStringLiteral("3:"));
    WaitForReads();
    EXPECT_EQ(Picture().mode, PlotMode::XY);
    EXPECT_EQ(Picture().xTitle, QStringLiteral("載荷点変位 [mm]"));
    EXPECT_EQ(Values(Picture().x), data.displacement);
    ASSERT_EQ(Picture().curves.size(), 1u);
    EXPECT_EQ(Values(Picture().curves[0].y), data.load);
    const int readsAfterX = static_cast<int>(reads.count());

    // Back and forth: no read, the time plot against the row number again.
    Plot().timeModeButton->setChecked(true);
    EXPECT_FALSE(Plot().Reading());
    EXPECT_EQ(Picture().mode, PlotMode::TimeSeries);
    EXPECT_TRUE(Picture().x.empty());
    EXPECT_EQ(Plot().xCombo->currentText(), QStringLiteral("行番号"));
    Plot().xyModeButton->setChecked(true);
    EXPECT_FALSE(Plot().Reading());
    EXPECT_TRUE(Plot().xCombo->currentText().startsWith(QStringLiteral("3:")));
    EXPECT_EQ(reads.count(), readsAfterX);

    // One cycle: rows 41 to 80 only; the equal aspect option reaches the picture.
    EXPECT_EQ(Plot().firstRowBox->value(), 1);
    EXPECT_EQ(Plot().lastRowBox->value(), 200);
    Plot().firstRowBox->setValue(41);
    Plot().lastRowBox->setValue(80);
    EXPECT_EQ(Picture().firstRow, 40u);
    EXPECT_EQ(Picture().endRow, 80u);
    Plot().equalAspectBox->setChecked(true);
    EXPECT_TRUE(Picture().equalAspect);
    Plot().allRowsButton->click();
    EXPECT_EQ(Picture().firstRow, 0u);
    EXPECT_EQ(Picture().endRow, 200u);
}

TEST_F(PlotWindowTest, ZoomingTheTimePlotSetsTheRowsOfTheXYPlot)
{
    OpenData(Write("test.csv", data.Bytes()));
    ShowPlot();
    Check(QStringLiteral("2"));
    WaitForReads();
    EXPECT_FALSE(Plot().rangeFromTimeButton->isEnabled());
    View().SetView(DataRect { 40.5, 80.2, -10, 40 });

    Plot().xyModeButton->setChecked(true);
    ChooseX(QStringLiteral("3:"));
    WaitForReads();
    ASSERT_TRUE(Plot().rangeFromTimeButton->isEnabled());
    Plot().rangeFromTimeButton->click();
    EXPECT_EQ(Plot().firstRowBox->value(), 41);
    EXPECT_EQ(Plot().lastRowBox->value(), 80);
    EXPECT_EQ(Picture().firstRow, 40u);
    EXPECT_EQ(Picture().endRow, 80u);

    // Against elapsed time, the rows whose time the zoomed plot shows.
    Plot().timeModeButton->setChecked(true);
    ChooseX(QStringLiteral("1:"));
    WaitForReads();
    View().SetView(DataRect { 10.0, 19.9, -10, 40 });
    Plot().xyModeButton->setChecked(true);
    Plot().rangeFromTimeButton->click();
    EXPECT_EQ(Plot().firstRowBox->value(), 21); // time 10.0
    EXPECT_EQ(Plot().lastRowBox->value(), 40); // time 19.5
}

TEST_F(PlotWindowTest, TheMouseZoomsPansAndResets)
{
    OpenData(Write("test.csv", data.Bytes()));
    ShowPlot();
    Check(QStringLiteral("2"));
    WaitForReads();
    ASSERT_FALSE(Picture().view.has_value());
    const DataRect whole = View().ShownRect();
    const QRect area = quillon::plot::PlotArea(Picture(), View().size());

    // The wheel zooms about the pointer: the data point under it stays put.
    const QPointF pointer = area.center();
    const QPointF before = View().ToData(pointer);
    QWheelEvent wheel(pointer, View().mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&View(), &wheel);
    ASSERT_TRUE(Picture().view.has_value());
    const DataRect zoomed = View().ShownRect();
    EXPECT_LT(zoomed.xMax - zoomed.xMin, whole.xMax - whole.xMin);
    EXPECT_NEAR(View().ToData(pointer).x(), before.x(), 1e-9 * (whole.xMax - whole.xMin));
    EXPECT_NEAR(View().ToData(pointer).y(), before.y(), 1e-9 * (whole.yMax - whole.yMin));

    // A left drag shows the dragged rectangle.
    const QPointF from = area.topLeft() + QPointF(40, 30);
    const QPointF to = area.topLeft() + QPointF(140, 110);
    const QPointF a = View().ToData(from);
    const QPointF b = View().ToData(to);
    Drag(from, to, Qt::LeftButton);
    const DataRect dragged = View().ShownRect();
    EXPECT_DOUBLE_EQ(dragged.xMin, a.x());
    EXPECT_DOUBLE_EQ(dragged.xMax, b.x());
    EXPECT_DOUBLE_EQ(dragged.yMin, b.y());
    EXPECT_DOUBLE_EQ(dragged.yMax, a.y());

    // A flat drag picks a stretch of rows at the same height.
    Drag(area.topLeft() + QPointF(10, 50), area.topLeft() + QPointF(60, 51), Qt::LeftButton);
    EXPECT_EQ(View().ShownRect().yMin, dragged.yMin);
    EXPECT_EQ(View().ShownRect().yMax, dragged.yMax);
    EXPECT_LT(View().ShownRect().xMax - View().ShownRect().xMin, dragged.xMax - dragged.xMin);

    // A right drag moves the view with the pointer; so does a middle drag.
    for (const Qt::MouseButton button : { Qt::RightButton, Qt::MiddleButton }) {
        const DataRect start = View().ShownRect();
        const QPointF grab = area.center();
        const QPointF held = View().ToData(grab);
        Drag(grab, grab + QPointF(50, -20), button);
        const DataRect moved = View().ShownRect();
        EXPECT_DOUBLE_EQ(moved.xMax - moved.xMin, start.xMax - start.xMin);
        EXPECT_NEAR(View().ToData(grab + QPointF(50, -20)).x(), held.x(), 1e-9 * (start.xMax - start.xMin));
        EXPECT_NEAR(View().ToData(grab + QPointF(50, -20)).y(), held.y(), 1e-9 * (start.yMax - start.yMin));
    }

    // A double click shows everything again.
    Mouse(QEvent::MouseButtonDblClick, area.center(), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, area.center(), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(Picture().view.has_value());
    EXPECT_DOUBLE_EQ(View().ShownRect().xMin, whole.xMin);
    EXPECT_DOUBLE_EQ(View().ShownRect().xMax, whole.xMax);
}

// A value the arrays cannot hold does not vanish without a word: the line
// under the plot says how many points are not drawn and why.
TEST_F(PlotWindowTest, PointsBeyondSinglePrecisionAreCountedUnderThePlot)
{
    std::string bytes = data.Bytes();
    bytes += "100.5,1e308,3\r\n101,-2e39,4\r\n";
    OpenData(Write("test.csv", bytes));
    ShowPlot();
    Check(QStringLiteral("3"));
    WaitForReads();
    EXPECT_TRUE(Plot().undrawnLabel->isHidden());
    Check(QStringLiteral("2"));
    WaitForReads();
    EXPECT_FALSE(Plot().undrawnLabel->isHidden());
    EXPECT_EQ(Plot().undrawnLabel->text(),
        QStringLiteral("単精度の範囲（±3.4e+38）を超える値の 2 点は描いていません"));

    // X-Y of the rows before them: every point drawn, nothing said.
    Plot().xyModeButton->setChecked(true);
    ChooseX(QStringLiteral("3:"));
    WaitForReads();
    Plot().lastRowBox->setValue(200);
    EXPECT_TRUE(Plot().undrawnLabel->isHidden());
}

// The readout names the point under the pointer after a zoom, without
// waiting for the mouse to move.
TEST_F(PlotWindowTest, TheReadoutFollowsAZoomWithoutAMove)
{
    OpenData(Write("test.csv", data.Bytes()));
    ShowPlot();
    Check(QStringLiteral("2"));
    WaitForReads();
    // Ten pixels right of the first cycle's highest load (row 11).
    const QPointF peak = View().ToWidget(QPointF(11, data.load[10]));
    const QPointF pointer = peak + QPointF(10, 0);
    // Pointed at before the picture is drawn, the point is named once it is.
    Mouse(QEvent::MouseMove, pointer, Qt::NoButton, Qt::NoButton);
    WaitForPicture();
    QCoreApplication::processEvents();
    const QString before = Plot().readoutLabel->text();
    EXPECT_TRUE(before.startsWith(QStringLiteral("行 11"))) << before.toStdString();

    // Zoomed in about the pointer, the point is thirty pixels away and
    // further than the readout reaches.
    QWheelEvent wheel(pointer, View().mapToGlobal(pointer), QPoint(), QPoint(0, 5 * 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&View(), &wheel);
    WaitForPicture();
    QCoreApplication::processEvents();
    const QString after = Plot().readoutLabel->text();
    EXPECT_NE(after, before);
    const QString fresh = View().ReadoutAt(pointer.toPoint());
    const QString hint = QStringLiteral(
        "ホイール：拡大・縮小　左ドラッグ：範囲を拡大　右ドラッグ：移動　ダブルクリック：全体");
    EXPECT_EQ(after, fresh.isEmpty() ? hint : fresh);
}

// What the window shows is the picture it saves, after every zoom too (the
// view keeps its last painting for the pointer's marker and must not show
// it after the view has changed).
TEST_F(PlotWindowTest, TheViewShowsThePictureItSavesAfterEveryChange)
{
    OpenData(Write("test.csv", data.Bytes()));
    ShowPlot();
    Check(QStringLiteral("2"));
    WaitForReads();
    const auto shown = [this] {
        WaitForPicture();
        return View().grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto saved = [this] {
        return quillon::plot::RenderImage(Picture(), View().size()).convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(shown(), saved());
    const QImage whole = shown();

    View().SetView(DataRect { 50, 120, -5, 20 });
    EXPECT_NE(shown(), whole);
    EXPECT_EQ(shown(), saved());

    Check(QStringLiteral("3"));
    WaitForReads();
    EXPECT_EQ(shown(), saved());
}

// Until the picture of a new view is drawn, the view shows the last one
// moved to where the new view puts it: a pan of forty pixels shows the
// curves forty pixels along at once, and the strip uncovered empty.
TEST_F(PlotWindowTest, WhileANewViewIsDrawnTheLastPictureIsShownMovedToIt)
{
    OpenData(Write("test.csv", data.Bytes()));
    ShowPlot();
    Check(QStringLiteral("2"));
    WaitForReads();
    View().SetView(DataRect { 20, 120, -30, 30 });
    WaitForPicture();
    const QImage before = View().grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area = quillon::plot::PlotArea(Picture(), View().size());
    const DataRect shown = View().ShownRect();
    const int shift = 40;
    const double dx = shift * (shown.xMax - shown.xMin) / area.width();

    View().SetView(DataRect { shown.xMin - dx, shown.xMax - dx, shown.yMin, shown.yMax });
    // Painted before the drawing thread can hand anything back: what the
    // event loop has not delivered cannot be shown.
    ASSERT_FALSE(View().Current());
    const QImage moving = View().grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(quillon::plot::PlotArea(Picture(), View().size()), area);
    int curvePixels = 0;
    int differing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb now = moving.pixel(x, y);
            if (x < area.left() + shift) {
                EXPECT_EQ(now, qRgb(255, 255, 255)) << x << "," << y;
                continue;
            }
            const QRgb was = before.pixel(x - shift, y);
            if (was != qRgb(255, 255, 255))
                ++curvePixels;
            const int diff = std::max({ std::abs(qRed(now) - qRed(was)), std::abs(qGreen(now) - qGreen(was)),
                std::abs(qBlue(now) - qBlue(was)) });
            if (diff > 8)
                ++differing;
        }
    }
    EXPECT_GT(curvePixels, 100);
    EXPECT_EQ(differing, 0);

    // And then the picture of the new view itself.
    WaitForPicture();
    EXPECT_EQ(View().grab().toImage().convertToFormat(QImage::Format_RGB32),
        quillon::plot::RenderImage(Picture(), View().size()).convertToFormat(QImage::Format_RGB32));
}

// A picture is saved beside the window, which keeps answering: meanwhile
// the save and copy buttons wait, and a second save is not begun; the
// window then says where the picture went, and the buttons come back.
TEST_F(PlotWindowTest, APictureIsSavedBesideTheWindowAndOneAtATime)
{
    OpenData(Write("test.csv", data.Bytes()));
    ShowPlot();
    Check(QStringLiteral("2"));
    WaitForReads();
    Plot().widthBox->setValue(4000);
    Plot().heightBox->setValue(3000);
    seam.saveAnswers.push_back(Q(dir / "big.png"));
    seam.saveAnswers.push_back(Q(dir / "second.png"));
    Plot().OnSavePicture();
    // Nothing the drawing thread hands back is taken before the event loop
    // runs again.
    ASSERT_TRUE(Plot().MakingPicture());
    EXPECT_FALSE(Plot().saveButton->isEnabled());
    EXPECT_FALSE(Plot().copyButton->isEnabled());
    EXPECT_TRUE(Plot().readoutLabel->text().endsWith(QStringLiteral("を保存しています…")));
    Plot().OnSavePicture();
    Plot().OnCopyPicture();
    EXPECT_EQ(seam.saveRequests.size(), 1u);

    MakePicture([](PlotWindow&) {});
    EXPECT_TRUE(Plot().saveButton->isEnabled());
    EXPECT_TRUE(Plot().copyButton->isEnabled());
    EXPECT_TRUE(Plot().readoutLabel->text().endsWith(QStringLiteral("を保存しました")));
    EXPECT_EQ(QImage(Q(dir / "big.png")).size(), QSize(4000, 3000));
    EXPECT_FALSE(std::filesystem::exists(dir / "second.png"));
    EXPECT_TRUE(seam.warnings.empty());
}

TEST_F(PlotWindowTest, ThePictureIsSavedAsPngAndSvgAtTheChosenSizeAndCopied)
{
    OpenData(Write("test.csv", data.Bytes()));
    ShowPlot();
    Check(QStringLiteral("2"));
    WaitForReads();

    // Size left at "表示と同じ": the plot's size on the screen.
    EXPECT_EQ(Plot().PictureSize(), View().size());
    seam.saveAnswers.push_back(Q(dir / "view.png"));
    SavePicture();
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(seam.saveRequests.back().filter, QStringLiteral("PNG画像(*.png);;SVG画像(*.svg)"));
    EXPECT_EQ(QImage(Q(dir / "view.png")).size(), View().size());

    Plot().widthBox->setValue(640);
    Plot().heightBox->setValue(480);
    seam.saveAnswers.push_back(Q(dir / "loops.PNG"));
    SavePicture();
    const QImage saved(Q(dir / "loops.PNG"));
    EXPECT_EQ(saved.size(), QSize(640, 480));
    EXPECT_EQ(saved, quillon::plot::RenderImage(Picture(), QSize(640, 480)).convertToFormat(saved.format()));

    seam.saveAnswers.push_back(Q(dir / "loops.svg"));
    SavePicture();
    const std::string svg = ReadFileBytes(dir / "loops.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("640"), std::string::npos);

    // A name without a picture's extension becomes a PNG; an existing file
    // of that longer name is replaced only when the user says so.
    WriteFileBytes(dir / "report.png", "keep");
    seam.saveAnswers.push_back(Q(dir / "report"));
    seam.questionAnswers.push_back(false);
    SavePicture();
    ASSERT_EQ(seam.questions.size(), 1u);
    EXPECT_EQ(seam.questions[0].text, QStringLiteral("report.png は既に存在します。\n置き換えますか？"));
    EXPECT_EQ(ReadFileBytes(dir / "report.png"), "keep");
    seam.saveAnswers.push_back(Q(dir / "report"));
    seam.questionAnswers.push_back(true);
    SavePicture();
    EXPECT_EQ(QImage(Q(dir / "report.png")).size(), QSize(640, 480));
    EXPECT_FALSE(std::filesystem::exists(dir / "report"));
    EXPECT_TRUE(seam.warnings.empty());

    // Copied: the same picture on the clipboard.
    CopyPicture();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(640, 480));
}

#ifdef QUILLON_CLI
// The same choice at the same size is the same picture, saved from the
// window or drawn by "quillon-cli plot": its legend entries, the y axis of
// two units and the name of a channel that has none.
TEST_F(PlotWindowTest, TheWindowSavesThePictureTheCommandLineDraws)
{
    std::string bytes = "1CH,2CH,3CH\r\n" + Sjis("経過時間,,載荷点変位") + "\r\n,,\r\ns,kN,mm\r\n";
    for (std::size_t i = 0; i < data.time.size(); ++i)
        bytes += QStringLiteral("%1,%2,%3\r\n")
                     .arg(data.time[i], 0, 'f', 3)
                     .arg(data.load[i], 0, 'f', 3)
                     .arg(data.displacement[i], 0, 'f', 3)
                     .toStdString();
    const std::filesystem::path source = Write("unnamed.csv", bytes);
    OpenData(source);
    ShowPlot();
    Check(QStringLiteral("2"));
    Check(QStringLiteral("3"));
    WaitForReads();
    ASSERT_EQ(CheckedTexts(),
        (QStringList { QStringLiteral("2: 2CH [kN]"), QStringLiteral("3: 載荷点変位 [mm]") }));
    EXPECT_EQ(Picture().yTitle, QStringLiteral("[kN, mm]"));
    Plot().widthBox->setValue(500);
    Plot().heightBox->setValue(320);
    seam.saveAnswers.push_back(Q(dir / "window.png"));
    SavePicture();
    ASSERT_TRUE(seam.warnings.empty());

    QProcess cli;
    cli.start(QStringLiteral(QUILLON_CLI),
        { QStringLiteral("plot"), Q(source), Q(dir / "cli.png"), QStringLiteral("--y"), QStringLiteral("2,3"),
            QStringLiteral("--size"), QStringLiteral("500x320") });
    ASSERT_TRUE(cli.waitForFinished(60'000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    const QImage window(Q(dir / "window.png"));
    const QImage commandLine(Q(dir / "cli.png"));
    ASSERT_EQ(window.size(), QSize(500, 320));
    EXPECT_EQ(
        commandLine.convertToFormat(QImage::Format_RGB32), window.convertToFormat(QImage::Format_RGB32));
}
#endif

TEST_F(PlotWindowTest, ASaveThatCannotBeWrittenSaysSoAndNeverReplacesTheDataFile)
{
    // A data file whose name ends in ".png": the picture must not replace it.
    const std::filesystem::path source = Write("odd.png", data.Bytes());
    Open(source);
    seam.ClearRecords();
    ShowPlot();
    Check(QStringLiteral("2"));
    WaitForReads();

    seam.saveAnswers.push_back(Q(source));
    SavePicture();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::SourceOverwrite()) });
    EXPECT_EQ(ReadFileBytes(source), data.Bytes());

    seam.ClearRecords();
    const std::filesystem::path missing = dir / "no-such-folder" / "plot.png";
    seam.saveAnswers.push_back(Q(missing));
    SavePicture();
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::OutputWriteFailed(missing)) });
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));

    // Nothing drawn: nothing to save or copy.
    Check(QStringLiteral("2"), false);
    EXPECT_FALSE(Plot().saveButton->isEnabled());
    EXPECT_FALSE(Plot().copyButton->isEnabled());
}

TEST_F(PlotWindowTest, AnotherDataFileOrConfigurationReplacesWhatIsListedAndDrawn)
{
    OpenData(Write("first.csv", data.Bytes()));
    LoadConfiguration(
        Write("first.txt", Sjis("構成ファイル\r\nメモ\r\nC,2,荷重（反転）\r\nV,+,2,+,3,0,/,1,和,kN\r\n")));
    ASSERT_TRUE(seam.warnings.empty());
    ShowPlot();
    EXPECT_EQ(Listed().mid(3),
        (QStringList { QStringLiteral("F1: 荷重（反転） [kN]"), QStringLiteral("F2: 和 [kN]") }));
    Check(QStringLiteral("2"));
    Check(QStringLiteral("F1"));
    WaitForReads();
    ASSERT_EQ(Picture().curves.size(), 2u);
    // The formula row's values are the converted export's.
    for (std::size_t i = 0; i < data.load.size(); ++i)
        ASSERT_EQ(Picture().curves[1].y[i], -data.load[i]) << i;

    // Another file of the same channels: the choice stays, the values are the new file's.
    LoadTest second(120, 24);
    for (float& value : second.load)
        value += 100;
    OpenData(Write("second.csv", second.Bytes()));
    WaitForReads();
    EXPECT_EQ(CheckedTexts(),
        (QStringList { QStringLiteral("2: 載荷点荷重 [kN]"), QStringLiteral("F1: 荷重（反転） [kN]") }));
    ASSERT_EQ(Picture().curves.size(), 2u);
    EXPECT_EQ(Values(Picture().curves[0].y), second.load);
    EXPECT_EQ(Picture().curves[1].y.size(), 120u);
    EXPECT_EQ(Picture().curves[1].y[0], -second.load[0]);
    EXPECT_EQ(Plot().lastRowBox->value(), 120);

    // Another configuration: its rows replace the old ones; a chosen row it
    // lacks is no longer drawn, the channels are not read again.
    QSignalSpy reads(&Plot(), &PlotWindow::ReadFinished);
    LoadConfiguration(Write("second.txt", Sjis("構成ファイル\r\nメモ\r\nT,3\r\n")));
    WaitForReads();
    EXPECT_EQ(Listed().mid(3), QStringList { QStringLiteral("F1: 載荷点変位 [mm]") });
    EXPECT_EQ(CheckedTexts(),
        (QStringList { QStringLiteral("2: 載荷点荷重 [kN]"), QStringLiteral("F1: 載荷点変位 [mm]") }));
    ASSERT_EQ(Picture().curves.size(), 2u);
    EXPECT_EQ(Values(Picture().curves[1].y), second.displacement);

    // A file with fewer channels: what it lacks is gone from list and plot.
    OpenData(Write("one.csv", "1CH\r\n" + Sjis("荷重") + "\r\n\r\nkN\r\n1.5\r\n2.5\r\n"));
    WaitForReads();
    EXPECT_EQ(
        Listed(), (QStringList { QStringLiteral("1: 荷重 [kN]"), QStringLiteral("F1: 載荷点変位 [mm]") }));
    // The configuration's row names channel 3, which this file lacks: the
    // read is refused with the conversion's message and the row unchecked.
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::ChannelError()) });
    EXPECT_TRUE(CheckedTexts().isEmpty());
    EXPECT_TRUE(Picture().curves.empty());
}

TEST_F(PlotWindowTest, AReadIsCancelledByItsButtonByClosingTheWindowAndByAnotherFile)
{
    // Large enough that a read is still running when the cancel comes.
    const LoadTest large(400000);
    const std::filesystem::path big = Write("large.csv", large.Bytes());
    const std::filesystem::path small = Write("small.csv", data.Bytes());
    OpenData(big);
    form->channelGrid->setCurrentCell(1, 0);
    form->OnChannelGridClick();

    struct Case {
        const char* name;
        std::function<void()> cancel;
    };
    const Case cases[] = {
        { "cancel button", [this] { Plot().cancelButton->click(); } },
        { "window closed", [this] { Plot().close(); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->OnShowPlot();
        ASSERT_TRUE(Plot().Reading());
        EXPECT_TRUE(Plot().cancelButton->isVisible());
        c.cancel();
        WaitForReads();
        EXPECT_TRUE(Picture().curves.empty());
        EXPECT_FALSE(Plot().cancelButton->isVisibleTo(&Plot()));
    }
    EXPECT_EQ(Plot().readoutLabel->text(), QStringLiteral("読み込みを取り消しました"));

    // Another file opened while the large one is read: the plot shows the
    // new file's values, never the old one's.
    form->OnShowPlot();
    ASSERT_TRUE(Plot().Reading());
    OpenData(small);
    WaitForReads();
    Check(QStringLiteral("2"));
    WaitForReads();
    ASSERT_EQ(Picture().curves.size(), 1u);
    EXPECT_EQ(Values(Picture().curves[0].y), data.load);
    EXPECT_TRUE(seam.warnings.empty());
}

// An elastic-perfectly-plastic spring (10 kN/mm, yielding at 100 kN) taken
// twice through +-40 mm in 1 mm steps: load (kN) and displacement (mm).
struct SpringTest {
    std::vector<float> load, displacement;

    SpringTest()
    {
        double offset = 0; // the plastic part of the displacement
        const auto step = [&](double x) {
            double y = 10 * (x - offset);
            if (y > 100) {
                offset = x - 10;
                y = 100;
            } else if (y < -100) {
                offset = x + 10;
                y = -100;
            }
            displacement.push_back(static_cast<float>(x));
            load.push_back(static_cast<float>(y));
        };
        step(0);
        for (int cycle = 0; cycle < 2; ++cycle) {
            for (int x = 1; x <= 40; ++x)
                step(x);
            for (int x = 39; x >= -40; --x)
                step(x);
            for (int x = -39; x <= 0; ++x)
                step(x);
        }
    }

    std::string Bytes() const
    {
        std::string bytes = "1CH,2CH\r\n" + Sjis("載荷点荷重,載荷点変位") + "\r\n,\r\nkN,mm\r\n";
        for (std::size_t i = 0; i < load.size(); ++i)
            bytes += QStringLiteral("%1,%2\r\n")
                         .arg(load[i], 0, 'f', 1)
                         .arg(displacement[i], 0, 'f', 1)
                         .toStdString();
        return bytes;
    }
};

// The loop panel analyses what the X-Y plot shows, draws its results over the
// loops, and saves and copies the bytes the command line writes.
TEST_F(PlotWindowTest, TheLoopPanelAnalysesTheLoopsShownAndWritesWhatTheCommandLineWrites)
{
    const SpringTest spring;
    const std::filesystem::path source = Write("spring.csv", spring.Bytes());
    OpenData(source);
    ShowPlot();
    Check(QStringLiteral("1"));
    Plot().xyModeButton->setChecked(true);
    ChooseX(QStringLiteral("2:"));
    WaitForReads();
    LoopPanel& panel = *Plot().loopPanel;
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(Picture().overlays.empty()) << "the panel is off until switched on";

    const auto waitForAnalysis = [&] {
        for (int i = 0; i < 500 && panel.Analysing(); ++i)
            QTest::qWait(10);
        QCoreApplication::processEvents();
        ASSERT_FALSE(panel.Analysing());
    };
    panel.setChecked(true);
    waitForAnalysis();
    ASSERT_EQ(panel.cycleTable->rowCount(), 2);
    const auto cell = [&](int row, int column) { return panel.cycleTable->item(row, column)->text(); };
    // The second cycle of the worked example: rows 161 to 321, E = 12,000
    // kN mm, secant stiffness 2.5, residual deformation +-30, h = 0.477465.
    EXPECT_EQ(cell(1, 0), QStringLiteral("2"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("161"));
    EXPECT_EQ(cell(1, 2), QStringLiteral("321"));
    EXPECT_EQ(cell(1, 7), QStringLiteral("2.500000"));
    EXPECT_EQ(cell(1, 8), QStringLiteral("30.000000"));
    EXPECT_EQ(cell(1, 9), QStringLiteral("-30.000000"));
    EXPECT_EQ(cell(1, 10), QStringLiteral("12000.000000"));
    EXPECT_EQ(cell(1, 12), QStringLiteral("0.477465"));
    EXPECT_EQ(panel.statusLabel->text(), QStringLiteral("2 サイクル（帯幅 0.4）"));
    EXPECT_EQ(panel.evaluationTable->item(0, 0)->text(), QStringLiteral("100.000000"));
    EXPECT_EQ(panel.evaluationTable->item(0, 1)->text(), QStringLiteral("-100.000000"));

    // Drawn over the loops: the envelope, the EEEP lines and the peaks; a
    // cycle picked in the table is drawn again over its rows.
    const auto kinds = [&] {
        std::vector<quillon::plot::PlotOverlay::Kind> kinds;
        for (const auto& overlay : Picture().overlays)
            kinds.push_back(overlay.kind);
        return kinds;
    };
    using Kind = quillon::plot::PlotOverlay::Kind;
    EXPECT_EQ(kinds(), (std::vector<Kind> { Kind::Line, Kind::Dashed, Kind::Markers }));
    panel.cycleTable->selectRow(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(kinds(), (std::vector<Kind> { Kind::Rows, Kind::Line, Kind::Dashed, Kind::Markers }));
    EXPECT_EQ(Picture().overlays[0].firstRow, 160u);
    EXPECT_EQ(Picture().overlays[0].endRow, 321u);
    EXPECT_EQ(Picture().overlays[3].points.size(), 4u);
    panel.envelopeBox->setChecked(false);
    panel.peaksBox->setChecked(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(kinds(), (std::vector<Kind> { Kind::Rows, Kind::Dashed }));

    // Saved and copied: the core's bytes for these rows and units, which
    // quillon-cli loops writes too. A name without an extension gets ".csv".
    const quillon::LoopAnalysis expected = quillon::AnalyseLoops(spring.displacement, spring.load);
    const quillon::LoopUnits units { "mm", "kN" };
    seam.saveAnswers.push_back(QString::fromStdString((dir / "cycles").string()));
    panel.saveTableButton->click();
    EXPECT_EQ(ReadFileBytes(dir / "cycles.csv"), quillon::CycleTableFile(expected, units));
    seam.saveAnswers.push_back(QString::fromStdString((dir / "envelope.csv").string()));
    panel.saveEnvelopeButton->click();
    EXPECT_EQ(ReadFileBytes(dir / "envelope.csv"), quillon::EnvelopeFile(expected, units));
    panel.copyTableButton->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), quillon::CycleTableText(expected, units));
    EXPECT_TRUE(seam.warnings.empty());

#ifdef QUILLON_HAVE_EXCEL
    // The table saved as an Excel workbook (read back in the command line's
    // tests, which write the same workbook): a zip file, nothing left beside.
    seam.saveAnswers.push_back(QString::fromStdString((dir / "report.xlsx").string()));
    panel.saveTableButton->click();
    EXPECT_TRUE(seam.warnings.empty());
    ASSERT_TRUE(std::filesystem::exists(dir / "report.xlsx"));
    EXPECT_EQ(ReadFileBytes(dir / "report.xlsx").substr(0, 4), std::string("PK\x03\x04"));
    EXPECT_EQ(seam.saveRequests.back().filter,
        QStringLiteral("CSVファイル(*.csv);;Excelブック(*.xlsx);;すべて(*.*)"));
#endif

    // The data file itself is never an output.
    seam.saveAnswers.push_back(QString::fromStdString(source.string()));
    panel.saveTableButton->click();
    ASSERT_EQ(seam.warnings.size(), 1u);
    EXPECT_EQ(seam.warnings.front().text.toStdString(), quillon::messages::SourceOverwrite().text);
    EXPECT_EQ(ReadFileBytes(source), spring.Bytes());

    // A row range: one cycle, its rows numbered as the file numbers them.
    Plot().firstRowBox->setValue(161);
    Plot().lastRowBox->setValue(321);
    waitForAnalysis();
    ASSERT_EQ(panel.cycleTable->rowCount(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("161"));
    EXPECT_EQ(cell(0, 10), QStringLiteral("12000.000000"));

    // A band the user types; an analysis cancelled keeps the results shown.
    panel.bandEdit->setText(QStringLiteral("2"));
    emit panel.bandEdit->editingFinished();
    EXPECT_TRUE(panel.Analysing());
    Plot().cancelButton->click();
    waitForAnalysis();
    EXPECT_EQ(panel.statusLabel->text(), QStringLiteral("解析を取り消しました"));
    EXPECT_EQ(panel.cycleTable->rowCount(), 1);
    panel.bandEdit->setText(QStringLiteral("2"));
    emit panel.bandEdit->editingFinished();
    waitForAnalysis();
    EXPECT_EQ(panel.statusLabel->text(), QStringLiteral("1 サイクル（帯幅 2）"));

    // Switched off: nothing drawn over the loops; the time plot has no panel.
    panel.setChecked(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Picture().overlays.empty());
    Plot().timeModeButton->setChecked(true);
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
} // namespace quillon::ui::test
