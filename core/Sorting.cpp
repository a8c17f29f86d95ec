// The rules of play: taps on exposed items, bin presses, the sort step, streaks and the sweep.
#include "scripts/Main.h"

namespace nookery {

void Main::_on_pantry_item_pressed(std::int64_t column) {
    if (level_completed) return;
    if (!_front_item(column)) return;
    if (basket_mode_active) {
        _hold_front_item(column);
        return;
    }
    _quick_sort_front_item(column);
}

void Main::_on_bin_pressed(const QString& category_id) {
    if (level_completed) return;
    const BinState* bin = bin_states.find(category_id);
    if (bin && bin->completed) {
        _show_message(QStringLiteral("That bin is already full."), 1.2);
        return;
    }
    if (!_quick_sort_first_visible_for_category(category_id))
        _show_message(QStringLiteral("No exposed %1 item yet.").arg(_category_def(category_id).label), 1.2);
}

void Main::_quick_sort_front_item(std::int64_t column) {
    const auto item = _front_item(column);
    if (!item) return;
    selected_item_uid = item->uid;
    _sort_selected_item_to_category(item->category_id);
    selected_item_uid = -1;
}

bool Main::_quick_sort_first_visible_for_category(const QString& category_id) {
    for (std::int64_t c = 0; c < pantry_columns.size(); ++c) {
        const auto item = _front_item(c);
        if (item && item->category_id == category_id) {
            _quick_sort_front_item(c);
            return true;
        }
    }
    return false;
}

void Main::_sort_selected_item_to_category(const QString& category_id) {
    const auto item = _get_selected_item();
    if (!item) return;
    _place_item_in_bin(*item, category_id);
    _record_sort(item->category_id);
    selected_item_uid = -1;
    basket_mode_active = false;
    _show_sort_pop(item->emoji, item->category_id, false);

    const QString label = _category_def(item->category_id).label;
    if (streak_count >= CLEAN_SWEEP_STREAK) {
        const std::int64_t swept = _clean_sweep_category(item->category_id);
        if (swept > 0) {
            const std::int64_t bonus = swept * streak_count;
            combo_score += bonus;
            _show_message(QStringLiteral("Clean Sweep! %1 x%2  +%3").arg(label).arg(streak_count).arg(bonus), 1.6);
        } else {
            _show_message(QStringLiteral("%1 streak x%2").arg(label).arg(streak_count), 1.1);
        }
    } else {
        _show_message(QStringLiteral("Sorted %1  \u2022  Streak x%2").arg(label).arg(streak_count), 0.9);
    }

    _rebuild_pantry_ui();
    _rebuild_bins_ui();
    _rebuild_basket_ui();
    _update_ui();

    if (_count_pantry_items() == 0 && basket_items.isEmpty()) _complete_level();
}

void Main::_record_sort(const QString& category_id) {
    if (category_id == streak_category_id) {
        streak_count += 1;
    } else {
        streak_category_id = category_id;
        streak_count = 1;
    }
    best_streak = std::max(best_streak, streak_count);
    combo_score += std::max<std::int64_t>(streak_count - 1, 0);
}

void Main::_reset_streak() {
    streak_category_id.clear();
    streak_count = 0;
}

std::int64_t Main::_clean_sweep_category(const QString& category_id) {
    std::int64_t swept = 0;
    for (;;) {
        const BinState* bin = bin_states.find(category_id);
        if (bin && bin->completed) break;
        std::optional<PantryItem> found;
        for (std::int64_t c = 0; c < pantry_columns.size() && !found; ++c) {
            const auto item = _front_item(c);
            if (item && item->category_id == category_id) found = item;
        }
        if (!found) break;
        selected_item_uid = found->uid;
        _place_item_in_bin(*found, category_id);
        _record_sort(category_id);
        _show_sort_pop(found->emoji, category_id, true);
        swept += 1;
    }
    selected_item_uid = -1;
    return swept;
}

std::optional<PantryItem> Main::_get_selected_item() const {
    for (const auto& column : pantry_columns)
        for (const auto& item : column)
            if (item.uid == selected_item_uid) return item;
    for (const auto& item : basket_items)
        if (item.uid == selected_item_uid) return item;
    return std::nullopt;
}

std::optional<PantryItem> Main::_take_selected_from_pantry() {
    for (std::int64_t c = 0; c < pantry_columns.size(); ++c) {
        const auto item = _front_item(c);
        if (item && item->uid == selected_item_uid) return _remove_front_item(c);
    }
    return std::nullopt;
}

void Main::_place_item_in_bin(const PantryItem& item, const QString& category_id) {
    BinState* bin = bin_states.find(category_id);
    if (!bin) return;  // only categories in play have bins; the item stays where it is
    bool from_shelf = false;
    for (std::int64_t c = 0; c < pantry_columns.size(); ++c) {
        const auto front = _front_item(c);
        if (front && front->uid == item.uid) {
            _remove_front_item(c);
            from_shelf = true;
            break;
        }
    }
    if (!from_shelf) {
        for (qsizetype i = 0; i < basket_items.size(); ++i)
            if (basket_items[i].uid == item.uid) {
                basket_items.removeAt(i);
                break;
            }
    }
    bin->items.append(item);
    bin->filled += 1;
    items_remaining = _count_pantry_items() + basket_items.size();
    if (bin->filled >= bin->capacity && bin->capacity > 0 && !bin->completed) {
        bin->completed = true;
        _on_bin_completed(category_id);
    }
}

}  // namespace nookery
