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

class AboutWindow : public QWidget {
    Q_OBJECT

public:
    // Created hidden; the program shows it with ShowModeless.
    explicit AboutWindow(quillon::ui::Seam& seam, QWidget* parent = nullptr);

    // Shows the window without blocking the main window; an already visible
    // window is raised and activated, so there is only ever one.
    void ShowModeless();

    // Every text can be selected and copied: the addresses are needed where
    // no browser or mail program is set up.
    ClickLabel* closePicture = nullptr;
    QLabel* programLabel = nullptr;
    QLabel* releaseDateLabel = nullptr;
    QLabel* authorLabel = nullptr;
    QLabel* organisationLabel = nullptr;
    ClickLabel* webLink = nullptr;
    ClickLabel* mailLink = nullptr;

public slots:
    void OnClose(); // closes (hides) the window
    void OnOpenWebSite(); // opens the web site's start page
    void OnWriteMail(); // starts a new mail to us

private:
    quillon::ui::Seam& seam_;
};
