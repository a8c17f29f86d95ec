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

struct ProgressRecord {
    std::int64_t current_level = 1;
    std::int64_t highest_level = 1;
    QStringList active_pack_ids;
    QStringList discovered_image_paths;
    QStringList saved_gallery_paths;
    QStringList completed_level_ids;
    std::int64_t level_penalty = 0;
    std::int64_t best_streak = 0;
    std::int64_t combo_score = 0;
};

Json progress_json(const ProgressRecord& record);
QByteArray progress_file_text(const ProgressRecord& record);

// Each entry as an integer written back in decimal; "0" and repeats dropped, first ones kept.
QStringList normalize_completed_ids(const QVariantList& entries);

// The members of a parsed object as the loader takes them, before the level clamps. Pack ids
// come back as given; the caller normalises them.
ProgressRecord read_progress_members(const Json& object);
void clamp_levels(ProgressRecord& record);

}  // namespace nookery
