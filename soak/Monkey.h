#pragma once
// A seeded monkey for long runs of play: it drives the controller only through its handlers, the
// way taps and buttons reach them, and checks the board, the HUD and the save after each action.
#include <cstdint>
#include <optional>

#include <QString>

#include "core/Rng.h"
#include "persistence/Progress.h"
#include "scripts/Main.h"

namespace nookery::soak {

inline constexpr std::int64_t SOAK_LAST_LEVEL = 200;

// A data folder on a tmpfs where there is one (saves are many), else the system's temporary one.
QString soak_temp_root();

class Monkey {
public:
    // The controller must have started (its first level is on the board).
    Monkey(Main& game, std::uint64_t seed);

    // One action, then every check; the broken rule, with the action that broke it, or nothing.
    std::optional<QString> step();
    // The checks alone, as after any action.
    std::optional<QString> check() const;

    const QString& last_action() const { return last_action_; }
    std::int64_t actions() const { return actions_; }
    std::int64_t levels_completed() const { return levels_completed_; }

private:
    std::int64_t total_items() const;
    // The progress file's bytes, or a null array when it cannot be read.
    QByteArray saved_bytes() const;
    // What a save of the game's state now holds.
    ProgressRecord state_record() const;
    void act();
    void play_well();

    Main& game_;
    Rng rng_;
    QString last_action_;
    std::int64_t actions_ = 0;
    std::int64_t levels_completed_ = 0;
    // Items on the board when no level started since: an action that moves items keeps it.
    std::int64_t items_before_ = 0;
};

}  // namespace nookery::soak
