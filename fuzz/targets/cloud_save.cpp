// A cloud save as the service answers it, applied as the game applies it: the game must not
// crash, must leave a consistent board, and a save file that reads back.
#include "fuzz/FuzzSupport.h"
#include "persistence/Json.h"

using namespace nookery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Sandbox sandbox;
    const QString dir = sandbox.fresh_data_dir();
    const Json response = parse_json(fuzz::bytes_of(data, size));
    if (response.is_discarded() || !response.is_object()) return 0;  // the channel stops those first
    auto game = sandbox.make_game();
    game->qb_email = QStringLiteral("player@example.com");
    game->_qb_apply_cloud_save(response);

    for (const auto& [id, bin] : game->bin_states)
        if (bin.filled != bin.items.size()) fuzz::fail("a bin's count differs from its items");
    if (game->items_remaining != game->_count_pantry_items() + game->basket_items.size())
        fuzz::fail("the remaining count differs from the shelves");
    // Without a save object nothing is applied, so nothing is written.
    const auto save = response.find("save");
    if (save == response.end() || !save->is_object()) return 0;
    fuzz::check_json_object_file(dir + "/" + SAVE_PATH, false);
    return 0;
}
