// Hold and the basket, Hint, Rearrange and Undo, and the table of the power-up row.
#include "core/Board.h"
#include "core/Categories.h"
#include "core/Rng.h"

namespace nookery {

// A row has either a charge member or a count function. reset_for_level refills through the charge
// pointers and skips rows where it is null, so a new charged power-up needs its pointer here to be
// refilled.
const QList<PowerupDef>& POWERUPS() {
    static const QList<PowerupDef> table = {
        {QStringLiteral("Hint"), &Board::labels_charge, nullptr, powerup_labels},
        // Hold has no charge: its button counts the free basket slots.
        {QStringLiteral("Hold"), nullptr,
         [](const Board& board) { return BASKET_CAPACITY - std::int64_t(board.basket_items.size()); }, powerup_basket},
        {QStringLiteral("Rearrange"), &Board::rearranger_charge, nullptr, powerup_rearranger},
        {QStringLiteral("Undo"), &Board::vacuum_charge, nullptr, powerup_vacuum},
    };
    return table;
}

// The count function wins over the charge: with one item in the basket, Hold shows 4 - 1 = 3.
std::int64_t powerup_count(const PowerupDef& powerup, const Board& board) {
    if (powerup.count) return powerup.count(board);
    return powerup.charge ? board.*powerup.charge : 0;
}

QString powerup_label(const PowerupDef& powerup, const Board& board) {
    return QStringLiteral("%1 (%2)").arg(powerup.name).arg(powerup_count(powerup, board));
}

// The room check belongs here, before the mode goes on, because hold_front_item appends without
// looking at the capacity. The mode covers one hold: hold_front_item switches it off again.
BoardEvents powerup_basket(Board& board, Rng&, Rng&) {
    if (board.basket_items.size() >= BASKET_CAPACITY)
        return {happened::Refused{QStringLiteral("Basket is full (%1 items).").arg(BASKET_CAPACITY), 1.4}};
    board.basket_mode_active = true;
    // The front tiles take the basket-mode fill.
    return {happened::Message{QStringLiteral("Basket mode: tap an exposed item to hold it."), 1.8},
            happened::Redraw{BoardView::Shelves}};
}

// Moves a front item to the basket by selecting it and letting take_selected_from_pantry remove it
// by uid. Holding ends the current streak. items_remaining comes out the same, since the recount
// includes the basket.
BoardEvents hold_front_item(Board& board, std::int64_t column) {
    const auto front = front_item(board.pantry_columns, column);
    if (!front) return {};
    board.selected_item_uid = front->uid;
    const auto item = take_selected_from_pantry(board);
    // -1 means nothing is selected; generated uids start at 1. It is cleared before the check
    // below so that both outcomes leave no selection behind.
    board.selected_item_uid = -1;
    if (!item) return {};
    board.basket_items.append(*item);
    board.basket_mode_active = false;
    reset_streak(board);
    recount_items(board);
    return {happened::Held{*item}, happened::Redraw{BoardView::Shelves}, happened::Redraw{BoardView::Basket},
            happened::Redraw{BoardView::Hud},
            happened::Message{QStringLiteral("Held %1 in the basket.").arg(item->emoji), 1.1}};
}

BoardEvents press_basket_item(Board& board, std::int64_t index) {
    if (index < 0 || index >= board.basket_items.size()) return {};
    // A copy, because sorting erases the item from basket_items and a reference would dangle.
    const PantryItem item = board.basket_items[index];
    board.selected_item_uid = item.uid;
    // Takes the same path as a pantry tap, so a basket item also extends the streak and can set
    // off a sweep.
    BoardEvents events = sort_selected_item_to_category(board, item.category_id);
    board.selected_item_uid = -1;
    return events;
}

BoardEvents powerup_labels(Board& board, Rng&, Rng&) {
    if (board.labels_charge <= 0) return {happened::Refused{QStringLiteral("No Pantry Hints left this level."), 1.4}};
    // The hint never looks at the basket.
    const auto column = first_front_where(board.pantry_columns, [](const PantryItem&) { return true; });
    if (!column) return {happened::Refused{QStringLiteral("No exposed items to label."), 1.2}};
    const PantryItem hinted = board.pantry_columns[*column].last();
    // Spent only once there is an item to point at; both refusals above leave the charge alone.
    board.labels_charge -= 1;
    board.highlighted_bin_id = hinted.category_id;
    return {happened::Redraw{BoardView::BinHighlight}, happened::Redraw{BoardView::Hud},
            happened::Message{QStringLiteral("Hint: tap %1 items for the %2 shelf.")
                                  .arg(hinted.emoji, _category_def(hinted.category_id).label),
                              1.8}};
}

// Reorders the hidden part of one column. Columns with fewer than two items are left out of the
// draw, and a refusal uses neither the charge nor either generator.
BoardEvents powerup_rearranger(Board& board, Rng& rng, Rng& shuffle_source) {
    if (board.rearranger_charge <= 0) return {happened::Refused{QStringLiteral("Shelf Rearranger used."), 1.3}};
    QList<std::int64_t> candidates;
    for (std::int64_t c = 0; c < board.pantry_columns.size(); ++c)
        if (board.pantry_columns[c].size() > 1) candidates.append(c);
    if (candidates.isEmpty()) return {happened::Refused{QStringLiteral("No column to shuffle."), 1.3}};
    board.rearranger_charge -= 1;
    // The pick comes from the level's generator, the reorder from the process-wide source.
    const std::int64_t picked = candidates[rng.randi_range(0, candidates.size() - 1)];
    Column& column = board.pantry_columns[picked];
    // The front is set aside during the shuffle and put back last, so the reachable item stays the
    // same: in A, B, C, D with D in front, only A, B and C trade places.
    const PantryItem front = column.takeLast();
    shuffle_source.shuffle(column);
    column.append(front);
    board.selected_item_uid = -1;
    return {happened::Shuffled{picked}, happened::Redraw{BoardView::Shelves}, happened::Redraw{BoardView::Hud},
            happened::Message{QStringLiteral("Shuffled a shelf column."), 1.4}};
}

// Takes one item out of a bin and returns it to the shelves. Streak, best streak and score keep
// their values.
BoardEvents powerup_vacuum(Board& board, Rng&, Rng&) {
    if (board.vacuum_charge <= 0) return {happened::Refused{QStringLiteral("Vacuum used."), 1.3}};
    // By category order, not by what went in last; a full bin is never opened again.
    BinState* bin = nullptr;
    // Bound by reference, so the pointer kept after the loop refers to the board's own state and
    // not to a copy.
    for (auto& [id, state] : board.bin_states)
        if (state.filled > 0 && !state.completed && !state.items.isEmpty()) {
            bin = &state;
            break;
        }
    if (!bin) return {happened::Refused{QStringLiteral("Nothing to vacuum."), 1.3}};
    const PantryItem item = bin->items.takeLast();
    // Set from the list so that filled and items.size() agree, as they do after place_item_in_bin
    // adds one to each.
    bin->filled = bin->items.size();
    const std::int64_t column = return_item_to_pantry(board, item);
    board.vacuum_charge -= 1;
    return {happened::Returned{item, column}, happened::Redraw{BoardView::Bins}, happened::Redraw{BoardView::Shelves},
            happened::Redraw{BoardView::Hud}, happened::Message{QStringLiteral("Vacuum returned an item."), 1.4}};
}

// Appends to the shortest column, so the item becomes its new front and can be tapped at once. The
// recount raises items_remaining by one when the item comes out of a bin.
std::int64_t return_item_to_pantry(Board& board, const PantryItem& item) {
    // A level always has columns; should there be none, one is opened so the item is not lost.
    if (board.pantry_columns.isEmpty()) board.pantry_columns.append(Column{});
    qsizetype shortest = 0;
    // The strict comparison gives ties to the lowest index: lengths 3, 2, 2 choose column 1.
    for (qsizetype c = 1; c < board.pantry_columns.size(); ++c)
        if (board.pantry_columns[c].size() < board.pantry_columns[shortest].size()) shortest = c;
    board.pantry_columns[shortest].append(item);
    recount_items(board);
    return shortest;
}

}  // namespace nookery
