// The about window: program name, version, release date, author lines and
// the links to the web site and to a new mail. Closing it (its close box or a
// click on the picture) only hides it: the window lives until the program
// ends, and an open about window never keeps the program from ending.
#pragma once

#include "WindowLook.h"

#include <QWidget>

class QLabel;

namespace quillon::ui {
class Seam;
}

class TVersion : public QWidget {
    Q_OBJECT

public:
    // Created hidden; the program shows it with ShowModeless.
    explicit TVersion(quillon::ui::Seam& seam, QWidget* parent = nullptr);

    // Shows the window without blocking the main window; an already visible
    // window is raised and activated, so there is only ever one.
    void ShowModeless();

    // Every text can be selected and copied: the addresses are needed where
    // no browser or mail program is set up.
    TClickLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    TClickLabel* Label5 = nullptr;
    TClickLabel* Label6 = nullptr;

public slots:
    void Image1Click(); // closes (hides) the window
    void Label5Click(); // opens the web site's start page
    void Label6Click(); // starts a new mail to us

private:
    quillon::ui::Seam& seam_;
};
