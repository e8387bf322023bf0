#include "Unit1.h"

#include "AppSettings.h"
#include "ConvertedExport.h"
#include "Cp932Text.h"
#include "FileKind.h"
#include "FilePaths.h"
#include "OutputName.h"
#include "PlotWindow.h"
#include "ScreenPlacement.h"
#include "SelectedExport.h"
#include "SeriesDialog.h"
#include "UHowto.h"
#include "UVersion.h"
#include "UserSettings.h"

#include <QAction>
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
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTableWidget>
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

// The right edges of the two halves: the channel grid's and the formula grid's.
constexpr int kLeftHalfEnd = 465;
constexpr int kRightHalfEnd = 1117;

// A file name or memo that is wider than the space to the end of its half is
// shortened in the middle, so it never runs into the other half's texts; the
// window keeps the whole name for the exports.
void SetNameLabel(QLabel& label, const QString& text, int rightEdge)
{
    const QString shown = label.fontMetrics().elidedText(text, Qt::ElideMiddle, rightEdge - label.x());
    look::SetLabelText(label, shown);
}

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

// The data lines of a file an export has just written: its lines after the
// four header lines (every written line ends in a line feed).
long long CountDataLines(const std::filesystem::path& path)
{
    QFile file(FromPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    long long lines = 0;
    while (!file.atEnd()) {
        const QByteArray block = file.read(1 << 16);
        if (block.isEmpty())
            break;
        lines += block.count('\n');
    }
    return std::max(0LL, lines - quillon::kDataFileHeaderLines);
}

} // namespace

TForm1::TForm1(quillon::ui::Seam& seam, QWidget* parent)
    : QMainWindow(parent)
    , seam_(seam)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(quillon::ui::settings::kProgramTitle));
    look::SetFixedSizeFrame(*this);
    BuildControls();
    BuildMenu();
    setAcceptDrops(true);
    FormCreate();
    EnableCommands(false, false);
    ShowRecentFiles();
    FitScreen(screen()->availableGeometry());
    PlotForm = new PlotWindow(seam_, this);
}

TForm1::~TForm1() = default;

void TForm1::FitScreen(const QRect& available)
{
    // The layout is fixed; 1142 x 754 on the users' screens is the client
    // area with the frame, caption and menu bar of the platform around it.
    // The frame is known once the window is on the screen; before that, a
    // classic frame is assumed.
    QMargins frame(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
        frameGeometry().right() - geometry().right(), frameGeometry().bottom() - geometry().bottom());
    if (frame.isNull())
        frame = quillon::ui::kAssumedFrame;
    const QSize bars(0, menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    const QSize whole
        = kClientSize + bars + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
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
    setFixedSize(placed.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    move(placed.topLeft());
}

void TForm1::SetSecondaryWindows(TVersion* version, THowTo* howTo)
{
    version_ = version;
    howTo_ = howTo;
}

void TForm1::FormCreate()
{
    look::SetLabelText(*Label10, QString());
    look::SetLabelText(*Label11, QString());
    look::SetLabelText(*Label12, QString());
}

void TForm1::EnableCommands(bool configuration, bool conversion)
{
    Button6->setEnabled(configuration);
    N7->setEnabled(configuration);
    Button6->setToolTip(configuration ? QStringLiteral("構成ファイルの読込")
                                      : QStringLiteral("データファイルを開いてください"));
    Button7->setEnabled(conversion);
    N8->setEnabled(conversion);
    N10->setEnabled(conversion);
    N11->setEnabled(configuration);
    Button7->setToolTip(conversion ? QStringLiteral("変換式で変換してデータファイルとして保存")
                                   : QStringLiteral("構成ファイルを読み込んでください"));
}

void TForm1::ShowMessage(const quillon::Message& message)
{
    seam_.Warning(this, QString::fromStdString(message.title), QString::fromStdString(message.text));
}

// ---- Opening a data file -------------------------------------------------

void TForm1::Button2Click()
{
    quillon::ui::UserSettings settings;
    const QString name = seam_.OpenFileName(
        this, FileDialogRequest { QString(), DataFileFilter(), false, settings.Folder(FileFolder::Data) });
    if (name.isEmpty())
        return;
    settings.RememberFolder(FileFolder::Data, name);
    OpenDataFile(name);
}

void TForm1::Label2Click()
{
    Button2Click();
}

void TForm1::N1Click()
{
    Button2Click();
}

bool TForm1::OpenDataFile(const QString& name)
{
    const QString fullName = QFileInfo(name).absoluteFilePath();
    quillon::DataFileHeaderResult result = quillon::ReadDataFileHeader(ToPath(fullName));
    if (result.error) {
        // The table, the grid and Label2 keep describing the file loaded
        // before, which both exports still read.
        ShowMessage(*result.error);
        return false;
    }
    channels_ = std::move(result.header.table);
    sourcePath_ = ToPath(fullName);
    SetNameLabel(*Label2, ShownPath(fullName), kLeftHalfEnd);
    Label2->setToolTip(ShownPath(fullName));

    const int count = channels_.DataChannelCount;
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const quillon::ChannelGridRow& cells = result.header.rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < 6; ++column)
            StringGrid1->setItem(
                row, column, MakeTextCell(*StringGrid1, column, cells[static_cast<std::size_t>(column)]));
    }
    StringGrid1->scrollToTop();

    selection_.Reset(count);
    ShowSelectedCount();
    look::SetLabelText(*Label8, QString::number(count));
    EnableCommands(true, Button7->isEnabled());
    anchorRow_ = -1;
    PlotForm->SetDataFile(sourcePath_, channels_);
    quillon::ui::UserSettings().AddRecentFile(fullName);
    ShowRecentFiles();
    // The file opens as the format says; a picture or a UTF-8 file is then
    // named for what it seems to be.
    if (std::optional<quillon::Message> warning
        = quillon::CheckFileKind(sourcePath_, quillon::kDataFileHeaderLines))
        ShowMessage(*warning);
    return true;
}

// ---- Channel selection ---------------------------------------------------

void TForm1::StringGrid1Click()
{
    if (channels_.DataChannelCount == 0) {
        ShowMessage(quillon::messages::NoFileData());
        return;
    }
    const int row = StringGrid1->currentRow();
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

void TForm1::Button5Click()
{
    selection_.SetAll();
    for (int row = 0; row < selection_.ChannelCount(); ++row)
        ShowMark(row);
    ShowSelectedCount();
}

void TForm1::Button4Click()
{
    selection_.ClearAll();
    for (int row = 0; row < selection_.ChannelCount(); ++row)
        ShowMark(row);
    ShowSelectedCount();
}

void TForm1::ShowMark(int row)
{
    const QString mark = selection_.IsMarked(row) ? QString::fromUtf8(quillon::kSelectionMark) : QString();
    if (QTableWidgetItem* cell = StringGrid1->item(row, 5))
        cell->setText(mark);
    else
        StringGrid1->setItem(row, 5, MakeCell(mark));
}

void TForm1::ShowSelectedCount()
{
    look::SetLabelText(*Label4, QString::number(selection_.SelectedCount()));
}

bool TForm1::MarkRange(int from, int to, bool mark)
{
    const int first = std::max(0, std::min(from, to));
    const int last = std::min(selection_.ChannelCount() - 1, std::max(from, to));
    int changing = 0;
    for (int row = first; row <= last; ++row)
        if (selection_.IsMarked(row) != mark)
            ++changing;
    if (mark && selection_.SelectedCount() + changing > quillon::kMaxSelectedChannels) {
        ShowMessage(quillon::messages::SelectionLimit());
        return false;
    }
    for (int row = first; row <= last; ++row) {
        if (selection_.IsMarked(row) != mark) {
            selection_.Toggle(row);
            ShowMark(row);
        }
    }
    ShowSelectedCount();
    return true;
}

// A click on a row toggles it (StringGrid1Click); a Shift+click gives every
// row from the last clicked one to this one the state this row gets; a press
// dragged over further rows gives the rows from the pressed one to the one
// under the mouse the state the pressed row would get.
void TForm1::GridMouseEvent(const QMouseEvent& mouse)
{
    const int row = StringGrid1->rowAt(mouse.position().toPoint().y());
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
        }
        // A refused range ends the drag: one message, not one per row.
        dragRefused_ = !MarkRange(pressRow_, row, dragMark_);
        anchorRow_ = row;
        break;
    case QEvent::MouseButtonRelease:
        if (mouse.button() == Qt::LeftButton) {
            const bool click = !dragging_ && pressRow_ >= 0 && row == pressRow_;
            const bool shift = pressShift_;
            pressRow_ = -1;
            dragging_ = false;
            if (!click)
                break;
            if (shift && anchorRow_ >= 0 && anchorRow_ < selection_.ChannelCount()
                && row < selection_.ChannelCount()) {
                MarkRange(anchorRow_, row, !selection_.IsMarked(row));
                anchorRow_ = row;
            } else {
                StringGrid1Click();
            }
        }
        break;
    default:
        break;
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGrid1->viewport()) {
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
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            StringGrid1Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Saving the marked channels ------------------------------------------

void TForm1::Button3Click()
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
    const std::filesystem::path source = sourcePath_;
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

void TForm1::ShowSaved(const std::filesystem::path& output, int channels)
{
    statusBar()->showMessage(
        QString::fromStdString(quillon::messages::SavedSummary(output, CountDataLines(output), channels)),
        kSavedMessageMilliseconds);
}

void TForm1::N2Click()
{
    Button3Click();
}

std::optional<std::filesystem::path> TForm1::ChooseOutput(const FileDialogRequest& request)
{
    quillon::ui::UserSettings settings;
    FileDialogRequest inFolder = request;
    inFolder.folder = settings.Folder(FileFolder::Output);
    const QString chosen = seam_.SaveFileName(this, inFolder);
    if (chosen.isEmpty())
        return std::nullopt;
    settings.RememberFolder(FileFolder::Output, chosen);
    const std::filesystem::path typed = ToPath(QFileInfo(chosen).absoluteFilePath());
    quillon::OutputNameResult resolved = quillon::ResolveOutputName(typed, sourcePath_);
    if (resolved.error) {
        ShowMessage(*resolved.error);
        return std::nullopt;
    }
    // The save dialog asked about the name as typed; a file of the name with
    // ".csv" added would otherwise be replaced without a word.
    std::error_code error;
    if (resolved.path != typed && std::filesystem::exists(resolved.path, error)) {
        const QString question = QStringLiteral("%1 は既に存在します。\n置き換えますか？")
                                     .arg(FromPath(resolved.path.filename()));
        if (!seam_.Question(this, QStringLiteral("保存の確認"), question))
            return std::nullopt;
    }
    return resolved.path;
}

quillon::ExportResult TForm1::RunExport(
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

void TForm1::Button6Click()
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

bool TForm1::LoadConfigurationFile(const QString& name)
{
    // Channel numbers are tested against the loaded data file.
    if (channels_.DataChannelCount == 0) {
        ShowMessage(quillon::messages::NoFileData());
        return false;
    }
    const QString fullName = QFileInfo(name).absoluteFilePath();
    quillon::ConfigurationResult result = quillon::LoadConfiguration(ToPath(fullName), channels_);
    if (result.error) {
        // A failed load changes nothing: the listing, the labels and the
        // table of the last completed load stay, and so does Button7. A
        // first line refused because the file is a UTF-8 or binary file says
        // so under the message.
        quillon::Message message = *result.error;
        if (message == quillon::messages::FormatError(1))
            if (std::optional<quillon::Message> hint
                = quillon::CheckFileKind(ToPath(fullName), quillon::kConfigurationHeaderLines))
                message.text += "\n" + hint->text;
        ShowMessage(message);
        return false;
    }
    formulas_ = std::move(result.table);
    configurationPath_ = ToPath(fullName);
    SetNameLabel(*Label10, ShownPath(fullName), kRightHalfEnd);
    SetNameLabel(*Label11, FromCp932(result.memo), kRightHalfEnd);

    const int count = static_cast<int>(result.listing.size());
    StringGrid2->setRowCount(0);
    StringGrid2->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const quillon::FormulaListingRow& cells = result.listing[static_cast<std::size_t>(row)];
        for (int column = 0; column < 4; ++column)
            StringGrid2->setItem(
                row, column, MakeTextCell(*StringGrid2, column, cells[static_cast<std::size_t>(column)]));
    }
    StringGrid2->scrollToTop();

    EnableCommands(true, true);
    look::SetLabelText(*Label12, QString());
    PlotForm->SetFormulas(formulas_);
    return true;
}

// ---- Converting and saving -----------------------------------------------

void TForm1::Button7Click()
{
    const std::optional<std::filesystem::path> output
        = ChooseOutput(FileDialogRequest { QString(), kConvertedFilter, true, QString() });
    if (!output)
        return;
    const std::filesystem::path source = sourcePath_;
    const int channelCount = channels_.DataChannelCount;
    const quillon::FormulaTable formulas = formulas_;
    const quillon::ExportResult result
        = RunExport(QStringLiteral("変換データを保存しています…"), [&](const quillon::Progress& progress) {
              return quillon::ExportConvertedFile(
                  source, channelCount, formulas, quillon::OutputTarget::File(*output), progress);
          });
    switch (result.status) {
    case quillon::ExportStatus::Done:
        SetNameLabel(*Label12, ShownPath(FromPath(*output)), kRightHalfEnd);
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

SeriesDialog* TForm1::SeriesWindow() const
{
    return seriesDialog_.data();
}

void TForm1::N10Click()
{
    OpenSeriesDialog(true);
}

void TForm1::N11Click()
{
    if (std::optional<quillon::Message> refusal
        = quillon::CheckSelectionForExport(selection_.SelectedCount())) {
        ShowMessage(*refusal);
        return;
    }
    OpenSeriesDialog(false);
}

void TForm1::OpenSeriesDialog(bool conversion)
{
    if (exporting_)
        return;
    if (seriesDialog_) {
        look::ShowInFront(*seriesDialog_);
        return;
    }
    SeriesDialog::Setup setup;
    setup.kind = conversion ? quillon::SeriesKind::Conversion : quillon::SeriesKind::Extraction;
    setup.configuration = configurationPath_;
    for (int i = 0; i < selection_.ChannelCount(); ++i) {
        if (selection_.IsMarked(i))
            setup.channels.push_back(i + 1);
    }
    setup.folder = quillon::ui::UserSettings().Folder(FileFolder::Output);
    seriesDialog_ = new SeriesDialog(seam_, std::move(setup), this);
    seriesDialog_->setAttribute(Qt::WA_DeleteOnClose);
    seriesDialog_->setWindowModality(Qt::WindowModal);
    seriesDialog_->show();
}

// ---- Quitting and the other windows --------------------------------------

void TForm1::Button1Click()
{
    close();
}

void TForm1::N3Click()
{
    Button1Click();
}

void TForm1::Image1Click()
{
    if (version_)
        version_->ShowModeless();
}

void TForm1::N5Click()
{
    Image1Click();
}

void TForm1::N6Click()
{
    if (howTo_)
        howTo_->ShowModeless();
}

void TForm1::N12Click()
{
    PlotForm->ShowModeless(selection_.Marks());
}

void TForm1::N7Click()
{
    Button6Click();
}

void TForm1::N8Click()
{
    Button7Click();
}

// ---- Recent files ----------------------------------------------------------

void TForm1::ShowRecentFiles()
{
    N9->clear();
    const QStringList files = quillon::ui::UserSettings().RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        // "&1" to "&8": the keyboard reaches each entry by its number.
        // An "&" of the name is shown as itself, not taken as a mnemonic.
        QString shown = ShownPath(files[i]);
        shown.replace(u'&', QStringLiteral("&&"));
        QAction* entry = N9->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        const QString file = files[i];
        connect(entry, &QAction::triggered, this, [this, file] { RecentFileClick(file); });
    }
    N9->setEnabled(!files.isEmpty());
}

void TForm1::RecentFileClick(const QString& name)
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

void TForm1::OpenFile(const QString& name)
{
    // Nothing is loaded while an export reads the loaded file.
    if (exporting_)
        return;
    if (quillon::IsConfigurationFile(ToPath(name)))
        LoadConfigurationFile(name);
    else
        OpenDataFile(name);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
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
