/*
 * Runs one conversion or channel extraction over a list of data files on a worker thread and shows
 * how each file fared. rows_ is the model behind the table: ShowRows rebuilds the cells from it,
 * and UpdatePreview adds the output names of a fresh plan. OnStart checks the input, fills
 * running_, work_ and events_ and starts the worker, which reports through calls queued to the
 * dialog's thread. SourceFinished and RunEnded receive these, and RunEnded joins the worker and
 * opens the inputs again. Row, plan item and result share one index, so the list must not change
 * during a run.
 */
#include "SeriesDialog.h"

#include "FilePaths.h"
#include "Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <system_error>

using quillon::ui::DataFileFilter;
using quillon::ui::FileDialogRequest;
using quillon::ui::FromPath;
using quillon::ui::ShownPath;
using quillon::ui::ToPath;

namespace {

const QString kLogFilter = QStringLiteral("テキストファイル(*.txt);;すべて(*.*)");

// The states of a file in the list.
const QString kWaiting = QStringLiteral("待機");
// Only put in the table, not in a row's outcome, which stays empty until the file's result is in.
const QString kRunning = QStringLiteral("変換中");
// This text and the next are also compared with a row's outcome, to decide whether a row count or
// a message is shown.
const QString kDone = QStringLiteral("完了");
const QString kError = QStringLiteral("エラー");
const QString kStopped = QStringLiteral("中止"); // broken off by the cancel button
const QString kNotRun = QStringLiteral("未実行"); // not started before the cancel

// How many output names the preview shows.
constexpr int kPreviewNames = 3;
// The bar counts thousandths of the whole, because QProgressBar works in int while progress is
// reported in 64-bit numbers.
constexpr int kProgressSteps = 1000;

// A message on one line, for the list and the log.
QString OneLine(const std::string& text)
{
    // simplified() turns each run of white space, tabs and line breaks included, into one space,
    // so a message cannot split a column or a line of the tab-separated log.
    QString line = QString::fromStdString(text).simplified();
    return line;
}

// The channels as ranges, "1-4, 10".
QString ChannelRanges(const std::vector<int>& numbers)
{
    QStringList ranges;
    for (std::size_t i = 0; i < numbers.size();) {
        // last moves on while the next number is exactly one higher: for 1, 2, 3, 4, 10 it stops
        // at index 3, giving "1-4", and the next round starts at 10. Numbers out of order are not
        // sorted, only split into more ranges.
        std::size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1)
            ++last;
        ranges << (last == i ? QString::number(numbers[i])
                             : QStringLiteral("%1-%2").arg(numbers[i]).arg(numbers[last]));
        i = last + 1;
    }
    return ranges.join(QStringLiteral(", "));
}

// What the series uses, as it was when the dialog opened: the configuration
// file and its memo, or the channels.
QString WorkText(const SeriesDialog::Setup& setup)
{
    if (setup.kind == quillon::SeriesKind::Conversion) {
        QString text = QStringLiteral("構成ファイル: %1").arg(FromPath(setup.configuration.filename()));
        if (!setup.configurationMemo.trimmed().isEmpty())
            text += QStringLiteral("（%1）").arg(setup.configurationMemo.trimmed());
        return text;
    }
    return QStringLiteral("抽出するチャンネル: %1").arg(ChannelRanges(setup.channels));
}

// The item has no owner until setItem hands it to the table, which then deletes the item it
// replaces. The tooltip gives the whole text where the column cuts it short.
QTableWidgetItem* MakeCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    return item;
}

} // namespace

SeriesDialog::SeriesDialog(quillon::ui::Seam& seam, Setup setup, QWidget* parent)
    : QDialog(parent)
    , seam_(seam)
    , setup_(std::move(setup))
{
    // Read from setup_, since the parameter has been moved from by now.
    const bool conversion = setup_.kind == quillon::SeriesKind::Conversion;
    setObjectName(QStringLiteral("SeriesDialog"));
    setWindowTitle(conversion ? QStringLiteral("一括変換") : QStringLiteral("一括抽出"));
    setAcceptDrops(true);
    resize(760, 480);

    fileList = new QTableWidget(0, 4, this);
    fileList->setObjectName(QStringLiteral("fileList"));
    // The labels go by position, so their order has to agree with kFileColumn, kOutputColumn,
    // kStateColumn and kRowsColumn.
    fileList->setHorizontalHeaderLabels({ QStringLiteral("ファイル"), QStringLiteral("出力"),
        QStringLiteral("状態"), QStringLiteral("データ行数") });
    fileList->horizontalHeader()->setSectionResizeMode(kFileColumn, QHeaderView::Stretch);
    fileList->horizontalHeader()->setSectionResizeMode(kOutputColumn, QHeaderView::Stretch);
    fileList->horizontalHeader()->setSectionResizeMode(kStateColumn, QHeaderView::Stretch);
    fileList->horizontalHeader()->setSectionResizeMode(kRowsColumn, QHeaderView::ResizeToContents);
    fileList->verticalHeader()->setVisible(false);
    // OnRemoveFiles asks for selectedRows(), which reports only rows selected over their whole
    // width; selecting single cells would leave it nothing to remove.
    fileList->setSelectionBehavior(QAbstractItemView::SelectRows);
    fileList->setEditTriggers(QAbstractItemView::NoEditTriggers);

    const auto button = [this](const char* name, const QString& text) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QString::fromLatin1(name));
        // Buttons in a QDialog are auto-default otherwise, and Return typed in the folder or
        // pattern field would press one of them.
        made->setAutoDefault(false);
        return made;
    };
    addButton = button("addButton", QStringLiteral("ファイルの追加..."));
    removeButton = button("removeButton", QStringLiteral("一覧から外す"));
    folderButton = button("folderButton", QStringLiteral("参照..."));
    startButton = button("startButton", conversion ? QStringLiteral("変換開始") : QStringLiteral("抽出開始"));
    cancelButton = button("cancelButton", QStringLiteral("キャンセル"));
    copyButton = button("copyButton", QStringLiteral("一覧のコピー"));
    saveLogButton = button("saveLogButton", QStringLiteral("ログの保存..."));
    closeButton = button("closeButton", QStringLiteral("閉じる"));
    folderEdit = new QLineEdit(setup_.folder, this);
    folderEdit->setObjectName(QStringLiteral("folderEdit"));
    patternEdit = new QLineEdit(QString::fromUtf8(quillon::DefaultSeriesPattern(setup_.kind)), this);
    patternEdit->setObjectName(QStringLiteral("patternEdit"));
    patternEdit->setToolTip(
        QStringLiteral("{stem}: 拡張子なしの名前、{name}: 元の名前、{n}: 番号。拡張子がなければ .csv"));
    previewLabel = new QLabel(this);
    previewLabel->setObjectName(QStringLiteral("previewLabel"));
    previewLabel->setWordWrap(true);
    previewLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two lines are kept for it whether it holds a few names or a long
    // refusal, so that the fields above and the buttons below stay put.
    previewLabel->setFixedHeight(2 * previewLabel->fontMetrics().lineSpacing() + 2);
    workLabel = new QLabel(WorkText(setup_), this);
    workLabel->setObjectName(QStringLiteral("workLabel"));
    workLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, kProgressSteps);
    progressBar->setValue(0);

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(addButton);
    listButtons->addWidget(removeButton);
    listButtons->addStretch();
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("出力先フォルダ"), this), 0, 0);
    fields->addWidget(folderEdit, 0, 1);
    fields->addWidget(folderButton, 0, 2);
    fields->addWidget(new QLabel(QStringLiteral("ファイル名"), this), 1, 0);
    fields->addWidget(patternEdit, 1, 1, 1, 2);
    fields->addWidget(previewLabel, 2, 1, 1, 2);
    auto* runButtons = new QHBoxLayout;
    runButtons->addWidget(startButton);
    runButtons->addWidget(cancelButton);
    runButtons->addStretch();
    runButtons->addWidget(copyButton);
    runButtons->addWidget(saveLogButton);
    runButtons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(conversion
            ? QStringLiteral("読み込んだ構成ファイルで、選んだデータファイルをそれぞれ変換します。")
            : QStringLiteral("印を付けたチャンネルを、選んだデータファイルからそれぞれ抽出します。"),
        this));
    layout->addWidget(workLabel);
    layout->addWidget(fileList);
    layout->addLayout(listButtons);
    layout->addLayout(fields);
    layout->addWidget(progressBar);
    layout->addLayout(runButtons);

    connect(addButton, &QPushButton::clicked, this, &SeriesDialog::OnAddFiles);
    connect(removeButton, &QPushButton::clicked, this, &SeriesDialog::OnRemoveFiles);
    connect(folderButton, &QPushButton::clicked, this, &SeriesDialog::OnChooseFolder);
    connect(startButton, &QPushButton::clicked, this, &SeriesDialog::OnStart);
    connect(cancelButton, &QPushButton::clicked, this, &SeriesDialog::OnCancel);
    connect(copyButton, &QPushButton::clicked, this, &SeriesDialog::OnCopyList);
    connect(saveLogButton, &QPushButton::clicked, this, &SeriesDialog::OnSaveLog);
    connect(closeButton, &QPushButton::clicked, this, &SeriesDialog::close);
    connect(folderEdit, &QLineEdit::textChanged, this, &SeriesDialog::UpdatePreview);
    connect(patternEdit, &QLineEdit::textChanged, this, &SeriesDialog::UpdatePreview);

    // This also puts the cancel button in its resting, disabled state. The fields got their first
    // text before their signals were connected, so the preview has to be asked for once by hand.
    EnableInputs(true);
    UpdatePreview();
}

// The worker and its callbacks use `this`, so the thread must end before the members go;
// destroying a std::thread that is still joinable would also end the program. Calls still queued
// to the dialog are dropped by Qt along with it.
SeriesDialog::~SeriesDialog()
{
    StopAndWait();
}

// Blocks the dialog's thread until the worker has returned. That works only because the worker's
// calls are queued: one that waited for the dialog to answer would lock both threads for good.
void SeriesDialog::StopAndWait()
{
    if (!worker_.joinable())
        return;
    cancel_ = true;
    worker_.join();
}

// ---- The list ----------------------------------------------------------------

void SeriesDialog::AddFiles(const QStringList& names)
{
    // A drop comes here without the add button, which is disabled during a run.
    if (IsRunning())
        return;
    for (const QString& name : names) {
        // Made absolute so that a file named once relatively and once in full is recognised as the
        // same. rows_ is searched as it grows, so a name given twice in one call is also listed
        // once.
        const std::filesystem::path path = ToPath(QFileInfo(name).absoluteFilePath());
        const bool listed
            = std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) { return row.source == path; });
        if (!listed)
            rows_.push_back(Row { path, QString(), QString(), 0 });
    }
    ShowRows();
}

void SeriesDialog::OnAddFiles()
{
    const QStringList names = seam_.OpenFileNames(this,
        FileDialogRequest { QStringLiteral("データファイルの追加"), DataFileFilter(), false, QString() });
    AddFiles(names);
}

void SeriesDialog::OnRemoveFiles()
{
    if (IsRunning())
        return;
    std::vector<int> chosen;
    for (const QModelIndex& index : fileList->selectionModel()->selectedRows())
        chosen.push_back(index.row());
    // Highest row first, so that an erase does not shift the rows still to go. With rows 1 and 3
    // chosen, erasing 1 first would move row 3 to place 2.
    std::sort(chosen.rbegin(), chosen.rend());
    for (const int row : chosen)
        rows_.erase(rows_.begin() + row);
    ShowRows();
}

void SeriesDialog::OnChooseFolder()
{
    const QString folder = seam_.ExistingFolder(this, QStringLiteral("出力先フォルダ"), folderEdit->text());
    // An empty answer is a cancel and leaves the field alone. Setting the text fires textChanged,
    // which brings the preview up to date.
    if (!folder.isEmpty())
        folderEdit->setText(QDir::toNativeSeparators(folder));
}

void SeriesDialog::ShowRows()
{
    // Set before anything else, because UpdatePreview at the end walks the table's rows and takes
    // the plan item of the same index for each.
    fileList->setRowCount(static_cast<int>(rows_.size()));
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const Row& row = rows_[static_cast<std::size_t>(i)];
        fileList->setItem(i, kFileColumn, MakeCell(ShownPath(FromPath(row.source))));
        // The message is joined on for display only; outcome itself stays one of the bare state
        // texts, so that comparisons with it hold.
        QString state = row.outcome;
        if (row.outcome == kError)
            state += QStringLiteral(": ") + row.message;
        fileList->setItem(i, kStateColumn, MakeCell(state.isEmpty() ? kWaiting : state));
        fileList->setItem(
            i, kRowsColumn, MakeCell(row.outcome == kDone ? QString::number(row.dataRows) : QString()));
    }
    UpdatePreview();
}

// Changes the cell alone. A state meant to outlast the next ShowRows must also go into the row's
// outcome, as SourceFinished and RunEnded do.
void SeriesDialog::SetState(int row, const QString& state)
{
    fileList->setItem(row, kStateColumn, MakeCell(state));
}

// ---- The plan and its preview ------------------------------------------------

quillon::SeriesPlan SeriesDialog::MakePlan() const
{
    // Collected in the order of rows_, which is what lets one index serve for row, plan item and
    // result.
    std::vector<std::filesystem::path> sources;
    for (const Row& row : rows_)
        sources.push_back(row.source);
    return quillon::PlanSeries(sources, ToPath(folderEdit->text()), ToPath(patternEdit->text()));
}

// Gives the first obstacle only: problems of the plan as a whole come before refusals of single
// files. The preview and OnStart both ask here, so what shows in red is what a start would refuse.
std::optional<quillon::Message> SeriesDialog::PlanProblem(const quillon::SeriesPlan& plan) const
{
    switch (plan.problem) {
    case quillon::SeriesPlanProblem::None:
        break;
    case quillon::SeriesPlanProblem::UnknownField:
        return quillon::messages::SeriesPatternField();
    case quillon::SeriesPlanProblem::NoFileName:
        return quillon::messages::SeriesNoFileName();
    case quillon::SeriesPlanProblem::Collision:
        return quillon::messages::SeriesCollision(plan.first, plan.second, plan.output);
    }
    // One refused file holds back the whole series, so OnStart starts no plan that contains one.
    for (const quillon::SeriesItem& item : plan.items) {
        if (item.refusal)
            return quillon::messages::SeriesOutputIsSource(item.source, item.output);
    }
    return std::nullopt;
}

// The output names follow every key stroke in the folder and pattern, and
// what would refuse the series shows before the user starts it.
void SeriesDialog::UpdatePreview()
{
    if (IsRunning())
        return;
    const quillon::SeriesPlan plan = MakePlan();
    for (int i = 0; i < fileList->rowCount(); ++i) {
        // With a problem in the plan its items are not looked at, and the output column is emptied
        // instead of keeping names that no longer apply.
        const bool planned = plan.problem == quillon::SeriesPlanProblem::None;
        fileList->setItem(i, kOutputColumn,
            MakeCell(
                planned ? FromPath(plan.items[static_cast<std::size_t>(i)].output.filename()) : QString()));
    }
    QString text;
    if (const std::optional<quillon::Message> problem = PlanProblem(plan)) {
        text = QString::fromStdString(problem->text).replace(u'\n', u' ');
        previewLabel->setStyleSheet(QStringLiteral("color: #C00000"));
    } else {
        QStringList names;
        // Three files show three names; five show three names and an ellipsis.
        for (std::size_t i = 0; i < plan.items.size() && i < kPreviewNames; ++i)
            names << FromPath(plan.items[i].output.filename());
        if (plan.items.size() > kPreviewNames)
            names << QStringLiteral("…");
        text = names.isEmpty() ? QString() : QStringLiteral("出力: ") + names.join(QStringLiteral(", "));
        previewLabel->setStyleSheet(QString());
    }
    previewLabel->setText(text);
    // A text longer than its two lines is read whole in its tooltip.
    previewLabel->setToolTip(text);
}

// ---- Running -----------------------------------------------------------------

void SeriesDialog::OnStart()
{
    if (IsRunning())
        return;
    if (rows_.empty()) {
        const quillon::Message message = quillon::messages::SeriesNoFiles();
        quillon::ui::ShowMessage(seam_, this, message);
        return;
    }
    const std::filesystem::path folder = ToPath(folderEdit->text());
    std::error_code error;
    // The error_code form returns false for a folder that cannot be examined, where the plain form
    // would throw.
    if (folderEdit->text().isEmpty() || !std::filesystem::is_directory(folder, error)) {
        const quillon::Message message = quillon::messages::SeriesNoFolder(folder);
        quillon::ui::ShowMessage(seam_, this, message);
        return;
    }
    quillon::SeriesPlan plan = MakePlan();
    if (const std::optional<quillon::Message> problem = PlanProblem(plan)) {
        quillon::ui::ShowMessage(seam_, this, *problem);
        return;
    }
    // Files of earlier runs are replaced only when the user says so.
    int existing = 0;
    // Counted over all outputs first, so the user is asked once for the series and not once for
    // each file.
    for (const quillon::SeriesItem& item : plan.items)
        existing += std::filesystem::exists(item.output, error) ? 1 : 0;
    if (existing > 0
        && !seam_.Question(this, QStringLiteral("保存の確認"),
            QStringLiteral("出力先に同じ名前のファイルが %1 個あります。\n置き換えますか？").arg(existing)))
        return;

    // Earlier results are cleared only here, after every check and the question: a start that is
    // refused or declined leaves the last run's list and log as they were.
    for (Row& row : rows_)
        row = Row { row.source, QString(), QString(), 0 };
    ShowRows();
    progressBar->setValue(0);
    // The worker reads running_, work_ and events_ through `this`, so all three are filled before
    // the thread starts and stay untouched until it has been joined.
    running_ = std::move(plan);
    work_ = quillon::SeriesWork {};
    work_.kind = setup_.kind;
    work_.configuration = setup_.configuration;
    // The lambda keeps its own copy of the numbers and matches them to a channel count only when
    // it is called with one.
    const std::vector<int> channels = setup_.channels;
    work_.channels
        = [channels](int channelCount) { return quillon::ChannelsByNumber(channels, channelCount); };
    work_.jobs = setup_.jobs;
    work_.countDataRows = true;

    // The worker only posts to this dialog; the widgets change on its thread.
    events_ = quillon::SeriesEvents {};
    events_.started = [this](std::size_t index) {
        QMetaObject::invokeMethod(
            this,
            [this, index] {
                SetState(static_cast<int>(index), kRunning);
                emit SourceStarted(static_cast<int>(index));
            },
            Qt::QueuedConnection);
    };
    // The result is captured by value, because the queued call runs after this callback has
    // returned.
    events_.finished = [this](std::size_t index, const quillon::SeriesSourceResult& result) {
        QMetaObject::invokeMethod(
            this, [this, index, result] { SourceFinished(static_cast<int>(index), result); },
            Qt::QueuedConnection);
    };
    // Shared, so that copies of the callback keep one memory of the last step. It starts at -1 so
    // that step 0 is posted too.
    auto shown = std::make_shared<int>(-1); // the last step posted, on the worker's side
    events_.progress = [this, shown](std::uint64_t done, std::uint64_t total) {
        // 1,500 of 4,000 gives 1,500 * 1000 / 4,000 = 375. A total of 0 stays at step 0 instead of
        // dividing by it, and done beyond total is held at 1000.
        const int step = total == 0 ? 0 : static_cast<int>(std::min(done, total) * kProgressSteps / total);
        // Reports that do not move the bar are not posted, which keeps a long run from flooding
        // the dialog's event queue.
        if (step != *shown) {
            *shown = step;
            QMetaObject::invokeMethod(
                this, [this, step] { progressBar->setValue(step); }, Qt::QueuedConnection);
        }
        // This is how a cancel reaches the worker: the callback answers false once cancel_ is set.
        return !cancel_;
    };
    // Reset before the thread starts; a flag left from an earlier cancel would make the first
    // progress report answer false.
    cancel_ = false;
    EnableInputs(false);
    worker_ = std::thread([this] {
        const quillon::SeriesRunResult result = quillon::RunSeriesPlan(running_, work_, events_);
        // Posted and not called directly, because RunEnded joins the worker, and a thread cannot
        // join itself.
        QMetaObject::invokeMethod(
            this, [this, result] { RunEnded(result); }, Qt::QueuedConnection);
    });
}

// Keeps the result in the row as well as in the cells, since Log and later rebuilds of the table
// read the row.
void SeriesDialog::SourceFinished(int row, const quillon::SeriesSourceResult& result)
{
    Row& entry = rows_[static_cast<std::size_t>(row)];
    switch (result.outcome) {
    case quillon::SeriesOutcome::Done:
        entry.outcome = kDone;
        entry.dataRows = result.dataRows;
        break;
    // Both count as an error in the list; the message tells them apart.
    case quillon::SeriesOutcome::Refused:
    case quillon::SeriesOutcome::Failed:
        entry.outcome = kError;
        entry.message = OneLine(result.message);
        break;
    case quillon::SeriesOutcome::Stopped:
        entry.outcome = kStopped;
        break;
    }
    // Put together as in ShowRows, so that a later rebuild shows the same text; a change to one
    // belongs in the other.
    QString state = entry.outcome;
    if (entry.outcome == kError)
        state += QStringLiteral(": ") + entry.message;
    SetState(row, state);
    fileList->setItem(
        row, kRowsColumn, MakeCell(entry.outcome == kDone ? QString::number(entry.dataRows) : QString()));
}

void SeriesDialog::RunEnded(const quillon::SeriesRunResult& result)
{
    // StopAndWait may have joined the worker while this call was still queued, hence the test. The
    // join must come before the inputs open again: assigning a new thread to a worker_ still
    // joinable would end the program.
    if (worker_.joinable())
        worker_.join();
    for (std::size_t i = 0; i < rows_.size() && i < result.results.size(); ++i) {
        // An empty entry means the file has no result at all, unlike one broken off midway, which
        // SourceFinished has marked as stopped.
        if (!result.results[i]) {
            rows_[i].outcome = kNotRun;
            SetState(static_cast<int>(i), kNotRun);
        }
    }
    // A completed run fills the bar even if the last report fell short of the total; a stopped one
    // leaves it where it was.
    if (!result.stopped)
        progressBar->setValue(kProgressSteps);
    EnableInputs(true);
    // Emitted last, so that a receiver finds the states final and the inputs open.
    emit SeriesEnded();
}

// Only raises the flag and returns, so the window keeps answering; the inputs open again when
// RunEnded arrives.
void SeriesDialog::OnCancel()
{
    cancel_ = true;
}

// The cancel button goes the opposite way to the rest. The list is left enabled, so it can still
// be scrolled during a run.
void SeriesDialog::EnableInputs(bool enabled)
{
    for (QWidget* input : std::initializer_list<QWidget*> { addButton, removeButton, folderEdit, folderButton,
             patternEdit, startButton, copyButton, saveLogButton, closeButton })
        input->setEnabled(enabled);
    cancelButton->setEnabled(!enabled);
}

// Closing while the series runs cancels it first: the file being written is
// removed, not left half-written.
void SeriesDialog::closeEvent(QCloseEvent* event)
{
    // Must come before the base class, whose closeEvent calls reject(): during a run that would
    // only set the flag and keep the dialog open.
    StopAndWait();
    QDialog::closeEvent(event);
}

// Escape ends up here. During a run it counts as a cancel and the dialog stays, so the outcome can
// be read; once the run is over it closes the dialog.
void SeriesDialog::reject()
{
    if (IsRunning()) {
        cancel_ = true;
        return;
    }
    QDialog::reject();
}

void SeriesDialog::dragEnterEvent(QDragEnterEvent* event)
{
    // Any kind of URL is let in here; dropEvent keeps the local files and passes over the rest.
    if (!IsRunning() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void SeriesDialog::dropEvent(QDropEvent* event)
{
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            names << url.toLocalFile();
    }
    AddFiles(names);
    event->acceptProposedAction();
}

// ---- The log -----------------------------------------------------------------

QString SeriesDialog::Log() const
{
    QString log = QStringLiteral("ファイル\t結果\tメッセージ\tデータ行数\r\n");
    for (const Row& row : rows_) {
        // The bare outcome, without the message joined on as in the table, because the log has a
        // column of its own for that.
        const QString outcome = row.outcome.isEmpty() ? kWaiting : row.outcome;
        log += ShownPath(FromPath(row.source)) + u'\t' + outcome + u'\t' + row.message + u'\t'
            + (row.outcome == kDone ? QString::number(row.dataRows) : QString()) + QStringLiteral("\r\n");
    }
    return log;
}

void SeriesDialog::OnCopyList()
{
    QApplication::clipboard()->setText(Log());
}

// The log goes in UTF-8 with a byte order mark, which the users' text
// editors and spreadsheets read as such; the new file replaces an old one
// only when it is written whole.
void SeriesDialog::OnSaveLog()
{
    QString name = seam_.SaveFileName(
        this, FileDialogRequest { QStringLiteral("ログの保存"), kLogFilter, true, folderEdit->text() });
    if (name.isEmpty())
        return;
    // A name without an extension gets ".txt", as the other saves add theirs.
    if (QFileInfo(name).suffix().isEmpty()) {
        name += QStringLiteral(".txt");
        if (!quillon::ui::MayReplaceLongerName(seam_, this, name))
            return;
    }
    QSaveFile file(name);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + Log().toUtf8();
    // Each step runs only if the one before succeeded, so a short write is never committed.
    // Without a commit QSaveFile discards what it wrote, and an existing log keeps its contents.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const quillon::Message message = quillon::messages::OutputWriteFailed(ToPath(name));
        quillon::ui::ShowMessage(seam_, this, message);
    }
}
