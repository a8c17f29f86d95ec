#include "core/Categories.h"

#include <cmath>

#include "core/Rng.h"

namespace nookery {

namespace {
QString cp(char32_t code_point) { return QString::fromUcs4(&code_point, 1); }
}  // namespace

const QList<CategoryDef>& CATEGORIES() {
    static const QList<CategoryDef> table = {
        {"canned", cp(0x1F96B), "Canned", {0.78, 0.28, 0.18}},
        {"pasta", cp(0x1F35D), "Pasta", {0.92, 0.72, 0.22}},
        {"breakfast", cp(0x1F963), "Breakfast", {0.55, 0.72, 0.88}},
        {"bread", cp(0x1F35E), "Bread", {0.82, 0.62, 0.34}},
        {"snacks", cp(0x1F36A), "Snacks", {0.68, 0.48, 0.28}},
        {"candy", cp(0x1F36C), "Candy", {0.88, 0.42, 0.62}},
        {"baking", cp(0x1F9C2), "Baking", {0.90, 0.88, 0.82}},
        {"drinks", cp(0x1F9C3), "Drinks", {0.32, 0.68, 0.42}},
        {"nuts", cp(0x1F95C), "Nuts", {0.72, 0.52, 0.28}},
        {"condiments", cp(0x1F36F), "Condiments", {0.95, 0.72, 0.18}},
        {"produce", cp(0x1F34E), "Produce", {0.42, 0.72, 0.32}},
    };
    return table;
}

const QList<QPair<QString, QStringList>>& CATEGORY_ITEM_EMOJIS() {
    static const QList<QPair<QString, QStringList>> table = {
        {"canned", {cp(0x1F96B), cp(0x1F345), cp(0x1FAD8), cp(0x1F33D), cp(0x1F41F)}},
        {"pasta", {cp(0x1F35D), cp(0x1F35C), cp(0x1F961), cp(0x1FAD5)}},
        {"breakfast", {cp(0x1F963), cp(0x1F95E), cp(0x1F9C7), cp(0x1F95A), cp(0x1F95B)}},
        {"bread", {cp(0x1F35E), cp(0x1F956), cp(0x1F96F), cp(0x1F9C1)}},
        {"snacks", {cp(0x1F36A), cp(0x1F37F), cp(0x1F968), cp(0x1F9C0)}},
        {"candy", {cp(0x1F36C), cp(0x1F36B), cp(0x1F36D), cp(0x1F369)}},
        {"baking", {cp(0x1F9C2), cp(0x1F33E), cp(0x1F944), cp(0x1F9C8)}},
        {"drinks", {cp(0x1F9C3), cp(0x1F964), cp(0x1F375), cp(0x2615)}},
        {"nuts", {cp(0x1F95C), cp(0x1F330), cp(0x1FAD8)}},
        {"condiments", {cp(0x1F36F), cp(0x1FAD9), cp(0x1F9F4), cp(0x1FAD2)}},
        {"produce", {cp(0x1F34E), cp(0x1F34C), cp(0x1F955), cp(0x1F96C), cp(0x1F347)}},
    };
    return table;
}

double _lerp_by_level(std::int64_t level, std::int64_t l1, std::int64_t l2, std::int64_t l3, double a, double b,
                      double c) {
    if (level <= l1) return a;
    if (level >= l3) return c;
    if (level <= l2) {
        const double t = double(level - l1) / double(l2 - l1);
        return a + (b - a) * t;
    }
    const double t = double(level - l2) / double(l3 - l2);
    return b + (c - b) * t;
}

namespace {
// std::llround rounds halves away from zero, which the curve needs at levels 25, 35 and 45.
std::int64_t curve(std::int64_t level, double a, double b, double c) {
    return std::llround(_lerp_by_level(level, 1, 20, 50, a, b, c));
}
}  // namespace

std::int64_t _level_item_count(std::int64_t level) { return curve(level, 24, 58, 115); }
std::int64_t _level_layer_cap(std::int64_t level) { return curve(level, 2, 3, 5); }
std::int64_t _level_category_count(std::int64_t level) { return curve(level, 3, 5, 8); }

QStringList _pick_active_categories(std::int64_t count, Rng& shuffle_source) {
    QStringList ids;
    for (const auto& category : CATEGORIES()) ids.append(category.id);
    shuffle_source.shuffle(ids);
    if (count < ids.size()) ids = ids.mid(0, count < 0 ? 0 : count);
    ids.sort();
    return ids;
}

CategoryDef _category_def(const QString& id) {
    for (const auto& category : CATEGORIES())
        if (category.id == id) return category;
    return {id, "?", id, {0.6, 0.6, 0.6}};
}

QString _emoji_for_category(const QString& id, Rng& rng) {
    QStringList pool{"?"};
    for (const auto& [category, emojis] : CATEGORY_ITEM_EMOJIS())
        if (category == id) {
            pool = emojis;
            break;
        }
    if (pool.isEmpty()) return _category_def(id).emoji;
    return pool[rng.randi_range(0, pool.size() - 1)];
}

QString _category_short_label(const QString& id) {
    QString label = _category_def(id).label;
    if (label.isEmpty()) label = id;
    const QList<uint> chars = label.toUcs4();
    if (chars.size() <= 8) return label;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 7) + ".";
}

}  // namespace nookery
