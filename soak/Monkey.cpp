/*
 * Plays the game by random presses on its handlers and looks after each one for a state that
 * contradicts itself, its labels or its progress file. step() is the driver: it notes the figures
 * before, lets act() choose and make one press, runs check() on the resulting state, and then
 * makes the comparisons that need a before and an after. A fault comes back as text naming the
 * action, otherwise nothing is returned. The choices are drawn from the one seeded generator, so
 * an added or reordered draw changes the run that a seed gives.
 */
#include "soak/Monkey.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSet>

#include "core/Categories.h"
#include "persistence/Files.h"
#include "persistence/Json.h"
#include "persistence/Progress.h"

namespace nookery::soak {

// On Linux /dev/shm lives in memory, so files kept there cost no disk writes; where it is missing
// or not writable the system's temp folder serves.
QString soak_temp_root() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.absoluteFilePath() : QDir::tempPath();
}

// The first step compares against this count, so the game must have its board dealt already. Items
// added or removed between steps by other code would be blamed on the next action, unless that one
// deals a new board.
Monkey::Monkey(Main& game, std::uint64_t seed) : game_(game), rng_(seed) { items_before_ = total_items(); }

// Counts shelves, basket and bins together, so moving an item between them leaves the total alone
// and a lost or doubled one changes it.
std::int64_t Monkey::total_items() const {
    std::int64_t total = game_._count_pantry_items() + game_.basket_items.size();
    for (const auto& [id, bin] : game_.bin_states) total += bin.items.size();
    return total;
}

// Needs the earlier figures taken before act(). The first fault found is kept: the later
// comparisons run only while `broken` is empty.
std::optional<QString> Monkey::step() {
    const std::int64_t level_before = game_.current_level;
    const std::int64_t uid_before = game_.next_item_uid;
    const bool completed_before = game_.level_completed;
    const QByteArray saved_before = saved_bytes();
    act();
    ++actions_;
    // Counts the change from unfinished to finished on the same level. Arriving at a level that is
    // already marked completed adds nothing.
    if (game_.level_completed && !completed_before && game_.current_level == level_before) ++levels_completed_;
    // A level past the soak's range sends the monkey back into it, as a jump of its own.
    if (game_.current_level > SOAK_LAST_LEVEL || game_.current_level < 1) {
        game_._start_level(rng_.randi_range(1, SOAK_LAST_LEVEL));
        last_action_ += QStringLiteral(", then a jump to level %1").arg(game_.current_level);
    }
    // A new deal may change the item total, so it is excused from the count below. A restart can
    // keep the level, hence the match on the action's text: both restart wordings in act() must go
    // on beginning with "restart".
    const bool new_board = game_.current_level != level_before || game_.next_item_uid != uid_before ||
                           last_action_.startsWith(QLatin1String("restart"));
    std::optional<QString> broken = check();
    // An action that saved left the file as a save of the game's state now writes it, the
    // figures of the level in play included.
    if (const QByteArray saved = saved_bytes();
        !broken && saved != saved_before && saved != progress_file_text(state_record()))
        broken = QStringLiteral("a save does not hold the game's state: the file is %1").arg(QString::fromUtf8(saved));
    if (!broken && !new_board && total_items() != items_before_)
        broken = QStringLiteral("items were lost or made: %1 before, %2 after").arg(items_before_).arg(total_items());
    // Renewed after a fault too, so one lost item is reported once and not again after each later
    // action.
    items_before_ = total_items();
    if (broken)
        return QStringLiteral("after action %1 (%2) on level %3: %4")
            .arg(actions_)
            .arg(last_action_)
            .arg(game_.current_level)
            .arg(*broken);
    return std::nullopt;
}

// Holds the rules that must be true between any two actions, and returns at the first one broken.
// It changes nothing in the game. `seen` runs across shelves, basket and bins, so a uid found
// twice is caught wherever the two copies lie.
std::optional<QString> Monkey::check() const {
    QSet<std::int64_t> seen;
    const auto place = [&](const PantryItem& item) {
        // The comma throws away what insert returns and yields true; a uid already in the set
        // gives false without inserting.
        return !seen.contains(item.uid) && (seen.insert(item.uid), true);
    };
    for (const Column& column : game_.pantry_columns)
        for (const PantryItem& item : column)
            if (!place(item)) return QStringLiteral("item %1 is in two places").arg(item.uid);
    for (const PantryItem& item : game_.basket_items)
        if (!place(item)) return QStringLiteral("item %1 is in two places").arg(item.uid);
    for (const auto& [id, bin] : game_.bin_states) {
        // `filled` is kept beside the list it counts, so the two can drift apart; the capacity
        // test after it relies on their being equal.
        if (bin.filled != bin.items.size())
            return QStringLiteral("bin %1 counts %2 but holds %3").arg(id).arg(bin.filled).arg(bin.items.size());
        if (bin.filled > bin.capacity) return QStringLiteral("bin %1 holds more than it takes").arg(id);
        for (const PantryItem& item : bin.items) {
            if (!place(item)) return QStringLiteral("item %1 is in two places").arg(item.uid);
            if (item.category_id != id) return QStringLiteral("a %1 item is in bin %2").arg(item.category_id, id);
        }
    }
    if (game_.basket_items.size() > BASKET_CAPACITY)
        return QStringLiteral("the basket holds %1").arg(game_.basket_items.size());
    // -1 stands for no selection, and each press must have finished with its item by the time it
    // returns.
    if (game_.selected_item_uid != -1) return QStringLiteral("item %1 is left selected").arg(game_.selected_item_uid);
    // Binned items are no longer remaining, so this sum leaves them out, unlike total_items().
    if (game_.items_remaining != game_._count_pantry_items() + game_.basket_items.size())
        return QStringLiteral("%1 items remain by the count, %2 on the shelves and in the basket")
            .arg(game_.items_remaining)
            .arg(game_._count_pantry_items() + game_.basket_items.size());

    // The one test covers both labels: items_label is used below without a test of its own, so the
    // game has to create the two together.
    if (game_.level_label) {
        const QString level = QStringLiteral("Level %1").arg(game_.current_level);
        if (game_.level_label->text() != level)
            return QStringLiteral("the HUD shows \"%1\"").arg(game_.level_label->text());
        // Compared letter by letter, double spaces and bullets included; a change to the HUD's
        // wording has to be made here as well.
        const QString items = QStringLiteral("Items: %1  \u2022  Streak: x%2  \u2022  Score: %3")
                                  .arg(game_.items_remaining)
                                  .arg(game_.streak_count)
                                  .arg(game_.combo_score);
        if (game_.items_label->text() != items)
            return QStringLiteral("the HUD shows \"%1\"").arg(game_.items_label->text());
    }

    const QByteArray saved = saved_bytes();
    // This runs after every action, the first included, so a progress file must exist from the
    // start of the soak.
    if (saved.isNull()) return QStringLiteral("the progress file cannot be read");
    const Json parsed = parse_json(saved);
    if (!parsed.is_object()) return QStringLiteral("the progress file is not a JSON object");
    // Writes the parsed file out again with one tab per depth and wants the same bytes back; even
    // a line break added at the end would differ.
    if (QByteArray::fromStdString(parsed.dump(1, '\t')) != saved)
        return QStringLiteral("the progress file is not in its writing form");
    // Every change of what the file keeps is saved at once, so the file always reloads to the
    // game's state: a save that dropped a member, or a change made after the save, shows here.
    ProgressRecord loaded = read_progress_members(parsed);
    // Only the file's side is passed through clamp_levels; the game's levels are compared as they
    // stand.
    clamp_levels(loaded);
    // The comparisons below leave out level_penalty, best_streak and combo_score. Those are
    // covered in step(), where the whole text is compared, and only when an action changed the
    // file.
    const ProgressRecord held = state_record();
    const auto differs = [](const char* member, const auto& file, const auto& game) {
        return QStringLiteral("the progress file reloads %1 as %2, the game holds %3")
            .arg(QLatin1String(member), QString::fromStdString(Json(file).dump()),
                 QString::fromStdString(Json(game).dump()));
    };
    if (loaded.current_level != held.current_level)
        return differs("current_level", loaded.current_level, held.current_level);
    if (loaded.highest_level != held.highest_level)
        return differs("highest_level", loaded.highest_level, held.highest_level);
    // Serves the wording of a fault, not the test. It goes through QVariant so that one helper
    // turns the different element types into strings the JSON library can print.
    const auto list = [](const auto& texts) {
        std::vector<std::string> out;
        for (const auto& text : texts) out.push_back(QVariant(text).toString().toStdString());
        return out;
    };
    if (loaded.completed_level_ids != held.completed_level_ids)
        return differs("completed_level_ids", list(loaded.completed_level_ids), list(held.completed_level_ids));
    if (loaded.active_pack_ids != held.active_pack_ids)
        return differs("active_pack_ids", list(loaded.active_pack_ids), list(held.active_pack_ids));
    if (loaded.discovered_image_paths != held.discovered_image_paths)
        return differs("discovered_image_paths", list(loaded.discovered_image_paths),
                       list(held.discovered_image_paths));
    if (loaded.saved_gallery_paths != held.saved_gallery_paths)
        return differs("saved_gallery_paths", list(loaded.saved_gallery_paths), list(held.saved_gallery_paths));
    return std::nullopt;
}

// Any outcome but a full read gives a null array, which check() reports as an unreadable file.
QByteArray Monkey::saved_bytes() const {
    FileRead saved = read_regular_file(game_.settings.dirs.data_dir + "/" + SAVE_PATH, MAX_SAVE_FILE_BYTES);
    return saved.outcome == FileReadOutcome::Read ? std::move(saved.bytes) : QByteArray();
}

// Read from the fields themselves rather than through the game's _progress_record, so a fault
// there shows up as a difference from the saved file.
ProgressRecord Monkey::state_record() const {
    // A member added to the progress file must be set here too; left at its default it would make
    // sound saves look wrong.
    ProgressRecord record;
    record.current_level = game_.current_level;
    record.highest_level = game_.highest_level;
    record.active_pack_ids = game_._current_active_pack_ids();
    record.discovered_image_paths = game_.discovered_image_paths;
    record.saved_gallery_paths = game_.saved_gallery_paths;
    // The game holds these ids as variants and the record as text, so a level 12 becomes "12"
    // before it is compared.
    for (const QVariant& id : game_.completed_level_ids) record.completed_level_ids.append(id.toString());
    record.level_penalty = game_.level_penalty;
    record.best_streak = game_.best_streak;
    record.combo_score = game_.combo_score;
    return record;
}

// The everyday move. The range ends are included, so with a filled basket one call in four takes a
// basket slot and the others go on to the shelves.
void Monkey::play_well() {
    // Mostly a front item whose bin still takes it; now and then a held item back from the basket.
    if (!game_.basket_items.isEmpty() && rng_.randi_range(0, 3) == 0) {
        const auto slot = rng_.randi_range(0, game_.basket_items.size() - 1);
        last_action_ = QStringLiteral("basket slot %1").arg(slot);
        game_._on_basket_item_pressed(slot);
        return;
    }
    // Columns with a front item are gathered first, so the draw is even among them and no turn is
    // spent on an empty one.
    QList<std::int64_t> columns;
    for (std::int64_t c = 0; c < game_.pantry_columns.size(); ++c)
        if (game_._front_item(c)) columns.append(c);
    // Without this exit the draw below would have the range 0 to -1 and index an empty list.
    if (columns.isEmpty()) {
        last_action_ = QStringLiteral("Next (nothing to sort)");
        game_._on_next_pressed();
        return;
    }
    const std::int64_t column = columns[rng_.randi_range(0, columns.size() - 1)];
    last_action_ = QStringLiteral("tap on column %1").arg(column);
    game_._on_pantry_item_pressed(column);
}

// Sets last_action_ to the wording that step() puts in its report, then makes the press. Ranges
// that run past the valid ones are deliberate: the handlers have to take a press on something that
// is not there.
void Monkey::act() {
    Main& g = game_;
    // On a finished level one turn in three goes to the panel's buttons; the rest fall through to
    // the general draw, so the board and menus are pressed in that state too.
    if (g.level_completed && rng_.randi_range(0, 2) == 0) {
        // The completion panel's buttons.
        switch (rng_.randi_range(0, 3)) {
            case 0:
                last_action_ = QStringLiteral("Save Image");
                g._on_save_current_image_pressed();
                return;
            case 1:
                last_action_ = QStringLiteral("View Image, then close");
                g._on_view_current_image_pressed();
                // Closed within the same action, so the next one does not start with the preview
                // open; the test covers a press that opened none.
                if (g.image_preview_panel) g._close_image_preview();
                return;
            // A level done before shows the panel at once: Restart replays it, so that a long run
            // keeps playing once all its levels are done.
            case 2:
                last_action_ = QStringLiteral("restart from the panel");
                g._on_restart_pressed();
                return;
            default:
                last_action_ = QStringLiteral("Next on the panel");
                g._on_next_pressed();
                return;
        }
    }
    // Out of a thousand: mostly good play, so that levels get completed, and every other press.
    const std::int64_t roll = rng_.randi_range(0, 999);
    // The bounds are cumulative, so each branch's share is the gap to the one before: 700 in a
    // thousand here, then 80 for a tap on any column. A roll of 765 is such a tap. Moving one
    // bound changes the share of its neighbour.
    if (roll < 700) return play_well();
    if (roll < 780) {
        // With five columns this draws from -2 to 6, so it reaches negative numbers and numbers
        // past the end as well as emptied columns.
        const std::int64_t column = rng_.randi_range(-2, g.pantry_columns.size() + 1);
        last_action_ = QStringLiteral("tap on any column %1").arg(column);
        return g._on_pantry_item_pressed(column);
    }
    if (roll < 830) {
        // The upper end is one past the last index on purpose: with four bins, a pick of 4 becomes
        // the unknown id. The pack and gallery draws below work the same way.
        const qsizetype pick = rng_.randi_range(0, g.active_category_ids.size());
        const QString id =
            pick < g.active_category_ids.size() ? g.active_category_ids[pick] : QStringLiteral("no_such_bin");
        last_action_ = QStringLiteral("bin %1").arg(id);
        return g._on_bin_pressed(id);
    }
    if (roll < 860) {
        // Reaches -1, slots beyond the capacity, and slots that are simply empty at the moment.
        const std::int64_t slot = rng_.randi_range(-1, BASKET_CAPACITY + 1);
        last_action_ = QStringLiteral("any basket slot %1").arg(slot);
        return g._on_basket_item_pressed(slot);
    }
    if (roll < 920) {
        switch (rng_.randi_range(0, 3)) {
            case 0:
                last_action_ = QStringLiteral("Hold");
                return g._on_powerup_basket();
            case 1:
                last_action_ = QStringLiteral("Hint");
                return g._on_powerup_labels();
            case 2:
                last_action_ = QStringLiteral("Rearrange");
                return g._on_powerup_rearranger();
            default:
                last_action_ = QStringLiteral("Undo");
                return g._on_powerup_vacuum();
        }
    }
    // Leaving a level half done is pressed too, but seldom: once all of 1 to 200 are done, every
    // Prev or Next lands on a done level, and a level left that often would never be finished.
    if (roll < 950 && !g.level_completed && rng_.randi_range(0, 9) != 0) return play_well();
    // Rolls 920 to 949 get here. On an unfinished level nine in ten of them have just been turned
    // into good play, so Prev comes about once in a thousand actions instead of ten times.
    if (roll < 930) {
        last_action_ = QStringLiteral("Prev");
        return g._on_previous_pressed();
    }
    if (roll < 945) {
        last_action_ = QStringLiteral("Next");
        return g._on_next_pressed();
    }
    if (roll < 950) {
        last_action_ = QStringLiteral("restart");
        return g._on_restart_pressed();
    }
    if (roll < 960) {
        const qsizetype pick = rng_.randi_range(0, g.image_packs.size());
        const QString id = pick < g.image_packs.size() ? g.image_packs[pick].id : QStringLiteral("no_such_pack");
        last_action_ = QStringLiteral("pack toggle %1").arg(id);
        return g._on_toggle_pack_pressed(id);
    }
    // Not tied to a finished level, unlike Save Image on the panel, so saving is also tried in the
    // middle of one.
    if (roll < 970) {
        last_action_ = QStringLiteral("gallery save");
        return g._on_save_current_image_pressed();
    }
    if (roll < 980) {
        // With an empty gallery the one possible pick is 0, so the removal then asks for a path
        // that is not in the list.
        const qsizetype pick = rng_.randi_range(0, g.saved_gallery_paths.size());
        const QString path =
            pick < g.saved_gallery_paths.size() ? g.saved_gallery_paths[pick] : QStringLiteral("res://nothing.png");
        last_action_ = QStringLiteral("gallery removal %1").arg(path);
        return g._on_remove_gallery_image(path);
    }
    // While there is no menu panel these ten rolls fall through to the frame below, which doubles
    // its share to twenty in a thousand.
    if (roll < 990 && g.content_menu_panel) {
        last_action_ = QStringLiteral("Packs and Gallery menus");
        g._on_packs_pressed();
        // Opened straight after Packs with no close between, so the switch from one menu to the
        // other is exercised; a single close must then do.
        g._on_gallery_pressed();
        return g._close_content_menu();
    }
    last_action_ = QStringLiteral("a frame");
    // Hands the game a random step of 0 to 1, so what changes with time alone goes through the
    // same checks as a press.
    g._tick(rng_.randf_range(0.0, 1.0));
}

}  // namespace nookery::soak
