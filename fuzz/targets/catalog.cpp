// A pack catalog merged into the library: no crash, no pack id that could name a folder outside
// the game's own, and the save written afterwards reads back.
#include <QDirIterator>

#include "fuzz/FuzzSupport.h"
#include "persistence/Json.h"

using namespace nookery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Sandbox sandbox;
    const QString dir = sandbox.fresh_data_dir();
    const Json response = parse_json(fuzz::bytes_of(data, size));
    if (response.is_discarded() || !response.is_object()) return 0;
    auto game = sandbox.make_game();
    game->qb_token = QStringLiteral("token-of-the-fuzzer");
    game->_qb_apply_pack_catalog(response);

    for (const ImagePack& pack : game->image_packs) {
        if (pack.id.contains('/') || pack.id.contains('\\') || pack.id.contains(QLatin1String("..")))
            fuzz::fail("a pack id names another folder", pack.id);
    }
    for (const QString& id : game->qb_download_queue)
        if (id.isEmpty() || id.contains('/') || id.contains(QLatin1String("..")))
            fuzz::fail("a queued id names another folder", id);
    fuzz::check_json_object_file(dir + "/" + SAVE_PATH, false);
    // The merge creates no folders: only the save may be there.
    QDirIterator entries(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString name = QFileInfo(entries.next()).fileName();
        if (name != SAVE_PATH) fuzz::fail("a catalog wrote a file", name);
    }
    return 0;
}
