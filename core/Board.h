#pragma once
// The board of the level in play as a plain record, and the rules of play as free functions on
// it. A rule changes the board and returns what happened, in order, as a list of events; the
// controller turns them into messages, pops, redraws and the level's end, so no rule ever sees
// the screen. Selection, the streak and the charges follow the rules of sorting and the basket;
// every handler's refusal is an event with its message.
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <QList>
#include <QString>

#include "core/Level.h"

namespace nookery {

class Rng;

struct Board : LevelModel {
    // Sorting, streaks and the score.
    std::int64_t selected_item_uid = -1;  // the item one step sorts; -1 between input events
    QString streak_category_id;
    std::int64_t streak_count = 0;
    std::int64_t best_streak = 0;
    std::int64_t combo_score = 0;
    // The basket and the power-ups (internally: labels = Hint, rearranger, vacuum = Undo).
    QList<PantryItem> basket_items;
    bool basket_mode_active = false;
    std::int64_t labels_charge = 1;
    std::int64_t rearranger_charge = 1;
    std::int64_t vacuum_charge = 1;
    QString highlighted_bin_id;
};

// The views a change asks to be drawn again; the rule gives their order.
enum class BoardView { Shelves, Bins, Basket, Hud, BinHighlight };

namespace happened {
// An item went into its bin: sorted by a tap, a bin press or from the basket, or pulled in by a
// clean sweep.
struct Placed {
    PantryItem item;
    QString category_id;
    bool swept = false;
    friend bool operator==(const Placed&, const Placed&) = default;
};
// The placement that filled a bin: its strip lifts and its panel leaves.
struct BinFull {
    QString category_id;
    friend bool operator==(const BinFull&, const BinFull&) = default;
};
// The floating text of one sorted item; streak is the number a plain pop shows.
struct SortPop {
    QString emoji;
    QString category_id;
    bool sweep = false;
    std::int64_t streak = 0;
    friend bool operator==(const SortPop&, const SortPop&) = default;
};
struct Held {
    PantryItem item;
    friend bool operator==(const Held&, const Held&) = default;
};
// Undo put the item at the front of this column.
struct Returned {
    PantryItem item;
    std::int64_t column = 0;
    friend bool operator==(const Returned&, const Returned&) = default;
};
// Rearrange reordered the items behind this column's front.
struct Shuffled {
    std::int64_t column = 0;
    friend bool operator==(const Shuffled&, const Shuffled&) = default;
};
struct Message {
    QString text;
    double seconds = 0;
    friend bool operator==(const Message&, const Message&) = default;
};
// The press did nothing; this is all it shows.
struct Refused {
    QString text;
    double seconds = 0;
    friend bool operator==(const Refused&, const Refused&) = default;
};
struct Redraw {
    BoardView view = BoardView::Shelves;
    friend bool operator==(const Redraw&, const Redraw&) = default;
};
// Shelves and basket are empty: the level is done.
struct LevelCleared {
    friend bool operator==(const LevelCleared&, const LevelCleared&) = default;
};
}  // namespace happened

using BoardEvent =
    std::variant<happened::Placed, happened::BinFull, happened::SortPop, happened::Held, happened::Returned,
                 happened::Shuffled, happened::Message, happened::Refused, happened::Redraw, happened::LevelCleared>;
using BoardEvents = std::vector<BoardEvent>;

// ---- The shelf model (core/Sorting.cpp) ----

// The lowest column whose front item matches, or none: every search of the fronts.
template <typename Matches>
std::optional<std::int64_t> first_front_where(const QList<Column>& columns, Matches matches) {
    for (std::int64_t c = 0; c < columns.size(); ++c)
        if (!columns[c].isEmpty() && matches(columns[c].last())) return c;
    return std::nullopt;
}
// items_remaining = the items on the shelves + the items in the basket.
void recount_items(Board& board);
// What a level start clears: selection, highlight, basket, streak, score, and every charge.
void reset_for_level(Board& board);

// ---- Sorting, streaks and clean sweeps (core/Sorting.cpp) ----

BoardEvents press_pantry_item(Board& board, std::int64_t column);
BoardEvents press_bin(Board& board, const QString& category_id);
BoardEvents quick_sort_front_item(Board& board, std::int64_t column);
// None when no exposed item belongs to the category.
std::optional<BoardEvents> quick_sort_first_visible_for_category(Board& board, const QString& category_id);
BoardEvents sort_selected_item_to_category(Board& board, const QString& category_id);
void record_sort(Board& board, const QString& category_id);
void reset_streak(Board& board);
// One swept Placed event per item the sweep takes (count_swept counts them).
BoardEvents clean_sweep_category(Board& board, const QString& category_id);
std::int64_t count_swept(const BoardEvents& events);
std::optional<PantryItem> get_selected_item(const Board& board);
std::optional<PantryItem> take_selected_from_pantry(Board& board);
BoardEvents place_item_in_bin(Board& board, const PantryItem& item, const QString& category_id, bool swept = false);

// ---- Basket and power-ups (core/Powerups.cpp) ----

// rng draws Rearrange's column; shuffle_source reorders it. The others draw nothing.
using PowerupRule = BoardEvents (*)(Board& board, Rng& rng, Rng& shuffle_source);
BoardEvents powerup_labels(Board& board, Rng& rng, Rng& shuffle_source);
BoardEvents powerup_basket(Board& board, Rng& rng, Rng& shuffle_source);
BoardEvents powerup_rearranger(Board& board, Rng& rng, Rng& shuffle_source);
BoardEvents powerup_vacuum(Board& board, Rng& rng, Rng& shuffle_source);
BoardEvents hold_front_item(Board& board, std::int64_t column);
BoardEvents press_basket_item(Board& board, std::int64_t index);
// The column the item went to.
std::int64_t return_item_to_pantry(Board& board, const PantryItem& item);

// One row per power-up, in the order of the power-up row: its button, the number on it, its
// charge (reset at every level start; none for Hold) and its rule.
struct PowerupDef {
    QString name;
    std::int64_t Board::*charge = nullptr;
    std::int64_t (*count)(const Board&) = nullptr;  // without one, the charge is the count
    PowerupRule use = nullptr;
};
const QList<PowerupDef>& POWERUPS();
std::int64_t powerup_count(const PowerupDef& powerup, const Board& board);
// Its button's text once the level counts: "Hint (1)".
QString powerup_label(const PowerupDef& powerup, const Board& board);

}  // namespace nookery
