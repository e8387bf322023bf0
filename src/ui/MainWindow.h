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
#include "LoadedSource.h"
#include "Messages.h"
#include "Progress.h"
#include "Seam.h"

#include "WindowLook.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QFrame;
class QMouseEvent;
class QPushButton;
class QScrollArea;
class QTableWidget;
class QMenu;
class SeriesDialog;
class AboutWindow;
class UsageWindow;
class PlotWindow;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(quillon::ui::Seam& seam, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The about and the usage window, created after this one.
    void SetSecondaryWindows(AboutWindow* about, UsageWindow* usage);

    // Opens a file given by name (dropped on the window or named on the
    // command line): a configuration file (first field "構成ファイル") is
    // loaded like OnLoadConfiguration, any other file is opened like OnOpenData.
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
    // Shows the window and places it again, now that the platform may know
    // the window's real frame (on Windows it does once the window is shown).
    void ShowOnScreen();

    // How long an export runs before its progress dialog appears.
    void SetProgressDelay(int milliseconds) { progressDelay_ = milliseconds; }

    // The state the window shows, for checks.
    const quillon::LoadedSource& Source() const { return source_; }
    const quillon::ChannelTable& Channels() const { return source_.header.table; }
    const quillon::ChannelSelection& Selection() const { return selection_; }
    const quillon::FormulaTable& Formulas() const { return source_.formulas; }
    const std::filesystem::path& SourcePath() const { return source_.path; }
    // The batch dialog the last OnSeriesConversion or OnSeriesExtraction opened, while it is open.
    SeriesDialog* SeriesWindow() const;

    // The controls the window changes or the tests drive, named by their
    // role. The fixed texts (the syntax help, the captions) are placed from
    // a table and have object names only.
    ClickLabel* aboutPicture = nullptr; // opens the about window
    QLabel* titleLabel = nullptr;
    QLabel* selectionHeading = nullptr; // " チャンネル選択 "
    QLabel* conversionHeading = nullptr; // " データ換算 "
    QLabel* selectionHint = nullptr;
    ClickLabel* dataFileLabel = nullptr; // the loaded data file; a click opens another
    QLabel* channelCountLabel = nullptr;
    QLabel* selectedCountLabel = nullptr;
    QLabel* configurationFileLabel = nullptr;
    QLabel* configurationMemoLabel = nullptr;
    QLabel* convertedFileLabel = nullptr; // the last converted file written
    QLabel* creditLabel = nullptr;
    // What a save wrote, for a while, without a box to close.
    QLabel* statusLabel = nullptr;
    QPushButton* quitButton = nullptr;
    QPushButton* openDataButton = nullptr;
    QPushButton* saveSelectionButton = nullptr;
    QPushButton* clearAllButton = nullptr;
    QPushButton* markAllButton = nullptr;
    QPushButton* loadConfigurationButton = nullptr;
    QPushButton* convertButton = nullptr;
    QTableWidget* channelGrid = nullptr; // row i is data column i
    QTableWidget* formulaGrid = nullptr; // row i is formula row i
    QFrame* halvesDivider = nullptr;
    QFrame* headingsDivider = nullptr;
    QScrollArea* clientScroll = nullptr; // around the client area, for small screens
    QMenu* fileMenu = nullptr; // "ファイル(&F)"
    QMenu* recentFilesMenu = nullptr; // 最近使ったファイル
    QMenu* viewMenu = nullptr; // "表示(&V)"
    QMenu* helpMenu = nullptr; // "ヘルプ(&H)"

    // The commands: each is one action, shared by its menu entry and its
    // button, so that both are enabled together and run the same handler.
    QAction* openDataAction = nullptr; // 開く, データファイル
    QAction* saveSelectionAction = nullptr; // 保存, 選択保存
    QAction* loadConfigurationAction = nullptr; // 構成ファイルの読込, 構成ファイル
    QAction* convertAction = nullptr; // 変換保存
    QAction* seriesConversionAction = nullptr; // 一括変換...: a series of files converted
    QAction* seriesExtractionAction = nullptr; // 一括抽出...: the marked channels of a series of files
    QAction* quitAction = nullptr; // 終了
    QAction* plotAction = nullptr; // グラフ
    QAction* usageAction = nullptr; // 使い方
    QAction* aboutAction = nullptr; // バージョン情報, and the picture

    // The plot window, created with this one and kept while hidden; it
    // follows the data file and configuration loaded here.
    PlotWindow* plotWindow = nullptr;

public slots:
    void OnOpenData();
    void OnSaveSelection();
    void OnClearAll();
    void OnMarkAll();
    void OnLoadConfiguration();
    void OnConvert();
    void OnSeriesConversion();
    void OnSeriesExtraction();
    void OnShowPlot();
    void OnUsage();
    void OnAbout();
    void OnQuit();
    void OnChannelGridClick(); // marks or unmarks the current row

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildActions();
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
    // Every row's mark and the count, as the selection has them.
    void ShowMarks();
    void GridMouseEvent(const QMouseEvent& mouse);
    // The recent-files menu, most recent first.
    void ShowRecentFiles();
    void RecentFileClick(const QString& name);
    void ShowSaved(const std::filesystem::path& output, int channels);
    void ShowStatus(const QString& text);
    // A name label's text, shortened in the middle where it would pass the
    // end of its half; FitNameLabel shortens it again for the half's width.
    void SetNameLabel(QLabel& label, const QString& text);
    void FitNameLabel(QLabel& label);
    // Places the controls for a client area of `size`: the layout's places
    // at its least size; beyond it the grids take the room and what stands
    // below them moves down with their lower edges.
    void LayOutClient(QSize size);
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
    AboutWindow* aboutWindow_ = nullptr;
    UsageWindow* usageWindow_ = nullptr;

    // The data file the file-name label names (both exports read it) and
    // the last configuration load that completed (a series loads its file
    // again against each source's channels).
    quillon::LoadedSource source_;
    quillon::ChannelSelection selection_;
    QPointer<SeriesDialog> seriesDialog_;

    QTimer statusTimer_; // clears the status line
    // Each control's place at the layout's least size.
    std::vector<std::pair<QWidget*, QRect>> places_;

    int progressDelay_ = 500;
    bool exporting_ = false;

    // Marking by mouse: the row of the last click (the start of a Shift+click
    // range), and the row a press began on and the state a drag from it gives.
    int anchorRow_ = -1;
    int pressRow_ = -1;
    bool pressShift_ = false;
    bool dragging_ = false;
    bool dragMark_ = false;
    bool dragRefused_ = false; // said when the button is released
    std::vector<bool> dragStartMarks_;
};
