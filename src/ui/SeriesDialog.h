// The batch dialog: a test series (several data files of the same channel
// layout) converted with the loaded configuration, or its marked channels
// extracted, into one output folder under names made from a pattern. The
// series runs on a thread of its own, so the windows stay responsive; each
// file's state shows in the list, which stays when the series ends and can
// be copied or saved as a log. The dialog does not block the other windows:
// it keeps the configuration or the channels it was opened with, whatever
// the main window loads or marks meanwhile, and says which they are.
#pragma once

#include "Seam.h"
#include "SeriesPlan.h"
#include "SeriesRun.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

class SeriesDialog : public QDialog {
    Q_OBJECT

public:
    struct Setup {
        quillon::SeriesKind kind = quillon::SeriesKind::Conversion;
        std::filesystem::path configuration; // conversion: the loaded configuration file
        QString configurationMemo; // and its memo line, decoded
        std::vector<int> channels; // extraction: the marked table numbers
        QString folder; // the output folder the dialog starts with
        unsigned jobs = 1; // sources exported at once
    };

    SeriesDialog(quillon::ui::Seam& seam, Setup setup, QWidget* parent = nullptr);
    // Stops a series still running and waits for it: no output is left
    // half-written.
    ~SeriesDialog() override;

    // Adds data files to the list (files dropped or chosen); a file already
    // listed is not added again. Nothing while a series runs.
    void AddFiles(const QStringList& names);
    bool IsRunning() const { return worker_.joinable(); }
    quillon::SeriesKind Kind() const { return setup_.kind; }

    // The list as a log: one TAB-separated line per file (file, outcome,
    // message, data rows written) under a heading line.
    QString Log() const;

    // The list's columns.
    enum Column { kFileColumn, kOutputColumn, kStateColumn, kRowsColumn };

    QLabel* workLabel = nullptr; // the configuration or the channels the series uses
    QTableWidget* fileList = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* removeButton = nullptr;
    QLineEdit* folderEdit = nullptr;
    QPushButton* folderButton = nullptr;
    QLineEdit* patternEdit = nullptr;
    QLabel* previewLabel = nullptr; // the first output names, or what is wrong
    QProgressBar* progressBar = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* saveLogButton = nullptr;
    QPushButton* closeButton = nullptr;

public slots:
    void OnAddFiles();
    void OnRemoveFiles();
    void OnChooseFolder();
    void OnStart();
    void OnCancel();
    void OnCopyList();
    void OnSaveLog();

signals:
    // A file's export began (its state is 変換中 now).
    void SourceStarted(int row);
    // The series ended, done, refused in part or cancelled; the list shows
    // each file's state.
    void SeriesEnded();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct Row {
        std::filesystem::path source;
        QString outcome; // empty until the series ends for it
        QString message;
        std::uint64_t dataRows = 0;
    };

    // The plan for the list, folder and pattern as they are now.
    quillon::SeriesPlan MakePlan() const;
    // What keeps the plan from being run, or nothing.
    std::optional<quillon::Message> PlanProblem(const quillon::SeriesPlan& plan) const;
    void UpdatePreview();
    void ShowRows();
    void SetState(int row, const QString& state);
    void SourceFinished(int row, const quillon::SeriesSourceResult& result);
    void RunEnded(const quillon::SeriesRunResult& result);
    void EnableInputs(bool enabled);
    void StopAndWait();

    quillon::ui::Seam& seam_;
    const Setup setup_;
    std::vector<Row> rows_;

    std::thread worker_;
    std::atomic<bool> cancel_ = false;
    quillon::SeriesPlan running_; // the plan the worker runs
    quillon::SeriesWork work_;
    quillon::SeriesEvents events_;
};
