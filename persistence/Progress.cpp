// The progress save file.
#include "persistence/Progress.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "persistence/Files.h"
#include "scripts/Main.h"

namespace nookery {

QVariantList _variant_to_array(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{};
}

Json progress_json(const ProgressRecord& record) {
    // nlohmann's object keeps its keys sorted by their UTF-8 bytes, i.e. by code point.
    Json object = Json::object();
    object["active_pack_ids"] = string_list_json(record.active_pack_ids);
    object["best_streak"] = record.best_streak;
    object["combo_score"] = record.combo_score;
    object["completed_level_ids"] = string_list_json(record.completed_level_ids);
    object["current_level"] = record.current_level;
    object["discovered_image_paths"] = string_list_json(record.discovered_image_paths);
    object["highest_level"] = record.highest_level;
    object["level_penalty"] = record.level_penalty;
    object["saved_gallery_paths"] = string_list_json(record.saved_gallery_paths);
    return object;
}

QByteArray progress_file_text(const ProgressRecord& record) {
    return QByteArray::fromStdString(progress_json(record).dump(1, '\t'));
}

QStringList normalize_completed_ids(const QVariantList& entries) {
    QStringList ids;
    QSet<std::int64_t> seen;  // a long-time player's list is tens of thousands long
    for (const QVariant& entry : entries) {
        const std::int64_t level = variant_to_int64(entry);
        if (level == 0 || seen.contains(level)) continue;
        seen.insert(level);
        ids.append(QString::number(level));
    }
    return ids;
}

namespace {
QVariant member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? QVariant() : json_to_variant(*it);
}

QStringList texts(const QVariantList& list) {
    QStringList out;
    for (const QVariant& value : list) out.append(value.toString());
    return out;
}
}  // namespace

ProgressRecord read_progress_members(const Json& object) {
    ProgressRecord record;
    const auto current = object.find("current_level");
    record.current_level = current == object.end() ? 1 : json_to_int64(*current);
    const auto highest = object.find("highest_level");
    record.highest_level = highest == object.end() ? record.current_level : json_to_int64(*highest);
    record.active_pack_ids = texts(_variant_to_array(member(object, "active_pack_ids")));
    record.discovered_image_paths = texts(_variant_to_array(member(object, "discovered_image_paths")));
    record.saved_gallery_paths = texts(_variant_to_array(member(object, "saved_gallery_paths")));
    record.completed_level_ids = normalize_completed_ids(_variant_to_array(member(object, "completed_level_ids")));
    return record;
}

void clamp_levels(ProgressRecord& record) {
    if (record.current_level < 1) record.current_level = 1;
    if (record.highest_level < record.current_level) record.highest_level = record.current_level;
}

void Main::_load_progress() {
    const QString path = settings.dirs.data_dir + "/" + SAVE_PATH;
    // Start-up reads this file first: the leftovers of every file saved in this folder go now.
    for (const QString& name : {SAVE_PATH, QB_ACCOUNT_PATH, QB_DEVICE_PATH, QB_LINK_PATH})
        remove_save_leftovers(settings.dirs.data_dir, name);
    const FileRead read = read_regular_file(path, MAX_SAVE_FILE_BYTES);
    if (read.outcome == FileReadOutcome::Missing || read.outcome == FileReadOutcome::NotRegular) return;
    const Json parsed = read.outcome == FileReadOutcome::Read ? parse_json(read.bytes) : Json(Json::value_t::discarded);
    if (parsed.is_discarded() || !parsed.is_object()) {
        // The first level start overwrites it; one copy aside lets the progress be recovered.
        move_aside(path, path + UNREADABLE_SAVE_SUFFIX);
        return;
    }

    ProgressRecord record = read_progress_members(parsed);
    clamp_levels(record);
    current_level = record.current_level;
    highest_level = record.highest_level;
    saved_active_pack_ids = record.active_pack_ids;
    _normalize_saved_pack_ids();
    discovered_image_paths = record.discovered_image_paths;
    saved_gallery_paths = record.saved_gallery_paths;
    completed_level_ids.clear();
    for (const QString& id : record.completed_level_ids) completed_level_ids.append(id);
}

void Main::_save_progress() {
    ProgressRecord record;
    record.current_level = current_level;
    record.highest_level = highest_level;
    record.active_pack_ids = _current_active_pack_ids();
    record.discovered_image_paths = discovered_image_paths;
    record.saved_gallery_paths = saved_gallery_paths;
    // The file holds level numbers, whatever form a cloud save gave the entries in memory.
    for (const QVariant& id : completed_level_ids)
        record.completed_level_ids.append(QString::number(variant_to_int64(id)));
    record.level_penalty = level_penalty;
    record.best_streak = best_streak;
    record.combo_score = combo_score;

    // Written to a temporary file and renamed over the old one, so a crash or a full disk never
    // leaves a truncated save. A folder deleted while the game runs is made again, as start-up
    // made it. A save that fails is skipped without a message and without an upload; the next
    // one tries again, and the reason is told where a player looking for it finds it.
    const QString path = settings.dirs.data_dir + "/" + SAVE_PATH;
    std::optional<QString> failure;
    if (!QFileInfo(settings.dirs.data_dir).isDir() && !QDir().mkpath(settings.dirs.data_dir))
        failure = QStringLiteral("the data folder cannot be made");
    else
        failure = replace_file(path, progress_file_text(record));
    if (failure) {
        if (*failure != last_save_failure)
            std::fprintf(stderr, "nookery: progress not saved (%s): %s\n", failure->toUtf8().constData(),
                         QFile::encodeName(path).constData());
        last_save_failure = *failure;
        return;
    }
    last_save_failure.clear();

    if (!qb_token.isEmpty() && qb_pending_request.isEmpty() && _qb_device_linked()) _qb_upload_cloud_save();
}

}  // namespace nookery
