// The common look and behaviour of the about and usage windows: pale cyan
// ground, "ＭＳ Ｐゴシック" 13 px bold, controls at fixed places, clickable
// pictures and labels, and showing in front without blocking the main window.
#pragma once

#include <QColor>
#include <QString>

class QEvent;
class QLabel;
class QObject;
class QWidget;

namespace quillon::ui::look {

inline const QColor kGround(200, 255, 255);
inline const QColor kAboutText(0x00, 0x00, 0xFF); // blue
inline const QColor kUsageText(0x00, 0x00, 0x80); // navy
inline const QColor kMemoGround(218, 253, 254);

// The face the windows ask for; the program maps it to an installed Japanese
// proportional gothic.
inline constexpr const char* kFontFamily = "ＭＳ Ｐゴシック";
inline constexpr int kFontPixels = 13;

// Ground colour, font and text colour of a window. Closing it hides it
// without deleting it, and it does not keep the program running once the
// main window has gone.
void SetUpWindow(QWidget& window, const QColor& text);

// A label child with the given object name and text.
QLabel* MakeLabel(QWidget& window, const char* objectName, const QString& text);

// The program's 32 x 32 picture as a child named "Image1".
QLabel* MakePicture(QWidget& window);

// Bold, underlined and with a pointing hand: a label that opens something.
void MakeLink(QLabel& label);

void SetPixelSize(QWidget& widget, int pixels);

// Puts a control at its place. A label grows to the right and downwards when
// its text needs more room than given, as a self-sizing label does, so a
// longer setting or a taller font never gets cut (nor a link's underline).
void Place(QWidget& widget, int left, int top, int width, int height);

// True for a left-button release inside `watched`: a finished click.
bool IsClick(QObject* watched, QEvent* event);

// Shows the window, restores it when minimised, raises and activates it.
void ShowInFront(QWidget& window);

} // namespace quillon::ui::look
