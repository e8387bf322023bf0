// The usage window: the user guide as an editable, scrollable text. Closing
// it (its close box, the close button or a click on the picture) only hides
// it: the text keeps what the user typed and where it was scrolled to until
// the program ends, and an open usage window never keeps the program from
// ending.
#pragma once

#include "WindowLook.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class UsageWindow : public QWidget {
    Q_OBJECT

public:
    // Created hidden; the program shows it with ShowModeless.
    explicit UsageWindow(QWidget* parent = nullptr);

    // Shows the window without blocking the main window; an already visible
    // window is raised and activated. The text keeps its scroll position and
    // whatever the user typed into it until the program ends.
    void ShowModeless();

    ClickLabel* closePicture = nullptr;
    QLabel* titleLabel = nullptr;
    QPushButton* closeButton = nullptr;
    QPlainTextEdit* usageText = nullptr;

public slots:
    void OnClose(); // hides the window (the picture and the close button)
};
