// The plot window's panel "ループ解析": the loops of the X-Y plot analysed
// cycle by cycle (peaks, stiffness, residual deformation, energy, damping)
// and their envelope evaluated, the results drawn over the loops and written
// as the command line writes them. The analysis runs in a worker thread on
// its own copy of the values, so the plot window may read and drop columns
// meanwhile; a newer choice cancels an analysis that is no longer wanted.
#pragma once

#include "LoopAnalysis.h"
#include "LoopReport.h"
#include "PlotData.h"
#include "PlotPicture.h"

#include <QGroupBox>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quillon::ui {
class Seam;
}

// One curve the X-Y plot draws, which the panel may analyse as the load.
struct PlotLoopCurve {
    quillon::PlotSeries series;
    QString name; // as the list and the legend show it
    std::span<const float> y; // valid until the next SetLoops
    std::string unit; // code page 932, as the files have it
    std::string title; // UTF-8, "name [unit]", for the workbook's chart
};

// What the X-Y plot shows: the x (the displacement), the curves, and the rows.
struct PlotLoops {
    std::span<const float> x;
    std::string xUnit; // code page 932
    std::string xTitle; // UTF-8, "name [unit]"
    std::vector<PlotLoopCurve> curves;
    std::size_t firstRow = 0; // the rows drawn, [firstRow, endRow)
    std::size_t endRow = 0;
    // Grows whenever the plot window's values change, so that new values at
    // the same address are not taken for the old.
    std::uint64_t valuesVersion = 0;
    std::filesystem::path source; // the data file: never an output
};

class LoopPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit LoopPanel(quillon::ui::Seam& seam, QWidget* parent = nullptr);
    ~LoopPanel() override;

    // What the plot shows now; analyses it again when it differs from what
    // was analysed (and the panel is switched on). Nothing to analyse: an
    // empty choice.
    void SetLoops(const PlotLoops& choice);
    // Stops an analysis under way; the results shown before stay.
    void Cancel();
    bool Analysing() const { return worker_.joinable(); }

    // What to draw over the curves: the chosen cycle, the peaks, the
    // envelope and the EEEP lines, as switched on. `curveIndex` is the
    // analysed curve's place among the picture's curves.
    std::vector<quillon::plot::PlotOverlay> Overlays(std::size_t curveIndex) const;
    // The curve analysed, when there is an analysis to show.
    std::optional<quillon::PlotSeries> AnalysedCurve() const;
    const quillon::LoopAnalysis* Analysis() const { return shown_ ? &*shown_ : nullptr; }

    // Controls, named for the tests.
    QLineEdit* bandEdit = nullptr; // empty: 1 % of the largest |X|
    QComboBox* curveCombo = nullptr; // the load analysed, among the curves drawn
    QTableWidget* cycleTable = nullptr;
    QTableWidget* evaluationTable = nullptr;
    QCheckBox* envelopeBox = nullptr;
    QCheckBox* eeepBox = nullptr;
    QCheckBox* peaksBox = nullptr;
    QPushButton* saveTableButton = nullptr;
    QPushButton* saveEnvelopeButton = nullptr;
    QPushButton* copyTableButton = nullptr;
    QLabel* statusLabel = nullptr;

signals:
    // What Overlays gives has changed: the plot is drawn again.
    void OverlaysChanged();
    // An analysis started or ended, and how far it is (0..1000), for the
    // plot window's progress bar and cancel button.
    void AnalysisStarted();
    void AnalysisProgress(int value);
    void AnalysisFinished();

public slots:
    void OnSaveTable();
    void OnSaveEnvelope();
    void OnCopyTable();

private:
    struct Job;

    void Analyse();
    void Finished(std::uint64_t number);
    void ShowResults();
    std::optional<double> Band() const;
    quillon::LoopUnits Units() const;
    // Asks for an output name with `filter`; empty for a cancel or a refusal
    // already shown.
    QString AskOutput(const QString& filter);
    bool Write(const QString& name, const std::string& bytes);
    // Writes the Excel workbook of the analysis shown.
    void WriteWorkbook(const QString& name);

    quillon::ui::Seam& seam_;
    PlotLoops choice_;
    std::optional<quillon::PlotSeries> curve_; // the curve chosen in curveCombo

    // The analysis shown and what it was made of.
    std::optional<quillon::LoopAnalysis> shown_;
    std::optional<quillon::PlotSeries> shownCurve_;
    quillon::LoopUnits shownUnits_;
    // The rows analysed, for the workbook's chart of the loops, and the axes' titles.
    std::vector<float> shownX_;
    std::vector<float> shownY_;
    std::string shownXTitle_;
    std::string shownYTitle_;
    // The key of the last analysis started: the values, the curve, the rows
    // and the band. A choice with the same key needs no new analysis.
    struct Key {
        std::uint64_t valuesVersion = 0;
        const float* x = nullptr;
        const float* y = nullptr;
        std::size_t size = 0;
        std::size_t firstRow = 0;
        std::size_t endRow = 0;
        std::optional<double> band;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> analysedKey_;

    std::thread worker_;
    std::shared_ptr<Job> job_;
    std::uint64_t jobNumber_ = 0;
    bool restart_ = false; // the analysis under way was cancelled for a newer choice
    bool filling_ = false; // the controls are being filled: no reaction to their signals
};
