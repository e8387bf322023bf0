/*
 * Analyses the loops of a chosen X and load series in a worker thread and offers the result as
 * tables, plot overlays, files and clipboard text. SetLoops compares each new choice with the last
 * one analysed and, when it differs, has Analyse copy the rows into a Job and start the thread.
 * The worker posts back to Finished, which joins it, moves the result into the shown fields and
 * calls ShowResults, or starts the choice that was waiting. Just one worker runs at a time. Tables
 * and overlays read the shown fields, so they stay consistent while choice_ moves on.
 */
#include "LoopPanel.h"

#include "FilePaths.h"
#include "LoopSource.h"
#include "Seam.h"
#include "UserSettings.h"
#ifdef QUILLON_HAVE_EXCEL
#include "LoopWorkbook.h"
#endif
#include "WorkerProgress.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using quillon::LoopAnalysis;
using quillon::LoopCycle;
using quillon::PlotSeries;
using quillon::plot::PlotOverlay;

namespace {

const QString kChooseLoops = QStringLiteral("X-Y で X軸と荷重の系列を選ぶと解析します");
const QString kAnalysing = QStringLiteral("解析しています…");
const QString kAnalysisCancelled = QStringLiteral("解析を取り消しました");
const QString kCsvFilter = QStringLiteral("CSVファイル(*.csv);;すべて(*.*)");
#ifdef QUILLON_HAVE_EXCEL
// The workbook type is offered only where the workbook writer is built in; OnSaveTable picks the
// format from the name's ending.
const QString kTableFilter = QStringLiteral("CSVファイル(*.csv);;Excelブック(*.xlsx);;すべて(*.*)");
#else
const QString kTableFilter = kCsvFilter;
#endif

// The colours of what is drawn over the loops: apart from the curves' own.
constexpr QRgb kCycleColour = 0xFFFF8C00; // the chosen cycle
// QRgb puts alpha first: FF is opaque, then C0 red with no green or blue.
constexpr QRgb kEnvelopeColour = 0xFFC00000;
constexpr QRgb kEeepColour = 0xFF007000;
constexpr QRgb kPeakColour = 0xFF000000;

QStringList Split(const std::string& line)
{
    // Empty cells are kept, so columns stay in place: "a", tab, tab, "b" gives three cells.
    return QString::fromStdString(line).split(u'\t');
}

// The lines of a UTF-8 text, without their line ends.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A line end closing the text adds no empty last line. "a\r\nb" gives "a" (end 2, next start
    // 3) and "b" (end 4, next start 5, past the size, so the loop stops). Empty lines in between
    // are kept, which matters where lines are matched to rows by position.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Both sides of an envelope as one line through the origin: the negative
// side from its far end inwards, then the positive side outwards.
std::vector<QPointF> ThroughOrigin(
    const std::vector<quillon::LoopPoint>& negative, const std::vector<quillon::LoopPoint>& positive)
{
    // Negative (0,0), (-1,-5), (-2,-8) and positive (0,0), (1,6) give (-2,-8), (-1,-5), (0,0),
    // (1,6): a point equal to the one just before it is dropped, so a shared origin appears once.
    // QPointF compares with a small tolerance. The empty check is needed because a missing
    // negative side leaves no last point to look at.
    std::vector<QPointF> points;
    for (auto it = negative.rbegin(); it != negative.rend(); ++it)
        points.emplace_back(it->x, it->y);
    for (const quillon::LoopPoint& point : positive) {
        if (!points.empty() && points.back() == QPointF(point.x, point.y))
            continue;
        points.emplace_back(point.x, point.y);
    }
    return points;
}

} // namespace

// An analysis in the worker thread, on its own copy of the rows analysed.
struct LoopPanel::Job {
    // Taken from jobNumber_ at the start; Finished acts only when it matches the job still held in
    // job_.
    std::uint64_t number = 0;
    std::vector<float> x;
    std::vector<float> y;
    std::size_t firstRow = 0; // the copy's first row in the file
    // Empty when the user gave no usable width; the analysis then gets no band.
    std::optional<double> band;
    // The curve, units and titles are copied at the start, because choice_ may already describe
    // other data when the result arrives.
    PlotSeries curve;
    quillon::LoopUnits units;
    std::string xTitle;
    std::string yTitle;
    // Set by the panel while the worker runs, hence atomic. The input fields are filled before the
    // thread starts, and the panel reads the analysis after joining it, so they need no lock.
    std::atomic<bool> cancelled { false };
    LoopAnalysis analysis;
};

LoopPanel::LoopPanel(quillon::ui::Seam& seam, QWidget* parent)
    : QGroupBox(QStringLiteral("ループ解析"), parent)
    , seam_(seam)
{
    setObjectName(QStringLiteral("LoopPanel"));
    // Making the box checkable also checks it, so it is unchecked right after. The toggled handler
    // is connected later and does not see this; the flat frame, hidden content and zero margins of
    // the switched-off state are therefore set by hand here and below.
    setCheckable(true);
    setChecked(false);
    setFlat(true);

    // The controls share this one child, so a single setVisible folds the panel up or opens it.
    auto* content = new QWidget(this);
    bandEdit = new QLineEdit(content);
    bandEdit->setObjectName(QStringLiteral("bandEdit"));
    bandEdit->setPlaceholderText(QStringLiteral("自動（|X| 最大の 1%）"));
    bandEdit->setToolTip(QStringLiteral("この幅より小さい X の揺れは反転と見なしません"));
    // The C locale makes the decimal sign a point whatever the user's region. Band reads the text
    // with the same locale, and the two must stay alike.
    auto* validator = new QDoubleValidator(0, 1e30, 9, bandEdit);
    validator->setLocale(QLocale::c());
    bandEdit->setValidator(validator);
    bandEdit->setMinimumWidth(bandEdit->fontMetrics().horizontalAdvance(bandEdit->placeholderText()) + 16);
    // The band is part of the key SetLoops compares, so leaving the field with the same value, or
    // with 2 turned into 2.0, starts no new analysis.
    connect(bandEdit, &QLineEdit::editingFinished, this, [this] { SetLoops(choice_); });

    curveCombo = new QComboBox(content);
    curveCombo->setObjectName(QStringLiteral("curveCombo"));
    // Clearing and refilling the list in SetLoops changes the index too; without the filling_
    // check that would call SetLoops again from inside itself.
    connect(curveCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (filling_ || index < 0 || static_cast<std::size_t>(index) >= choice_.curves.size())
            return;
        curve_ = choice_.curves[static_cast<std::size_t>(index)].series;
        SetLoops(choice_);
    });

    cycleTable = new QTableWidget(content);
    cycleTable->setObjectName(QStringLiteral("cycleTable"));
    cycleTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cycleTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    cycleTable->setSelectionMode(QAbstractItemView::SingleSelection);
    cycleTable->verticalHeader()->hide();
    cycleTable->verticalHeader()->setDefaultSectionSize(cycleTable->fontMetrics().height() + 6);
    // ShowResults rebuilds the table under filling_, so only a selection made outside the rebuild
    // asks for a redraw here; Finished announces new results itself.
    connect(cycleTable, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!filling_)
            emit OverlaysChanged();
    });

    // Eight rows and three columns are fixed here, and ShowResults fills no more than that; a
    // longer evaluation listing needs both places changed.
    evaluationTable = new QTableWidget(8, 3, content);
    evaluationTable->setObjectName(QStringLiteral("evaluationTable"));
    evaluationTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    evaluationTable->setHorizontalHeaderLabels(
        { QStringLiteral("正側"), QStringLiteral("負側"), QStringLiteral("単位") });
    evaluationTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    evaluationTable->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    envelopeBox = new QCheckBox(QStringLiteral("包絡線"), content);
    envelopeBox->setObjectName(QStringLiteral("envelopeBox"));
    eeepBox = new QCheckBox(QStringLiteral("EEEP"), content);
    eeepBox->setObjectName(QStringLiteral("eeepBox"));
    peaksBox = new QCheckBox(QStringLiteral("ピーク"), content);
    peaksBox->setObjectName(QStringLiteral("peaksBox"));
    // Checked before connecting, so no signal leaves the half-built panel.
    for (QCheckBox* box : { envelopeBox, eeepBox, peaksBox }) {
        box->setChecked(true);
        connect(box, &QCheckBox::toggled, this, [this] { emit OverlaysChanged(); });
    }

    saveTableButton = new QPushButton(QStringLiteral("表を保存..."), content);
    saveTableButton->setObjectName(QStringLiteral("saveTableButton"));
    connect(saveTableButton, &QPushButton::clicked, this, &LoopPanel::OnSaveTable);
    saveEnvelopeButton = new QPushButton(QStringLiteral("包絡線を保存..."), content);
    saveEnvelopeButton->setObjectName(QStringLiteral("saveEnvelopeButton"));
    connect(saveEnvelopeButton, &QPushButton::clicked, this, &LoopPanel::OnSaveEnvelope);
    copyTableButton = new QPushButton(QStringLiteral("表をコピー"), content);
    copyTableButton->setObjectName(QStringLiteral("copyTableButton"));
    copyTableButton->setToolTip(QStringLiteral("サイクルの表をタブ区切りでクリップボードへコピー"));
    connect(copyTableButton, &QPushButton::clicked, this, &LoopPanel::OnCopyTable);

    statusLabel = new QLabel(kChooseLoops, content);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* settingsRow = new QHBoxLayout;
    settingsRow->addWidget(new QLabel(QStringLiteral("荷重"), content));
    settingsRow->addWidget(curveCombo, 1);
    settingsRow->addWidget(new QLabel(QStringLiteral("帯幅"), content));
    settingsRow->addWidget(bandEdit);
    settingsRow->addWidget(envelopeBox);
    settingsRow->addWidget(eeepBox);
    settingsRow->addWidget(peaksBox);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(statusLabel, 1);
    buttons->addWidget(saveTableButton);
    buttons->addWidget(saveEnvelopeButton);
    buttons->addWidget(copyTableButton);
    auto* tables = new QHBoxLayout;
    tables->addWidget(cycleTable, 3);
    tables->addWidget(evaluationTable, 2);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(settingsRow);
    layout->addLayout(tables, 1);
    layout->addLayout(buttons);
    content->setMinimumHeight(200);
    content->hide();
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(content);

    outer->setContentsMargins(0, 0, 0, 0);
    // While the box is off, SetLoops merely stores the choice, so switching on passes the stored
    // one again. Switching off stops the worker and forgets the key; otherwise switching on again
    // with the same data would be taken as already analysed. The overlays change either way,
    // because Overlays returns none while the box is off.
    connect(this, &QGroupBox::toggled, this, [this, content, outer](bool on) {
        content->setVisible(on);
        // Switched off it is one line: its check box, without an empty frame.
        setFlat(!on);
        outer->setContentsMargins(on ? QMargins(9, 9, 9, 9) : QMargins());
        if (on) {
            SetLoops(choice_);
        } else {
            Cancel();
            analysedKey_.reset();
        }
        emit OverlaysChanged();
    });
    // No result exists yet: this fills in the headings and row names and disables the save and
    // copy buttons.
    ShowResults();
}

LoopPanel::~LoopPanel()
{
    // The worker posts its result to this panel: it must have stopped first.
    if (job_)
        job_->cancelled = true;
    // Not joinable when no analysis ran or Finished has already joined it; joining then would
    // throw. Destroying a joinable thread would end the program.
    if (worker_.joinable())
        worker_.join();
}

std::optional<double> LoopPanel::Band() const
{
    // Text that is no number, zero and negative values mean no band. The test is written as a
    // negation so that NaN, which compares false with everything, is refused as well.
    bool ok = false;
    const double band = QLocale::c().toDouble(bandEdit->text().trimmed(), &ok);
    if (!ok || !(band > 0))
        return std::nullopt;
    return band;
}

quillon::LoopUnits LoopPanel::Units() const
{
    // The Y unit is that of the curve chosen in curve_; without a match it keeps its default.
    quillon::LoopUnits units;
    units.x = choice_.xUnit;
    for (const PlotLoopCurve& curve : choice_.curves)
        if (curve_ && curve.series == *curve_)
            units.y = curve.unit;
    return units;
}

void LoopPanel::SetLoops(const PlotLoops& choice)
{
    // The panel's own handlers pass choice_ itself, which makes this a plain self-assignment.
    choice_ = choice;
    {
        // The guard covers this block only. clear, addItem and setCurrentIndex all send index
        // changes that must not count as the user's choice.
        const QScopedValueRollback filling(filling_, true);
        curveCombo->clear();
        // The user's load series is kept when the new choice still has it; otherwise the first
        // curve takes its place, or none if there are no curves.
        const auto kept = std::find_if(choice_.curves.begin(), choice_.curves.end(),
            [this](const PlotLoopCurve& curve) { return curve_ && curve.series == *curve_; });
        if (kept == choice_.curves.end())
            curve_ = choice_.curves.empty() ? std::nullopt : std::optional(choice_.curves.front().series);
        for (const PlotLoopCurve& curve : choice_.curves) {
            curveCombo->addItem(curve.name);
            if (curve_ && curve.series == *curve_)
                curveCombo->setCurrentIndex(curveCombo->count() - 1);
        }
    }
    if (!isChecked())
        return;

    const PlotLoopCurve* curve = nullptr;
    for (const PlotLoopCurve& c : choice_.curves)
        if (curve_ && c.series == *curve_)
            curve = &c;
    // Nothing can be analysed, so the old result goes as well; it would otherwise stay drawn over
    // data it does not belong to. The message is set after ShowResults, and the redraw is asked
    // for only if there was something to remove.
    if (!curve || choice_.x.empty()) {
        Cancel();
        analysedKey_.reset();
        const bool hadResults = shown_.has_value();
        shown_.reset();
        shownCurve_.reset();
        ShowResults();
        statusLabel->setText(kChooseLoops);
        if (hadResults)
            emit OverlaysChanged();
        return;
    }
    // The key holds the addresses and length of the series, not their values, which keeps the
    // comparison cheap. A change of values in place is therefore noticed only through
    // valuesVersion.
    const Key key { choice_.valuesVersion, choice_.x.data(), curve->y.data(),
        std::min(choice_.x.size(), curve->y.size()), choice_.firstRow, choice_.endRow, Band() };
    if (analysedKey_ == key)
        return;
    // Noted before the analysis ends, so that the same choice arriving again meanwhile does not
    // restart it.
    analysedKey_ = key;
    if (Analysing()) {
        // The one under way is no longer wanted; the new one starts when it
        // has stopped.
        job_->cancelled = true;
        // Finished sees this flag and calls Analyse, which reads choice_ at that moment. Three
        // changes during one run therefore lead to a single new analysis, of the last one.
        restart_ = true;
        return;
    }
    Analyse();
}

void LoopPanel::Analyse()
{
    // No worker may be left unjoined here, since assigning to a joinable std::thread ends the
    // program. SetLoops waits for the running job, and Finished joins before it calls this.
    const PlotLoopCurve* curve = nullptr;
    for (const PlotLoopCurve& c : choice_.curves)
        if (curve_ && c.series == *curve_)
            curve = &c;
    if (!curve || choice_.x.empty()) {
        statusLabel->setText(kChooseLoops);
        return;
    }
    auto job = std::make_shared<Job>();
    job->number = ++jobNumber_;
    // The range is cut to the rows both series have. With 1000 X values, 900 Y values and rows 100
    // to 1000 wanted, first is 100 and end 900, giving 800 rows. A start of 950 becomes 900, as
    // does the end, so the copy is empty. Limiting first beforehand also keeps the bounds of clamp
    // in order.
    const std::size_t size = std::min(choice_.x.size(), curve->y.size());
    const std::size_t first = std::min(choice_.firstRow, size);
    const std::size_t end = std::clamp(choice_.endRow, first, size);
    job->x.assign(choice_.x.begin() + static_cast<std::ptrdiff_t>(first),
        choice_.x.begin() + static_cast<std::ptrdiff_t>(end));
    job->y.assign(curve->y.begin() + static_cast<std::ptrdiff_t>(first),
        curve->y.begin() + static_cast<std::ptrdiff_t>(end));
    job->firstRow = first;
    job->band = Band();
    job->curve = curve->series;
    job->units = Units();
    job->xTitle = choice_.xTitle;
    job->yTitle = curve->title;
    // Stored before the thread starts, because Finished looks for the job here.
    job_ = job;
    statusLabel->setText(kAnalysing);
    emit AnalysisStarted();

    // The thread holds its own reference to the job, so the rows and the cancel flag outlive
    // whatever happens to job_. It touches no widget and reports through signals and the queued
    // call at its end.
    worker_ = std::thread([this, job] {
        const quillon::Progress progress = quillon::ui::WorkerProgress(
            this, [this](int value) { emit AnalysisProgress(value); }, job->cancelled);
        job->analysis = quillon::AnalyseLoops(job->x, job->y, 0, job->x.size(), job->band, progress);
        // The copy began at the range's first row: the table numbers the
        // rows of the file.
        for (LoopCycle& cycle : job->analysis.cycles) {
            // Cycle rows count from 1. If the copy began at offset 100, a cycle on its rows 1 to
            // 50 becomes 101 to 150.
            cycle.firstRow += job->firstRow;
            cycle.lastRow += job->firstRow;
        }
        // Queued, so that Finished runs in the panel's thread: a direct call would have the worker
        // join itself. It is the worker's last step, so that join hardly waits.
        QMetaObject::invokeMethod(
            this, [this, job] { Finished(job->number); }, Qt::QueuedConnection);
    });
}

void LoopPanel::Cancel()
{
    // Without this, Finished would start the waiting choice although the user wants none. Cancel
    // does not wait for the worker: the job stays in job_ until Finished takes it.
    restart_ = false;
    if (job_)
        job_->cancelled = true;
}

void LoopPanel::Finished(std::uint64_t number)
{
    if (!job_ || job_->number != number)
        return;
    // Joining comes first: after it the job's data can be moved without a lock, and worker_ is
    // free for the next thread.
    worker_.join();
    const std::shared_ptr<Job> job = std::move(job_);
    // The flag may have been set after the analysis was complete but before this call; such a
    // result is no longer wanted and is dropped too.
    const bool cancelled = job->cancelled || job->analysis.cancelled;
    if (!cancelled) {
        // A cancelled job leaves these fields alone, so the previous result stays on show. The
        // rows are kept for the workbook's chart.
        shown_ = std::move(job->analysis);
        shownCurve_ = job->curve;
        shownUnits_ = job->units;
        shownX_ = std::move(job->x);
        shownY_ = std::move(job->y);
        shownXTitle_ = std::move(job->xTitle);
        shownYTitle_ = std::move(job->yTitle);
    }
    // Sent for cancelled runs too, and before Analyse can announce the next start, so starts and
    // finishes come in pairs.
    emit AnalysisFinished();
    // A newer choice came while this one ran: it is analysed now.
    if (std::exchange(restart_, false) && isChecked()) {
        // SetLoops has already put the new choice's key in analysedKey_, so it is not reset on
        // this path.
        Analyse();
        return;
    }
    if (!cancelled) {
        ShowResults();
        emit OverlaysChanged();
    } else {
        // Forgetting the key lets the same choice be analysed again after a cancel.
        analysedKey_.reset();
        statusLabel->setText(kAnalysisCancelled);
    }
}

void LoopPanel::ShowResults()
{
    // Rebuilding the table changes its selection; the guard keeps that from asking for a redraw
    // halfway through.
    const QScopedValueRollback filling(filling_, true);
    const LoopAnalysis empty;
    const LoopAnalysis& analysis = shown_ ? *shown_ : empty;

    // The headings are the first line of the text that OnCopyTable copies, so screen and clipboard
    // agree on names and units. An empty analysis is passed when there is no result, which leaves
    // the table without rows.
    const std::vector<std::string> table = Lines(quillon::CycleTableText(analysis, shownUnits_));
    const QStringList headings = table.empty() ? QStringList() : Split(table.front());
    // clear removes the headings as well, and labels need their columns to exist, so the column
    // count is set before them.
    cycleTable->clear();
    cycleTable->setColumnCount(static_cast<int>(headings.size()));
    cycleTable->setHorizontalHeaderLabels(headings);
    cycleTable->setRowCount(static_cast<int>(analysis.cycles.size()));
    for (std::size_t row = 0; row < analysis.cycles.size(); ++row) {
        const auto cells = quillon::CycleCells(analysis.cycles[row]);
        for (std::size_t column = 0; column < cells.size(); ++column) {
            // The cycle's number and rows are whole numbers on the screen;
            // the files write every cell alike.
            QString text = QString::fromStdString(cells[column]);
            // Chopping seven characters turns "12.000000" into "12". Other endings are left as
            // they are.
            if (column < 3 && text.endsWith(QLatin1String(".000000")))
                text.chop(7);
            auto* item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item.
            cycleTable->setItem(static_cast<int>(row), static_cast<int>(column), item);
        }
    }
    cycleTable->resizeColumnsToContents();

    const std::vector<std::string> evaluation = Lines(quillon::EvaluationListing(analysis, shownUnits_));
    QStringList names;
    // Each line holds a row name followed by the positive value, the negative value and the unit.
    // Without a result the names still appear beside blank cells. value gives an empty string
    // where a line has fewer cells.
    for (std::size_t row = 0; row < evaluation.size() && row < 8; ++row) {
        const QStringList cells = Split(evaluation[row]);
        names.push_back(cells.value(0));
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(shown_ ? cells.value(column + 1) : QString());
            item->setTextAlignment(
                column < 2 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            evaluationTable->setItem(static_cast<int>(row), column, item);
        }
    }
    evaluationTable->setVerticalHeaderLabels(names);

    const bool any = shown_.has_value();
    saveTableButton->setEnabled(any);
    saveEnvelopeButton->setEnabled(any);
    copyTableButton->setEnabled(any);
    // The status text is left to the caller, which knows why there is no result.
    if (!any)
        return;
    QString status = analysis.cycles.empty() ? QStringLiteral("完全なサイクルがありません")
                                             : QStringLiteral("%1 サイクル").arg(analysis.cycles.size());
    // The width used by the analysis, to six significant digits: 0.0123456789 shows as 0.0123457.
    status += QStringLiteral("（帯幅 %1）").arg(QLocale::c().toString(analysis.band, 'g', 6));
    statusLabel->setText(status);
}

std::optional<PlotSeries> LoopPanel::AnalysedCurve() const
{
    // The curve the result belongs to, which can differ from the one in the combo box while a new
    // analysis runs.
    return isChecked() && shown_ ? shownCurve_ : std::nullopt;
}

std::vector<PlotOverlay> LoopPanel::Overlays(std::size_t curveIndex) const
{
    std::vector<PlotOverlay> overlays;
    if (!isChecked() || !shown_)
        return overlays;
    const LoopAnalysis& analysis = *shown_;
    const int selected = cycleTable->currentRow();
    // The current row can outlast the selection, so both are checked before a cycle is
    // highlighted.
    if (!cycleTable->selectedItems().isEmpty() && selected >= 0
        && static_cast<std::size_t>(selected) < analysis.cycles.size()) {
        const LoopCycle& cycle = analysis.cycles[static_cast<std::size_t>(selected)];
        PlotOverlay rows;
        rows.kind = PlotOverlay::Kind::Rows;
        rows.colour = kCycleColour;
        rows.curve = curveIndex;
        // From rows counted from 1 with the last included to rows counted from 0 with the end
        // excluded: 101 to 150 becomes 100 to 150, still 50 rows.
        rows.firstRow = cycle.firstRow - 1;
        rows.endRow = cycle.lastRow;
        rows.legend = QStringLiteral("サイクル %1").arg(cycle.number);
        overlays.push_back(std::move(rows));
    }
    if (envelopeBox->isChecked()) {
        PlotOverlay envelope;
        envelope.kind = PlotOverlay::Kind::Line;
        envelope.colour = kEnvelopeColour;
        envelope.points = ThroughOrigin(analysis.negative.points, analysis.positive.points);
        envelope.legend = QStringLiteral("包絡線");
        // Without points no overlay is added, so no legend entry appears for an absent line.
        if (!envelope.points.empty())
            overlays.push_back(std::move(envelope));
    }
    if (eeepBox->isChecked()) {
        PlotOverlay eeep;
        eeep.kind = PlotOverlay::Kind::Dashed;
        eeep.colour = kEeepColour;
        // Each side's line is worked out separately, then the two are joined as the envelope is.
        eeep.points
            = ThroughOrigin(quillon::EeepLine(analysis.negative), quillon::EeepLine(analysis.positive));
        eeep.legend = QStringLiteral("EEEP");
        if (!eeep.points.empty())
            overlays.push_back(std::move(eeep));
    }
    if (peaksBox->isChecked() && !analysis.cycles.empty()) {
        PlotOverlay peaks;
        peaks.kind = PlotOverlay::Kind::Markers;
        peaks.colour = kPeakColour;
        // Two markers for each cycle, so five cycles give ten points.
        for (const LoopCycle& cycle : analysis.cycles) {
            peaks.points.emplace_back(cycle.xPeakPositive, cycle.yPeakPositive);
            peaks.points.emplace_back(cycle.xPeakNegative, cycle.yPeakNegative);
        }
        peaks.legend = QStringLiteral("ピーク");
        overlays.push_back(std::move(peaks));
    }
    return overlays;
}

// ---- Saving and copying ------------------------------------------------------------

QString LoopPanel::AskOutput(const QString& filter)
{
    quillon::ui::UserSettings settings;
    const QString chosen = seam_.SaveFileName(this,
        quillon::ui::FileDialogRequest {
            QString(), filter, true, settings.Folder(quillon::ui::FileFolder::Output) });
    if (chosen.isEmpty())
        return {};
    // The folder is remembered as soon as a name is chosen, even if the question below is then
    // answered with no.
    settings.RememberFolder(quillon::ui::FileFolder::Output, chosen);
    QString name = QFileInfo(chosen).absoluteFilePath();
    // As for every data file the program writes, a name without an
    // extension gets ".csv".
    if (QFileInfo(name).suffix().isEmpty()) {
        // "loops" becomes "loops.csv", while "loops.txt" stays. The dialog dealt with the shorter
        // name, so an existing file under the longer one needs its own question.
        name += QStringLiteral(".csv");
        if (!quillon::ui::MayReplaceLongerName(seam_, this, name))
            return {};
    }
    return name;
}

bool LoopPanel::Write(const QString& name, const std::string& bytes)
{
    const quillon::ExportResult result = quillon::WriteOutputBytes(
        bytes, choice_.source, quillon::OutputTarget::File(quillon::ui::ToPath(name)));
    // The status line changes only on success. A failure without a message ends quietly with
    // false.
    if (result.status != quillon::ExportStatus::Done) {
        if (result.message)
            quillon::ui::ShowMessage(seam_, this, *result.message);
        return false;
    }
    statusLabel->setText(QStringLiteral("%1 を保存しました").arg(quillon::ui::ShownPath(name)));
    return true;
}

void LoopPanel::OnSaveTable()
{
    if (!shown_)
        return;
    const QString name = AskOutput(kTableFilter);
    if (name.isEmpty())
        return;
    // The name's ending decides the format, whichever filter was chosen; upper-case ".XLSX" counts
    // too.
    if (name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        WriteWorkbook(name);
    else
        Write(name, quillon::CycleTableFile(*shown_, shownUnits_));
}

void LoopPanel::OnSaveEnvelope()
{
    if (!shown_)
        return;
    const QString name = AskOutput(kCsvFilter);
    if (!name.isEmpty())
        Write(name, quillon::EnvelopeFile(*shown_, shownUnits_));
}

void LoopPanel::WriteWorkbook(const QString& name)
{
#ifdef QUILLON_HAVE_EXCEL
    // The same workbook as quillon-cli loops writes for these rows.
    quillon::report::LoopWorkbook book { *shown_, quillon::report::ChartPoints(shownX_, shownY_), shownUnits_,
        shownXTitle_, shownYTitle_ };
    const quillon::ExportResult result = quillon::report::WriteLoopWorkbook(
        book, choice_.source, quillon::OutputTarget::File(quillon::ui::ToPath(name)));
    if (result.status != quillon::ExportStatus::Done) {
        if (result.message)
            quillon::ui::ShowMessage(seam_, this, *result.message);
        return;
    }
    statusLabel->setText(QStringLiteral("%1 を保存しました").arg(quillon::ui::ShownPath(name)));
#else
    (void)name;
#endif
}

void LoopPanel::OnCopyTable()
{
    if (!shown_)
        return;
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(quillon::CycleTableText(*shown_, shownUnits_)));
    statusLabel->setText(QStringLiteral("サイクルの表をクリップボードにコピーしました"));
}
