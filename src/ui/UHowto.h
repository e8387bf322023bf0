// The usage window: the user guide as an editable, scrollable text.
#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QCloseEvent;

class THowTo : public QWidget {
    Q_OBJECT

public:
    // Created hidden; the program shows it with ShowModeless.
    explicit THowTo(QWidget* parent = nullptr);

    // Shows the window without blocking the main window; an already visible
    // window is raised and activated. The text keeps its scroll position and
    // whatever the user typed into it until the program ends.
    void ShowModeless();

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

public slots:
    void Image1Click(); // hides the window
    void Button1Click(); // hides the window

protected:
    // The frame's close box only hides the window.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
