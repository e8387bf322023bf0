// The plot window "グラフ": the channels of the data file the main window has
// open and, once a configuration is loaded, its formula rows, drawn as time
// series or as X-Y loops. Like the about window it is created once and keeps
// what the user chose while hidden. It follows the main window: another data
// file or configuration replaces what it lists and draws, so it never shows
// values of a file that is no longer loaded. The columns are read in a worker
// thread, with progress and cancel in this window.
#pragma once

#include "Configuration.h"
#include "DataFile.h"
#include "ExportResult.h"
#include "LoadedSource.h"
#include "PlotData.h"
#include "PlotPicture.h"

#include <QWidget>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class PlotView;
class LoopPanel;

namespace quillon::ui {
class Seam;
}

class PlotWindow : public QWidget {
    Q_OBJECT

public:
    explicit PlotWindow(quillon::ui::Seam& seam, QWidget* parent = nullptr);
    ~PlotWindow() override;

    // A data file the main window has opened: its channels are listed anew.
    // The series still chosen that the new file has stay chosen; the values
    // of the file loaded before are dropped, and a read of it is cancelled.
    void SetDataFile(const quillon::LoadedSource& source);
    // A configuration the main window has loaded: its formula rows are listed
    // anew after the channels, and values computed with the old one dropped.
    void SetFormulas(const quillon::LoadedSource& source);

    // Shows the window without blocking the main window, or raises it. When
    // no series is chosen, the channels marked in the main window (`marks`,
    // one flag per channel) are checked.
    void ShowModeless(const std::vector<bool>& marks);

    // Chooses as the user would: the curves checked (all others unchecked),
    // the mode and the x (none: the row number, time series only).
    void Choose(const std::vector<quillon::PlotSeries>& curves, quillon::plot::PlotMode mode,
        const std::optional<quillon::PlotSeries>& x);

    // True while columns are being read.
    bool Reading() const { return worker_.joinable(); }
    // True while a picture is being saved or copied.
    bool MakingPicture() const { return pictureWork_.joinable(); }

    // Controls, named for the tests.
    QListWidget* seriesList = nullptr; // channels, then formula rows; checked: drawn
    QRadioButton* timeModeButton = nullptr; // 時系列
    QRadioButton* xyModeButton = nullptr; // X-Y
    QComboBox* xCombo = nullptr; // the x: "行番号" (time series only), a channel or a formula row
    QSpinBox* firstRowBox = nullptr; // X-Y: the first and the last row drawn
    QSpinBox* lastRowBox = nullptr;
    QPushButton* rangeFromTimeButton = nullptr; // the rows the time plot shows
    QPushButton* allRowsButton = nullptr;
    QCheckBox* equalAspectBox = nullptr; // X-Y: a unit as long on both axes
    QSpinBox* widthBox = nullptr; // the size of a saved or copied picture;
    QSpinBox* heightBox = nullptr; // 0: the plot's size on the screen
    QPushButton* saveButton = nullptr;
    QPushButton* copyButton = nullptr;
    QProgressBar* readProgress = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* readoutLabel = nullptr; // the point under the pointer, or what to do
    QLabel* undrawnLabel = nullptr; // the points not drawn and why, when there are some
    PlotView* view = nullptr;
    LoopPanel* loopPanel = nullptr; // X-Y: the loops analysed cycle by cycle

    // The size a saved or copied picture gets.
    QSize PictureSize() const;

signals:
    // A read ended (done, refused or cancelled); for tests and the
    // screenshot program, which wait for the plot.
    void ReadFinished();
    // A picture was saved or copied, or could not be saved.
    void PictureMade();

public slots:
    void OnSavePicture();
    void OnCopyPicture();
    void OnCancelRead();
    void OnRangeFromTime();
    void OnAllRows();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Runs `work` on a thread of its own with the picture shown and its
    // values, and what it returns back on this one; the save and copy
    // buttons wait meanwhile.
    using PictureWork = std::function<std::function<void()>(const quillon::plot::PlotPicture& picture)>;
    void MakePicture(const QString& note, PictureWork work);
    void EnablePictureButtons();
    std::thread pictureWork_;
    struct Column {
        quillon::PlotSeries series;
        // Shared with the view while it draws a picture of them.
        std::shared_ptr<const std::vector<float>> values;
    };
    struct ReadJob;

    void BuildControls();
    // Lists the channels and formula rows; `keep` are checked again where
    // they still exist.
    void ListSeries(const std::vector<quillon::PlotSeries>& keep);
    void FillXCombo();
    std::vector<quillon::PlotSeries> Checked() const;
    std::optional<quillon::PlotSeries> ChosenX() const;
    // The axis text of a series, "name [unit]".
    QString SeriesTitle(const quillon::PlotSeries& series) const;
    const std::vector<float>* ValuesOf(const quillon::PlotSeries& series) const;
    std::shared_ptr<const std::vector<float>> OwnerOf(const quillon::PlotSeries& series) const;

    // Something the picture depends on changed: reads what is missing, or
    // draws at once when every value is at hand.
    void ChoiceChanged();
    void StartRead(std::vector<quillon::PlotSeries> series);
    void CancelRead();
    void ReadDone(std::uint64_t job);
    void DropValues(bool formulasOnly);
    void ShowPicture(bool keepView);
    void ModeChanged();
    void ShowRowCount();

    quillon::ui::Seam& seam_;

    // The data file and configuration the main window has loaded.
    quillon::LoadedSource source_;

    // The values read so far, all of one source and one configuration.
    std::vector<Column> columns_;
    std::size_t rows_ = 0;
    // Grows whenever values are read or dropped, so that the loop panel
    // never takes new values at an old address for the ones it analysed.
    std::uint64_t valuesVersion_ = 0;
    bool rowsKnown_ = false; // rows_ is the source's, from a read since it was opened

    // The read running now (one at a time); a read asked for while one is
    // being cancelled starts when that one has stopped.
    std::thread worker_;
    std::shared_ptr<ReadJob> job_;
    std::uint64_t jobNumber_ = 0;
    bool readWanted_ = false;
    bool reportedRefusal_ = false;

    // The x each mode had last, so switching back finds it again.
    std::optional<quillon::PlotSeries> timeX_;
    std::optional<quillon::PlotSeries> xyX_;
    // The part each mode showed last (none: everything); the time plot's is
    // also the row range it can hand to X-Y.
    std::optional<quillon::plot::DataRect> timeView_;
    std::optional<quillon::plot::DataRect> xyView_;
    bool listing_ = false; // the lists are being filled: no reaction to their signals
};
