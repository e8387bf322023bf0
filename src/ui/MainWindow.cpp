#include "MainWindow.h"

#include "AboutWindow.h"
#include "AppSettings.h"
#include "ConvertedExport.h"
#include "Cp932Text.h"
#include "FileKind.h"
#include "FilePaths.h"
#include "LoadedSource.h"
#include "OutputName.h"
#include "PlotWindow.h"
#include "ScreenPlacement.h"
#include "SelectedExport.h"
#include "SeriesDialog.h"
#include "UsageWindow.h"
#include "UserSettings.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <string_view>
#include <system_error>

using quillon::ui::DataFileFilter;
using quillon::ui::FileDialogRequest;
using quillon::ui::FileFolder;
using quillon::ui::FromCp932;
using quillon::ui::FromPath;
using quillon::ui::ShownPath;
using quillon::ui::ToPath;
namespace look = quillon::ui::look;

namespace {

// The dialogs' filters: file type first, then all files.
const QString kConfigurationFilter = QStringLiteral("構成ファイル(*.txt);;すべて(*.*)");
const QString kConvertedFilter = QStringLiteral("変換ファイル(*.csv);;すべて(*.*)");

// Where the window stands and how long a save's confirmation stays.
constexpr QPoint kWindowPosition(82, 151);
constexpr int kSavedMessageMilliseconds = 15000;
// The widest a recent file's path is shown in the menu, in pixels.
constexpr int kRecentFileWidth = 420;

// A name label's whole text, kept beside the text it shows.
constexpr char kWholeText[] = "quillonWholeText";

QTableWidgetItem* MakeCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A cell showing a text from a file. A text wider than its column is cut
// off at the column's edge; pointing at the cell then shows it whole.
QTableWidgetItem* MakeTextCell(const QTableWidget& grid, int column, std::string_view bytes)
{
    const QString text = FromCp932(bytes);
    QTableWidgetItem* item = MakeCell(text);
    constexpr int kCellMargins = 8;
    if (grid.fontMetrics().horizontalAdvance(text) + kCellMargins > grid.columnWidth(column))
        item->setToolTip(text);
    return item;
}

} // namespace

MainWindow::MainWindow(quillon::ui::Seam& seam, QWidget* parent)
    : QMainWindow(parent)
    , seam_(seam)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString::fromUtf8(quillon::ui::settings::kProgramTitle));
    BuildActions();
    BuildControls();
    BuildMenu();
    setAcceptDrops(true);
    // No configuration is loaded and no converted file written yet.
    for (QLabel* name : { configurationFileLabel, configurationMemoLabel, convertedFileLabel })
        SetNameLabel(*name, QString());
    EnableCommands(false, false);
    ShowRecentFiles();
    FitScreen(screen()->availableGeometry());
    plotWindow = new PlotWindow(seam_, this);
}

MainWindow::~MainWindow() = default;

void MainWindow::FitScreen(const QRect& available)
{
    // The layout's size is the least the window takes; 1142 x 754 on the
    // users' screens is the client area with the frame, caption and menu bar
    // of the platform around it. The frame is known once the window is on
    // the screen; before that, a classic frame is assumed.
    QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
        frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    if (frame.isNull())
        frame = quillon::ui::kAssumedFrame;
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize whole = kClientSize + QSize(0, menuBar()->sizeHint().height()) + frameSize;
    QSize wanted = whole;
    QRect placed = quillon::ui::PlaceOnScreen(available, QRect(kWindowPosition, wanted));
    // A window cut in one direction scrolls in it; its scroll bar then takes
    // the room of the other direction, where the screen may still have some.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    if (placed.height() < wanted.height())
        wanted.rwidth() += bar;
    if (placed.width() < wanted.width())
        wanted.rheight() += bar;
    placed = quillon::ui::PlaceOnScreen(available, QRect(kWindowPosition, wanted));
    // The user may make the window larger (the grids take the room) but not
    // smaller than the layout, unless the screen is.
    setMinimumSize(placed.size() - frameSize);
    resize(placed.size() - frameSize);
    move(placed.topLeft());
}

void MainWindow::ShowOnScreen()
{
    show();
    FitScreen(screen()->availableGeometry());
}

void MainWindow::SetNameLabel(QLabel& label, const QString& text)
{
    label.setProperty(kWholeText, text);
    FitNameLabel(label);
}

// A file name or memo that is wider than the space to the end of its half is
// shortened in the middle, so it never runs into the other half's texts; the
// window keeps the whole name for the exports.
void MainWindow::FitNameLabel(QLabel& label)
{
    const QTableWidget& grid = &label == dataFileLabel ? *channelGrid : *formulaGrid;
    const int rightEdge = grid.geometry().right() + 1;
    const QString text = label.property(kWholeText).toString();
    look::SetLabelText(label, label.fontMetrics().elidedText(text, Qt::ElideMiddle, rightEdge - label.x()));
}

void MainWindow::SetSecondaryWindows(AboutWindow* about, UsageWindow* usage)
{
    aboutWindow_ = about;
    usageWindow_ = usage;
}

void MainWindow::EnableCommands(bool configuration, bool conversion)
{
    loadConfigurationAction->setEnabled(configuration);
    loadConfigurationButton->setToolTip(configuration ? QStringLiteral("構成ファイルの読込")
                                                      : QStringLiteral("データファイルを開いてください"));
    convertAction->setEnabled(conversion);
    seriesConversionAction->setEnabled(conversion);
    seriesExtractionAction->setEnabled(configuration);
    convertButton->setToolTip(conversion ? QStringLiteral("変換式で変換してデータファイルとして保存")
                                         : QStringLiteral("構成ファイルを読み込んでください"));
}

void MainWindow::ShowMessage(const quillon::Message& message)
{
    quillon::ui::ShowMessage(seam_, this, message);
}

// ---- Opening a data file -------------------------------------------------

void MainWindow::OnOpenData()
{
    quillon::ui::UserSettings settings;
    const QString name = seam_.OpenFileName(
        this, FileDialogRequest { QString(), DataFileFilter(), false, settings.Folder(FileFolder::Data) });
    if (name.isEmpty())
        return;
    settings.RememberFolder(FileFolder::Data, name);
    OpenDataFile(name);
}

bool MainWindow::OpenDataFile(const QString& name)
{
    const QString fullName = QFileInfo(name).absoluteFilePath();
    quillon::SourceOpening opening = quillon::OpenSource(ToPath(fullName));
    if (opening.error) {
        // The table, the grid and the file-name label keep describing the
        // file loaded before, which both exports still read.
        ShowMessage(*opening.error);
        return false;
    }
    // The configuration stays loaded with another data file; the conversion
    // checks its channels against the file it reads.
    quillon::LoadedSource& opened = opening.source;
    opened.configurationPath = std::move(source_.configurationPath);
    opened.formulas = std::move(source_.formulas);
    opened.configurationMemo = std::move(source_.configurationMemo);
    opened.listing = std::move(source_.listing);
    source_ = std::move(opened);
    SetNameLabel(*dataFileLabel, ShownPath(fullName));
    dataFileLabel->setToolTip(ShownPath(fullName));

    const int count = source_.ChannelCount();
    channelGrid->setRowCount(0);
    channelGrid->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const quillon::ChannelGridRow& cells = source_.header.rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < 6; ++column)
            channelGrid->setItem(
                row, column, MakeTextCell(*channelGrid, column, cells[static_cast<std::size_t>(column)]));
    }
    channelGrid->scrollToTop();

    selection_.Reset(count);
    ShowSelectedCount();
    look::SetLabelText(*channelCountLabel, QString::number(count));
    EnableCommands(true, convertAction->isEnabled());
    anchorRow_ = -1;
    plotWindow->SetDataFile(source_);
    quillon::ui::UserSettings().AddRecentFile(fullName);
    ShowRecentFiles();
    // The file opens as the format says; a picture or a UTF-8 file is then
    // named for what it seems to be.
    if (source_.kindWarning)
        ShowMessage(*source_.kindWarning);
    return true;
}

// ---- Channel selection ---------------------------------------------------

void MainWindow::OnChannelGridClick()
{
    if (source_.ChannelCount() == 0) {
        ShowMessage(quillon::messages::NoFileData());
        return;
    }
    const int row = channelGrid->currentRow();
    if (row < 0 || row >= selection_.ChannelCount())
        return;
    anchorRow_ = row;
    if (std::optional<quillon::Message> refusal = selection_.Toggle(row)) {
        ShowMessage(*refusal);
        return;
    }
    ShowMark(row);
    ShowSelectedCount();
}

void MainWindow::OnMarkAll()
{
    selection_.SetAll();
    ShowMarks();
}

void MainWindow::OnClearAll()
{
    selection_.ClearAll();
    ShowMarks();
}

void MainWindow::ShowMark(int row)
{
    const QString mark = selection_.IsMarked(row) ? QString::fromUtf8(quillon::kSelectionMark) : QString();
    if (QTableWidgetItem* cell = channelGrid->item(row, 5))
        cell->setText(mark);
    else
        channelGrid->setItem(row, 5, MakeCell(mark));
}

void MainWindow::ShowSelectedCount()
{
    look::SetLabelText(*selectedCountLabel, QString::number(selection_.SelectedCount()));
}

bool MainWindow::MarkRange(int from, int to, bool mark)
{
    if (std::optional<quillon::Message> refusal = selection_.SetRange(from, to, mark)) {
        ShowMessage(*refusal);
        return false;
    }
    ShowMarks();
    return true;
}

void MainWindow::ShowMarks()
{
    for (int row = 0; row < selection_.ChannelCount(); ++row)
        ShowMark(row);
    ShowSelectedCount();
}

// A click on a row toggles it (OnChannelGridClick); a Shift+click gives every
// row from the last clicked one to this one the state this row gets; a press
// dragged over further rows gives the rows from the pressed one to the one
// under the mouse the state the pressed row would get, the others keeping
// the state they had when the press began. A range that would pass 16 is
// refused whole either way: a drag then puts back the marks it began with,
// ends, and says why once the button is released, not while it is held.
void MainWindow::GridMouseEvent(const QMouseEvent& mouse)
{
    const int row = channelGrid->rowAt(mouse.position().toPoint().y());
    switch (mouse.type()) {
    case QEvent::MouseButtonPress:
        if (mouse.button() == Qt::LeftButton) {
            pressRow_ = row;
            pressShift_ = (mouse.modifiers() & Qt::ShiftModifier) != 0;
            dragging_ = false;
            dragRefused_ = false;
        }
        break;
    case QEvent::MouseMove:
        if (!(mouse.buttons() & Qt::LeftButton) || pressRow_ < 0 || row < 0 || dragRefused_
            || pressRow_ >= selection_.ChannelCount())
            break;
        if (!dragging_) {
            if (row == pressRow_)
                break;
            dragging_ = true;
            dragMark_ = !selection_.IsMarked(pressRow_);
            dragStartMarks_ = selection_.Marks();
        }
        selection_.Restore(dragStartMarks_);
        dragRefused_ = selection_.SetRange(pressRow_, row, dragMark_).has_value();
        ShowMarks();
        anchorRow_ = row;
        break;
    case QEvent::MouseButtonRelease:
        if (mouse.button() == Qt::LeftButton) {
            const bool click = !dragging_ && pressRow_ >= 0 && row == pressRow_;
            const bool shift = pressShift_;
            pressRow_ = -1;
            dragging_ = false;
            if (dragRefused_) {
                dragRefused_ = false;
                ShowMessage(quillon::messages::SelectionLimit());
                break;
            }
            if (!click)
                break;
            if (shift && anchorRow_ >= 0 && anchorRow_ < selection_.ChannelCount()
                && row < selection_.ChannelCount()) {
                MarkRange(anchorRow_, row, !selection_.IsMarked(row));
                anchorRow_ = row;
            } else {
                OnChannelGridClick();
            }
        }
        break;
    default:
        break;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == clientScroll->widget() && event->type() == QEvent::Resize)
        LayOutClient(static_cast<QResizeEvent*>(event)->size());
    if (watched == channelGrid->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            GridMouseEvent(*static_cast<QMouseEvent*>(event));
            break;
        default:
            break;
        }
    }
    if (watched == channelGrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            OnChannelGridClick();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Saving the marked channels ------------------------------------------

void MainWindow::OnSaveSelection()
{
    if (std::optional<quillon::Message> refusal
        = quillon::CheckSelectionForExport(selection_.SelectedCount())) {
        ShowMessage(*refusal);
        return;
    }
    const std::optional<std::filesystem::path> output
        = ChooseOutput(FileDialogRequest { QString(), DataFileFilter(), true, QString() });
    if (!output)
        return;
    // The export works on its own copies: the window repaints while it runs.
    const std::filesystem::path source = source_.path;
    const std::vector<bool> marks = selection_.Marks();
    const quillon::ExportResult result = RunExport(
        QStringLiteral("選択チャンネルを保存しています…"), [&](const quillon::Progress& progress) {
            return quillon::ExportSelectedChannels(
                source, marks, quillon::OutputTarget::File(*output), progress);
        });
    if (result.status == quillon::ExportStatus::Done)
        ShowSaved(*output, selection_.SelectedCount());
    else if (result.status == quillon::ExportStatus::Refused && result.message)
        ShowMessage(*result.message);
}

void MainWindow::ShowSaved(const std::filesystem::path& output, int channels)
{
    const std::string summary = quillon::messages::SavedSummary(
        output, static_cast<long long>(quillon::CountDataRows(output)), channels);
    ShowStatus(QString::fromStdString(summary));
}

void MainWindow::ShowStatus(const QString& text)
{
    statusLabel->setProperty(kWholeText, text);
    statusLabel->setToolTip(text);
    statusLabel->setText(
        statusLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, statusLabel->contentsRect().width()));
    statusTimer_.start(kSavedMessageMilliseconds);
}

std::optional<std::filesystem::path> MainWindow::ChooseOutput(const FileDialogRequest& request)
{
    quillon::ui::UserSettings settings;
    FileDialogRequest inFolder = request;
    inFolder.folder = settings.Folder(FileFolder::Output);
    const QString chosen = seam_.SaveFileName(this, inFolder);
    if (chosen.isEmpty())
        return std::nullopt;
    settings.RememberFolder(FileFolder::Output, chosen);
    const std::filesystem::path typed = ToPath(QFileInfo(chosen).absoluteFilePath());
    quillon::OutputNameResult resolved = quillon::ResolveOutputName(typed, source_.path);
    if (resolved.error) {
        ShowMessage(*resolved.error);
        return std::nullopt;
    }
    if (resolved.path != typed && !quillon::ui::MayReplaceLongerName(seam_, this, FromPath(resolved.path)))
        return std::nullopt;
    return resolved.path;
}

quillon::ExportResult MainWindow::RunExport(
    const QString& label, const std::function<quillon::ExportResult(const quillon::Progress&)>& run)
{
    if (exporting_)
        return { quillon::ExportStatus::Cancelled, std::nullopt };
    exporting_ = true;

    constexpr int kSteps = 1000;
    QProgressDialog dialog(label, QStringLiteral("キャンセル"), 0, kSteps, this);
    dialog.setObjectName(QStringLiteral("ProgressDialog"));
    dialog.setWindowTitle(QStringLiteral("保存"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(progressDelay_);
    dialog.setValue(0);

    // The dialog appears once the export has run past the delay; from then
    // on every step lets the window repaint and the cancel button answer,
    // while the modal dialog keeps the window's own commands closed.
    const quillon::Progress progress = [&dialog](std::uint64_t done, std::uint64_t total) {
        if (total > 0) {
            const int value = static_cast<int>(std::min(done, total) * kSteps / total);
            if (value != dialog.value())
                dialog.setValue(value);
        }
        return !dialog.wasCanceled();
    };
    quillon::ExportResult result = run(progress);
    exporting_ = false;
    return result;
}

// ---- Configuration file ----------------------------------------------------

void MainWindow::OnLoadConfiguration()
{
    quillon::ui::UserSettings settings;
    const QString name = seam_.OpenFileName(this,
        FileDialogRequest {
            QString(), kConfigurationFilter, false, settings.Folder(FileFolder::Configuration) });
    if (name.isEmpty())
        return;
    settings.RememberFolder(FileFolder::Configuration, name);
    LoadConfigurationFile(name);
}

bool MainWindow::LoadConfigurationFile(const QString& name)
{
    // Channel numbers are tested against the loaded data file.
    if (source_.ChannelCount() == 0) {
        ShowMessage(quillon::messages::NoFileData());
        return false;
    }
    const QString fullName = QFileInfo(name).absoluteFilePath();
    const quillon::ConfigurationLoading loading = quillon::LoadSourceConfiguration(source_, ToPath(fullName));
    if (loading.error) {
        // A failed load changes nothing: the listing, the labels and the
        // table of the last completed load stay, and so does the conversion
        // command. A first line refused because the file is a UTF-8 or
        // binary file says so under the message.
        quillon::Message message = *loading.error;
        if (message == quillon::messages::FormatError(1) && loading.kindWarning)
            message.text += "\n" + loading.kindWarning->text;
        ShowMessage(message);
        return false;
    }
    SetNameLabel(*configurationFileLabel, ShownPath(fullName));
    SetNameLabel(*configurationMemoLabel, FromCp932(source_.configurationMemo));

    const int count = static_cast<int>(source_.listing.size());
    formulaGrid->setRowCount(0);
    formulaGrid->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const quillon::FormulaListingRow& cells = source_.listing[static_cast<std::size_t>(row)];
        for (int column = 0; column < 4; ++column)
            formulaGrid->setItem(
                row, column, MakeTextCell(*formulaGrid, column, cells[static_cast<std::size_t>(column)]));
    }
    formulaGrid->scrollToTop();

    EnableCommands(true, true);
    SetNameLabel(*convertedFileLabel, QString());
    plotWindow->SetFormulas(source_);
    return true;
}

// ---- Converting and saving -----------------------------------------------

void MainWindow::OnConvert()
{
    const std::optional<std::filesystem::path> output
        = ChooseOutput(FileDialogRequest { QString(), kConvertedFilter, true, QString() });
    if (!output)
        return;
    const std::filesystem::path source = source_.path;
    const int channelCount = source_.ChannelCount();
    const quillon::FormulaTable formulas = source_.formulas;
    const quillon::ExportResult result
        = RunExport(QStringLiteral("変換データを保存しています…"), [&](const quillon::Progress& progress) {
              return quillon::ExportConvertedFile(
                  source, channelCount, formulas, quillon::OutputTarget::File(*output), progress);
          });
    switch (result.status) {
    case quillon::ExportStatus::Done:
        SetNameLabel(*convertedFileLabel, ShownPath(FromPath(*output)));
        ShowSaved(*output, static_cast<int>(formulas.size()));
        break;
    case quillon::ExportStatus::Refused:
        if (result.message)
            ShowMessage(*result.message);
        break;
    case quillon::ExportStatus::Cancelled:
        break;
    }
}

// ---- A series of files -----------------------------------------------------

SeriesDialog* MainWindow::SeriesWindow() const
{
    return seriesDialog_.data();
}

void MainWindow::OnSeriesConversion()
{
    OpenSeriesDialog(true);
}

void MainWindow::OnSeriesExtraction()
{
    if (std::optional<quillon::Message> refusal
        = quillon::CheckSelectionForExport(selection_.SelectedCount())) {
        ShowMessage(*refusal);
        return;
    }
    OpenSeriesDialog(false);
}

void MainWindow::OpenSeriesDialog(bool conversion)
{
    if (exporting_)
        return;
    const quillon::SeriesKind kind
        = conversion ? quillon::SeriesKind::Conversion : quillon::SeriesKind::Extraction;
    // One series at a time: a dialog that runs, or was opened for the same
    // work, comes to the front; an idle one of the other work gives way.
    if (seriesDialog_) {
        if (seriesDialog_->IsRunning() || seriesDialog_->Kind() == kind) {
            look::ShowInFront(*seriesDialog_);
            return;
        }
        seriesDialog_->close();
    }
    SeriesDialog::Setup setup;
    setup.kind = kind;
    setup.configuration = source_.configurationPath;
    setup.configurationMemo = FromCp932(source_.configurationMemo);
    for (int i = 0; i < selection_.ChannelCount(); ++i) {
        if (selection_.IsMarked(i))
            setup.channels.push_back(i + 1);
    }
    setup.folder = quillon::ui::UserSettings().Folder(FileFolder::Output);
    seriesDialog_ = new SeriesDialog(seam_, std::move(setup), this);
    seriesDialog_->setAttribute(Qt::WA_DeleteOnClose);
    seriesDialog_->show();
}

// ---- Quitting and the other windows --------------------------------------

void MainWindow::OnQuit()
{
    close();
}

// Ending the program breaks a running series off: its files in progress are
// removed and those not started never written, so the user is asked first.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (seriesDialog_ && seriesDialog_->IsRunning()
        && !seam_.Question(this, QStringLiteral("終了の確認"),
            QStringLiteral("一括処理を実行中です。\n中止して終了しますか？"))) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::OnAbout()
{
    if (aboutWindow_)
        aboutWindow_->ShowModeless();
}

void MainWindow::OnUsage()
{
    if (usageWindow_)
        usageWindow_->ShowModeless();
}

void MainWindow::OnShowPlot()
{
    plotWindow->ShowModeless(selection_.Marks());
}

// ---- Recent files ----------------------------------------------------------

void MainWindow::ShowRecentFiles()
{
    recentFilesMenu->clear();
    const QStringList files = quillon::ui::UserSettings().RecentFiles();
    const QFontMetrics metrics(recentFilesMenu->font());
    for (int i = 0; i < files.size(); ++i) {
        // "&1" to "&8": the keyboard reaches each entry by its number. A
        // long path is shortened in the middle, where the folders between
        // the drive and the file's own folder are least telling; the whole
        // path is in the entry's tooltip. An "&" of the name is shown as
        // itself, not taken as a mnemonic.
        const QString whole = ShownPath(files[i]);
        QString shown = metrics.elidedText(whole, Qt::ElideMiddle, kRecentFileWidth);
        shown.replace(u'&', QStringLiteral("&&"));
        QAction* entry = recentFilesMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        entry->setToolTip(whole);
        const QString file = files[i];
        connect(entry, &QAction::triggered, this, [this, file] { RecentFileClick(file); });
    }
    recentFilesMenu->setEnabled(!files.isEmpty());
}

void MainWindow::RecentFileClick(const QString& name)
{
    if (exporting_)
        return;
    if (!QFileInfo::exists(name)) {
        quillon::ui::UserSettings().RemoveRecentFile(name);
        ShowRecentFiles();
        ShowMessage(quillon::messages::RecentFileMissing(ToPath(name)));
        return;
    }
    OpenDataFile(name);
}

// ---- Files dropped on the window ------------------------------------------

void MainWindow::OpenFile(const QString& name)
{
    // Nothing is loaded while an export reads the loaded file.
    if (exporting_)
        return;
    if (quillon::IsConfigurationFile(ToPath(name)))
        LoadConfigurationFile(name);
    else
        OpenDataFile(name);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names.append(url.toLocalFile());
    if (names.isEmpty())
        return;
    event->acceptProposedAction();
    // A data file and its configuration dropped together: the data file
    // first, so that the configuration is tested against it.
    std::stable_partition(names.begin(), names.end(),
        [](const QString& name) { return !quillon::IsConfigurationFile(ToPath(name)); });
    // Opened once the drop has ended: a message box inside the drop would
    // hold up the program the files came from.
    QMetaObject::invokeMethod(
        this,
        [this, names] {
            for (const QString& name : names)
                OpenFile(name);
        },
        Qt::QueuedConnection);
}
