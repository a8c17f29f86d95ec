/*
 * Runs the game's start-up and its level flow on the controller's own fields. Start-up loads the
 * progress, builds the screen and sets up the service, then leaves the first level to the event
 * loop. Each level start resets the board, shows either the finished view or a newly generated
 * board, and saves. Completed levels are kept as a list for saving, with an index beside it for
 * look-ups.
 */
#include "scripts/Main.h"

#include <QGraphicsScene>
#include <QTimer>
#include <QWidget>

#include "persistence/Json.h"
#include "ui/Widgets.h"

namespace nookery {

Main::Main(MainSettings settings_in, QObject* parent)
    : QObject(parent), settings(std::move(settings_in)), ui_scene(new QGraphicsScene(this)) {
    // A fixed rectangle keeps the scene from growing with the items placed in it.
    ui_scene->setSceneRect(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);
}

// Runs in the destructor's body, while the fields and child objects it works with still exist.
Main::~Main() { _qb_flush_credentials(); }

// ---- Start-up and the frame ----

void Main::_start_up() {
    _load_progress();
    _build_ui();
    _qb_setup();  // queues the service's first request
    // A zero timer fires once the event loop has control, so _start_up returns first. With this as
    // its context it is dropped if the controller goes before then.
    QTimer::singleShot(0, this, [this] { _finish_startup(); });
}

void Main::_finish_startup() {
    _scan_background_images();
    _start_level(current_level, false);
}

void Main::_tick(double delta) { _update_message_timer(delta); }

// ---- Level flow ----

void Main::_start_level(std::int64_t level, bool force_restart) {
    // Cleared ahead of everything else, since a finished level may have been on show until now.
    level_completed = false;
    level_penalty = 0;
    reset_for_level(*this);
    reveal_strips_done = 0;

    if (complete_panel) complete_panel->hide();
    if (message_label) message_label->hide();
    message_timer = 0;

    current_level = level;
    _apply_level_background(level);

    // A completed level opens in its finished state; only a forced restart deals it again, and it
    // stays in the completed list meanwhile.
    if (_is_level_completed(level) && !force_restart) {
        _show_completed_level_state();
    } else {
        // The model has to exist before the rebuild calls, which draw the shelf, bins and basket
        // from it.
        _generate_level(level);
        _build_reveal_overlay();
        _rebuild_pantry_ui();
        _rebuild_bins_ui();
        _rebuild_basket_ui();
        _update_ui();
        _show_message(QStringLiteral("Tap an exposed item, then tap its category bin."), 2.2);
    }
    _save_progress();
}

// Finishing level 5 with 5 as the highest opens 6; replaying level 3 leaves the highest at 5 and
// adds no second entry to the completed list.
void Main::_complete_level() {
    level_completed = true;
    _mark_level_completed(current_level);
    _mark_current_image_discovered();
    _reveal_all_strips();
    // The largest level has no level after it to open.
    if (current_level >= highest_level)
        highest_level = current_level < std::numeric_limits<std::int64_t>::max() ? current_level + 1 : current_level;
    if (complete_title_label) complete_title_label->setText(QStringLiteral("Nookery!"));
    if (complete_body_label)
        complete_body_label->setText(QStringLiteral("Level %1 sorted.\nPenalty: %2\nEverything has a place.")
                                         .arg(current_level)
                                         .arg(level_penalty));
    _update_save_image_button();
    _update_view_image_button();
    if (complete_panel) complete_panel->show();
    _update_ui();
    _save_progress();
}

// Leaves highest_level and the completed list alone, and does not save: _start_level does that
// after it returns.
void Main::_show_completed_level_state() {
    level_completed = true;
    _reveal_all_strips();
    _update_ui();
    if (complete_title_label) complete_title_label->setText(QStringLiteral("Already Organized"));
    if (complete_body_label)
        complete_body_label->setText(
            QStringLiteral("Level %1 is complete.\nTap Restart to replay.").arg(current_level));
    _update_save_image_button();
    _update_view_image_button();
    if (complete_panel) complete_panel->show();
}

// ---- Completed-level bookkeeping ----

QString Main::_completed_key(std::int64_t level) const { return QString::number(level); }

// Const to callers, yet it may refill the mutable index. While the list is unchanged a call costs
// two comparisons and one hash look-up.
bool Main::_is_level_completed(std::int64_t level) const {
    // Sharing its data with the copy the index was read from means the list is unchanged.
    if (completed_level_index_source.constData() != completed_level_ids.constData() ||
        completed_level_index_source.size() != completed_level_ids.size()) {
        completed_level_index.clear();
        // Texts read as decimal integers, numbers cut to their integer part; 0 matches no level.
        for (const QVariant& entry : completed_level_ids) completed_level_index.insert(variant_to_int64(entry));
        completed_level_index.remove(0);
        completed_level_index_source = completed_level_ids;
    }
    return completed_level_index.contains(level);
}

void Main::_mark_level_completed(std::int64_t level) {
    // Besides keeping each level in the list once, this call brings the index up to date, so
    // adding the one new level below is enough.
    if (_is_level_completed(level)) return;
    completed_level_ids.append(_completed_key(level));
    completed_level_index.insert(level);
    // Without this the next look-up would see a changed list and read all of it again.
    completed_level_index_source = completed_level_ids;
}

// ---- Level navigation ----

void Main::_on_restart_pressed() { _start_level(current_level, true); }

void Main::_on_previous_pressed() {
    if (current_level > 1) _start_level(current_level - 1, false);
}

void Main::_on_next_pressed() {
    // Has to come before the additions below, which would overflow a signed integer at this value.
    if (current_level == std::numeric_limits<std::int64_t>::max()) return;  // no level lies beyond
    const bool unfinished = !level_completed && !(complete_panel && !complete_panel->isHidden());
    // With level 4 unfinished and 4 the highest, level 5 is refused; with 6 the highest the player
    // may move on without finishing.
    if (unfinished && current_level + 1 > highest_level) {
        _show_message(QStringLiteral("Finish this pantry first."), 1.4);
        return;
    }
    current_level += 1;
    if (current_level > highest_level) highest_level = current_level;
    _start_level(current_level, false);
}

// ---- Level model ----

void Main::_generate_level(std::int64_t level) {
    // These pointers belong to the previous level's categories. Only the map is emptied here; the
    // panels themselves are not deleted.
    bin_panels.clear();
    // The cast assigns just the LevelModel part of this object, so progress, widgets and the other
    // fields keep their values.
    static_cast<LevelModel&>(*this) = generate_level(level, rng, process_random());
}

std::optional<PantryItem> Main::_front_item(std::int64_t column) const { return front_item(pantry_columns, column); }

// Changes the model only; redrawing the shelf is left to the caller.
std::optional<PantryItem> Main::_remove_front_item(std::int64_t column) {
    return remove_front_item(pantry_columns, column);
}

// Counted from the columns themselves, not read from items_remaining.
std::int64_t Main::_count_pantry_items() const { return count_items(pantry_columns); }

}  // namespace nookery
