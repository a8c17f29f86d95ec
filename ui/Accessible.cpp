/*
 * Tells screen readers what the game's widgets are and carries out what readers ask of them. A
 * factory given to Qt picks an interface for each widget by class name, and those interfaces make
 * the widgets inside a graphics scene appear as children of the view that shows them. Presses and
 * focus requests pass through a gate stored on the top-level widget, so the screen can refuse
 * them. Spoken messages take another path: an Announcer shows tiny notification widgets and holds
 * back an end-of-step message when something was already said in that step.
 * install_accessibility() must have run for the factory to be asked.
 */
#include "ui/Accessible.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPushButton>
#include <QTimer>

#include "ui/Widgets.h"

namespace nookery {

namespace {

// The gate is found by this object name among the direct children of the top-level widget, so no
// other child there may use it.
const QString GATE_NAME = QStringLiteral("nookery_press_gate");
// A reader asks for a notification's text within moments of its showing; a few seconds later
// its object has done its work.
constexpr qint64 ANNOUNCEMENT_LIFE_MS = 10000;
constexpr qsizetype MOST_ANNOUNCEMENTS = 16;

// Ties a gate to the lifetime of its root widget, which owns it as a child. The class has no
// Q_OBJECT macro, so gate_of() looks it up by name and confirms the type with dynamic_cast.
class GateHolder : public QObject {
public:
    GateHolder(QWidget* root, PressGate gate) : QObject(root), gate(std::move(gate)) { setObjectName(GATE_NAME); }
    PressGate gate;
};

// Returns null when the control's top-level widget has no gate. The pointer belongs to the holder
// and is no longer valid once set_press_gate() replaces it.
const PressGate* gate_of(QWidget* control) {
    if (!control) return nullptr;
    QWidget* root = control->window();
    auto* holder = dynamic_cast<GateHolder*>(root->findChild<QObject*>(GATE_NAME, Qt::FindDirectChildrenOnly));
    return holder ? &holder->gate : nullptr;
}

// The view whose scene shows this top-level widget, if any.
QGraphicsView* view_showing(const QWidget* widget) {
    // A widget with a parent is not at the top of a scene, so it is ruled out at once. If several
    // views show the scene, the first one counts.
    if (!widget || widget->parentWidget()) return nullptr;
    const QGraphicsProxyWidget* proxy = widget->graphicsProxyWidget();
    if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty()) return nullptr;
    return proxy->scene()->views().constFirst();
}

// The application lists the windows; the screen, shown inside a view, is the view's child rather
// than a window beside it.
class ApplicationAccess : public QAccessibleApplication {
public:
    int childCount() const override { return int(windows().size()); }
    QAccessibleInterface* child(int index) const override { return windows().value(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return int(windows().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    // Built anew on each call, so the three methods above agree on the numbering. If the base
    // lists three windows and the second is shown in a view, child(1) is the base's third.
    QList<QAccessibleInterface*> windows() const {
        QList<QAccessibleInterface*> shown;
        // The calls name the base class explicitly; plain virtual calls would come back to the
        // overrides above and recurse without end.
        for (int i = 0; i < QAccessibleApplication::childCount(); ++i) {
            QAccessibleInterface* window = QAccessibleApplication::child(i);
            auto* widget = window ? qobject_cast<QWidget*>(window->object()) : nullptr;
            if (window && !view_showing(widget)) shown.append(window);
        }
        return shown;
    }
};

// An interface whose children are the widgets that listed() gives, in its order.
template <typename Base>
class Listing : public Base {
public:
    using Base::Base;
    int childCount() const override { return int(listed().size()); }
    // An index out of range gives null, and so does indexOfChild() give -1 for an interface whose
    // object is not in the list.
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> widgets = listed();
        return index >= 0 && index < widgets.size() ? QAccessible::queryAccessibleInterface(widgets[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(listed().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }

protected:
    virtual QList<QWidget*> listed() const = 0;
};

// A window showing a scene: its children are the widgets the scene shows, not its viewport and
// scroll bars.
class ViewAccess : public Listing<QAccessibleWidget> {
public:
    // The Window role is set here because the view stands for the window itself.
    explicit ViewAccess(QGraphicsView* view) : Listing(view, QAccessible::Window) {}

protected:
    QList<QWidget*> listed() const override {
        QList<QWidget*> widgets;
        auto* view = static_cast<QGraphicsView*>(widget());
        if (!view->scene()) return widgets;
        // Ascending order goes from the bottom of the stack to the top, so a widget lying over
        // others comes after them.
        for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder))
            if (item->isWidget())
                if (auto* proxy = dynamic_cast<QGraphicsProxyWidget*>(item); proxy && proxy->widget())
                    widgets.append(proxy->widget());
        return widgets;
    }
};

// A plain widget; the one at the top of a scene belongs to the view that shows it.
class WidgetAccess : public QAccessibleWidget {
public:
    explicit WidgetAccess(QWidget* widget) : QAccessibleWidget(widget) {}
    QAccessibleInterface* parent() const override {
        // The counterpart of ViewAccess::listed(): the view names this widget as a child, so the
        // widget must name the view as its parent, or a reader walking up and down the tree would
        // get lost.
        if (QGraphicsView* view = view_showing(widget())) return QAccessible::queryAccessibleInterface(view);
        return QAccessibleWidget::parent();
    }
};

// A control whose presses and focus, asked for by a reader, go through the screen's gate.
class GatedAccess : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    // Press and focus requests go to the functions that consult the gate; other actions keep the
    // toolkit's behaviour.
    void doAction(const QString& action) override {
        if (action == pressAction())
            press_as_a_tap_would(widget());
        else if (action == setFocusAction())
            focus_as_a_key_would(widget());
        else
            QAccessibleWidget::doAction(action);
    }

protected:
    // Puts the press action first, ahead of the names the base class offers.
    QStringList with_press(bool pressable) const {
        QStringList names;
        if (pressable) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
};

class ButtonAccess : public GatedAccess {
public:
    explicit ButtonAccess(QPushButton* button) : GatedAccess(button, QAccessible::PushButton) {}
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name) return QAccessibleWidget::text(kind);
        // A name set by hand wins over the label, which helps where the label is just a symbol.
        const QString name = widget()->accessibleName();
        if (!name.isEmpty()) return name;
        QString shown = button()->text();
        // A single & marks the mnemonic; && stands for itself.
        return shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
    }
    QAccessible::State state() const override {
        // The base class knows only general widget states, so what is particular to a button is
        // added here.
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        state.defaultButton = button()->isDefault();
        if (button()->isCheckable()) {
            state.checkable = true;
            state.checked = button()->isChecked();
        }
        return state;
    }
    QStringList actionNames() const override { return with_press(widget()->isEnabled()); }

private:
    QPushButton* button() const { return static_cast<QPushButton*>(widget()); }
};

class PanelAccess : public Listing<GatedAccess> {
public:
    explicit PanelAccess(Panel* panel) : Listing(panel, panel->access_role) {}
    // Read from the panel on each call, so a role changed after this interface was made still
    // shows.
    QAccessible::Role role() const override { return panel()->access_role; }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && panel()->access_name) return panel()->access_name();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // A panel that looks like a button but has no on_input is reported as disabled, in step
        // with actionNames(), which then offers no press.
        if (role() == QAccessible::PushButton && !pressable()) state.disabled = true;
        if (role() == QAccessible::StaticText) state.readOnly = true;
        return state;
    }
    QStringList actionNames() const override { return with_press(pressable()); }

protected:
    QList<QWidget*> listed() const override {
        // A panel may supply its own list and order of children. Otherwise its direct child
        // widgets are used, leaving out those that are windows of their own.
        if (panel()->access_children) return panel()->access_children();
        QList<QWidget*> list;
        for (QWidget* child : panel()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (!child->isWindow()) list.append(child);
        return list;
    }

private:
    Panel* panel() const { return static_cast<Panel*>(widget()); }
    bool pressable() const { return role() == QAccessible::PushButton && panel()->on_input; }
};

// Qt asks with the object's own class name first and then with those of its base classes, so a
// subclass of QPushButton without a closer match still gets ButtonAccess. The name therefore
// belongs to the object's class chain, which is what the static casts rely on. Null leaves the
// choice to other factories.
QAccessibleInterface* game_interface(const QString& class_name, QObject* object) {
    if (object == qApp && class_name == QLatin1String("QApplication")) return new ApplicationAccess;
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (class_name == QLatin1String("nookery::Announcement"))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (class_name == QLatin1String("nookery::Panel")) return new PanelAccess(static_cast<Panel*>(widget));
    if (class_name == QLatin1String("QPushButton")) return new ButtonAccess(static_cast<QPushButton*>(widget));
    if (class_name == QLatin1String("QGraphicsView") && widget->isWindow())
        return new ViewAccess(static_cast<QGraphicsView*>(widget));
    // A widget made without a parent may end at the top of a scene; one with a parent keeps the
    // toolkit's own interface.
    if (class_name == QLatin1String("QWidget") && !widget->parentWidget()) return new WidgetAccess(widget);
    return nullptr;
}

}  // namespace

void install_accessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(game_interface);
}

// Gives the root a new gate in place of any earlier one. The old holder is deleted first, so the
// lookup by name cannot find a stale gate.
void set_press_gate(QWidget* root, PressGate gate) {
    if (!root) return;
    delete root->findChild<QObject*>(GATE_NAME, Qt::FindDirectChildrenOnly);
    new GateHolder(root, std::move(gate));
}

// Where a gate exists it decides alone: the press happens only if can_press is set and agrees, and
// a refusal does not fall through to click(). Without a gate an enabled button is clicked and
// other controls are left alone.
void press_as_a_tap_would(QWidget* control) {
    if (!control) return;
    if (const PressGate* gate = gate_of(control)) {
        if (gate->can_press && gate->can_press(control) && gate->press) gate->press(control);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isEnabled()) button->click();
}

// Unlike a press, focus is allowed when the gate has no can_press. A gate without a focus
// function, or no gate at all, leads to the plain setFocus() below.
void focus_as_a_key_would(QWidget* control) {
    if (!control) return;
    if (const PressGate* gate = gate_of(control); gate && gate->focus) {
        if (!gate->can_press || gate->can_press(control)) gate->focus(control);
        return;
    }
    control->setFocus(Qt::OtherFocusReason);
}

WatchedText& WatchedText::operator=(const QString& text) {
    // Assigning the same text again does not call on_change. When it is called the new text is
    // already stored, so the callback can read it.
    if (text == *this) return *this;
    QString::operator=(text);
    if (on_change) on_change();
    return *this;
}

// Has to be shown for a reader to notice it, but has no size and lets the mouse through, so it
// does not disturb the screen. The accessible name carries the message, and age starts here for
// the clean-up in Announcer::say().
Announcement::Announcement(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Announcement"));
    setAccessibleName(text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    age.start();
}

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
}

QList<Announcement*> Announcer::announcements() const {
    return findChildren<Announcement*>(QString(), Qt::FindDirectChildrenOnly);
}

// Speaks at once and marks the step as spoken, which silences a message waiting for its end,
// whichever of the two was asked for first.
void Announcer::announce(const QString& text) {
    step_spoke_ = true;
    say(text);
    schedule_end_step();
}

// Keeps only the latest text: a second call in the same step replaces the first.
void Announcer::announce_after_step(const QString& text) {
    pending_ = text;
    has_pending_ = true;
    schedule_end_step();
}

void Announcer::schedule_end_step() {
    if (step_pending_) return;
    step_pending_ = true;
    // A zero timer fires once control is back in the event loop, so one step covers everything
    // done before that. Passing this as context drops the call if the announcer is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { end_step(); });
}

void Announcer::end_step() {
    // The decision and the text are copied and the state cleared before say() runs. Its signal may
    // lead to another announcement, which then starts a fresh step instead of being wiped here.
    const bool speak = has_pending_ && !step_spoke_;
    const QString text = pending_;
    pending_.clear();
    has_pending_ = false;
    step_pending_ = false;
    step_spoke_ = false;
    if (speak) say(text);
}

void Announcer::say(const QString& text) {
    // Those a reader has long since read go; a burst keeps only the latest few.
    QList<Announcement*> kept = announcements();
    // The list is a copy, so deleting widgets does not shift the indexes. With 16 present, index 0
    // gives 16 - 0 >= 16 and goes while index 1 gives 15 and stays, so the new message makes 16
    // again.
    for (qsizetype i = 0; i < kept.size(); ++i)
        if (kept[i]->age.elapsed() > ANNOUNCEMENT_LIFE_MS || kept.size() - i >= MOST_ANNOUNCEMENTS) delete kept[i];
    // Shown, it tells the reader so: the one event a reader speaks without moving the focus.
    (new Announcement(text, this))->show();
    emit announced(text);
}

}  // namespace nookery
