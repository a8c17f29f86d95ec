// The one screen: its regions, the HUD, the bottom bar and the message bar.
#include <QFontMetrics>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "scripts/Main.h"
#include "ui/Accessible.h"
#include "ui/Palette.h"
#include "ui/Widgets.h"

namespace nookery {

namespace {

const QSizeF CANVAS(CANVAS_WIDTH, CANVAS_HEIGHT);
// Many times what the bar holds at its smallest text.
constexpr int MESSAGE_CODE_POINTS = 2000;

QWidget* full_layer(QWidget* parent, const QString& name) {
    auto* layer = new QWidget(parent);
    layer->setObjectName(name);
    layer->setGeometry(0, 0, int(CANVAS_WIDTH), int(CANVAS_HEIGHT));
    layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    return layer;
}

// A vertical wheel scrolls a row that only scrolls sideways.
class SidewaysWheel : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* area = qobject_cast<QScrollArea*>(watched->parent());
        if (!area) return false;
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const int steps = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar* bar = area->horizontalScrollBar();
        bar->setValue(bar->value() - steps / 2);
        return true;
    }
};

// The scrolled row takes the presses that no entry takes: the window then sends it the rest of
// the drag, which scrolls the row.
class DraggableRow : public QWidget {
protected:
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// spacing < 0: the row gets no layout; its owner places the entries (the bins row does, so that
// an exiting bin can keep its place while its animation moves it).
QScrollArea* sideways_row(QWidget* parent, const QString& name, int spacing, QWidget** row_out) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    // See-through, without a style sheet: one on the row would be matched again for every tile
    // of every rebuild.
    area->viewport()->setAutoFillBackground(false);
    area->viewport()->installEventFilter(new SidewaysWheel(area));
    // The way a touch-screen player scrolls: the bins beyond the fifth are reached by a drag.
    enable_drag_scrolling(area);
    style_scroll_bar(area->horizontalScrollBar());
    auto* row = new DraggableRow;
    if (spacing >= 0) {
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(spacing);
        layout->addStretch(1);  // entries go before it, so the row fills from its left edge
    }
    area->setWidget(row);
    row->setAutoFillBackground(false);  // setWidget turns it on
    *row_out = row;
    return area;
}

QWidget* button_row(QWidget* parent, const QString& name) {
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return row;
}

// handler: an operation of Main, or any callable.
template <typename Handler>
QPushButton* add_button(QWidget* row, const QString& text, Main* main, Handler handler) {
    QPushButton* button = _make_button(text, row);
    row->layout()->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, main, handler);
    return button;
}

}  // namespace

void Main::_build_ui() {
    install_accessibility();
    root_control = new QWidget;
    root_control->setObjectName(QStringLiteral("RootControl"));
    root_control->setFixedSize(int(CANVAS_WIDTH), int(CANVAS_HEIGHT));
    root_control->setAttribute(Qt::WA_NoSystemBackground);
    root_control->setAutoFillBackground(false);

    bg_texture_rect = new PictureView(PictureView::Mode::Cover, root_control, QStringLiteral("Background"));
    bg_texture_rect->setGeometry(0, 0, int(CANVAS_WIDTH), int(CANVAS_HEIGHT));
    reveal_overlay = full_layer(root_control, QStringLiteral("RevealOverlay"));
    fx_layer = full_layer(root_control, QStringLiteral("FXLayer"));

    hud_panel = new Panel(root_control, QStringLiteral("HUD"));
    hud_panel->set_box_style(_make_style(SURFACE_FILL, 18, SURFACE_BORDER, 2));
    hud_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    place_fraction(hud_panel, CANVAS, 0.03, 0.97, 0.012, 0.108);
    auto* hud_lines = new QVBoxLayout(hud_panel);
    hud_lines->setContentsMargins(16, 8, 16, 8);
    hud_lines->setSpacing(2);
    title_label = make_text(hud_panel, QB_APP_LABEL, 28);
    level_label = make_text(hud_panel, QString(), 17);
    items_label = make_text(hud_panel, QString(), 16);
    tagline_label = make_text(hud_panel, QStringLiteral("Everything has a place."), 14);
    for (QLabel* line : {title_label, level_label, items_label, tagline_label}) hud_lines->addWidget(line);

    message_label = new BoxLabel(root_control, QStringLiteral("Message"));
    message_label->set_box_style(_make_style(MESSAGE_FILL, 14, SURFACE_BORDER, 1));
    message_label->setAlignment(Qt::AlignCenter);
    message_label->setWordWrap(false);
    set_text_look(message_label, 17, TEXT_CREAM);
    place_fraction(message_label, CANVAS, 0.06, 0.94, 0.113, 0.145);
    message_label->hide();
    // The bar shows a message; a screen reader hears it from here, the focus staying where it is.
    announcer = new Announcer(root_control);
    announcer->move(message_label->pos());
    // The status line is read in the Account menu, which shows it as it was at opening; a change
    // is spoken unless the same step's message says it.
    qb_last_status.on_change = [this] {
        if (announcer) announcer->announce_after_step(qb_last_status);
    };

    pantry_frame_panel = new Panel(root_control, QStringLiteral("PantryFrame"));
    pantry_frame_panel->set_box_style(_make_style(SURFACE_FILL, 20, SURFACE_BORDER, 2));
    pantry_frame_panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    place_fraction(pantry_frame_panel, CANVAS, 0.025, 0.975, 0.148, 0.604);
    QLabel* shelf_title = make_text(pantry_frame_panel, QStringLiteral("Pantry Shelves"), 14);
    place_fraction(shelf_title, pantry_frame_panel->size(), 0.03, 0.97, 0.01, 0.07);

    pantry_scroll = sideways_row(root_control, QStringLiteral("PantryScroll"), 6, &pantry_row);
    place_fraction(pantry_scroll, CANVAS, 0.03, 0.97, 0.155, 0.600);

    basket_panel = new Panel(root_control, QStringLiteral("Basket"));
    basket_panel->set_box_style(_make_style(SURFACE_FILL, 16, SURFACE_BORDER, 2));
    place_fraction(basket_panel, CANVAS, 0.03, 0.97, 0.608, 0.660);
    QLabel* basket_label =
        make_text(basket_panel, QStringLiteral("Basket"), 14, TEXT_CREAM, Qt::AlignLeft | Qt::AlignTop);
    basket_label->adjustSize();
    basket_label->move(int(basket_panel->width() * 0.03), int(basket_panel->height() * 0.08));
    basket_row = new QWidget(basket_panel);
    basket_row->setObjectName(QStringLiteral("BasketRow"));
    auto* slots_layout = new QHBoxLayout(basket_row);
    slots_layout->setContentsMargins(0, 0, 0, 0);
    slots_layout->setSpacing(8);
    place_fraction(basket_row, basket_panel->size(), 0.12, 0.98, 0.12, 0.92);

    powerup_row = button_row(root_control, QStringLiteral("Powerups"));
    place_fraction(powerup_row, CANVAS, 0.03, 0.97, 0.668, 0.724);
    for (const PowerupDef& powerup : POWERUPS())
        powerup_buttons.append(
            add_button(powerup_row, powerup.name, this, [this, use = powerup.use] { _use_powerup(use); }));

    bins_scroll = sideways_row(root_control, QStringLiteral("BinsScroll"), -1, &bins_row);
    place_fraction(bins_scroll, CANVAS, 0.02, 0.98, 0.735, 0.895);

    QWidget* bottom_bar = button_row(root_control, QStringLiteral("BottomBar"));
    place_fraction(bottom_bar, CANVAS, 0.03, 0.97, 0.905, 0.985);
    previous_button = add_button(bottom_bar, QStringLiteral("Prev"), this, &Main::_on_previous_pressed);
    restart_button = add_button(bottom_bar, QStringLiteral("Restart"), this, &Main::_on_restart_pressed);
    next_button = add_button(bottom_bar, QStringLiteral("Next"), this, &Main::_on_next_pressed);
    packs_button = add_button(bottom_bar, QStringLiteral("Packs"), this, &Main::_on_packs_pressed);
    gallery_button = add_button(bottom_bar, QStringLiteral("Gallery"), this, &Main::_on_gallery_pressed);
    account_button = add_button(bottom_bar, QStringLiteral("Account"), this, &Main::_on_account_pressed);

    _build_complete_panel();
    _build_content_menu_panel();
    _build_image_preview_panel();

    // A reader presses and focuses as a tap and a key do, and only where they could.
    set_press_gate(root_control, {[this](QWidget* control) { return _key_can_reach(control); },
                                  [this](QWidget* control) { _press_control(control); },
                                  [this](QWidget* control) { _give_key_focus(control); }});

    // One proxy hosts the whole screen, uncached: the view's scale reaches every painter, so
    // text, lines and pictures are drawn at the window's resolution and only what changed is
    // drawn again. Fading pieces draw their own opacity (ui/Fade.h).
    ui_layer = ui_scene->addWidget(root_control);
    ui_layer->setObjectName(QStringLiteral("UI"));
    ui_layer->setZValue(10);
    ui_layer->setPos(0, 0);
}

void Main::_update_ui() {
    recount_items(*this);
    if (!level_label) return;
    level_label->setText(QStringLiteral("Level %1").arg(current_level));
    items_label->setText(QStringLiteral("Items: %1  \u2022  Streak: x%2  \u2022  Score: %3")
                             .arg(items_remaining)
                             .arg(streak_count)
                             .arg(combo_score));
    for (qsizetype i = 0; i < powerup_buttons.size(); ++i)
        powerup_buttons[i]->setText(powerup_label(POWERUPS()[i], *this));
}

void Main::_show_message(const QString& given, double seconds) {
    if (message_label) {
        // Far more than the bar can ever show is cut first, so that measuring it costs little.
        const QString text = qb_shorten_if_longer(given, MESSAGE_CODE_POINTS);
        // The bar does not wrap: a long message gets a smaller text until it fits.
        int size = 17;
        QFont font = message_label->font();
        const int room = message_label->width() - 16;
        for (; size > 10; --size) {
            font.setPixelSize(size);
            if (QFontMetrics(font).horizontalAdvance(text) <= room) break;
        }
        font.setPixelSize(size);
        message_label->setFont(font);
        const QFontMetrics metrics(font);
        message_label->setText(
            metrics.horizontalAdvance(text) <= room ? text : metrics.elidedText(text, Qt::ElideRight, room));
        message_label->show();
        // Said whole, even where the bar cuts it; every call, a repeat included.
        if (announcer) announcer->announce(text);
    }
    message_timer = seconds;
    if (_wants_frames() && frames_wanted) frames_wanted();
}

void Main::_update_message_timer(double delta) {
    if (message_timer <= 0) return;
    message_timer -= delta;
    if (message_timer <= 0 && message_label) message_label->hide();
}

}  // namespace nookery
