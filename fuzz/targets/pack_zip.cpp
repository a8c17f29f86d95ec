// A downloaded pack archive installed as the game installs it, in a data folder of its own.
// Whatever the archive holds, nothing is written outside the pack's folder but the kept archive
// and the save, no link is made, no staging folder is left behind, and the files unpacked never
// outgrow the archive by more than the expansion bound. An input that starts with "Z:" is a list
// of entries (name, NUL, content, NUL, ...) made into a well-formed archive first, so that hostile
// names, kinds and sizes reach the unpacker and not only broken archives.
#include <zip.h>
#include <QDirIterator>
#include <QFileInfo>

#include "fuzz/FuzzSupport.h"
#include "packs/Library.h"
#include "service/Unzip.h"

using namespace nookery;

namespace {
const QString PACK_ID = QStringLiteral("fuzz_pack");

// Repeated contents are made this long, just below the size from which one entry's own ratio is
// checked, and no more than this much of them is made per input.
constexpr qsizetype REPEATED_ENTRY_BYTES = 900 << 10;
constexpr qsizetype MAX_REPEATED_BYTES = 16 << 20;

// A name starting with "@" makes a link entry, with "#" an entry of another file kind; "!" stores
// the content uncompressed; "*" repeats the content to 900 KiB, so that a few such entries make an
// archive that expands far beyond its size.
QByteArray make_archive(const QByteArray& recipe) {
    QList<QByteArray> parts = recipe.split('\0');
    qsizetype repeated = 0;
    for (qsizetype i = 0; i + 1 < parts.size() && i < 128; i += 2) {
        QByteArray& content = parts[i + 1];
        if (!parts[i].startsWith('*') || content.isEmpty() || repeated >= MAX_REPEATED_BYTES) continue;
        content = content.repeated(REPEATED_ENTRY_BYTES / content.size() + 1).left(REPEATED_ENTRY_BYTES);
        repeated += content.size();
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) return {};
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    for (qsizetype i = 0; i + 1 < parts.size() && i < 128; i += 2) {
        const QByteArray& name = parts[i];
        const QByteArray& content = parts[i + 1];
        zip_source_t* source = zip_source_buffer(archive, content.constData(), content.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_RAW) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            continue;
        }
        if (name.startsWith('@')) zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        if (name.startsWith('#')) zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, 0010644u << 16);
        if (name.startsWith('!')) zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
    }
    QByteArray bytes;
    // The contents are read at close, while `parts` still holds them.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
    } else if (zip_source_open(buffer) == 0) {
        char piece[4096];
        for (zip_int64_t n; (n = zip_source_read(buffer, piece, sizeof piece)) > 0;) bytes.append(piece, n);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

qint64 bytes_below(const QString& root) {
    qint64 total = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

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
    QByteArray bytes = fuzz::bytes_of(data, size);
    if (bytes.startsWith("Z:")) bytes = make_archive(bytes.mid(2));
    game->_qb_install_pack_zip(PACK_ID, bytes);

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
    // What was written was declared, and what was declared passed the expansion bound.
    const UnpackLimits limits;
    const qint64 unpacked = bytes_below(sandbox.root() + "/" + pack_dir);
    if (unpacked >= limits.ratio_checked_from && unpacked > bytes.size() * limits.max_ratio)
        fuzz::fail("the archive unpacked beyond the expansion bound", QString::number(unpacked));
    return 0;
}
