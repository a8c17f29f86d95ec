// The rules of play: taps on exposed items, bin presses, the sort step, streaks and the sweep.
#include <algorithm>
#include <iterator>

#include "core/Board.h"
#include "core/Categories.h"

namespace nookery {

namespace {

void append(BoardEvents& events, BoardEvents more) {
    events.insert(events.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

auto with_uid(std::int64_t uid) {
    return [uid](const PantryItem& item) { return item.uid == uid; };
}

// Holds the id by reference, so the predicate must not outlive the string. The callers here use it
// up within a single search.
auto of_category(const QString& category_id) {
    return [&category_id](const PantryItem& item) { return item.category_id == category_id; };
}

}  // namespace

// Basket items still count as remaining; items in bins do not. Counting afresh avoids having to
// adjust the total at each move.
void recount_items(Board& board) {
    board.items_remaining = count_items(board.pantry_columns) + board.basket_items.size();
}

// Clears the per-level play state and sets each charge to 1. Columns, bins and items_remaining are
// left alone and have to come from the generated level.
void reset_for_level(Board& board) {
    board.selected_item_uid = -1;
    board.highlighted_bin_id.clear();
    board.basket_mode_active = false;
    board.basket_items.clear();
    for (const PowerupDef& powerup : POWERUPS())
        if (powerup.charge) board.*powerup.charge = 1;
    board.streak_category_id.clear();
    board.streak_count = 0;
    board.best_streak = 0;
    board.combo_score = 0;
}

BoardEvents press_pantry_item(Board& board, std::int64_t column) {
    // Checked before the mode, so tapping an empty column leaves basket mode on for the next tap.
    if (!front_item(board.pantry_columns, column)) return {};
    if (board.basket_mode_active) return hold_front_item(board, column);
    return quick_sort_front_item(board, column);
}

BoardEvents press_bin(Board& board, const QString& category_id) {
    const BinState* bin = board.bin_states.find(category_id);
    if (bin && bin->completed) return {happened::Refused{QStringLiteral("That bin is already full."), 1.2}};
    // No value means no front item of this category, which leads to the refusal below. That
    // differs from an empty event list, which would be returned as it is.
    if (auto sorted = quick_sort_first_visible_for_category(board, category_id)) return std::move(*sorted);
    return {happened::Refused{QStringLiteral("No exposed %1 item yet.").arg(_category_def(category_id).label), 1.2}};
}

BoardEvents quick_sort_front_item(Board& board, std::int64_t column) {
    const auto item = front_item(board.pantry_columns, column);
    if (!item) return {};
    board.selected_item_uid = item->uid;
    BoardEvents events = sort_selected_item_to_category(board, item->category_id);
    board.selected_item_uid = -1;
    return events;
}

std::optional<BoardEvents> quick_sort_first_visible_for_category(Board& board, const QString& category_id) {
    const auto column = first_front_where(board.pantry_columns, of_category(category_id));
    if (!column) return std::nullopt;
    return quick_sort_front_item(board, *column);
}

// Places the selected item, records the streak, sweeps if the streak is long enough, then reports.
// The order matters: the sweep depends on the streak just recorded, and the cleared check must see
// the board after the sweep.
BoardEvents sort_selected_item_to_category(Board& board, const QString& category_id) {
    // Returned by value, so its emoji and category can still be read after the item has left its
    // column or the basket.
    const auto item = get_selected_item(board);
    if (!item) return {};
    BoardEvents events = place_item_in_bin(board, *item, category_id);
    record_sort(board, item->category_id);
    board.selected_item_uid = -1;
    board.basket_mode_active = false;
    // The pop shows the streak just recorded, before a sweep lengthens it.
    events.push_back(happened::SortPop{item->emoji, item->category_id, false, board.streak_count});

    const QString label = _category_def(item->category_id).label;
    const std::int64_t streak = board.streak_count;
    // Tested with >=, so every further sort in the same run sweeps again, catching items exposed
    // since the last one.
    if (streak >= CLEAN_SWEEP_STREAK) {
        BoardEvents sweep = clean_sweep_category(board, item->category_id);
        const std::int64_t swept = count_swept(sweep);
        append(events, std::move(sweep));
        if (swept > 0) {
            // Uses the streak as the sweep left it. If the third sort in a row sweeps two items,
            // the streak goes from 3 to 5 and the bonus is 2 * 5 = 10, on top of the 3 and 4
            // points record_sort added for the swept items.
            const std::int64_t bonus = swept * board.streak_count;
            board.combo_score += bonus;
            events.push_back(happened::Message{
                QStringLiteral("Clean Sweep! %1 x%2  +%3").arg(label).arg(board.streak_count).arg(bonus), 1.6});
        } else {
            events.push_back(
                happened::Message{QStringLiteral("%1 streak x%2").arg(label).arg(board.streak_count), 1.1});
        }
    } else {
        events.push_back(
            happened::Message{QStringLiteral("Sorted %1  \u2022  Streak x%2").arg(label).arg(board.streak_count), 0.9});
    }

    for (const BoardView view : {BoardView::Shelves, BoardView::Bins, BoardView::Basket, BoardView::Hud})
        events.push_back(happened::Redraw{view});
    // Comes last and looks at both places an item can wait: a level with empty shelves but
    // something in the basket is not cleared.
    if (count_items(board.pantry_columns) == 0 && board.basket_items.isEmpty())
        events.push_back(happened::LevelCleared{});
    return events;
}

// A sort scores one less than the streak it reaches, so three in a row give 0 + 1 + 2 = 3 points.
// Another category starts again at 1.
void record_sort(Board& board, const QString& category_id) {
    if (category_id == board.streak_category_id) {
        board.streak_count += 1;
    } else {
        board.streak_category_id = category_id;
        board.streak_count = 1;
    }
    board.best_streak = std::max(board.best_streak, board.streak_count);
    board.combo_score += std::max<std::int64_t>(board.streak_count - 1, 0);
}

// best_streak and combo_score stay, since they belong to the whole level and not to the current
// run.
void reset_streak(Board& board) {
    board.streak_category_id.clear();
    board.streak_count = 0;
}

// Sends exposed items of one category to its bin until none is in front or the bin is complete.
// The search starts over on each pass because removing a front may uncover another match: bread,
// candy, candy gives up both candies and stops at the bread.
BoardEvents clean_sweep_category(Board& board, const QString& category_id) {
    BoardEvents events;
    for (;;) {
        // A category without a bin has nowhere to sweep to.
        const BinState* bin = board.bin_states.find(category_id);
        if (!bin || bin->completed) break;
        const auto column = first_front_where(board.pantry_columns, of_category(category_id));
        if (!column) break;
        // Copied before placing, which removes the original from the column.
        const PantryItem found = board.pantry_columns[*column].last();
        board.selected_item_uid = found.uid;
        append(events, place_item_in_bin(board, found, category_id, true));
        record_sort(board, category_id);
        events.push_back(happened::SortPop{found.emoji, category_id, true, board.streak_count});
    }
    board.selected_item_uid = -1;
    return events;
}

// Counts the Placed events marked as swept; the SortPop and BinFull events mixed in with them are
// passed over.
std::int64_t count_swept(const BoardEvents& events) {
    return std::count_if(events.begin(), events.end(), [](const BoardEvent& happening) {
        const auto* placed = std::get_if<happened::Placed>(&happening);
        return placed && placed->swept;
    });
}

// Searches the columns at every depth and then the basket, unlike take_selected_from_pantry, which
// matches fronts alone.
std::optional<PantryItem> get_selected_item(const Board& board) {
    for (const auto& column : board.pantry_columns)
        for (const auto& item : column)
            if (item.uid == board.selected_item_uid) return item;
    for (const auto& item : board.basket_items)
        if (item.uid == board.selected_item_uid) return item;
    return std::nullopt;
}

std::optional<PantryItem> take_selected_from_pantry(Board& board) {
    const auto column = first_front_where(board.pantry_columns, with_uid(board.selected_item_uid));
    if (!column) return std::nullopt;
    return remove_front_item(board.pantry_columns, *column);
}

// Moves an item into a bin and keeps bin and totals in step. The item is read after its removal,
// so callers must pass a copy and not a reference into the board's own lists.
BoardEvents place_item_in_bin(Board& board, const PantryItem& item, const QString& category_id, bool swept) {
    BinState* bin = board.bin_states.find(category_id);
    if (!bin) return {};  // only categories in play have bins; the item stays where it is
    // The shelves are tried first and the basket second, so one function serves pantry taps,
    // sweeps and basket presses.
    if (const auto column = first_front_where(board.pantry_columns, with_uid(item.uid))) {
        board.pantry_columns[*column].removeLast();
    } else {
        const auto held = std::find_if(board.basket_items.begin(), board.basket_items.end(), with_uid(item.uid));
        if (held != board.basket_items.end()) board.basket_items.erase(held);
    }
    bin->items.append(item);
    bin->filled += 1;
    // Has to follow the removal above, or the item would still be counted as remaining.
    recount_items(board);
    BoardEvents events{happened::Placed{item, category_id, swept}};
    // Completion is reported once, on the item that reaches capacity: with capacity 4, the fourth.
    // The capacity test keeps a bin that was dealt no items from being marked complete.
    if (bin->filled >= bin->capacity && bin->capacity > 0 && !bin->completed) {
        bin->completed = true;
        events.push_back(happened::BinFull{category_id});
    }
    return events;
}

}  // namespace nookery
