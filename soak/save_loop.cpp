// Saves the progress in a loop, for the test that kills it: starts as the game starts on DATA_DIR
// (reading the save, clearing stale leftovers), prints "started LEVEL", waits for a line on its
// input, then saves the states of soak/SaveState.h one after the other, from the level read on,
// printing "saved N" once save N's commit has returned.
#include <cstdio>

#include <QApplication>

#include "scripts/Main.h"
#include "soak/SaveState.h"

using namespace nookery;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: nookery-save-loop DATA_DIR\n");
        return 2;
    }
    MainSettings settings;
    settings.dirs.data_dir = args[1];
    Main game(settings);
    game._load_progress();
    std::printf("started %lld\n", static_cast<long long>(game.current_level));
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin)) return 0;
    for (std::int64_t n = game.current_level + 1;; ++n) {
        soak::set_save_state(game, n);
        game._save_progress();
        std::printf("saved %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}
