/*
 * Defines the fixed category table and the calculations that feed level generation. Lookups by id
 * scan that table and fall back to a placeholder, so an unknown id still yields something to draw.
 * The size functions don't touch the table: they pass a level through one clamped, rounded curve.
 * Randomness comes in through the generator the caller hands over, so results depend on that
 * generator's state.
 */
#include "core/Categories.h"

#include <cmath>
#include <initializer_list>

#include "core/Rng.h"

namespace nookery {

namespace {
QString cp(char32_t code_point) { return QString::fromUcs4(&code_point, 1); }
QStringList cps(std::initializer_list<char32_t> code_points) {
    QStringList out;
    for (const char32_t code_point : code_points) out.append(cp(code_point));
    return out;
}
}  // namespace

// Built on the first call and kept for the whole run, so references to it stay valid. Row order
// matters: the category shuffle starts from it, and moving a row changes what a given generator
// state picks.
const QList<CategoryDef>& CATEGORIES() {
    // Item emoji: the category's own first; the beans stand in two lists.
    static const QList<CategoryDef> table = {
        {"canned", cp(0x1F96B), "Canned", {0.78, 0.28, 0.18}, cps({0x1F96B, 0x1F345, 0x1FAD8, 0x1F33D, 0x1F41F})},
        {"pasta", cp(0x1F35D), "Pasta", {0.92, 0.72, 0.22}, cps({0x1F35D, 0x1F35C, 0x1F961, 0x1FAD5})},
        {"breakfast", cp(0x1F963), "Breakfast", {0.55, 0.72, 0.88}, cps({0x1F963, 0x1F95E, 0x1F9C7, 0x1F95A, 0x1F95B})},
        {"bread", cp(0x1F35E), "Bread", {0.82, 0.62, 0.34}, cps({0x1F35E, 0x1F956, 0x1F96F, 0x1F9C1})},
        {"snacks", cp(0x1F36A), "Snacks", {0.68, 0.48, 0.28}, cps({0x1F36A, 0x1F37F, 0x1F968, 0x1F9C0})},
        {"candy", cp(0x1F36C), "Candy", {0.88, 0.42, 0.62}, cps({0x1F36C, 0x1F36B, 0x1F36D, 0x1F369})},
        {"baking", cp(0x1F9C2), "Baking", {0.90, 0.88, 0.82}, cps({0x1F9C2, 0x1F33E, 0x1F944, 0x1F9C8})},
        {"drinks", cp(0x1F9C3), "Drinks", {0.32, 0.68, 0.42}, cps({0x1F9C3, 0x1F964, 0x1F375, 0x2615})},
        {"nuts", cp(0x1F95C), "Nuts", {0.72, 0.52, 0.28}, cps({0x1F95C, 0x1F330, 0x1FAD8})},
        {"condiments", cp(0x1F36F), "Condiments", {0.95, 0.72, 0.18}, cps({0x1F36F, 0x1FAD9, 0x1F9F4, 0x1FAD2})},
        {"produce", cp(0x1F34E), "Produce", {0.42, 0.72, 0.32}, cps({0x1F34E, 0x1F34C, 0x1F955, 0x1F96C, 0x1F347})},
    };
    return table;
}

const QList<QPair<QString, QStringList>>& CATEGORY_ITEM_EMOJIS() {
    static const QList<QPair<QString, QStringList>> map = [] {
        QList<QPair<QString, QStringList>> out;
        for (const CategoryDef& category : CATEGORIES()) out.append({category.id, category.item_emojis});
        return out;
    }();
    return map;
}

// Two straight segments, a to b over l1..l2 and b to c over l2..l3, held flat outside. The early
// returns also keep the divisors above zero when the bounds ascend. With bounds 1, 20, 50 and
// values 24, 58, 115, level 35 gives t = 0.5 and 86.5, which curve rounds to 87.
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

// The whole table is shuffled before the cut, so count has no effect on how the shuffle proceeds.
// A negative count gives an empty list, and one past the table's size gives every id.
QStringList _pick_active_categories(std::int64_t count, Rng& shuffle_source) {
    QStringList ids;
    for (const auto& category : CATEGORIES()) ids.append(category.id);
    shuffle_source.shuffle(ids);
    if (count < ids.size()) ids = ids.mid(0, count < 0 ? 0 : count);
    // Sorting drops the shuffled order, leaving chance to decide which ids are in but not their
    // sequence, which generate_level uses for counts and bins.
    ids.sort();
    return ids;
}

CategoryDef _category_def(const QString& id) {
    for (const auto& category : CATEGORIES())
        if (category.id == id) return category;
    return {id, "?", id, {0.6, 0.6, 0.6}, {"?"}};
}

QString _emoji_for_category(const QString& id, Rng& rng) {
    const CategoryDef category = _category_def(id);
    if (category.item_emojis.isEmpty()) return category.emoji;
    // randi_range includes both ends, hence size - 1: "nuts" has three emoji and draws 0 to 2.
    return category.item_emojis[rng.randi_range(0, category.item_emojis.size() - 1)];
}

QString _category_short_label(const QString& id) {
    QString label = _category_def(id).label;
    if (label.isEmpty()) label = id;
    // Counted in code points, so a character outside the 16-bit range is not split. Up to eight
    // stay whole; "Condiments" becomes "Condime.", eight with the dot.
    const QList<uint> chars = label.toUcs4();
    if (chars.size() <= 8) return label;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 7) + ".";
}

}  // namespace nookery
