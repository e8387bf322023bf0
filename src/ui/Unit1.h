// The main window: channel selection on the left (the channel grid, open,
// set-all, clear-all and save-selection), data conversion on the right (the
// formula grid, the configuration-file syntax, load and convert-and-save).
// The window holds the state of the whole run and leaves every rule about
// files, selections and formulas to the core; it asks, calls and shows.
#pragma once

#include "ChannelSelection.h"
#include "Configuration.h"
#include "DataFile.h"
#include "ExportResult.h"
#include "Messages.h"
#include "Progress.h"
#include "Seam.h"

#include "WindowLook.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <filesystem>
#include <functional>
#include <optional>

class QAction;
class QFrame;
class QMouseEvent;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QMenu;
class SeriesDialog;
class TVersion;
class THowTo;
class PlotWindow;

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(quillon::ui::Seam& seam, QWidget* parent = nullptr);
    ~TForm1() override;

    // The about and the usage window, created after this one.
    void SetSecondaryWindows(TVersion* version, THowTo* howTo);

    // Opens a file given by name (dropped on the window or named on the
    // command line): a configuration file (first field "構成ファイル") is
    // loaded like Button6Click, any other file is opened like Button2Click.
    void OpenFile(const QString& name);
    // The open command without its dialog. False when the file was refused.
    bool OpenDataFile(const QString& name);
    // The configuration-file command without its dialog.
    bool LoadConfigurationFile(const QString& name);

    // The client area as the layout has it; the window around it is this
    // with the platform's frame, caption, menu bar and status line.
    static constexpr QSize kClientSize { 1126, 696 };

    // Puts the window at its place with its size where the screen's
    // available area allows, otherwise wholly inside the area; where the
    // area is smaller than the window, the window takes the area and the
    // client area scrolls. The window is placed on its screen when created.
    void FitScreen(const QRect& available);

    // How long an export runs before its progress dialog appears.
    void SetProgressDelay(int milliseconds) { progressDelay_ = milliseconds; }

    // The state the window shows, for checks.
    const quillon::ChannelTable& Channels() const { return channels_; }
    const quillon::ChannelSelection& Selection() const { return selection_; }
    const quillon::FormulaTable& Formulas() const { return formulas_; }
    const std::filesystem::path& SourcePath() const { return sourcePath_; }
    // The batch dialog the last N10Click or N11Click opened, while it is open.
    SeriesDialog* SeriesWindow() const;

    // Controls, named as the user's manual and the tests know them.
    TClickLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    TClickLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* Label22 = nullptr; // the credit line
    QLabel* Label23 = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Label25 = nullptr;
    QLabel* Label26 = nullptr;
    QLabel* Label27 = nullptr;
    QLabel* Label28 = nullptr;
    QLabel* Label29 = nullptr;
    QLabel* Label30 = nullptr;
    QLabel* Label31 = nullptr;
    QLabel* Label32 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* Button6 = nullptr;
    QPushButton* Button7 = nullptr;
    QTableWidget* StringGrid1 = nullptr; // channel grid: row i is data column i
    QTableWidget* StringGrid2 = nullptr; // formula grid: row i is formula row i
    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QScrollArea* ClientScroll = nullptr; // around the client area, for small screens
    QMenu* File1 = nullptr; // "ファイル(&F)"
    QAction* N1 = nullptr; // 開く
    QMenu* N9 = nullptr; // 最近使ったファイル
    QAction* N2 = nullptr; // 保存
    QAction* N7 = nullptr; // 構成ファイルの読込, as Button6
    QAction* N8 = nullptr; // 変換保存, as Button7
    QAction* N10 = nullptr; // 一括変換...: a series of files converted
    QAction* N11 = nullptr; // 一括抽出...: the marked channels of a series of files
    QAction* N3 = nullptr; // 終了
    QMenu* N4 = nullptr; // "ヘルプ(&H)"
    QAction* N5 = nullptr; // バージョン情報
    QAction* N6 = nullptr; // 使い方
    QMenu* View1 = nullptr; // "表示(&V)"
    QAction* N12 = nullptr; // グラフ
    // The plot window, created with this one and kept while hidden; it
    // follows the data file and configuration loaded here.
    PlotWindow* PlotForm = nullptr;

public slots:
    void FormCreate();
    void Button1Click(); // quit
    void Button2Click(); // open a data file
    void Button3Click(); // save the marked channels
    void Button4Click(); // clear all marks
    void Button5Click(); // mark all channels
    void Button6Click(); // load a configuration file
    void Button7Click(); // convert and save
    void StringGrid1Click(); // marks or unmarks the current row
    void Label2Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void N5Click();
    void N7Click();
    void N8Click();
    void N6Click();
    void N12Click(); // shows the plot window
    void N10Click();
    void N11Click();
    void Image1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void ShowMessage(const quillon::Message& message);
    // The configuration and conversion commands enabled as the loaded files
    // allow, with a hint on a disabled one saying what to do first.
    void EnableCommands(bool configuration, bool conversion);
    void ShowMark(int row);
    // Marks or unmarks every row from `from` to `to` as `mark`, or refuses
    // (changing nothing) when that would pass the limit of 16.
    bool MarkRange(int from, int to, bool mark);
    void GridMouseEvent(const QMouseEvent& mouse);
    // The recent-files menu, most recent first.
    void ShowRecentFiles();
    void RecentFileClick(const QString& name);
    void ShowSaved(const std::filesystem::path& output, int channels);
    void ShowSelectedCount();
    // Opens the batch dialog (one at a time) for the given work.
    void OpenSeriesDialog(bool conversion);
    // The save dialog, the default extension, the refusal of the source's
    // own name and, when ".csv" was added, the question before replacing a
    // file of the longer name. Nothing for a cancel or a refusal.
    std::optional<std::filesystem::path> ChooseOutput(const quillon::ui::FileDialogRequest& request);
    // Runs an export behind a progress dialog that shows once the export has
    // taken longer than a moment; its cancel button stops the export.
    quillon::ExportResult RunExport(
        const QString& label, const std::function<quillon::ExportResult(const quillon::Progress&)>& run);

    quillon::ui::Seam& seam_;
    TVersion* version_ = nullptr;
    THowTo* howTo_ = nullptr;

    quillon::ChannelTable channels_;
    quillon::ChannelSelection selection_;
    std::filesystem::path sourcePath_; // the file Label2 names; both exports read it
    quillon::FormulaTable formulas_; // the last configuration load that completed
    // Its file: a series loads it again against each source's channels.
    std::filesystem::path configurationPath_;
    QPointer<SeriesDialog> seriesDialog_;

    int progressDelay_ = 500;
    bool exporting_ = false;

    // Marking by mouse: the row of the last click (the start of a Shift+click
    // range), and the row a press began on and the state a drag from it gives.
    int anchorRow_ = -1;
    int pressRow_ = -1;
    bool pressShift_ = false;
    bool dragging_ = false;
    bool dragMark_ = false;
    bool dragRefused_ = false;
};
