/*
 * Brings up a controller in throwaway folders, calling its start-up steps directly instead of
 * waiting for an event loop to run them. The folders come first, then the pictures, the seed and
 * the controller, and a failure in the first two gives a null pointer.
 */
#include "soak/Soak.h"

#include <QDir>
#include <QImage>

#include "core/Rng.h"
#include "soak/Monkey.h"

namespace nookery::soak {

SoakGame::SoakGame()
    : data(soak_temp_root() + QStringLiteral("/nookery-soak-XXXXXX")),
      resources(soak_temp_root() + QStringLiteral("/nookery-soak-res-XXXXXX")) {}

namespace {
bool write_tiny_packs(const QString& root) {
    QImage picture(QSize(4, 6), QImage::Format_RGB32);
    for (const QString& pack :
         {QStringLiteral("default"), QStringLiteral("night_kitchen"), QStringLiteral("garden_beds")}) {
        const QString folder = root + "/image_packs/" + pack;
        if (!QDir().mkpath(folder)) return false;
        for (int i = 1; i <= 5; ++i) {
            // Hues step by 60 within a pack and shift with the name's length: "default" has 7
            // letters, so its first picture gets 60 + 119 = 179.
            picture.fill(QColor::fromHsv((i * 60 + pack.size() * 17) % 360, 200, 200));
            if (!picture.save(folder + QStringLiteral("/%1_%2.png").arg(i, 2, 10, QChar('0')).arg(pack))) return false;
        }
    }
    return true;
}
}  // namespace

std::unique_ptr<SoakGame> start_soak_game(std::uint64_t seed, bool with_views) {
    auto soak = std::make_unique<SoakGame>();
    if (!soak->data.isValid() || !soak->resources.isValid()) return nullptr;
    if (!with_views && !write_tiny_packs(soak->resources.path())) return nullptr;
    // Must precede the controller, so that draws during start-up follow the seed too.
    process_random().seed(seed);
    MainSettings settings;
    settings.dirs.resource_dir = with_views ? QStringLiteral(NOOKERY_SOURCE_DIR) : soak->resources.path();
    settings.dirs.data_dir = soak->data.path();
    soak->game = std::make_unique<Main>(settings);
    Main& game = *soak->game;
    // _start_up without the service: load, views, then the queued part at once.
    game._load_progress();
    if (with_views) game._build_ui();
    game._finish_startup();
    return soak;
}

}  // namespace nookery::soak
