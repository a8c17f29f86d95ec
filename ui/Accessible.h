#pragma once
// How assistive tools such as screen readers see the screen: the window holds the screen (which
// the toolkit would show as a window of its own, since it lives in the view's scene), the board's
// panels are named groups and pressable items, every press a reader asks for goes through the
// game's own gate, and messages are spoken without moving the focus.
#include <functional>

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace nookery {

// Makes the game's accessible interfaces known; later calls do nothing. It must run after the
// application object exists, whose own interfaces would otherwise be asked first.
void install_accessibility();

// The presses and the focus that assistive tools ask for, as the screen under root answers them:
// can_press is the gate a tap and a key pass (shown, and under no panel), press presses as a tap
// does, focus gives the keyboard's focus with its frame.
struct PressGate {
    std::function<bool(QWidget*)> can_press;
    std::function<void(QWidget*)> press;
    std::function<void(QWidget*)> focus;
};
void set_press_gate(QWidget* root, PressGate gate);
// What the gate of the control's screen says; a control on no gated screen is pressed plainly.
void press_as_a_tap_would(QWidget* control);
void focus_as_a_key_would(QWidget* control);

// A text that calls back each time it is set to another value.
class WatchedText : public QString {
public:
    WatchedText() = default;
    WatchedText(const QString& text) : QString(text) {}  // NOLINT: stands for a plain text
    WatchedText& operator=(const QString& text);
    WatchedText& operator=(const WatchedText& other) { return *this = static_cast<const QString&>(other); }
    std::function<void()> on_change;
};

// One spoken text: a notification object that shows once, which screen readers speak without
// moving the focus. Each text has an object of its own, so that a reader that asks for the text
// after several were given still gets each one, and none is ever hidden (a reader may speak a
// notification again when it hides).
class Announcement : public QWidget {
    Q_OBJECT
public:
    Announcement(const QString& text, QWidget* parent);
    QElapsedTimer age;
};

// Where the screen's spoken texts come from. It and its announcements take no room and no taps.
class Announcer : public QWidget {
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);
    // Spoken now, every call, the same text twice included.
    void announce(const QString& text);
    // Spoken once at the end of the current step, the last text given, unless the step announced
    // something itself (a message that says the same in its own words).
    void announce_after_step(const QString& text);
    QList<Announcement*> announcements() const;

signals:
    void announced(const QString& text);

private:
    void say(const QString& text);
    void schedule_end_step();  // once per step, after everything the step does
    void end_step();
    QString pending_;
    bool has_pending_ = false;
    bool step_pending_ = false;
    bool step_spoke_ = false;
};

}  // namespace nookery
