// The look every window of the program shares: the pale cyan ground, the
// "ＭＳ Ｐゴシック" 13 px bold face, text colours that grey out on a disabled
// control, labels that fit their text, clickable pictures and labels, a frame
// without a maximize button, and the program's compiled-in resources.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

class QWidget;

// A label that runs a command when clicked: the pictures, the file name and
// the about window's links. A click is a left-button press and release, both
// on the label; a press and drag that selects text is no click.
class ClickLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void Click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

namespace quillon::ui::look {

inline const QColor kGround(200, 255, 255);
inline const QColor kTeal(0x00, 0x80, 0x80); // the main window's text
inline const QColor kNavy(0x00, 0x00, 0x80); // names of loaded files; the usage window's text
inline const QColor kSilver(0xC0, 0xC0, 0xC0);
inline const QColor kBlue(0x00, 0x00, 0xFF); // the about window's text
inline const QColor kMemoGround(218, 253, 254);

// The face the windows ask for; start-up maps it to an installed Japanese
// proportional gothic.
inline constexpr const char* kFontFamily = "ＭＳ Ｐゴシック";
inline constexpr int kFontPixels = 13;

// The picture, the icon and the usage text are compiled into the program.
// Linked from a static library their registration would be dropped unless
// something calls it; every window and start-up do, once is enough.
void SetUpResources();

QFont WindowFont(int pixels, bool bold);
void SetPixelSize(QWidget& widget, int pixels);

// The text colour of an enabled control. A disabled one keeps the palette's
// disabled colour group (grey), so it does not look pressable.
void SetTextColour(QWidget& widget, const QColor& colour);

// Ground colour, font and text colour of a window or a client area.
void SetUpGround(QWidget& widget, const QColor& text);

// A secondary window: ground and text, a frame without a maximize button.
// Closing it hides it without deleting it, and it does not keep the program
// running once the main window has gone.
void SetUpSecondaryWindow(QWidget& window, const QColor& text);

// A window of fixed size: caption, system menu, minimize and close buttons,
// no maximize button (it could do nothing).
void SetFixedSizeFrame(QWidget& window);

// Puts a control at its place. A label is never smaller than its text: the
// size given is the least it takes, and it grows to the right and downwards
// when its text (or font) needs more, as a self-sizing label does.
void Place(QWidget& widget, int left, int top, int width, int height);

// A new text for a placed label; it grows or shrinks back to fit.
void SetLabelText(QLabel& label, const QString& text);

// Bold, underlined and with a pointing hand: a label that opens something.
void MakeLink(QLabel& label);

// The colour of the keyboard focus frame: navy, plainly visible on the
// grey buttons, the white grids and the pale ground alike.
inline const QColor kFocusFrame = kNavy;

// Installs the application's style: the platform's own, with the keyboard
// focus drawn as a solid frame two pixels wide round the focused button,
// box or grid cell (the platform styles draw a faint dotted or tinted one).
void SetUpFocusFrame();

// Shows the window, restores it when minimised, raises and activates it.
void ShowInFront(QWidget& window);

// A label child with the given object name and plain text, hanging from its
// top edge (so a label grown to its font's full height keeps its text where
// it was).
QLabel* MakeLabel(QWidget& parent, const char* objectName, const QString& text);
ClickLabel* MakeClickLabel(QWidget& parent, const char* objectName, const QString& text);

// The program's 32 x 32 picture as a clickable child of the given object name.
ClickLabel* MakePicture(QWidget& parent, const char* objectName);

} // namespace quillon::ui::look
