#pragma once
// A controller for the soak's runs: a fresh data folder on a tmpfs where there is one, start-up as
// the program runs it but without the service, and with or without its views. With views it
// shows the repository's own pictures; without, three packs of tiny ones, since each level start
// decodes its picture and the shipped ones would take most of a long run's time.
#include <memory>

#include <QTemporaryDir>

#include "scripts/Main.h"

namespace nookery::soak {

struct SoakGame {
    SoakGame();
    QTemporaryDir data;
    QTemporaryDir resources;
    std::unique_ptr<Main> game;
};

// Seeds the process-wide source too, so that one seed gives one run.
std::unique_ptr<SoakGame> start_soak_game(std::uint64_t seed, bool with_views);

}  // namespace nookery::soak
