// The progress file: whatever is on disk is loaded, saved, loaded again and saved again; the game
// must never crash on it, and the second save must be the first one byte for byte.
#include "fuzz/FuzzSupport.h"
#include "persistence/Json.h"

using namespace nookery;

namespace {
QByteArray load_and_save(const fuzz::Sandbox& sandbox) {
    auto game = sandbox.make_game();
    game->_load_progress();
    game->_save_progress();
    return fuzz::read_file(sandbox.data_dir() + "/" + SAVE_PATH);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Sandbox sandbox;
    const QString dir = sandbox.fresh_data_dir();
    fuzz::write_file(dir + "/" + SAVE_PATH, fuzz::bytes_of(data, size));
    const QByteArray first = load_and_save(sandbox);
    const Json parsed = parse_json(first);
    if (parsed.is_discarded() || !parsed.is_object())
        fuzz::fail("the save does not read back", QString::fromUtf8(first));
    if (QByteArray::fromStdString(parsed.dump(1, '\t')) != first) fuzz::fail("the save is not in its writing form");
    const QByteArray second = load_and_save(sandbox);
    if (second != first)
        fuzz::fail("the second save differs from the first",
                   QString::fromUtf8(first.left(2000)) + "\n----\n" + QString::fromUtf8(second.left(2000)));
    return 0;
}
