/*
 * Derives numbered progress states from n alone, so the program that saves and the test that
 * checks its file can each work out the same content without exchanging it. One record feeds both
 * uses: copied into the game's fields before a save, or turned into the file text to compare
 * against.
 */
#include "soak/SaveState.h"

namespace nookery::soak {

namespace {
constexpr int COMPLETED_LEVELS = 20000;
const QString NIGHT_PACK_ID = QStringLiteral("night");
}  // namespace

ProgressRecord save_state(std::int64_t n) {
    ProgressRecord state;
    state.current_level = n;
    state.highest_level = n + 1;
    for (int level = 1; level < COMPLETED_LEVELS; ++level) state.completed_level_ids.append(QString::number(level));
    // The only id that depends on n: save 1 ends in 20001 and save 2 in 20002, above the fixed 1
    // to 19999, so none repeats.
    state.completed_level_ids.append(QString::number(COMPLETED_LEVELS + n));
    state.active_pack_ids = {n % 2 == 0 ? DEFAULT_PACK_ID : NIGHT_PACK_ID};
    state.discovered_image_paths = {QStringLiteral("res://image_packs/default/%1.png").arg(n % 7),
                                    QStringLiteral("res://image_packs/night/%1.png").arg(n)};
    state.saved_gallery_paths = {QStringLiteral("res://image_packs/night/%1.png").arg(n)};
    // Neighbours differ even at the wrap, where 49 is followed by 0.
    state.best_streak = n % 50;
    state.combo_score = n * 3;
    return state;
}

void set_save_state(Main& game, std::int64_t n) {
    const ProgressRecord state = save_state(n);
    game.current_level = state.current_level;
    game.highest_level = state.highest_level;
    game.completed_level_ids = state.completed_level_ids;
    game.image_packs = {ImagePack{DEFAULT_PACK_ID, DEFAULT_PACK_TITLE, {}, false, {}},
                        ImagePack{NIGHT_PACK_ID, QStringLiteral("Night"), {}, false, {}}};
    for (ImagePack& pack : game.image_packs) pack.active = state.active_pack_ids.contains(pack.id);
    game.discovered_image_paths = state.discovered_image_paths;
    game.saved_gallery_paths = state.saved_gallery_paths;
    game.level_penalty = state.level_penalty;
    game.best_streak = state.best_streak;
    game.combo_score = state.combo_score;
}

QByteArray save_file_of(std::int64_t n) { return progress_file_text(save_state(n)); }

}  // namespace nookery::soak
