#pragma once
// The puzzle's fixed vocabulary: the eleven categories, their item emoji, the gameplay constants,
// and the difficulty curve that turns a level number into the level's size.
#include <cstdint>

#include <QList>
#include <QString>
#include <QStringList>

#include "core/Color.h"

namespace nookery {

class Rng;

inline constexpr std::int64_t MAX_COLUMNS = 7;
inline constexpr std::int64_t MAX_VISIBLE_LAYERS = 5;
inline constexpr std::int64_t BASKET_CAPACITY = 4;
inline constexpr std::int64_t CLEAN_SWEEP_STREAK = 3;

struct CategoryDef {
    QString id;
    QString emoji;
    QString label;
    Color color;
    QStringList item_emojis;  // what its items may show, the category's own emoji first
};

// The one table of the categories, in the order the category draw takes them.
const QList<CategoryDef>& CATEGORIES();
// Category id -> its item emoji: the table's item_emojis, by id.
const QList<QPair<QString, QStringList>>& CATEGORY_ITEM_EMOJIS();

double _lerp_by_level(std::int64_t level, std::int64_t l1, std::int64_t l2, std::int64_t l3, double a, double b,
                      double c);
std::int64_t _level_item_count(std::int64_t level);
std::int64_t _level_layer_cap(std::int64_t level);
std::int64_t _level_category_count(std::int64_t level);

// Ids drawn with the shuffle source (the process-wide one in play), sorted ascending.
QStringList _pick_active_categories(std::int64_t count, Rng& shuffle_source);
CategoryDef _category_def(const QString& id);
// Exactly one draw from rng for every category of the table.
QString _emoji_for_category(const QString& id, Rng& rng);
QString _category_short_label(const QString& id);

}  // namespace nookery
