#pragma once
// The looks every widget of the game is drawn with: one rounded-rectangle style and two button
// looks.
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QString>

#include "core/Color.h"

class QApplication;

namespace nookery {

// Exactly four properties: fill, one corner radius, border colour, one border width.
struct BoxStyle {
    Color fill;
    int radius = 0;
    Color border;
    int border_width = 0;
    friend bool operator==(const BoxStyle&, const BoxStyle&) = default;
};

BoxStyle _make_style(Color fill, int radius, Color border, int border_width);

// What a button looks like in each state; kept on the button so that a restyle can leave the
// disabled look alone.
struct ButtonLooks {
    BoxStyle normal, hover, pressed, disabled;
    Color text, disabled_text;
    bool has_disabled = false;
    int text_size = 14;
};

ButtonLooks button_looks(const QPushButton* button);
// Keeps the looks on the button, which from then on draws itself from them: any QPushButton can
// take them, and no style sheet is parsed for it.
void apply_button_looks(QPushButton* button, const ButtonLooks& looks);

void _style_button(QPushButton* button, Color fill, Color border);
void _style_action_button(QPushButton* button, Color fill, Color border);
void set_button_text_size(QPushButton* button, int size);

inline constexpr Color STANDARD_BUTTON_FILL{0.48, 0.30, 0.18, 0.88};
inline constexpr Color STANDARD_BUTTON_BORDER{0.78, 0.58, 0.32, 0.45};
inline constexpr Color TEXT_CREAM{0.96, 0.90, 0.78};

// A band of a mark drawn along a control's edge: its colour and its width.
struct EdgeBand {
    Color color;
    int width = 0;
};

// Rounded bands drawn over a control, from inset px inside its edge inwards, each inside the one
// before, with corners that follow a box of that radius. It lies above the control's own drawing,
// takes no taps and follows the control's size: it goes, scrolls and hides with the control.
class EdgeMark : public QWidget {
    Q_OBJECT
public:
    EdgeMark(QWidget* control, const QString& name, int inset, int radius, QList<EdgeBand> bands);
    const QList<EdgeBand>& bands() const { return bands_; }
    int inset() const { return inset_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int inset_;
    int radius_;
    QList<EdgeBand> bands_;
};

// The dark band of the marks: beside gold it reaches 12:1, so of the two one stands out by 3:1
// on any surface, light (a front tile) or dark (a bin, a button).
inline constexpr Color MARK_DARK{0.16, 0.09, 0.04};
inline constexpr Color FOCUS_GOLD{0.98, 0.86, 0.40};

// The standard button: at least 48 tall, sharing its row's width, text size 14.
QPushButton* _make_button(const QString& text, QWidget* parent = nullptr);

QString css_color(Color c);

// The toolkit's own look for everything the game does not style itself (plain buttons, inputs):
// Fusion with a dark palette in the game's browns, so that look sits on the dark brown screen.
QPalette game_palette();
void apply_game_style(QApplication& app);

// A slim bar in the surfaces' golden border colour, for every scrolling region: an 8 px handle of
// at least 32 px, 2 px in from the ends, on no groove and without arrows.
void style_scroll_bar(QScrollBar* bar);

}  // namespace nookery
