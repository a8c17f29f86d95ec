// The service's pack catalog, the download queue and the installation of a downloaded pack.
#include <QDir>
#include <QSaveFile>

#include "scripts/Main.h"
#include "service/Unzip.h"

namespace nookery {

namespace {

// Joined to the data directory, so a pack's archive ends up as downloads/<pack id>.zip below it.
const QString ARCHIVE_DIR = QStringLiteral("downloads");
// Far more packs than any game is offered; the lookups below are linear, so a catalog of
// millions would stall the game.
constexpr std::size_t MAX_CATALOG_PACKS = 1000;

// The argument order matters: %1 takes the pack id and %2 the reason.
QString install_failure(const QString& pack_id, const QString& reason) {
    return QStringLiteral("Pack install failed: %1 \u2014 %2").arg(pack_id, reason);
}

}  // namespace

// Merges entry by entry, so a malformed element costs only itself. A missing "packs", or one that
// is no array, gives an empty list, and the refresh and save at the end still run.
void Main::_qb_apply_pack_catalog(const nlohmann::json& response) {
    const auto listed = response.find("packs");
    // Static, because packs is a reference and must have something lasting to bind to when the
    // answer holds no list.
    static const nlohmann::json no_packs = nlohmann::json::array();
    const nlohmann::json& packs = listed != response.end() && listed->is_array() ? *listed : no_packs;
    // The limit counts elements looked at, not packs accepted: of 1200 listed, the last 200 are
    // never read even if earlier ones were skipped.
    for (std::size_t index = 0; index < packs.size() && index < MAX_CATALOG_PACKS; ++index) {
        const nlohmann::json& element = packs[index];
        if (!element.is_object()) continue;
        // The cleaned id is the one tested, because it later becomes a folder name and an archive
        // name on disk.
        const QString pack_id = _clean_pack_id(qb_text_member(element, "slug"));
        if (!is_safe_service_pack_id(pack_id)) continue;
        const bool has_title = element.contains("title");
        const QString title = qb_text_member(element, "title");
        // A pack seen for the first time takes in the images already in its folder, so one that
        // was downloaded earlier is not queued again below.
        if (!_get_pack(pack_id)) {
            const QString folder = USER_PREFIX + QB_DOWNLOADED_PACK_DIR + "/" + pack_id;
            _add_image_pack(pack_id, has_title ? title : _title_from_pack_id(pack_id), folder, true,
                            _collect_image_paths(folder));
        }
        // Looked up after the possible insertion, so new and known packs go through the same steps
        // from here on.
        ImagePack* pack = _get_pack(pack_id);
        if (!pack) continue;
        if (has_title) pack->title = title;
        const auto age = element.find("age_allowed");
        // A missing age_allowed means allowed, but a present one must be the boolean true: 1 or
        // "true" is a denial. A denied pack stays listed with its title, yet is neither activated
        // nor queued here.
        const bool allowed = age == element.end() || (age->is_boolean() && age->get<bool>());
        if (!allowed) continue;
        _apply_pack_active_state(*pack, pack_id);
        // The first queued id starts its download at once, while the merge is still running.
        if (pack->image_paths.isEmpty()) _qb_queue_pack_download(pack_id);
    }
    _refresh_active_background_image_paths();
    _save_progress();
}

// The queue holds an id once at most through this check. The start attempt does nothing while
// another request runs; the end of that request tries again.
void Main::_qb_queue_pack_download(const QString& pack_id) {
    if (!is_safe_service_pack_id(pack_id)) return;
    if (!qb_download_queue.contains(pack_id)) qb_download_queue.append(pack_id);
    _qb_start_next_pack_download();
}

void Main::_qb_start_next_pack_download() {
    // Nothing leaves the queue until the channel is idle and a session token exists, so waiting
    // ids survive a sign-out here.
    if (!qb_pending_request.isEmpty() || !qb_http || qb_token.isEmpty() || qb_download_queue.isEmpty()) return;
    // The id is passed on twice: as the slug in the query, and as the pack slug that comes back to
    // the install handler with the answer.
    const QString pack_id = qb_download_queue.takeFirst();
    _qb_send(QStringLiteral("download_pack"), nlohmann::json::object(), pack_id, pack_id);
}

void Main::_qb_install_pack_zip(const QString& pack_id, const QByteArray& bytes) {
    if (!is_safe_service_pack_id(pack_id) || bytes.isEmpty()) return;
    const QString data_dir = settings.dirs.data_dir;
    const QString archive_dir = data_dir + "/" + ARCHIVE_DIR;
    const QString pack_folder = data_dir + "/" + QB_DOWNLOADED_PACK_DIR + "/" + pack_id;
    QDir().mkpath(archive_dir);
    QDir().mkpath(pack_folder);

    // The archive is kept, so it too must leave the disk its free space.
    const UnpackLimits limits;
    // Only the archive's own bytes are weighed here; the unpacked size is judged later, inside
    // qb_unpack_archive.
    const QString no_room = qb_free_space_refusal(qb_free_disk_bytes(archive_dir), bytes.size(), limits);
    if (!no_room.isEmpty()) {
        qb_last_status = install_failure(pack_id, no_room);
        _show_message(QStringLiteral("Could not save pack zip."), 2.0);
        return;
    }
    const QString archive_path = archive_dir + "/" + pack_id + ".zip";
    QSaveFile archive(archive_path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves an earlier archive of this pack as it was.
    if (!archive.open(QIODevice::WriteOnly) || archive.write(bytes) != bytes.size() || !archive.commit()) {
        _show_message(QStringLiteral("Could not save pack zip."), 2.0);
        return;
    }

    const QString packs_root = data_dir + "/" + QB_DOWNLOADED_PACK_DIR;
    // The room is measured over the root of all downloaded packs, because the limit on used space
    // is shared between them.
    const UnpackResult unpacked =
        qb_unpack_archive(archive_path, pack_folder, limits, [&] { return qb_measure_disk_room(packs_root); });
    if (unpacked.outcome != UnpackOutcome::Unpacked) {
        // A refused archive is not kept either: it is what a later catalog will fetch again.
        if (unpacked.outcome == UnpackOutcome::Refused) {
            QFile::remove(archive_path);
            qb_last_status = install_failure(pack_id, unpacked.reason);
        }
        _show_message(QStringLiteral("Could not open downloaded pack."), 2.0);
        return;
    }

    // The test keeps the id single when a pack is downloaded a second time.
    if (!saved_active_pack_ids.contains(pack_id)) saved_active_pack_ids.append(pack_id);
    _scan_background_images();
    _apply_level_background(current_level);
    _save_progress();
    _show_message(QStringLiteral("Downloaded pack: ") + _title_from_pack_id(pack_id), 2.0);
}

}  // namespace nookery
