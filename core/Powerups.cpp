// Hold and the basket, Hint, Rearrange and Undo.
#include "scripts/Main.h"

namespace nookery {

void Main::_on_powerup_basket() {
    if (level_completed) return;
    if (basket_items.size() >= BASKET_CAPACITY) {
        _show_message(QStringLiteral("Basket is full (%1 items).").arg(BASKET_CAPACITY), 1.4);
        return;
    }
    basket_mode_active = true;
    _show_message(QStringLiteral("Basket mode: tap an exposed item to hold it."), 1.8);
    _rebuild_pantry_ui();  // front tiles take the basket-mode fill
}

void Main::_hold_front_item(std::int64_t column) {
    const auto front = _front_item(column);
    if (!front) return;
    selected_item_uid = front->uid;
    const auto item = _take_selected_from_pantry();
    selected_item_uid = -1;
    if (!item) return;
    basket_items.append(*item);
    basket_mode_active = false;
    _reset_streak();
    items_remaining = _count_pantry_items() + basket_items.size();
    _rebuild_pantry_ui();
    _rebuild_basket_ui();
    _update_ui();
    _show_message(QStringLiteral("Held %1 in the basket.").arg(item->emoji), 1.1);
}

void Main::_on_basket_item_pressed(std::int64_t index) {
    if (level_completed) return;
    if (index < 0 || index >= basket_items.size()) return;
    const PantryItem item = basket_items[index];
    selected_item_uid = item.uid;
    _sort_selected_item_to_category(item.category_id);
    selected_item_uid = -1;
}

void Main::_on_powerup_labels() {
    if (level_completed) return;
    if (labels_charge <= 0) {
        _show_message(QStringLiteral("No Pantry Hints left this level."), 1.4);
        return;
    }
    std::optional<PantryItem> hinted;
    for (std::int64_t c = 0; c < pantry_columns.size() && !hinted; ++c) hinted = _front_item(c);
    if (!hinted) {
        _show_message(QStringLiteral("No exposed items to label."), 1.2);
        return;
    }
    labels_charge -= 1;
    highlighted_bin_id = hinted->category_id;
    _update_bins_highlight();
    _update_ui();
    _show_message(QStringLiteral("Hint: tap %1 items for the %2 shelf.")
                      .arg(hinted->emoji, _category_def(hinted->category_id).label),
                  1.8);
}

void Main::_on_powerup_rearranger() {
    if (level_completed) return;
    if (rearranger_charge <= 0) {
        _show_message(QStringLiteral("Shelf Rearranger used."), 1.3);
        return;
    }
    QList<std::int64_t> candidates;
    for (std::int64_t c = 0; c < pantry_columns.size(); ++c)
        if (pantry_columns[c].size() > 1) candidates.append(c);
    if (candidates.isEmpty()) {
        _show_message(QStringLiteral("No column to shuffle."), 1.3);
        return;
    }
    rearranger_charge -= 1;
    // The pick comes from the level's generator, the reorder from the process-wide source.
    Column& column = pantry_columns[candidates[rng.randi_range(0, candidates.size() - 1)]];
    const PantryItem front = column.takeLast();
    process_random().shuffle(column);
    column.append(front);
    selected_item_uid = -1;
    _rebuild_pantry_ui();
    _update_ui();
    _show_message(QStringLiteral("Shuffled a shelf column."), 1.4);
}

void Main::_on_powerup_vacuum() {
    if (level_completed) return;
    if (vacuum_charge <= 0) {
        _show_message(QStringLiteral("Vacuum used."), 1.3);
        return;
    }
    // By category order, not by what went in last; a full bin is never opened again.
    BinState* bin = nullptr;
    for (auto& [id, state] : bin_states)
        if (state.filled > 0 && !state.completed && !state.items.isEmpty()) {
            bin = &state;
            break;
        }
    if (!bin) {
        _show_message(QStringLiteral("Nothing to vacuum."), 1.3);
        return;
    }
    const PantryItem item = bin->items.takeLast();
    bin->filled = bin->items.size();
    _return_item_to_pantry(item);
    vacuum_charge -= 1;
    _rebuild_bins_ui();
    _rebuild_pantry_ui();
    _update_ui();
    _show_message(QStringLiteral("Vacuum returned an item."), 1.4);
}

void Main::_return_item_to_pantry(const PantryItem& item) {
    // A level always has columns; should there be none, one is opened so the item is not lost.
    if (pantry_columns.isEmpty()) pantry_columns.append(Column{});
    qsizetype shortest = 0;
    for (qsizetype c = 1; c < pantry_columns.size(); ++c)
        if (pantry_columns[c].size() < pantry_columns[shortest].size()) shortest = c;
    pantry_columns[shortest].append(item);
    items_remaining = _count_pantry_items() + basket_items.size();
}

}  // namespace nookery
