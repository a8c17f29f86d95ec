// The progress file: whatever is on disk is loaded and saved, and that save loaded and saved
// again. The game must never crash on it; the first save must be in the writing form with exactly
// the nine members; and since loading normalises, the round trip after it must change nothing:
// the second load gives the first one's state and the second save is the first, member for member.
#include <set>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "persistence/Json.h"

using namespace nookery;

namespace {

// What a load leaves in the game, member by member, as JSON. The packs chosen are left out: a save
// writes the packs that are on, and no pack exists here.
Json loaded_state(const Main& game) {
    QStringList completed;
    for (const QVariant& id : game.completed_level_ids) completed.append(id.toString());
    return Json{{"current_level", game.current_level},
                {"highest_level", game.highest_level},
                {"completed_level_ids", string_list_json(completed)},
                {"discovered_image_paths", string_list_json(game.discovered_image_paths)},
                {"saved_gallery_paths", string_list_json(game.saved_gallery_paths)}};
}

struct RoundTrip {
    Json state;        // after the load
    QByteArray saved;  // the save after it
};

RoundTrip load_and_save(const fuzz::Sandbox& sandbox) {
    auto game = sandbox.make_game();
    game->_load_progress();
    RoundTrip trip{loaded_state(*game), {}};
    game->_save_progress();
    trip.saved = fuzz::read_file(sandbox.data_dir() + "/" + SAVE_PATH);
    return trip;
}

// The first member in which the two objects differ, with both values; nothing when none does.
QString first_difference(const Json& first, const Json& second) {
    std::set<std::string> keys;
    for (const Json* object : {&first, &second})
        for (const auto& [key, value] : object->items()) keys.insert(key);
    for (const std::string& key : keys) {
        const Json a = first.value(key, Json());
        const Json b = second.value(key, Json());
        if (a != b)
            return QString::fromStdString("\"" + key + "\": " + a.dump().substr(0, 1000) + "\n----\n" +
                                          b.dump().substr(0, 1000));
    }
    return {};
}

const std::set<std::string> SAVE_MEMBERS = {"active_pack_ids",     "best_streak",   "combo_score",
                                            "completed_level_ids", "current_level", "discovered_image_paths",
                                            "highest_level",       "level_penalty", "saved_gallery_paths"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Sandbox sandbox;
    const QString dir = sandbox.fresh_data_dir();
    fuzz::write_file(dir + "/" + SAVE_PATH, fuzz::bytes_of(data, size));

    const RoundTrip first = load_and_save(sandbox);  // save(load(x))
    const Json saved = parse_json(first.saved);
    if (saved.is_discarded() || !saved.is_object())
        fuzz::fail("the save does not read back", QString::fromUtf8(first.saved.left(2000)));
    if (QByteArray::fromStdString(saved.dump(1, '\t')) != first.saved)
        fuzz::fail("the save is not in its writing form");
    std::set<std::string> members;
    for (const auto& [key, value] : saved.items()) members.insert(key);
    if (members != SAVE_MEMBERS) fuzz::fail("the save does not have exactly the nine members");

    const RoundTrip second = load_and_save(sandbox);  // save(load(save(load(x))))
    if (const QString difference = first_difference(first.state, second.state); !difference.isEmpty())
        fuzz::fail("loading the save gives another state than loading the input", difference);
    if (const QString difference = first_difference(saved, parse_json(second.saved)); !difference.isEmpty())
        fuzz::fail("the second save differs from the first", difference);
    if (second.saved != first.saved) fuzz::fail("the second save differs from the first in its bytes");
    return 0;
}
