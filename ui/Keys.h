#pragma once
// Keyboard play. A key stands for one control of the screen and presses it the way a tap does,
// so it reaches the very handler the tap reaches, and only when a tap could reach the control.
//
// Counted controls (columns, bins, basket slots, power-ups) take keys by their place on the
// keyboard, not by the character they type: the digit row and the three letter rows below it.
// On X11 and Wayland the key's scan code gives its place, so the same keys work on AZERTY,
// QWERTZ or a Cyrillic layout, and none needs Shift. Elsewhere (and for synthetic events, which
// carry no scan code) the US characters stand for the places.
#include <QObject>
#include <QPointer>
#include <QtGlobal>

class QKeyEvent;
class QWidget;

namespace nookery {

class Main;

enum class KeyAction {
    None,
    Column,      // index 0..6: the column's front item
    Bin,         // index 0..7: the n-th bin of the row, its "Sort Here"
    BasketSlot,  // index 0..3
    Powerup,     // index into POWERUPS: Hint, Hold, Rearrange, Undo
    Previous,
    Restart,
    Next,
    Packs,
    Gallery,
    Account,
    Confirm,        // presses the focused button, else the completion panel's "Next Level"
    Back,           // closes the preview, else the content menu
    FocusNext,      // Tab
    FocusPrevious,  // Shift+Tab
    FullScreen,     // F11
};

struct KeyBinding {
    KeyAction action = KeyAction::None;
    int index = 0;
    bool operator==(const KeyBinding&) const = default;
};

// What a key means. scan_code is the platform's native scan code; scan_codes_are_xkb tells
// whether it is an XKB keycode (X11, Wayland), the only kind read for places.
KeyBinding key_binding(int qt_key, Qt::KeyboardModifiers modifiers, quint32 scan_code, bool scan_codes_are_xkb);
KeyBinding key_binding(const QKeyEvent& event);

// Whether the platform's scan codes are XKB keycodes.
bool platform_scan_codes_are_xkb();

// Hands the key presses of the game's window to the controller; F11 toggles the window's
// full screen here, since the controller knows no window. A pointer press takes the keyboard's
// focus and its frame away: Enter and Space press only what Tab framed.
class KeyFilter : public QObject {
    Q_OBJECT
public:
    KeyFilter(Main& game, QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // After a pointer press only a text input keeps the keyboard's focus.
    void drop_pointer_focus();
    Main& game_;
    QPointer<QWidget> window_;
};

}  // namespace nookery
