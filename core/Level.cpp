/*
 * Builds a level's starting board and gives bounds-checked access to the columns. Generation
 * chooses categories, draws a count for each, creates the items, shuffles them and deals them into
 * columns. Bin capacities come from the same counts, so the bins together hold exactly the items
 * dealt.
 */
#include "core/Level.h"

#include <algorithm>

#include "core/Categories.h"
#include "core/Rng.h"

namespace nookery {

BinState* BinStates::find(const QString& id) {
    for (auto& [key, state] : entries_)
        if (key == id) return &state;
    return nullptr;
}

const BinState* BinStates::find(const QString& id) const { return const_cast<BinStates*>(this)->find(id); }

// Level 1 gives 7919 + 104729 = 112648.
std::uint64_t level_seed(std::int64_t level) {
    // In unsigned arithmetic, which wraps by definition: levels reach the edge of 64 bits.
    return static_cast<std::uint64_t>(level) * 7919u + 104729u;
}

// Items divided by cap, rounded up, then held between 3 and MAX_COLUMNS: 24 items at cap 2 give
// 12, cut to 7, while 4 items give 2, raised to 3.
std::int64_t level_column_count(std::int64_t item_count, std::int64_t layer_cap) {
    const std::int64_t cap = std::max<std::int64_t>(layer_cap, 1);
    const std::int64_t quotient = (item_count + cap - 1) / cap;
    return std::max<std::int64_t>(1, std::min(MAX_COLUMNS, std::max<std::int64_t>(3, quotient)));
}

LevelModel generate_level(std::int64_t level, Rng& rng, Rng& shuffle_source) {
    rng.seed(level_seed(level));
    LevelModel out;
    const std::int64_t item_count = _level_item_count(level);
    const std::int64_t layer_cap = std::max<std::int64_t>(_level_layer_cap(level), 1);
    out.active_category_ids = _pick_active_categories(_level_category_count(level), shuffle_source);

    const auto categories = out.active_category_ids.size();
    QList<std::int64_t> counts(categories, 0);
    // Each item picks its category independently, so a category may end with none and its bin with
    // capacity 0.
    for (std::int64_t i = 0; i < item_count; ++i) counts[rng.randi_range(0, categories - 1)] += 1;

    QList<PantryItem> items;
    for (qsizetype c = 0; c < categories; ++c) {
        const QString& id = out.active_category_ids[c];
        for (std::int64_t k = 0; k < counts[c]; ++k)
            items.append({out.next_item_uid++, id, _emoji_for_category(id, rng)});
    }
    shuffle_source.shuffle(items);

    const std::int64_t columns = level_column_count(item_count, layer_cap);
    out.pantry_columns = QList<Column>(columns);
    // Dealt round robin, so column lengths differ by at most one: 24 items over 7 columns make
    // three columns of 4 and four of 3.
    for (qsizetype i = 0; i < items.size(); ++i) out.pantry_columns[i % columns].append(items[i]);

    for (qsizetype c = 0; c < categories; ++c)
        out.bin_states.add(out.active_category_ids[c], BinState{counts[c], 0, {}, false});
    out.items_remaining = item_count;
    return out;
}

// An index out of range or an empty column gives none, so callers can pass a tapped column
// unchecked.
std::optional<PantryItem> front_item(const QList<Column>& columns, std::int64_t column) {
    if (column < 0 || column >= columns.size() || columns[column].isEmpty()) return std::nullopt;
    return columns[column].last();
}

std::optional<PantryItem> remove_front_item(QList<Column>& columns, std::int64_t column) {
    auto item = front_item(columns, column);
    if (item) columns[column].removeLast();
    return item;
}

std::int64_t count_items(const QList<Column>& columns) {
    std::int64_t total = 0;
    for (const auto& column : columns) total += column.size();
    return total;
}

}  // namespace nookery
