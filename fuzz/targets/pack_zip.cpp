// A downloaded pack archive installed as the game installs it, in a data folder of its own.
// Whatever the archive holds, nothing is written outside the pack's folder but the kept archive
// and the save, no link is made, and no staging folder is left behind.
#include <QDirIterator>
#include <QFileInfo>

#include "fuzz/FuzzSupport.h"
#include "packs/Library.h"

using namespace nookery;

namespace {
const QString PACK_ID = QStringLiteral("fuzz_pack");

QStringList entries_below(const QString& root) {
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found.append(QDir(root).relativeFilePath(it.next()));
    return found;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Sandbox sandbox;
    sandbox.fresh_data_dir();
    auto game = sandbox.make_game();
    game->_qb_install_pack_zip(PACK_ID, fuzz::bytes_of(data, size));

    const QString pack_dir = QStringLiteral("data/") + QB_DOWNLOADED_PACK_DIR + "/" + PACK_ID;
    const QStringList allowed = {QStringLiteral("data"),
                                 QStringLiteral("data/") + QB_DOWNLOADED_PACK_DIR,
                                 pack_dir,
                                 QStringLiteral("data/downloads"),
                                 QStringLiteral("data/downloads/") + PACK_ID + ".zip",
                                 QStringLiteral("data/") + SAVE_PATH,
                                 QStringLiteral("resources")};
    for (const QString& entry : entries_below(sandbox.root())) {
        const QFileInfo info(sandbox.root() + "/" + entry);
        if (info.isSymLink()) fuzz::fail("the archive made a link", entry);
        if (allowed.contains(entry)) continue;
        if (entry.startsWith(pack_dir + "/") && (info.isFile() || info.isDir())) continue;
        fuzz::fail("the archive wrote outside its folder", entry);
    }
    return 0;
}
