// The progress save file.
#include "persistence/Progress.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "packs/Library.h"
#include "persistence/Files.h"
#include "scripts/Main.h"

namespace nookery {

QVariantList _variant_to_array(const QVariant& value) {
    return value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{};
}

namespace {
// The members the two forms share, with the same value forms.
Json shared_members(const ProgressRecord& record) {
    // nlohmann's object keeps its keys sorted by their UTF-8 bytes, i.e. by code point.
    Json object = Json::object();
    object["active_pack_ids"] = string_list_json(record.active_pack_ids);
    object["current_level"] = record.current_level;
    object["discovered_image_paths"] = string_list_json(record.discovered_image_paths);
    object["highest_level"] = record.highest_level;
    object["level_penalty"] = record.level_penalty;
    object["saved_gallery_paths"] = string_list_json(record.saved_gallery_paths);
    return object;
}

const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QVariantList list_of(const Json& value) { return _variant_to_array(json_to_variant(value)); }

QStringList texts(const QVariantList& list) {
    QStringList out;
    for (const QVariant& value : list) out.append(value.toString());
    return out;
}
}  // namespace

Json progress_json(const ProgressRecord& record) {
    Json object = shared_members(record);
    object["best_streak"] = record.best_streak;
    object["combo_score"] = record.combo_score;
    // The file holds level numbers, whatever form a cloud save gave the entries in memory.
    Json completed = Json::array();
    for (const QVariant& id : record.completed_level_ids)
        completed.push_back(to_std(QString::number(variant_to_int64(id))));
    object["completed_level_ids"] = std::move(completed);
    return object;
}

QByteArray progress_file_text(const ProgressRecord& record) {
    return QByteArray::fromStdString(progress_json(record).dump(1, '\t'));
}

QVariantList normalize_completed_ids(const QVariantList& entries) {
    QVariantList ids;
    QSet<std::int64_t> seen;  // a long-time player's list is tens of thousands long
    for (const QVariant& entry : entries) {
        const std::int64_t level = variant_to_int64(entry);
        if (level == 0 || seen.contains(level)) continue;
        seen.insert(level);
        ids.append(QString::number(level));
    }
    return ids;
}

ProgressRecord read_progress_members(const Json& object, ProgressRecord record) {
    if (const Json* level = member(object, "current_level")) record.current_level = json_to_int64(*level);
    const Json* highest = member(object, "highest_level");
    record.highest_level = highest ? json_to_int64(*highest) : record.current_level;
    if (const Json* packs = member(object, "active_pack_ids"))
        record.active_pack_ids = _normalize_pack_id_list(list_of(*packs));
    if (const Json* found = member(object, "discovered_image_paths"))
        record.discovered_image_paths = texts(list_of(*found));
    if (const Json* gallery = member(object, "saved_gallery_paths"))
        record.saved_gallery_paths = texts(list_of(*gallery));
    if (const Json* completed = member(object, "completed_level_ids")) record.completed_level_ids = list_of(*completed);
    return record;
}

void clamp_levels(ProgressRecord& record) {
    if (record.current_level < 1) record.current_level = 1;
    if (record.highest_level < record.current_level) record.highest_level = record.current_level;
}

ProgressRecord read_progress_file(const Json& object) {
    ProgressRecord record = read_progress_members(object);
    record.completed_level_ids = normalize_completed_ids(record.completed_level_ids);
    clamp_levels(record);
    return record;
}

Json cloud_save_json(const ProgressRecord& record, const QString& updated_at) {
    Json save = shared_members(record);
    save["level"] = record.current_level;
    Json completed = Json::array();
    for (const QVariant& id : record.completed_level_ids) completed.push_back(variant_to_json(id));
    save["completed_level_ids"] = std::move(completed);
    save["updated_at"] = to_std(updated_at);
    return save;
}

ProgressRecord read_cloud_save(const Json& save, const ProgressRecord& held) {
    ProgressRecord base = held;
    if (!save.contains("current_level"))
        if (const Json* level = member(save, "level")) base.current_level = json_to_int64(*level);
    return read_progress_members(save, base);
}

ProgressRecord Main::_progress_record() const {
    ProgressRecord record;
    record.current_level = current_level;
    record.highest_level = highest_level;
    record.active_pack_ids = _current_active_pack_ids();
    record.discovered_image_paths = discovered_image_paths;
    record.saved_gallery_paths = saved_gallery_paths;
    record.completed_level_ids = completed_level_ids;
    record.level_penalty = level_penalty;
    record.best_streak = best_streak;
    record.combo_score = combo_score;
    return record;
}

void Main::_take_progress_record(const ProgressRecord& record) {
    current_level = record.current_level;
    highest_level = record.highest_level;
    saved_active_pack_ids = record.active_pack_ids;
    discovered_image_paths = record.discovered_image_paths;
    saved_gallery_paths = record.saved_gallery_paths;
    completed_level_ids = record.completed_level_ids;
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

    _take_progress_record(read_progress_file(parsed));
}

void Main::_save_progress() {
    const ProgressRecord record = _progress_record();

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
