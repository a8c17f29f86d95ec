#pragma once
// The progress save file's form: the nine members, written with one tab per level and keys in
// code-point order, read leniently.
#include <cstdint>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "persistence/Json.h"

namespace nookery {

// An unreadable save is moved to its name with this suffix before a save can replace it; a later
// unreadable save replaces that copy.
inline const QString UNREADABLE_SAVE_SUFFIX = QStringLiteral(".unreadable");

// The player's progress as both the file and the cloud save carry it.
struct ProgressRecord {
    std::int64_t current_level = 1;
    std::int64_t highest_level = 1;
    QStringList active_pack_ids;
    QStringList discovered_image_paths;
    QStringList saved_gallery_paths;
    QVariantList completed_level_ids;  // as held: decimal texts, or what a cloud save brought
    std::int64_t level_penalty = 0;
    std::int64_t best_streak = 0;
    std::int64_t combo_score = 0;
};

// The file form: the nine members, completed entries as level numbers in decimal.
Json progress_json(const ProgressRecord& record);
QByteArray progress_file_text(const ProgressRecord& record);

// Each entry as an integer written back in decimal; "0" and repeats dropped, first ones kept.
QVariantList normalize_completed_ids(const QVariantList& entries);

// The members both forms are read by, over base: a member present replaces base's value, a list
// member that holds no list reads as empty, a missing one keeps base's; a missing highest level
// is the level just read. Pack ids come back cleaned (_normalize_pack_id_list), the other lists
// as given.
ProgressRecord read_progress_members(const Json& object, ProgressRecord base = {});
void clamp_levels(ProgressRecord& record);
// A parsed progress file as the loader takes it: over the defaults, completed ids cleaned, the
// levels clamped.
ProgressRecord read_progress_file(const Json& object);

// The cloud save's differences from the file, in one place. It carries the level twice ("level"
// for older readers) and its time of building, not the streak or the score, and its completed
// entries go and come as they are held: numbers stay numbers, repeats and zeros stay.
Json cloud_save_json(const ProgressRecord& record, const QString& updated_at);
// Over held, the progress as it stands: what the save lacks stays; the levels are not clamped.
ProgressRecord read_cloud_save(const Json& save, const ProgressRecord& held);

}  // namespace nookery
