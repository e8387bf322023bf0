/*
 * Lets the user tick channels and formula rows of the loaded source, reads their values in a
 * worker thread and shows them as a time series or X-Y plot, which can also be analysed for loops,
 * saved or copied. A changed choice goes to ChoiceChanged, which has StartRead fetch the missing
 * columns; the worker posts ReadDone, which keeps them in columns_, and ShowPicture builds the
 * picture from there and hands it to the view. One read runs at a time, and a cancelled one still
 * ends in ReadDone before the next can start. Widgets and columns_ belong to the window's thread:
 * the threads work on copies or shared values and answer through queued calls. While listing_ is
 * true the code itself is filling the controls, and their handlers do nothing.
 */
#include "PlotWindow.h"

#include "Cp932Text.h"
#include "FilePaths.h"
#include "LoadedSource.h"
#include "LoopPanel.h"
#include "OutputName.h"
#include "PlotView.h"
#include "Seam.h"
#include "UserSettings.h"
#include "WindowLook.h"
#include "WorkerProgress.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QMetaObject>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>
#include <limits>

using quillon::PlotSeries;
using quillon::plot::PlotMode;
using quillon::ui::FromCp932;
using quillon::ui::ToPath;
namespace look = quillon::ui::look;

namespace {

// The picture kinds this build saves.
QString PictureFilter()
{
    // OnSavePicture tests the typed extension against the same CanSaveSvg, so a kind offered here
    // is also accepted there. Change the two together.
    return quillon::plot::CanSaveSvg() ? QStringLiteral("PNG画像(*.png);;SVG画像(*.svg)")
                                       : QStringLiteral("PNG画像(*.png)");
}
const QString kRowNumber = QString::fromUtf8(quillon::kRowNumberTitle);

// What the readout line says while there is no point to name.
const QString kOpenFirst = QStringLiteral("データファイルを開いてください");
const QString kCheckSeries = QStringLiteral("表示する系列をチェックしてください");
const QString kChooseX = QStringLiteral("X軸の系列を選んでください");
const QString kMouseHint
    = QStringLiteral("ホイール：拡大・縮小　左ドラッグ：範囲を拡大　右ドラッグ：移動　ダブルクリック：全体");
const QString kReading = QStringLiteral("読み込んでいます…");
const QString kReadCancelled = QStringLiteral("読み込みを取り消しました");

using quillon::ui::kProgressSteps;

// A series in the x list's item data: a channel by its number, a formula
// row by its number negated; 0 is the row number.
int Code(const PlotSeries& series)
{
    // Numbers count from 1, so the sign alone tells the kind: channel 3 becomes 3, formula row 2
    // becomes -2, and neither can be mistaken for 0.
    return series.source == PlotSeries::Source::Channel ? series.number : -series.number;
}

PlotSeries FromCode(int code)
{
    // 0 must be caught before this call, as ChosenX does: here it would come out as a formula row
    // numbered 0, which no list holds.
    return code > 0 ? PlotSeries { PlotSeries::Source::Channel, code }
                    : PlotSeries { PlotSeries::Source::Formula, -code };
}

bool Contains(const std::vector<PlotSeries>& list, const PlotSeries& series)
{
    return std::find(list.begin(), list.end(), series) != list.end();
}

} // namespace

// A read in the worker thread. It holds its own copies of what it reads, so
// the window may change them meanwhile; the window takes the result only
// from a job it did not cancel.
struct PlotWindow::ReadJob {
    // Lets ReadDone ignore a call posted for any job but the one in job_.
    std::uint64_t number = 0;
    std::filesystem::path source;
    int channelCount = 0;
    quillon::FormulaTable formulas;
    std::vector<PlotSeries> series;
    // Atomic because the window sets it while the worker is reading; it is a request, and the job
    // stays in job_ until ReadDone has run.
    std::atomic<bool> cancelled { false };
    // The worker fills the result and the columns; the window looks at them only after joining the
    // thread, so they need no lock.
    quillon::ExportResult result;
    quillon::PlotColumns columns;
};

PlotWindow::PlotWindow(quillon::ui::Seam& seam, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , seam_(seam)
{
    setObjectName(QStringLiteral("PlotWindow"));
    setWindowTitle(QStringLiteral("グラフ"));
    // Closing only hides the window, and it never keeps the program running.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    look::SetUpGround(*this, look::kNavy);
    // ListSeries and ShowPicture below read and set the controls, so these must exist first.
    BuildControls();
    resize(1000, 640);
    ListSeries({});
    ShowPicture(false);
}

PlotWindow::~PlotWindow()
{
    // The worker posts its result to this window: it must have stopped
    // before the window goes.
    if (job_)
        job_->cancelled = true;
    // Not joinable when no read has run or ReadDone has already joined it. A ReadDone still queued
    // at this point never runs, as Qt drops the calls queued for an object that is destroyed.
    if (worker_.joinable())
        worker_.join();
    // A picture being saved is finished: the file must not be left half.
    if (pictureWork_.joinable())
        pictureWork_.join();
}

void PlotWindow::BuildControls()
{
    auto* seriesLabel = new QLabel(QStringLiteral("系列"), this);
    seriesList = new QListWidget(this);
    seriesList->setObjectName(QStringLiteral("seriesList"));
    QPalette listColours = seriesList->palette();
    listColours.setColor(QPalette::Base, Qt::white);
    seriesList->setPalette(listColours);
    connect(seriesList, &QListWidget::itemChanged, this, [this] {
        // setCheckState sends this signal too. Without the test, code that changes ten ticks would
        // run ChoiceChanged ten times, each on a half-changed list.
        if (!listing_)
            ChoiceChanged();
    });

    timeModeButton = new QRadioButton(QStringLiteral("時系列"), this);
    timeModeButton->setObjectName(QStringLiteral("timeModeButton"));
    xyModeButton = new QRadioButton(QStringLiteral("X-Y"), this);
    xyModeButton->setObjectName(QStringLiteral("xyModeButton"));
    timeModeButton->setChecked(true);
    auto* modes = new QButtonGroup(this);
    modes->addButton(timeModeButton);
    modes->addButton(xyModeButton);
    // The group is exclusive, so this one button toggles at every switch, in either direction.
    // Connecting the other as well would run ModeChanged twice.
    connect(xyModeButton, &QRadioButton::toggled, this, [this] { ModeChanged(); });

    auto* xLabel = new QLabel(QStringLiteral("X軸"), this);
    xCombo = new QComboBox(this);
    xCombo->setObjectName(QStringLiteral("xCombo"));
    connect(xCombo, &QComboBox::currentIndexChanged, this, [this] {
        // Clearing and refilling the list in FillXCombo moves the index as well; taken for a
        // choice, that would overwrite the x remembered for the mode.
        if (listing_)
            return;
        (xyModeButton->isChecked() ? xyX_ : timeX_) = ChosenX();
        // The old zoom is a rectangle in units of the former x and means nothing against the new
        // one. It is dropped before ChoiceChanged, whose own ShowPicture keeps the view it finds.
        ShowPicture(false);
        ChoiceChanged();
    });

    auto* rangeBox = new QGroupBox(QStringLiteral("X-Y の行範囲"), this);
    firstRowBox = new QSpinBox(rangeBox);
    firstRowBox->setObjectName(QStringLiteral("firstRowBox"));
    lastRowBox = new QSpinBox(rangeBox);
    lastRowBox->setObjectName(QStringLiteral("lastRowBox"));
    for (QSpinBox* box : { firstRowBox, lastRowBox }) {
        box->setRange(0, 0);
        // The value counts once it is entered, not at each key: typing 1500 would otherwise draw
        // the picture for 1, 15, 150 and 1500.
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this, [this] {
            if (!listing_)
                ShowPicture(true);
        });
    }
    rangeFromTimeButton = new QPushButton(QStringLiteral("時系列の表示範囲"), rangeBox);
    rangeFromTimeButton->setObjectName(QStringLiteral("rangeFromTimeButton"));
    rangeFromTimeButton->setToolTip(QStringLiteral("時系列グラフで拡大している行を X-Y に描きます"));
    connect(rangeFromTimeButton, &QPushButton::clicked, this, &PlotWindow::OnRangeFromTime);
    allRowsButton = new QPushButton(QStringLiteral("全行"), rangeBox);
    allRowsButton->setObjectName(QStringLiteral("allRowsButton"));
    connect(allRowsButton, &QPushButton::clicked, this, &PlotWindow::OnAllRows);
    auto* rangeLayout = new QGridLayout(rangeBox);
    rangeLayout->addWidget(new QLabel(QStringLiteral("開始行"), rangeBox), 0, 0);
    rangeLayout->addWidget(firstRowBox, 0, 1);
    rangeLayout->addWidget(new QLabel(QStringLiteral("終了行"), rangeBox), 1, 0);
    rangeLayout->addWidget(lastRowBox, 1, 1);
    rangeLayout->addWidget(rangeFromTimeButton, 2, 0);
    rangeLayout->addWidget(allRowsButton, 2, 1);

    equalAspectBox = new QCheckBox(QStringLiteral("X-Y の縦横を等倍にする"), this);
    equalAspectBox->setObjectName(QStringLiteral("equalAspectBox"));
    connect(equalAspectBox, &QCheckBox::toggled, this, [this] { ShowPicture(false); });

    auto* pictureBox = new QGroupBox(QStringLiteral("画像の大きさ（0：表示と同じ）"), this);
    widthBox = new QSpinBox(pictureBox);
    widthBox->setObjectName(QStringLiteral("widthBox"));
    heightBox = new QSpinBox(pictureBox);
    heightBox->setObjectName(QStringLiteral("heightBox"));
    for (QSpinBox* box : { widthBox, heightBox }) {
        box->setRange(0, 10000);
        box->setSuffix(QStringLiteral(" px"));
        // Shown in place of the minimum, 0, which PictureSize replaces by the view's own width or
        // height.
        box->setSpecialValueText(QStringLiteral("表示と同じ"));
    }
    saveButton = new QPushButton(QStringLiteral("画像保存..."), pictureBox);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setToolTip(quillon::plot::CanSaveSvg()
            ? QStringLiteral("グラフを PNG または SVG で保存 (Ctrl+S)")
            : QStringLiteral("グラフを PNG で保存 (Ctrl+S)"));
    connect(saveButton, &QPushButton::clicked, this, &PlotWindow::OnSavePicture);
    copyButton = new QPushButton(QStringLiteral("コピー"), pictureBox);
    copyButton->setObjectName(QStringLiteral("copyButton"));
    copyButton->setToolTip(QStringLiteral("グラフをクリップボードへコピー (Ctrl+C)"));
    connect(copyButton, &QPushButton::clicked, this, &PlotWindow::OnCopyPicture);
    auto* pictureLayout = new QGridLayout(pictureBox);
    pictureLayout->addWidget(new QLabel(QStringLiteral("幅"), pictureBox), 0, 0);
    pictureLayout->addWidget(widthBox, 0, 1);
    pictureLayout->addWidget(new QLabel(QStringLiteral("高さ"), pictureBox), 1, 0);
    pictureLayout->addWidget(heightBox, 1, 1);
    pictureLayout->addWidget(saveButton, 2, 0);
    pictureLayout->addWidget(copyButton, 2, 1);

    // The window's own shortcuts, as the main window's menu shows its own.
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setShortcutContext(Qt::WindowShortcut);
    connect(save, &QAction::triggered, this, &PlotWindow::OnSavePicture);
    auto* copy = new QAction(this);
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    copy->setShortcutContext(Qt::WindowShortcut);
    connect(copy, &QAction::triggered, this, &PlotWindow::OnCopyPicture);
    addAction(save);
    addAction(copy);

    view = new PlotView(this);
    connect(view, &PlotView::Readout, this, [this](const QString& text) {
        // The line says that a read is under way until it ends; moving the pointer over the plot
        // must not wipe that out.
        if (!Reading())
            readoutLabel->setText(text.isEmpty() ? kMouseHint : text);
    });
    // Only SetView sends this, on zooming, panning or a double click; SetPicture does not, so
    // ShowPicture can hand over a view without being called back. The rectangle is kept for the
    // mode on show, so that each mode finds its own again.
    connect(view, &PlotView::ViewChanged, this, [this] {
        (xyModeButton->isChecked() ? xyView_ : timeView_) = view->Picture().view;
        rangeFromTimeButton->setEnabled(timeView_.has_value() && rows_ > 0);
    });

    loopPanel = new LoopPanel(seam_, this);
    loopPanel->hide();
    // Queued: the panel says so while the picture is being made.
    connect(
        loopPanel, &LoopPanel::OverlaysChanged, this, [this] { ShowPicture(true); }, Qt::QueuedConnection);
    // The analysis shares the read's progress bar and cancel button; a read
    // has them first.
    connect(loopPanel, &LoopPanel::AnalysisStarted, this, [this] {
        // During a read the bar is left as it is; if the analysis is still running when the read
        // ends, ReadDone shows the bar for it.
        if (!Reading()) {
            readProgress->setValue(0);
            readProgress->show();
            cancelButton->show();
        }
    });
    connect(loopPanel, &LoopPanel::AnalysisProgress, this, [this](int value) {
        if (!Reading())
            readProgress->setValue(value);
    });
    connect(loopPanel, &LoopPanel::AnalysisFinished, this, [this] {
        if (!Reading()) {
            readProgress->hide();
            cancelButton->hide();
        }
    });

    undrawnLabel = new QLabel(this);
    undrawnLabel->setObjectName(QStringLiteral("undrawnLabel"));
    look::SetTextColour(*undrawnLabel, QColor(0xC0, 0x00, 0x00));
    undrawnLabel->hide();
    readoutLabel = new QLabel(this);
    readoutLabel->setObjectName(QStringLiteral("readoutLabel"));
    readoutLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    readProgress = new QProgressBar(this);
    readProgress->setObjectName(QStringLiteral("readProgress"));
    readProgress->setRange(0, kProgressSteps);
    readProgress->setMaximumWidth(200);
    cancelButton = new QPushButton(QStringLiteral("キャンセル"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(cancelButton, &QPushButton::clicked, this, &PlotWindow::OnCancelRead);
    readProgress->hide();
    cancelButton->hide();

    auto* side = new QVBoxLayout;
    side->addWidget(seriesLabel);
    side->addWidget(seriesList, 1);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(timeModeButton);
    modeRow->addWidget(xyModeButton);
    side->addLayout(modeRow);
    auto* xRow = new QHBoxLayout;
    xRow->addWidget(xLabel);
    xRow->addWidget(xCombo, 1);
    side->addLayout(xRow);
    side->addWidget(rangeBox);
    side->addWidget(equalAspectBox);
    side->addWidget(pictureBox);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(readoutLabel, 1);
    bottom->addWidget(readProgress);
    bottom->addWidget(cancelButton);
    auto* main = new QVBoxLayout;
    main->addWidget(view, 1);
    main->addWidget(loopPanel);
    main->addWidget(undrawnLabel);
    main->addLayout(bottom);

    auto* whole = new QHBoxLayout(this);
    auto* sideWidget = new QWidget(this);
    sideWidget->setLayout(side);
    sideWidget->setFixedWidth(280);
    whole->addWidget(sideWidget);
    whole->addLayout(main, 1);
}

// ---- What the window lists ---------------------------------------------------

QString PlotWindow::SeriesTitle(const PlotSeries& series) const
{
    return QString::fromStdString(quillon::SeriesTitle(source_, series));
}

void PlotWindow::ListSeries(const std::vector<PlotSeries>& keep)
{
    {
        const QScopedValueRollback listing(listing_, true);
        seriesList->clear();
        const auto add = [this, &keep](const PlotSeries& series) {
            auto* item = new QListWidgetItem(QString::fromStdString(quillon::SeriesEntry(source_, series)));
            // Enabled and checkable but not selectable: a tick is the only state an item has, and
            // Checked reads nothing else.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Contains(keep, series) ? Qt::Checked : Qt::Unchecked);
            item->setData(Qt::UserRole, Code(series));
            seriesList->addItem(item);
        };
        for (int channel = 1; channel <= source_.ChannelCount(); ++channel)
            add(PlotSeries { PlotSeries::Source::Channel, channel });
        for (int row = 1; row <= static_cast<int>(source_.formulas.size()); ++row)
            add(PlotSeries { PlotSeries::Source::Formula, row });
    }
    // Filled after the list, because the x entries are copied from the list's items and the
    // default x depends on their ticks.
    FillXCombo();
}

void PlotWindow::FillXCombo()
{
    const bool xy = xyModeButton->isChecked();
    // A reference to the x of the mode on show: it is read to find the entry again and written at
    // the end with what was really chosen. The other mode's x is not touched.
    std::optional<PlotSeries>& wanted = xy ? xyX_ : timeX_;
    const QScopedValueRollback listing(listing_, true);
    xCombo->clear();
    // Only a time series can run against the row number; in X-Y the list holds nothing but series,
    // so code 0 does not occur there.
    if (!xy)
        xCombo->addItem(kRowNumber, 0);
    for (int i = 0; i < seriesList->count(); ++i) {
        const QListWidgetItem* item = seriesList->item(i);
        xCombo->addItem(item->text(), item->data(Qt::UserRole));
    }
    // An x the lists no longer have is forgotten; X-Y starts against the
    // first series not drawn as a curve (the displacement beside a load).
    int index = wanted ? xCombo->findData(Code(*wanted)) : -1;
    if (index < 0 && xy) {
        // With channels 1 and 2 ticked the loop stops at channel 3. With every series ticked it
        // finds none, and the first entry is taken below; ShowPicture then leaves that one out of
        // the curves.
        const std::vector<PlotSeries> checked = Checked();
        for (int i = 0; i < xCombo->count() && index < 0; ++i)
            if (!Contains(checked, FromCode(xCombo->itemData(i).toInt())))
                index = i;
    }
    if (index < 0)
        index = xCombo->count() > 0 ? 0 : -1;
    xCombo->setCurrentIndex(index);
    // Empty when the row number is chosen or the list has no entries. A time series whose x has
    // gone thus falls back to the row number, the first entry.
    wanted = ChosenX();
}

std::vector<PlotSeries> PlotWindow::Checked() const
{
    std::vector<PlotSeries> checked;
    for (int i = 0; i < seriesList->count(); ++i) {
        const QListWidgetItem* item = seriesList->item(i);
        if (item->checkState() == Qt::Checked)
            checked.push_back(FromCode(item->data(Qt::UserRole).toInt()));
    }
    return checked;
}

std::optional<PlotSeries> PlotWindow::ChosenX() const
{
    if (xCombo->currentIndex() < 0)
        return std::nullopt;
    const int code = xCombo->currentData().toInt();
    // The row number has no column to read, so it is reported like no choice at all. ShowPicture
    // tells the two apart by the mode.
    if (code == 0)
        return std::nullopt;
    return FromCode(code);
}

const std::vector<float>* PlotWindow::ValuesOf(const PlotSeries& series) const
{
    const std::shared_ptr<const std::vector<float>> owner = OwnerOf(series);
    // The shared pointer ends with this call, but columns_ still holds the values. The result is
    // good only until columns_ changes and is null for a series not yet read; whoever needs the
    // values longer takes OwnerOf.
    return owner.get();
}

std::shared_ptr<const std::vector<float>> PlotWindow::OwnerOf(const PlotSeries& series) const
{
    for (const Column& column : columns_)
        if (column.series == series)
            return column.values;
    return nullptr;
}

// ---- Following the main window -----------------------------------------------

void PlotWindow::SetDataFile(const quillon::LoadedSource& source)
{
    CancelRead();
    // Taken while the list still shows the old choice, since ListSeries clears it. A ticked series
    // the new source does not have gets no entry and so drops out.
    const std::vector<PlotSeries> keep = Checked();
    source_ = source;
    DropValues(false);
    timeView_.reset();
    xyView_.reset();
    ListSeries(keep);
    ShowPicture(false);
    // If the cancelled read has not ended yet, this only sets readWanted_; ReadDone then throws
    // the old file's values away and starts the read of the new one.
    ChoiceChanged();
}

void PlotWindow::SetFormulas(const quillon::LoadedSource& source)
{
    // The read under way works with its copy of the former formulas, so its result is not wanted.
    // Channels it was reading are asked for again by ChoiceChanged at the end.
    CancelRead();
    const std::vector<PlotSeries> keep = Checked();
    source_.configurationPath = source.configurationPath;
    source_.formulas = source.formulas;
    // Values of the channels stay: they come from the same file.
    DropValues(true);
    ListSeries(keep);
    ShowPicture(false);
    ChoiceChanged();
}

void PlotWindow::DropValues(bool formulasOnly)
{
    // Goes to the loop panel with the loops. It rises when values are read or dropped here, but
    // not when ChoiceChanged lets go of columns no longer chosen, as the remaining values are then
    // the same.
    ++valuesVersion_;
    std::erase_if(columns_, [formulasOnly](const Column& column) {
        return !formulasOnly || column.series.source == PlotSeries::Source::Formula;
    });
    if (!formulasOnly) {
        rows_ = 0;
        // Makes the next ReadDone take over the row count of the new file, whatever it is.
        rowsKnown_ = false;
        ShowRowCount();
    }
}

void PlotWindow::ShowModeless(const std::vector<bool>& marks)
{
    // The main window's marks are only a starting choice: as soon as anything is ticked here, the
    // user's own choice stands.
    if (Checked().empty()) {
        {
            const QScopedValueRollback listing(listing_, true);
            for (int i = 0; i < seriesList->count(); ++i) {
                QListWidgetItem* item = seriesList->item(i);
                const PlotSeries series = FromCode(item->data(Qt::UserRole).toInt());
                // marks[0] belongs to channel 1. The index is also worked out for formula rows,
                // but the test of the source below keeps it from being used for them.
                const auto index = static_cast<std::size_t>(series.number - 1);
                if (series.source == PlotSeries::Source::Channel && index < marks.size() && marks[index])
                    item->setCheckState(Qt::Checked);
            }
        }
        if (xyModeButton->isChecked() && !xyX_)
            FillXCombo();
    }
    look::ShowInFront(*this);
    // Showing a hidden window already gets here through showEvent; one that was open gets no such
    // event, and the marks just ticked would go unread.
    ChoiceChanged();
}

void PlotWindow::Choose(
    const std::vector<PlotSeries>& curves, PlotMode mode, const std::optional<PlotSeries>& x)
{
    {
        const QScopedValueRollback listing(listing_, true);
        for (int i = 0; i < seriesList->count(); ++i) {
            QListWidgetItem* item = seriesList->item(i);
            item->setCheckState(
                Contains(curves, FromCode(item->data(Qt::UserRole).toInt())) ? Qt::Checked : Qt::Unchecked);
        }
        (mode == PlotMode::XY ? xyX_ : timeX_) = x;
    }
    // Switching the button runs ModeChanged at once, and its FillXCombo looks for the x of the new
    // mode. That is why the ticks and the x are stored first.
    if (mode == PlotMode::XY)
        xyModeButton->setChecked(true);
    else
        timeModeButton->setChecked(true);
    // Needed when the mode was already the right one: the button then sends no signal, and the x
    // list would still show the former choice.
    FillXCombo();
    ShowPicture(false);
    ChoiceChanged();
}

void PlotWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    ChoiceChanged();
}

void PlotWindow::hideEvent(QHideEvent* event)
{
    // A closed window reads nothing: it would only cost the main window's
    // user time and memory. What is missing is read when it shows again. A
    // window minimised (by itself or with the main window) reads on.
    if (!event->spontaneous()) {
        CancelRead();
        // ReadDone then starts nothing for the hidden window. If it is shown again before the
        // cancelled read has ended, showEvent sets this anew through ChoiceChanged, and the values
        // are read after all.
        readWanted_ = false;
    }
    QWidget::hideEvent(event);
}

// ---- Reading -------------------------------------------------------------------

void PlotWindow::ChoiceChanged()
{
    std::vector<PlotSeries> needed = Checked();
    // The x is read even when it is not ticked as a curve, and is asked for once when it is both.
    if (const std::optional<PlotSeries> x = ChosenX(); x && !Contains(needed, *x))
        needed.push_back(*x);
    std::vector<PlotSeries> missing;
    for (const PlotSeries& series : needed)
        if (!ValuesOf(series))
            missing.push_back(series);
    // With nothing to read, no file or a hidden window, the picture is made from the values at
    // hand. showEvent comes back here for what a hidden window went without.
    if (missing.empty() || source_.path.empty() || !isVisible()) {
        ShowPicture(true);
        return;
    }
    if (Reading()) {
        // Only the wish is noted. ReadDone calls this method again, which works out what is
        // missing from the ticks of that moment: three series ticked during one read cost one more
        // read, not three.
        readWanted_ = true;
        return;
    }
    // Values no longer chosen (nor an x of either mode) are let go before
    // more are read, so that checking series one after another costs the
    // memory of those drawn, not of all ever drawn.
    std::erase_if(columns_, [this, &needed](const Column& column) {
        return !Contains(needed, column.series) && column.series != timeX_ && column.series != xyX_;
    });
    // The view still shares the values just dropped; giving it a picture without them lets their
    // memory go. It also has to come before StartRead, whose text in the readout line it would
    // otherwise replace.
    ShowPicture(true);
    StartRead(std::move(missing));
}

// Call only when no read is under way and ReadDone has joined the last thread: assigning to a
// worker_ that is still joinable ends the program.
void PlotWindow::StartRead(std::vector<PlotSeries> series)
{
    auto job = std::make_shared<ReadJob>();
    job->number = ++jobNumber_;
    job->source = source_.path;
    job->channelCount = source_.ChannelCount();
    job->formulas = source_.formulas;
    job->series = std::move(series);
    job_ = job;
    readWanted_ = false;

    readProgress->setValue(0);
    readProgress->show();
    cancelButton->show();
    readoutLabel->setText(kReading);

    // The worker reports to the window through queued calls; the window
    // outlives it (its destructor waits for it).
    worker_ = std::thread([this, job] {
        const quillon::Progress progress = quillon::ui::WorkerProgress(
            this, [this](int value) { readProgress->setValue(value); }, job->cancelled);
        // The formula table is passed on only if a formula row was asked for; for channels alone
        // the read gets null.
        const bool formulas = std::any_of(job->series.begin(), job->series.end(),
            [](const PlotSeries& s) { return s.source == PlotSeries::Source::Formula; });
        job->result = quillon::ReadPlotColumns(job->source, job->channelCount,
            formulas ? &job->formulas : nullptr, job->series, job->columns, progress);
        // The last thing the thread does, after the result is complete, so the join in ReadDone
        // hardly waits.
        QMetaObject::invokeMethod(
            this, [this, job] { ReadDone(job->number); }, Qt::QueuedConnection);
    });
}

void PlotWindow::CancelRead()
{
    // Does not wait for the worker. job_ stays set, and the way on is through ReadDone, which
    // discards whatever was read.
    if (job_)
        job_->cancelled = true;
}

void PlotWindow::OnCancelRead()
{
    loopPanel->Cancel();
    CancelRead();
    // The user wants no further read either: ReadDone finds no wish left and says that reading was
    // cancelled.
    readWanted_ = false;
}

void PlotWindow::ReadDone(std::uint64_t number)
{
    if (!job_ || job_->number != number)
        return;
    worker_.join();
    // Empties job_, so that the ChoiceChanged at the end can start the next read, while the local
    // pointer keeps the results for use here.
    const std::shared_ptr<ReadJob> job = std::move(job_);
    readProgress->hide();
    cancelButton->hide();
    if (loopPanel->Analysing()) {
        readProgress->show();
        cancelButton->show();
    }
    QString note;

    if (job->cancelled) {
        // Cancelled by the user, by closing the window or by another file:
        // the values, if any, may belong to a file no longer loaded.
        if (!readWanted_)
            note = kReadCancelled;
    } else {
        switch (job->result.status) {
        case quillon::ExportStatus::Done:
            if (!rowsKnown_ || job->columns.Rows() != rows_) {
                // Another length than the values held: the file changed on
                // the disk since. Only the new values are of the file as it is.
                columns_.clear();
                rows_ = job->columns.Rows();
                rowsKnown_ = true;
                ShowRowCount();
                // If 1000 rows of x were held and a new curve comes with 1200, x has just been
                // dropped and must be read again; ChoiceChanged finds it missing. After the first
                // read of a file it finds nothing missing and only draws again.
                readWanted_ = true;
            }
            ++valuesVersion_;
            // The two lists run side by side: values[i] belongs to series[i]. The values are
            // moved, not copied, and are constant from here on, so the view and its drawing thread
            // can share them with the window.
            for (std::size_t i = 0; i < job->columns.series.size(); ++i)
                columns_.push_back(Column { job->columns.series[i],
                    std::make_shared<const std::vector<float>>(std::move(job->columns.values[i])) });
            break;
        case quillon::ExportStatus::Refused:
            readWanted_ = false;
            if (job->result.message)
                quillon::ui::ShowMessage(seam_, this, *job->result.message);
            // The series that cannot be read are unchecked, so that the next
            // change does not ask for them again.
            {
                const QScopedValueRollback listing(listing_, true);
                for (int i = 0; i < seriesList->count(); ++i) {
                    QListWidgetItem* item = seriesList->item(i);
                    if (Contains(job->series, FromCode(item->data(Qt::UserRole).toInt())))
                        item->setCheckState(Qt::Unchecked);
                }
            }
            break;
        case quillon::ExportStatus::Cancelled:
            note = kReadCancelled;
            break;
        }
    }
    // Writes its own hint into the readout line, so the note has to be set after it.
    ShowPicture(true);
    if (!note.isEmpty())
        readoutLabel->setText(note);
    emit ReadFinished();
    if (readWanted_)
        ChoiceChanged();
}

// ---- The picture -----------------------------------------------------------------

void PlotWindow::ShowRowCount()
{
    const QScopedValueRollback listing(listing_, true);
    // The boxes count in int, so a longer file is cut to the largest int instead of wrapping to a
    // negative number.
    const int rows = static_cast<int>(std::min<std::size_t>(rows_, std::numeric_limits<int>::max()));
    // The range goes first, because setValue clamps to the range in force. 5000 rows give 1 to
    // 5000 with both ends chosen; no rows give 0 to 0, which ShowPicture takes as no range.
    firstRowBox->setRange(rows > 0 ? 1 : 0, rows);
    lastRowBox->setRange(rows > 0 ? 1 : 0, rows);
    firstRowBox->setValue(rows > 0 ? 1 : 0);
    lastRowBox->setValue(rows);
}

void PlotWindow::ModeChanged()
{
    // Each mode comes back as it was left, zoomed or not.
    FillXCombo();
    // Runs after FillXCombo, since it takes the x from the list, which must already be that of the
    // new mode.
    ShowPicture(true);
    ChoiceChanged();
}

void PlotWindow::ShowPicture(bool keepView)
{
    const bool xy = xyModeButton->isChecked();
    quillon::plot::PlotPicture picture;
    picture.mode = xy ? PlotMode::XY : PlotMode::TimeSeries;
    const std::optional<PlotSeries> x = ChosenX();
    const std::vector<float>* xValues = x ? ValuesOf(*x) : nullptr;
    picture.xTitle = x ? SeriesTitle(*x) : kRowNumber;
    if (xValues)
        picture.x = *xValues;

    std::vector<PlotSeries> drawn;
    // X-Y cannot draw without x values. A time series can when it runs against the row number, but
    // with a series as x it waits for the values too, rather than drawing against row numbers
    // under the wrong title.
    const bool xReady = xy ? xValues != nullptr : (!x || xValues);
    if (xReady) {
        for (const PlotSeries& series : Checked()) {
            if (x && series == *x)
                continue;
            // A series not read yet is left out without notice; ReadDone draws the picture again
            // once its values have come.
            if (const std::vector<float>* values = ValuesOf(series)) {
                picture.curves.push_back(
                    { QString::fromStdString(quillon::SeriesEntry(source_, series)), *values });
                // Kept in step with the curves: drawn[i] is the series of picture.curves[i]. The
                // loops and the overlays below rely on it.
                drawn.push_back(series);
            }
        }
    }
    picture.yTitle = QString::fromStdString(quillon::YAxisTitle(source_, drawn));

    if (xy) {
        picture.equalAspect = equalAspectBox->isChecked();
        if (rows_ > 0 && firstRowBox->value() > 0) {
            // The boxes count from 1 and include both ends, the picture counts from 0 and stops
            // before endRow: 11 to 20 becomes 10 and 20, ten rows. With a last row before the
            // first, such as 30 and 20, the maximum leaves 29 and 30, row 30 alone.
            picture.firstRow = static_cast<std::size_t>(firstRowBox->value() - 1);
            picture.endRow = static_cast<std::size_t>(std::max(lastRowBox->value(), firstRowBox->value()));
        }
    }
    // Points the arrays cannot hold (a value of 1e308) would vanish from the
    // picture without a word.
    const quillon::PlotUndrawable undrawn = quillon::plot::UndrawnPoints(picture);
    undrawnLabel->setText(
        QString::fromStdString(quillon::messages::UndrawnPoints(undrawn.beyondRange, undrawn.notANumber)));
    undrawnLabel->setVisible(undrawn.Total() > 0);

    // The loop panel analyses what the X-Y plot shows and draws its
    // results over it.
    PlotLoops loops;
    // In a time series, or while values are missing, the panel is given empty loops below, so it
    // does not go on with those of the former picture.
    if (xy && xValues && !drawn.empty()) {
        loops.x = picture.x;
        loops.xUnit = quillon::SeriesUnitBytes(source_, *x);
        loops.xTitle = quillon::SeriesTitle(source_, *x);
        for (std::size_t i = 0; i < drawn.size(); ++i)
            loops.curves.push_back(PlotLoopCurve { drawn[i], picture.curves[i].name, picture.curves[i].y,
                quillon::SeriesUnitBytes(source_, drawn[i]), quillon::SeriesTitle(source_, drawn[i]) });
        loops.firstRow = picture.firstRow;
        // Cut to the rows there are, so that the range handed over does not run past the end of x.
        loops.endRow = std::min(picture.endRow, picture.x.size());
        loops.valuesVersion = valuesVersion_;
        loops.source = source_.path;
    }
    loopPanel->setVisible(xy);
    loopPanel->SetLoops(loops);
    // Asked only after SetLoops, so that the answer fits the curves of this picture. The index
    // passed to Overlays is the curve's place in `drawn`, the same as in the loops; a curve no
    // longer drawn gets no overlays.
    if (const std::optional<PlotSeries> analysed = loopPanel->AnalysedCurve()) {
        const auto at = std::find(drawn.begin(), drawn.end(), *analysed);
        if (at != drawn.end())
            picture.overlays = loopPanel->Overlays(static_cast<std::size_t>(at - drawn.begin()));
    }

    // Without keepView everything is shown and the zoom stored for this mode is forgotten as well,
    // or the next call that keeps the view would bring it back.
    picture.view = keepView ? (xy ? xyView_ : timeView_) : std::nullopt;
    if (!keepView)
        (xy ? xyView_ : timeView_).reset();
    // Handed over with the picture, so that its values outlive their removal from columns_ for as
    // long as the view or a drawing needs them.
    std::vector<std::shared_ptr<const void>> owners;
    if (xValues)
        owners.push_back(OwnerOf(*x));
    for (const PlotSeries& series : drawn)
        owners.push_back(OwnerOf(series));
    view->SetPicture(picture, std::move(owners));

    // Looks at the view's picture, so it has to follow SetPicture.
    EnablePictureButtons();
    equalAspectBox->setEnabled(xy);
    for (QWidget* control : std::initializer_list<QWidget*> { firstRowBox, lastRowBox, allRowsButton })
        control->setEnabled(xy && rows_ > 0);
    rangeFromTimeButton->setEnabled(xy && rows_ > 0 && timeView_.has_value());
    if (!Reading()) {
        if (source_.path.empty())
            readoutLabel->setText(kOpenFirst);
        else if (Checked().empty())
            readoutLabel->setText(kCheckSeries);
        else if (xy && !x)
            readoutLabel->setText(kChooseX);
        else
            readoutLabel->setText(kMouseHint);
    }
}

void PlotWindow::OnRangeFromTime()
{
    if (!timeView_ || rows_ == 0)
        return;
    // The rows whose x the zoomed time plot shows: by number, or, against a
    // channel such as the elapsed time, the first and last row in its range.
    std::size_t first = 0;
    std::size_t last = 0;
    const std::vector<float>* x = timeX_ ? ValuesOf(*timeX_) : nullptr;
    if (timeX_ && !x)
        return;
    bool found = false;
    for (std::size_t row = 0; row < rows_; ++row) {
        // Against the row number a view from 100.4 to 200.7 holds rows 101 to 200: first is 100,
        // last 199, and the boxes get 101 and 200. An x that is not a number fails both
        // comparisons and is passed over.
        const double value = x ? (*x)[row] : static_cast<double>(row + 1);
        if (value >= timeView_->xMin && value <= timeView_->xMax) {
            if (!found)
                first = row;
            last = row;
            found = true;
        }
    }
    if (!found)
        return;
    {
        // Both boxes change before anything is drawn; otherwise a picture would be made for the
        // new first row with the old last row.
        const QScopedValueRollback listing(listing_, true);
        firstRowBox->setValue(static_cast<int>(first + 1));
        lastRowBox->setValue(static_cast<int>(last + 1));
    }
    xyView_.reset();
    ShowPicture(false);
}

void PlotWindow::OnAllRows()
{
    // Sets both boxes to the whole file without their handlers acting, so the picture is asked for
    // here.
    ShowRowCount();
    ShowPicture(false);
}

// ---- Saving and copying ------------------------------------------------------------

QSize PlotWindow::PictureSize() const
{
    // Each side is decided by itself: a width of 1920 with a height of 0 over a view of 800 x 600
    // gives 1920 x 600.
    return QSize(widthBox->value() > 0 ? widthBox->value() : view->width(),
        heightBox->value() > 0 ? heightBox->value() : view->height());
}

void PlotWindow::OnSavePicture()
{
    // The shortcut gets here even while the button is disabled, so the conditions are tested
    // again.
    if (view->Picture().curves.empty() || MakingPicture())
        return;
    quillon::ui::UserSettings settings;
    const QString chosen = seam_.SaveFileName(this,
        quillon::ui::FileDialogRequest {
            QString(), PictureFilter(), true, settings.Folder(quillon::ui::FileFolder::Output) });
    if (chosen.isEmpty())
        return;
    settings.RememberFolder(quillon::ui::FileFolder::Output, chosen);
    QString name = QFileInfo(chosen).absoluteFilePath();
    // The kind is taken from the extension; a name without one of ours
    // becomes a PNG.
    const QString suffix = QFileInfo(name).suffix().toLower();
    // Anything after the last dot counts as the extension: "run.01" becomes "run.01.png", and
    // "plot.svg" becomes "plot.svg.png" where SVG cannot be saved.
    if (suffix != QLatin1String("png") && (suffix != QLatin1String("svg") || !quillon::plot::CanSaveSvg())) {
        name += QStringLiteral(".png");
        // The dialog saw only the name without the added ending, so a file that has the longer
        // name must be asked about here.
        if (!quillon::ui::MayReplaceLongerName(seam_, this, name))
            return;
    }
    const std::filesystem::path path = ToPath(name);
    // Compared only now that the name has its final ending, because that is the file that will be
    // written.
    if (!source_.path.empty() && quillon::NamesSourceFile(path, source_.path)) {
        const quillon::Message message = quillon::messages::SourceOverwrite();
        quillon::ui::ShowMessage(seam_, this, message);
        return;
    }
    // SavePicture writes a complete new file before it takes the old one's
    // place: a failed save leaves the old picture as it was.
    const QSize size = PictureSize();
    MakePicture(QStringLiteral("%1 を保存しています…").arg(quillon::ui::ShownPath(name)),
        [this, size, name, path](const quillon::plot::PlotPicture& picture) -> std::function<void()> {
            // Runs in the picture's thread and touches no widget; the size was read beforehand for
            // that reason. The function returned runs on the window's thread, where the message
            // and the readout line may be used.
            const bool saved = quillon::plot::SavePicture(picture, size, name);
            return [this, saved, name, path] {
                if (!saved) {
                    readoutLabel->clear();
                    quillon::ui::ShowMessage(seam_, this, quillon::messages::OutputWriteFailed(path));
                    return;
                }
                readoutLabel->setText(QStringLiteral("%1 を保存しました").arg(quillon::ui::ShownPath(name)));
            };
        });
}

void PlotWindow::OnCopyPicture()
{
    if (view->Picture().curves.empty() || MakingPicture())
        return;
    const QSize size = PictureSize();
    MakePicture(QStringLiteral("グラフをコピーしています…"),
        [this, size](const quillon::plot::PlotPicture& picture) -> std::function<void()> {
            QImage image = quillon::plot::RenderImage(picture, size);
            return [this, image = std::move(image)] {
                // Qt allows the clipboard only on the thread of the application's windows, so the
                // drawing thread hands the finished image over instead of copying it itself.
                QGuiApplication::clipboard()->setImage(image);
                readoutLabel->setText(QStringLiteral("グラフをクリップボードにコピーしました"));
            };
        });
}

void PlotWindow::MakePicture(const QString& note, PictureWork work)
{
    // A picture of millions of points at 8192 x 8192 takes seconds: drawn
    // beside the window, which keeps answering. The picture's values stay
    // alive with it, whatever the window lets go of meanwhile.
    if (pictureWork_.joinable())
        pictureWork_.join();
    readoutLabel->setText(note);
    // The picture and the owners of its values are copied together, so the work goes on with the
    // picture of this moment even if the view gets another one meanwhile.
    auto order = std::make_shared<std::pair<quillon::plot::PlotPicture, std::vector<std::shared_ptr<const void>>>>(
        view->Picture(), view->Owners());
    auto finish = [this](std::function<void()> done) {
        // There is a thread to join when this comes through the queue, and none when the picture
        // was made in place for want of one.
        if (pictureWork_.joinable())
            pictureWork_.join();
        EnablePictureButtons();
        done();
        emit PictureMade();
    };
    try {
        // `work` copied, not moved: without a thread it is still needed here.
        pictureWork_ = std::thread([this, order, work, finish] {
            std::function<void()> done = work(order->first);
            // Queued, so that finish runs on the window's thread and can join this one, which has
            // nothing left to do.
            QMetaObject::invokeMethod(this, [finish, done = std::move(done)] { finish(done); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to be had: made here.
        finish(work(order->first));
        return;
    }
    // Comes before finish in any case, as a queued call waits for the event loop; finish then sets
    // the buttons again when the picture is done.
    EnablePictureButtons();
}

void PlotWindow::EnablePictureButtons()
{
    const bool drawn = !view->Picture().curves.empty() && !MakingPicture();
    saveButton->setEnabled(drawn);
    copyButton->setEnabled(drawn);
}
