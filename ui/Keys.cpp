// Keyboard play: keys find their control on the screen and press it as a tap would.
#include "ui/Keys.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>

#include "scripts/Main.h"
#include "ui/Widgets.h"

namespace nookery {

namespace {

// XKB keycodes (evdev codes + 8) of the keys the counted controls take, by their place on a
// PC keyboard: the digit row, then the three letter rows below it.
constexpr quint32 DIGIT_ROW[] = {10, 11, 12, 13, 14, 15, 16};    // 1 .. 7
constexpr quint32 TOP_ROW[] = {24, 25, 26, 27, 28, 29, 30, 31};  // Q .. I
constexpr quint32 HOME_ROW[] = {38, 39, 40, 41};                 // A S D F
constexpr quint32 BOTTOM_ROW[] = {52, 53, 54, 55, 56, 57, 58};   // Z X C V B N M: the power-ups
// The same places named by the characters of a US keyboard.
constexpr int DIGIT_KEYS[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_7};
constexpr int TOP_KEYS[] = {Qt::Key_Q, Qt::Key_W, Qt::Key_E, Qt::Key_R, Qt::Key_T, Qt::Key_Y, Qt::Key_U, Qt::Key_I};
constexpr int HOME_KEYS[] = {Qt::Key_A, Qt::Key_S, Qt::Key_D, Qt::Key_F};
constexpr int BOTTOM_KEYS[] = {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_B, Qt::Key_N, Qt::Key_M};

template <typename T, std::size_t N>
int index_in(const T (&table)[N], T value) {
    const auto* found = std::find(std::begin(table), std::end(table), value);
    return found == std::end(table) ? -1 : int(found - std::begin(table));
}

template <typename T>
KeyBinding by_place(T value, const T (&digits)[7], const T (&top)[8], const T (&home)[4], const T (&bottom)[7]) {
    if (int i = index_in(digits, value); i >= 0) return {KeyAction::Column, i};
    if (int i = index_in(top, value); i >= 0) return {KeyAction::Bin, i};
    if (int i = index_in(home, value); i >= 0) return {KeyAction::BasketSlot, i};
    // The bottom row from the left, one key per power-up of the row.
    if (int i = index_in(bottom, value); i >= 0 && i < POWERUPS().size()) return {KeyAction::Powerup, i};
    return {};
}

bool is_text_input(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// The scrolling area a control scrolls in, if any.
QAbstractScrollArea* enclosing_scroll_area(const QWidget* control, const QWidget* root) {
    for (QWidget* up = control->parentWidget(); up && up != root; up = up->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) return area;
    return nullptr;
}

// Whether a tap at this point of the control lands on it or on one of its pieces.
bool tap_lands_on(QWidget* root, QWidget* control, QPoint local) {
    QWidget* hit = root->childAt(control->mapTo(root, local));
    return hit && (hit == control || control->isAncestorOf(hit));
}

QWidget* widget_at(const QLayout* layout, int index) {
    if (!layout || index < 0) return nullptr;
    int seen = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* widget = layout->itemAt(i)->widget();
        if (!widget) continue;  // a stretch
        if (seen++ == index) return widget;
    }
    return nullptr;
}

// The other way: the place of `widget` among the layout's widgets, or -1.
int widget_index(const QLayout* layout, const QWidget* widget) {
    if (!layout) return -1;
    for (int i = 0, seen = 0; i < layout->count(); ++i) {
        const QWidget* item = layout->itemAt(i)->widget();
        if (!item) continue;  // a stretch
        if (item == widget) return seen;
        ++seen;
    }
    return -1;
}

// A shelf's front item or a held item that a tap would press now: Tab reaches it, Enter presses it.
bool is_board_item(const QWidget* widget) {
    const auto* tile = qobject_cast<const Panel*>(widget);
    return tile && tile->on_input && (tile->focusPolicy() & Qt::TabFocus);
}

Panel* live_tile(QWidget* holder) {
    if (auto* panel = qobject_cast<Panel*>(holder); panel && panel->on_input) return panel;
    for (Panel* tile : holder->findChildren<Panel*>(QStringLiteral("ItemTile"), Qt::FindDirectChildrenOnly))
        if (tile->on_input) return tile;
    return nullptr;
}

QPushButton* last_button(const QWidget* panel) {
    QPushButton* found = nullptr;
    if (!panel || !panel->layout()) return nullptr;
    for (int i = 0; i < panel->layout()->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(panel->layout()->itemAt(i)->widget())) found = button;
    return found;
}

QPushButton* close_button(const QWidget* panel) {
    return panel ? panel->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

const QString FOCUS_RING_NAME = QStringLiteral("KeyFocusRing");

// The corner radius of the control's own box, so that the frame follows its corners.
int control_radius(const QWidget* control) {
    if (const auto* button = qobject_cast<const QPushButton*>(control)) return button_looks(button).normal.radius;
    if (const auto* panel = qobject_cast<const Panel*>(control)) return panel->box_style().radius;
    return 12;
}

void drop_focus_ring(QWidget* root) {
    if (!root) return;
    for (QWidget* ring : root->findChildren<QWidget*>(FOCUS_RING_NAME)) {
        ring->hide();
        ring->deleteLater();
    }
}

// A golden frame drawn over the control that has the keyboard's focus: the buttons' own looks
// show no focus. Gold at the edge and a dark band inside it: gold stands out on the dark
// surfaces, the dark band on the light ones (a front tile, a golden border), so the frame shows
// on all of them.
void show_focus_ring(QWidget* root, QWidget* control) {
    drop_focus_ring(root);
    if (!qobject_cast<QAbstractButton*>(control) && !is_board_item(control)) return;  // inputs show their own focus
    auto* ring = new EdgeMark(control, FOCUS_RING_NAME, 0, control_radius(control), {{FOCUS_GOLD, 3}, {MARK_DARK, 2}});
    ring->show();
}

bool shows_focus_ring(const QWidget* control) {
    const auto* ring = control ? control->findChild<QWidget*>(FOCUS_RING_NAME, Qt::FindDirectChildrenOnly) : nullptr;
    return ring && !ring->isHidden();
}

}  // namespace

KeyBinding key_binding(int qt_key, Qt::KeyboardModifiers modifiers, quint32 scan_code, bool scan_codes_are_xkb) {
    // Ctrl, Alt and the logo key belong to the desktop and to text editing.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    switch (qt_key) {
        case Qt::Key_Tab:
            return {(modifiers & Qt::ShiftModifier) ? KeyAction::FocusPrevious : KeyAction::FocusNext};
        case Qt::Key_Backtab:
            return {KeyAction::FocusPrevious};
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            return {KeyAction::Confirm};
        case Qt::Key_Escape:
            return {KeyAction::Back};
        case Qt::Key_F11:
            return {KeyAction::FullScreen};
        case Qt::Key_PageUp:
            return {KeyAction::Previous};
        case Qt::Key_PageDown:
            return {KeyAction::Next};
        case Qt::Key_F5:
            return {KeyAction::Restart};
        case Qt::Key_F2:
            return {KeyAction::Packs};
        case Qt::Key_F3:
            return {KeyAction::Gallery};
        case Qt::Key_F4:
            return {KeyAction::Account};
        default:
            break;
    }
    // The keypad's digits type digits on every layout.
    if (modifiers & Qt::KeypadModifier) {
        if (int i = index_in(DIGIT_KEYS, qt_key); i >= 0) return {KeyAction::Column, i};
        return {};
    }
    if (scan_codes_are_xkb && scan_code != 0) return by_place(scan_code, DIGIT_ROW, TOP_ROW, HOME_ROW, BOTTOM_ROW);
    return by_place(qt_key, DIGIT_KEYS, TOP_KEYS, HOME_KEYS, BOTTOM_KEYS);
}

bool platform_scan_codes_are_xkb() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

KeyBinding key_binding(const QKeyEvent& event) {
    return key_binding(event.key(), event.modifiers(), event.nativeScanCode(), platform_scan_codes_are_xkb());
}

bool Main::_on_key_pressed(const KeyBinding& key, bool auto_repeat) {
    if (!root_control || key.action == KeyAction::None || key.action == KeyAction::FullScreen) return false;
    QWidget* focus = root_control->focusWidget();
    if (focus && !focus->hasFocus()) focus = nullptr;

    if (focus && is_text_input(focus)) {
        switch (key.action) {
            case KeyAction::FocusNext:
            case KeyAction::FocusPrevious:
                break;
            case KeyAction::Back:
                // Esc leaves the input; the next one closes the screen.
                focus->clearFocus();
                return true;
            default:
                return false;  // the key types
        }
    }
    const bool moves_focus = key.action == KeyAction::FocusNext || key.action == KeyAction::FocusPrevious;
    if (auto_repeat && !moves_focus) return true;  // a held key presses once

    switch (key.action) {
        case KeyAction::FocusNext:
        case KeyAction::FocusPrevious:
            _move_key_focus(key.action == KeyAction::FocusNext);
            return true;
        case KeyAction::Confirm:
            // Only the framed control: a focus the player cannot see (one a hidden control handed
            // on) is pressed by nothing, so Enter stays "Next Level" on a cleared level.
            if (focus && shows_focus_ring(focus) && _key_can_reach(focus)) {
                _press_control(focus);
                return true;
            }
            break;
        case KeyAction::Back:
            if (QWidget* close = _key_control(key)) _press_control(close);
            return true;
        default:
            break;
    }
    QWidget* control = _key_control(key);
    if (control && _key_can_reach(control)) _press_control(control);
    return true;
}

QWidget* Main::_key_control(const KeyBinding& key) const {
    if (!root_control) return nullptr;
    switch (key.action) {
        case KeyAction::Column: {
            if (!pantry_row) return nullptr;
            QWidget* column = widget_at(pantry_row->layout(), key.index);
            return column ? live_tile(column) : nullptr;
        }
        case KeyAction::BasketSlot: {
            if (!basket_row) return nullptr;
            QWidget* slot = widget_at(basket_row->layout(), key.index);
            return slot ? live_tile(slot) : nullptr;
        }
        case KeyAction::Bin: {
            // The live bins from the left, as the row shows them; a leaving bin has no key.
            int seen = 0;
            for (Panel* panel : bin_panels) {
                if (!panel || exiting_bin_panels.contains(panel)) continue;
                if (seen++ == key.index)
                    return panel->findChild<QPushButton*>(QStringLiteral("SortHere"), Qt::FindDirectChildrenOnly);
            }
            return nullptr;
        }
        case KeyAction::Powerup:
            return powerup_buttons.value(key.index);
        case KeyAction::Previous:
            return previous_button;
        case KeyAction::Restart:
            return restart_button;
        case KeyAction::Next:
            return next_button;
        case KeyAction::Packs:
            return packs_button;
        case KeyAction::Gallery:
            return gallery_button;
        case KeyAction::Account:
            return account_button;
        case KeyAction::Confirm:
            return last_button(complete_panel);  // "Next Level"
        case KeyAction::Back: {
            // The topmost open panel's "Close": the preview lies above the content menu.
            for (Panel* panel : {image_preview_panel, content_menu_panel})
                if (QPushButton* close = close_button(panel); close && _key_can_reach(close)) return close;
            return nullptr;
        }
        default:
            return nullptr;
    }
}

bool Main::_key_can_reach(QWidget* control) const {
    if (!control || !root_control || !root_control->isAncestorOf(control)) return false;
    if (!control->isVisibleTo(root_control)) return false;
    if (QAbstractScrollArea* area = enclosing_scroll_area(control, root_control)) {
        // Scrolled out of sight, a control is reached by scrolling its area, which must be
        // reachable itself; in sight, it must be uncovered where a tap would land.
        QWidget* viewport = area->viewport();
        if (!tap_lands_on(root_control, area, viewport->mapTo(area, viewport->rect().center()))) return false;
        const QRect shown(control->mapFrom(viewport, QPoint(0, 0)), viewport->size());
        if (!shown.contains(control->rect().center())) return true;
    }
    return tap_lands_on(root_control, control, control->rect().center());
}

void Main::_press_control(QWidget* control) {
    if (!control) return;
    if (auto* area = qobject_cast<QScrollArea*>(enclosing_scroll_area(control, root_control))) {
        area->ensureWidgetVisible(control, 0, 0);
        if (!tap_lands_on(root_control, control, control->rect().center())) return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->click();
        return;
    }
    // A tile: the press of a finger, given to the tile's own input handler.
    if (auto* tile = qobject_cast<Panel*>(control); tile && tile->on_input) {
        const QPointF centre = QRectF(tile->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, centre, tile->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        tile->on_input(&press);
    }
}

QList<QWidget*> Main::_key_focus_chain() const {
    QList<QWidget*> chain;
    if (!root_control) return chain;
    for (QWidget* widget : root_control->findChildren<QWidget*>()) {  // in creation order
        // A board item of a cleared level takes no press: Tab passes it by.
        const bool item = is_board_item(widget) && !level_completed;
        if (!qobject_cast<QAbstractButton*>(widget) && !is_text_input(widget) && !item) continue;
        if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isEnabled()) continue;
        if (_key_can_reach(widget)) chain.append(widget);
    }
    auto depth = [this](const QWidget* widget) {
        if (image_preview_panel && image_preview_panel->isAncestorOf(widget)) return 3;
        if (content_menu_panel && content_menu_panel->isAncestorOf(widget)) return 2;
        if (complete_panel && complete_panel->isAncestorOf(widget)) return 1;
        return 0;
    };
    std::stable_sort(chain.begin(), chain.end(),
                     [&depth](const QWidget* a, const QWidget* b) { return depth(a) > depth(b); });
    return chain;
}

void Main::_move_key_focus(bool forward) {
    const QList<QWidget*> chain = _key_focus_chain();
    if (chain.isEmpty()) return;
    QWidget* focus = root_control->focusWidget();
    const qsizetype at = (focus && focus->hasFocus()) ? chain.indexOf(focus) : -1;
    qsizetype next = 0;
    if (at < 0)
        next = forward ? 0 : chain.size() - 1;
    else
        next = (at + (forward ? 1 : chain.size() - 1)) % chain.size();
    _give_key_focus(chain[next]);
}

void Main::_give_key_focus(QWidget* control) {
    if (!control || !root_control || !root_control->isAncestorOf(control)) return;
    if (auto* area = qobject_cast<QScrollArea*>(enclosing_scroll_area(control, root_control)))
        area->ensureWidgetVisible(control, 0, 8);
    control->setFocus(Qt::TabFocusReason);
    show_focus_ring(root_control, control);
}

Main::KeyFocusPlace Main::_key_focus_place() const {
    if (!root_control) return {};
    QWidget* focus = root_control->focusWidget();
    if (!focus || !focus->hasFocus() || !is_board_item(focus)) return {};
    if (basket_row && focus->parentWidget() == basket_row) return {false, focus->property("basket_slot").toLongLong()};
    if (!pantry_row) return {};
    const int column = widget_index(pantry_row->layout(), focus->parentWidget());
    if (column < 0) return {};
    return {true, column};
}

void Main::_keep_key_focus(const KeyFocusPlace& place, const QList<QWidget*>& built) {
    if (place.index < 0 || !root_control) return;
    QWidget* target = nullptr;
    // The same place, then those after it, then those before it.
    for (qsizetype step = 0; step < built.size() && !target; ++step)
        target = built[(place.index + step) % built.size()];
    // Else the other view's first item: the basket's for an emptied shelf, a shelf's for the basket.
    const KeyAction other = place.shelf ? KeyAction::BasketSlot : KeyAction::Column;
    const std::int64_t places = place.shelf ? BASKET_CAPACITY : std::int64_t(pantry_columns.size());
    for (std::int64_t i = 0; i < places && !target; ++i)
        if (QWidget* control = _key_control({other, int(i)}); is_board_item(control)) target = control;
    if (target) {
        key_focus_left_board = false;
        _give_key_focus(target);
        return;
    }
    // The board is empty: the level is cleared in this very step. Let go here rather than let the
    // toolkit pass the focus to whatever comes next.
    if (QWidget* focus = root_control->focusWidget()) focus->clearFocus();
    drop_focus_ring(root_control);
    key_focus_left_board = true;
}

void Main::_key_focus_after_clear() {
    if (!key_focus_left_board) return;
    key_focus_left_board = false;
    if (QPushButton* next_level = last_button(complete_panel); next_level && _key_can_reach(next_level))
        _give_key_focus(next_level);
}

KeyFilter::KeyFilter(Main& game, QWidget* window) : QObject(window), game_(game), window_(window) {
    window->installEventFilter(this);
    if (auto* view = qobject_cast<QAbstractScrollArea*>(window)) view->viewport()->installEventFilter(this);
}

void KeyFilter::drop_pointer_focus() {
    // A text input keeps its focus, which it shows itself; a press on another input moves it.
    QWidget* focus = game_.root_control ? game_.root_control->focusWidget() : nullptr;
    if (focus && !is_text_input(focus)) focus->clearFocus();
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!window_) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            if (watched != window_) return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            const KeyBinding binding = key_binding(*key);
            if (binding.action == KeyAction::FullScreen) {
                if (!key->isAutoRepeat()) window_->setWindowState(window_->windowState() ^ Qt::WindowFullScreen);
                return true;
            }
            return game_._on_key_pressed(binding, key->isAutoRepeat());
        }
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            // A player back on the pointer: the frame would point at a stale focus.
            drop_focus_ring(game_.root_control);
            drop_pointer_focus();
            return false;
        case QEvent::MouseButtonRelease:
        case QEvent::TouchEnd:
            // Whatever the press gave the focus to on its way (a scrolling row, a plain button)
            // lets it go again before the release clicks, so no unseen focus stays behind.
            drop_pointer_focus();
            return false;
        default:
            return false;
    }
}

}  // namespace nookery
