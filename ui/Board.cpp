// Shelf columns, basket slots and bins, rebuilt whole from the model.
#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include "scripts/Main.h"
#include "ui/Palette.h"
#include "ui/Widgets.h"

namespace nookery {

namespace {

constexpr int TILE_WIDTH = 70;
constexpr int TILE_HEIGHT = 74;
constexpr int COLUMN_WIDTH = 86;
constexpr int COLUMN_MIN_HEIGHT = 410;
constexpr int BIN_WIDTH = 132;
constexpr int BIN_MIN_HEIGHT = 170;
constexpr int BIN_GAP = 8;

constexpr Color FRONT_TILE_FILL{0.96, 0.90, 0.78, 0.98};
constexpr Color BASKET_MODE_TILE_FILL{1.0, 0.95, 0.74, 1.0};
constexpr Color DEEP_TILE_FILL{0.67, 0.54, 0.39, 0.82};
constexpr Color DEEP_TILE_BORDER{0.38, 0.24, 0.13, 0.72};
constexpr Color FRONT_EMOJI{0.98, 0.98, 0.98, 1.0};
constexpr Color DEEP_EMOJI{0.98, 0.98, 0.98, 0.75};
constexpr Color FRONT_TILE_LABEL{0.23, 0.14, 0.08, 0.95};
constexpr Color DEEP_TILE_LABEL{0.23, 0.14, 0.08, 0.62};

constexpr Color COLUMN_FILL{0.33, 0.21, 0.11, 0.82};
constexpr Color COLUMN_BORDER{0.20, 0.12, 0.06, 0.90};
constexpr Color LEDGE_FILL{0.21, 0.12, 0.06, 0.95};
constexpr Color LEDGE_BORDER{0.46, 0.30, 0.16, 0.80};

constexpr Color BIN_FILL{0.34, 0.22, 0.12, 0.90};
constexpr Color HINT_GOLD{0.98, 0.88, 0.42, 1.0};
constexpr Color CRATE_FILL{0.80, 0.63, 0.42, 0.88};
constexpr Color CRATE_BORDER{0.52, 0.36, 0.20, 0.90};
constexpr Color BAR_BACK_FILL{0.17, 0.10, 0.05, 0.92};
constexpr Color BAR_BACK_BORDER{0.46, 0.30, 0.16, 0.80};
constexpr Color BAR_FILL_BORDER{1.0, 1.0, 1.0, 0.25};
constexpr Color SORT_BUTTON_FILL{0.50, 0.32, 0.17, 0.95};
constexpr Color SORT_BUTTON_BORDER{0.92, 0.74, 0.40, 0.90};

constexpr Color EMPTY_SLOT_FILL{0.36, 0.23, 0.13, 0.25};
constexpr Color EMPTY_SLOT_BORDER{0.80, 0.62, 0.36, 0.30};

// Keeps children at fractions of their parent's size, also when the parent is stretched later
// (a bin fills the row's height).
class FractionPlacer : public QObject {
public:
    explicit FractionPlacer(QWidget* parent) : QObject(parent), parent_(parent) { parent->installEventFilter(this); }
    void add(QWidget* child, double left, double right, double top, double bottom) {
        entries_.append({child, left, right, top, bottom});
        place(entries_.last());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent_ && event->type() == QEvent::Resize)
            for (const Entry& entry : entries_) place(entry);
        return false;
    }

private:
    struct Entry {
        QPointer<QWidget> child;
        double left, right, top, bottom;
    };
    void place(const Entry& entry) const {
        if (entry.child) place_fraction(entry.child, parent_->size(), entry.left, entry.right, entry.top, entry.bottom);
    }
    QWidget* parent_;
    QList<Entry> entries_;
};

// Calls back when the watched widget changes size.
class ResizeWatcher : public QObject {
public:
    ResizeWatcher(QWidget* watched, std::function<void()> on_resize)
        : QObject(watched), on_resize_(std::move(on_resize)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) on_resize_();
        return false;
    }

private:
    std::function<void()> on_resize_;
};

// Hidden at once so that nothing of an old build shows or takes a tap before it is gone.
void discard(QWidget* widget) {
    widget->hide();
    widget->deleteLater();
}

// The first count entries of a layout go, the widgets of an old build standing before the new.
void discard_leading(QLayout* layout, int count) {
    for (int i = 0; i < count && layout->count() > 0; ++i) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget()) discard(widget);
        delete item;
    }
}

}  // namespace

QString Main::_pantry_item_image_path(const QString& category_id) const {
    return RES_PREFIX + QStringLiteral("assets/pantry_items/%1.png").arg(category_id);
}

QImage Main::_get_pantry_item_texture(const QString& category_id) {
    if (auto cached = pantry_item_texture_cache.constFind(category_id); cached != pantry_item_texture_cache.constEnd())
        return *cached;
    const QImage picture = _load_texture_compat(_pantry_item_image_path(category_id));
    if (!picture.isNull()) pantry_item_texture_cache.insert(category_id, picture);
    return picture;
}

namespace {

// A tile made straight into its holder: a tile made without a parent is a window first, and
// moving it into the column costs more than making it. Its picture or emoji and its label are
// pieces the tile draws.
Panel* build_item_tile(Main& game, const PantryItem& item, bool is_front, bool interactive,
                       std::function<void()> action, QWidget* parent) {
    auto* tile = new Panel(parent, QStringLiteral("ItemTile"));
    tile->setProperty("item_uid", qlonglong(item.uid));
    tile->setMinimumSize(TILE_WIDTH, TILE_HEIGHT);
    tile->resize(TILE_WIDTH, TILE_HEIGHT);
    if (is_front)
        tile->set_box_style(_make_style(game.basket_mode_active ? BASKET_MODE_TILE_FILL : FRONT_TILE_FILL, 11,
                                        lightened(_category_def(item.category_id).color, 0.18), 2));
    else
        tile->set_box_style(_make_style(DEEP_TILE_FILL, 11, DEEP_TILE_BORDER, 1));

    const QImage picture = game._get_pantry_item_texture(item.category_id);
    if (!picture.isNull())
        tile->add_piece(
            Piece::picture_at(QStringLiteral("TilePicture"), picture, is_front ? 1.0 : 0.72, 0.05, 0.95, 0.04, 0.72));
    else
        tile->add_piece(Piece::text_at(QStringLiteral("TileEmoji"), item.emoji, is_front ? 30 : 23,
                                       is_front ? FRONT_EMOJI : DEEP_EMOJI, Qt::AlignCenter, 0.04, 0.96, 0.02, 0.66));
    const QString label = _category_short_label(item.category_id);
    tile->add_piece(Piece::text_at(QStringLiteral("TileLabel"), label, is_front ? 10 : 9,
                                   is_front ? FRONT_TILE_LABEL : DEEP_TILE_LABEL, Qt::AlignCenter, 0.04, 0.96, 0.70,
                                   0.97));

    // Its pieces are no widgets: to assistive tools a front tile is a button, one behind it a text;
    // the holder names it.
    tile->access_role = is_front ? QAccessible::PushButton : QAccessible::StaticText;
    if (interactive) {
        tile->setAttribute(Qt::WA_AcceptTouchEvents);
        // Tab reaches it; a pointer's press gives it no focus.
        tile->setFocusPolicy(Qt::TabFocus);
        tile->on_input = [&game, action = std::move(action)](QEvent* event) {
            return game._on_item_tile_input(event, action);
        };
    } else {
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return tile;
}

}  // namespace

Panel* Main::_make_item_tile(const PantryItem& item, bool is_front, bool interactive, std::function<void()> action) {
    return build_item_tile(*this, item, is_front, interactive, std::move(action), nullptr);
}

bool Main::_on_item_tile_input(QEvent* event, const std::function<void()>& action) {
    if (level_completed) return false;
    bool tap = false;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            tap = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            break;
        case QEvent::TouchBegin:
            tap = true;
            break;  // accepted, so no mouse press is made from it
        default:
            break;
    }
    if (!tap) return false;
    event->accept();
    if (action) action();
    return true;
}

void Main::_rebuild_pantry_ui() {
    if (!pantry_row) return;
    auto* row = static_cast<QBoxLayout*>(pantry_row->layout());
    const KeyFocusPlace focus = _key_focus_place();
    // The old columns go once the new ones stand, so that the focus moves from an old item straight
    // to its successor. The trailing stretch stays.
    const int old_columns = row->count() - 1;

    QList<QWidget*> fronts;
    for (std::int64_t c = 0; c < pantry_columns.size(); ++c) {
        auto* panel = new Panel(pantry_row, QStringLiteral("Column"));
        panel->set_box_style(_make_style(COLUMN_FILL, 12, COLUMN_BORDER, 2));
        panel->setFixedWidth(COLUMN_WIDTH);
        panel->setMinimumHeight(COLUMN_MIN_HEIGHT);
        panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // Not mouse-transparent: that would hide the front tile too. Taps on the panel itself
        // go unhandled to the row.
        for (std::int64_t i = 0; i < MAX_VISIBLE_LAYERS; ++i)
            panel->add_piece(Piece::box_in(QStringLiteral("Ledge"), _make_style(LEDGE_FILL, 3, LEDGE_BORDER, 1),
                                           QRect(4, int(78 + 64 * i), 78, 7)));
        const Column& column = pantry_columns[c];
        const std::int64_t shown = std::min<std::int64_t>(column.size(), MAX_VISIBLE_LAYERS);
        // A reader hears the drawn items only, the front one first: nothing tells of those further back.
        panel->access_role = QAccessible::Grouping;
        panel->setAccessibleName(shown == 0   ? QStringLiteral("Shelf %1: empty").arg(c + 1)
                                 : shown == 1 ? QStringLiteral("Shelf %1: 1 item").arg(c + 1)
                                              : QStringLiteral("Shelf %1: %2 items").arg(c + 1).arg(shown));
        panel->access_children = [panel] {
            QList<QWidget*> tiles = panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            std::reverse(tiles.begin(), tiles.end());
            return tiles;
        };
        Panel* front_tile = nullptr;
        for (std::int64_t k = 0; k < shown; ++k) {
            const bool front = k == shown - 1;
            const PantryItem& item = column[column.size() - shown + k];
            std::function<void()> action;
            if (front) action = [this, c] { _on_pantry_item_pressed(c); };
            Panel* tile = build_item_tile(*this, item, front, front && !level_completed, std::move(action), panel);
            const QString name = _category_def(item.category_id).label;
            tile->setAccessibleName(front ? QStringLiteral("%1, front of shelf %2").arg(name).arg(c + 1)
                                          : QStringLiteral("behind: %1").arg(name));
            tile->move(int(8 + 2 * k), int(330 - 64 * k));
            tile->show();
            if (front && tile->on_input) front_tile = tile;
        }
        fronts.append(front_tile);
        row->insertWidget(row->count() - 1, panel);
        panel->show();
    }
    if (focus.shelf) _keep_key_focus(focus, fronts);
    discard_leading(row, old_columns);
}

void Main::_rebuild_bins_ui() {
    if (!bins_row) return;
    if (!bins_row->property("nookery_watched").toBool()) {
        // A scroll bar coming or going changes the row's height, which the bins fill.
        new ResizeWatcher(bins_row, [this] { _place_bin_panels(); });
        bins_row->setProperty("nookery_watched", true);
    }

    exiting_bin_panels.removeIf([](const QPointer<Panel>& panel) { return panel.isNull(); });
    for (Panel* old : bins_row->findChildren<Panel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!old->property("category_id").isValid()) continue;
        if (exiting_bin_panels.contains(old)) continue;  // its exit animation ends it
        discard(old);
    }
    bin_panels.clear();

    const int height = std::max(BIN_MIN_HEIGHT, bins_row->height());
    for (const QString& id : active_category_ids) {
        const BinState* bin = bin_states.find(id);
        if (!bin || bin->completed) continue;
        const CategoryDef category = _category_def(id);

        auto* panel = new Panel(bins_row, QStringLiteral("Bin"));
        panel->setProperty("category_id", id);
        panel->resize(BIN_WIDTH, height);

        panel->add_piece(Piece::box_at(QStringLiteral("BinCrate"), _make_style(CRATE_FILL, 10, CRATE_BORDER, 1), 0.10,
                                       0.90, 0.05, 0.40));
        const QImage picture = _get_pantry_item_texture(id);
        if (!picture.isNull())
            panel->add_piece(Piece::picture_at(QStringLiteral("BinIcon"), picture, 1.0, 0.20, 0.80, 0.06, 0.38));
        else
            panel->add_piece(Piece::text_at(QStringLiteral("BinEmoji"), category.emoji, 30, TEXT_CREAM,
                                            Qt::AlignHCenter | Qt::AlignTop, 0.05, 0.95, 0.04, 0.34));
        panel->add_piece(Piece::text_at(QStringLiteral("BinName"), category.label, 14, TEXT_CREAM,
                                        Qt::AlignHCenter | Qt::AlignTop, 0.04, 0.96, 0.40, 0.52));
        panel->add_piece(Piece::box_at(QStringLiteral("BinBar"), _make_style(BAR_BACK_FILL, 6, BAR_BACK_BORDER, 1),
                                       0.12, 0.88, 0.56, 0.63));
        const double ratio =
            bin->capacity > 0 ? std::clamp(double(bin->filled) / double(bin->capacity), 0.0, 1.0) : 0.0;
        panel->add_piece(Piece::box_at(QStringLiteral("BinBarFill"), _make_style(category.color, 6, BAR_FILL_BORDER, 1),
                                       0.12, 0.12 + 0.76 * ratio, 0.56, 0.63));
        const QString count = QStringLiteral("%1 / %2").arg(bin->filled).arg(bin->capacity);
        panel->add_piece(Piece::text_at(QStringLiteral("BinCount"), count, 13, TEXT_CREAM,
                                        Qt::AlignHCenter | Qt::AlignTop, 0.05, 0.95, 0.64, 0.74));
        panel->access_role = QAccessible::Grouping;
        panel->setAccessibleName(
            QStringLiteral("%1 bin, %2 of %3").arg(category.label).arg(bin->filled).arg(bin->capacity));
        // The hint lights a bin without rebuilding it; a reader hears which at each visit.
        panel->access_name = [this, panel, id] {
            return panel->accessibleName() + (highlighted_bin_id == id ? QStringLiteral(", hinted") : QString());
        };

        auto* placer = new FractionPlacer(panel);
        auto* button = new QPushButton(QStringLiteral("Sort Here"), panel);
        button->setObjectName(QStringLiteral("SortHere"));
        // Every bin's button reads "Sort Here"; a reader hears whose it is.
        button->setAccessibleName(QStringLiteral("Sort Here: %1").arg(category.label));
        // The size first: the restyle then keeps it, and the font is set once.
        set_button_text_size(button, 13);
        _style_button(button, SORT_BUTTON_FILL, SORT_BUTTON_BORDER);
        placer->add(button, 0.08, 0.92, 0.77, 0.94);
        // A panel still playing its exit belongs to a bin that is full, or to a level already
        // left; its press must not reach a bin of the same category in the level now in play.
        connect(button, &QPushButton::clicked, this, [this, id, own = QPointer<Panel>(panel)] {
            if (own && exiting_bin_panels.contains(own)) {
                if (!level_completed) _show_message(QStringLiteral("That bin is already full."), 1.2);
                return;
            }
            _on_bin_pressed(id);
        });

        bin_panels.insert(id, panel);
        panel->show();
    }
    _place_bin_panels();
    _update_bins_highlight();
}

void Main::_place_bin_panels() {
    if (!bins_row) return;
    static bool placing = false;  // the scroll area's resize of the row calls back here
    if (placing) return;
    placing = true;

    exiting_bin_panels.removeIf([](const QPointer<Panel>& panel) { return panel.isNull(); });
    struct Entry {
        QString id;
        Panel* panel;
        bool exiting;
    };
    QList<Entry> entries;
    for (auto it = bin_panels.cbegin(); it != bin_panels.cend(); ++it)
        if (it.value() && !exiting_bin_panels.contains(it.value())) entries.append({it.key(), it.value(), false});
    for (const QPointer<Panel>& panel : exiting_bin_panels)
        entries.append({panel->property("category_id").toString(), panel.data(), true});
    // Category order; an exiting panel stands before a new panel of its own category (a level
    // start can bring that category back while the old bin still leaves).
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.id != b.id) return a.id < b.id;
        return a.exiting && !b.exiting;
    });

    const int width = entries.isEmpty() ? 0 : int(entries.size() * (BIN_WIDTH + BIN_GAP) - BIN_GAP);
    bins_row->setMinimumWidth(width);
    // The row has no layout to tell the scroll area that its minimum width changed; the
    // answer may add or drop the scroll bar and so change the row's height, hence the loop.
    for (int round = 0; round < 3; ++round) {
        const int height = std::max(BIN_MIN_HEIGHT, bins_row->height());
        for (qsizetype slot = 0; slot < entries.size(); ++slot)
            if (!entries[slot].exiting)  // its animation owns its position
                entries[slot].panel->setGeometry(int(slot * (BIN_WIDTH + BIN_GAP)), 0, BIN_WIDTH, height);
        if (!bins_scroll) break;
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(bins_scroll, &request);
        if (std::max(BIN_MIN_HEIGHT, bins_row->height()) == height) break;
    }
    placing = false;
}

void Main::_update_bins_highlight() {
    for (auto it = bin_panels.cbegin(); it != bin_panels.cend(); ++it) {
        Panel* panel = it.value();
        if (!panel) continue;
        const bool lit = !highlighted_bin_id.isEmpty() && it.key() == highlighted_bin_id;
        panel->set_box_style(_make_style(BIN_FILL, 14, lit ? HINT_GOLD : _category_def(it.key()).color, lit ? 3 : 2));
        // Gold is close to some categories' own border (Condiments, Pasta), so the hinted bin also
        // shows a dark and a gold line inside its border: a double frame that no plain bin has.
        auto* cue = panel->findChild<EdgeMark*>(QStringLiteral("HintCue"), Qt::FindDirectChildrenOnly);
        if (lit && !cue)
            (new EdgeMark(panel, QStringLiteral("HintCue"), 3, 14, {{MARK_DARK, 2}, {HINT_GOLD, 2}}))->show();
        else if (!lit && cue)
            delete cue;
    }
}

void Main::_rebuild_basket_ui() {
    if (!basket_row) return;
    auto* row = static_cast<QBoxLayout*>(basket_row->layout());
    const KeyFocusPlace focus = _key_focus_place();
    const int old_slots = row->count();  // they go once the new slots stand, as the columns do

    QList<QWidget*> held;
    for (std::int64_t s = 0; s < BASKET_CAPACITY; ++s) {
        QWidget* slot = nullptr;
        if (s < basket_items.size()) {
            Panel* tile = build_item_tile(
                *this, basket_items[s], true, !level_completed, [this, s] { _on_basket_item_pressed(s); }, basket_row);
            tile->setProperty("basket_slot", qlonglong(s));
            tile->setAccessibleName(
                QStringLiteral("Basket slot %1: %2").arg(s + 1).arg(_category_def(basket_items[s].category_id).label));
            // The tile is taller than the row, which cuts its label: pieces that the row cannot
            // show whole are left out rather than cut.
            tile->show_pieces_only_inside(basket_row);
            slot = tile;
            held.append(tile->on_input ? tile : nullptr);
        } else {
            auto* empty = new Panel(basket_row, QStringLiteral("BasketSlot"));
            empty->set_box_style(_make_style(EMPTY_SLOT_FILL, 10, EMPTY_SLOT_BORDER, 1));
            empty->setMinimumSize(68, 58);
            empty->add_piece(Piece::text_at(QStringLiteral("BasketDash"), QString(QChar(0x2014)), 22, DIM_TEXT,
                                            Qt::AlignCenter, 0, 1, 0, 1));
            empty->access_role = QAccessible::StaticText;
            empty->setAccessibleName(QStringLiteral("Basket slot %1: empty").arg(s + 1));
            slot = empty;
            held.append(nullptr);
        }
        slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        row->addWidget(slot, 1);
        slot->show();
    }
    if (!focus.shelf && focus.index >= 0) _keep_key_focus(focus, held);
    discard_leading(row, old_slots);
}

}  // namespace nookery
