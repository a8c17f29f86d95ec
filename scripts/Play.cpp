// The board's handlers on the controller: each runs its rule on the board (core/Board.h) and
// plays out what happened on the screen, in the rule's order.
#include "scripts/Main.h"

namespace nookery {

namespace {

// A visitor for std::visit, which picks the overload by the event's type. There is no catch-all,
// so an event type added to BoardEvent without an overload here stops the build instead of being
// dropped unseen.
struct PlayOut {
    Main& game;

    // These four need no screen work of their own, but std::visit must still find an overload for
    // them.
    void operator()(const happened::Placed&) const {}
    void operator()(const happened::Held&) const {}
    void operator()(const happened::Returned&) const {}
    void operator()(const happened::Shuffled&) const {}
    void operator()(const happened::BinFull& full) const { game._on_bin_completed(full.category_id); }
    void operator()(const happened::SortPop& pop) const {
        game._show_sort_pop(pop.emoji, pop.category_id, pop.sweep, pop.streak);
    }
    void operator()(const happened::Message& message) const { game._show_message(message.text, message.seconds); }
    void operator()(const happened::Refused& refused) const { game._show_message(refused.text, refused.seconds); }
    void operator()(const happened::Redraw& redraw) const {
        // There is no default branch: a BoardView value without a case redraws nothing.
        switch (redraw.view) {
            case BoardView::Shelves:
                game._rebuild_pantry_ui();
                break;
            case BoardView::Bins:
                game._rebuild_bins_ui();
                break;
            case BoardView::Basket:
                game._rebuild_basket_ui();
                break;
            case BoardView::Hud:
                game._update_ui();
                break;
            case BoardView::BinHighlight:
                game._update_bins_highlight();
                break;
        }
    }
    void operator()(const happened::LevelCleared&) const {
        game._complete_level();
        game._key_focus_after_clear();  // a keyboard player's focus left the emptied board
    }
};

}  // namespace

void Main::_apply_board_events(const BoardEvents& events) {
    // The rule has returned before the first event plays, so a Redraw at the head of the list
    // draws the board as the rule left it, not as it was midway. An empty list does nothing.
    for (const BoardEvent& happening : events) std::visit(PlayOut{*this}, happening);
}

// ---- Sorting, streaks and clean sweeps ----

void Main::_on_pantry_item_pressed(std::int64_t column) {
    // Once the level is completed, a press is dropped before the rule runs, so no events arise and
    // nothing is redrawn.
    if (level_completed) return;
    _apply_board_events(press_pantry_item(*this, column));
}

void Main::_on_bin_pressed(const QString& category_id) {
    if (level_completed) return;
    _apply_board_events(press_bin(*this, category_id));
}

void Main::_quick_sort_front_item(std::int64_t column) { _apply_board_events(quick_sort_front_item(*this, column)); }

bool Main::_quick_sort_first_visible_for_category(const QString& category_id) {
    // The optional decides the answer, not the list's length: nullopt plays nothing and gives
    // false, while a present but empty list still gives true.
    const auto sorted = quick_sort_first_visible_for_category(*this, category_id);
    if (sorted) _apply_board_events(*sorted);
    return sorted.has_value();
}

void Main::_sort_selected_item_to_category(const QString& category_id) {
    _apply_board_events(sort_selected_item_to_category(*this, category_id));
}

void Main::_record_sort(const QString& category_id) { record_sort(*this, category_id); }

void Main::_reset_streak() { reset_streak(*this); }

std::int64_t Main::_clean_sweep_category(const QString& category_id) {
    // Kept in a local because the list is used twice. The count comes from the events, not the
    // board, so whatever playing them changes cannot alter it.
    const BoardEvents events = clean_sweep_category(*this, category_id);
    _apply_board_events(events);
    return count_swept(events);
}

std::optional<PantryItem> Main::_get_selected_item() const { return get_selected_item(*this); }

std::optional<PantryItem> Main::_take_selected_from_pantry() { return take_selected_from_pantry(*this); }

void Main::_place_item_in_bin(const PantryItem& item, const QString& category_id) {
    _apply_board_events(place_item_in_bin(*this, item, category_id));
}

// ---- Basket and power-ups ----

void Main::_use_powerup(PowerupRule use) {
    // The caller passes the rule in as `use`, so power-ups share this one check and play-out.
    if (level_completed) return;
    _apply_board_events(use(*this, rng, process_random()));
}

void Main::_hold_front_item(std::int64_t column) { _apply_board_events(hold_front_item(*this, column)); }

void Main::_on_basket_item_pressed(std::int64_t index) {
    if (level_completed) return;
    _apply_board_events(press_basket_item(*this, index));
}

void Main::_return_item_to_pantry(const PantryItem& item) { return_item_to_pantry(*this, item); }

}  // namespace nookery
