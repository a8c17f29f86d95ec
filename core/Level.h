#pragma once
// The board's model and the level generator. Index 0 of a column is its deepest item; the last
// element is the front, the only one that can be reached.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

namespace nookery {

class Rng;

struct PantryItem {
    std::int64_t uid = 0;
    QString category_id;
    QString emoji = "?";
    friend bool operator==(const PantryItem&, const PantryItem&) = default;
};

using Column = QList<PantryItem>;

// Exactly the four keys of a bin: capacity, filled, items, completed.
struct BinState {
    std::int64_t capacity = 0;
    std::int64_t filled = 0;
    QList<PantryItem> items;
    bool completed = false;
};

// Bins keyed by category id, iterating in the order they were added (ascending ids).
class BinStates {
public:
    void clear() { entries_.clear(); }
    void add(const QString& id, BinState state) { entries_.emplace_back(id, std::move(state)); }
    BinState* find(const QString& id);
    const BinState* find(const QString& id) const;
    bool contains(const QString& id) const { return find(id) != nullptr; }
    std::size_t size() const { return entries_.size(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<std::pair<QString, BinState>> entries_;
};

// The level's part of the board: what generation builds.
struct LevelModel {
    QStringList active_category_ids;
    QList<Column> pantry_columns;
    BinStates bin_states;
    std::int64_t items_remaining = 0;
    std::int64_t next_item_uid = 1;
};

std::uint64_t level_seed(std::int64_t level);
std::int64_t level_column_count(std::int64_t item_count, std::int64_t layer_cap);

// Reseeds rng for the level and draws counts and emoji from it; the category choice and the
// shelf arrangement come from shuffle_source.
LevelModel generate_level(std::int64_t level, Rng& rng, Rng& shuffle_source);

std::optional<PantryItem> front_item(const QList<Column>& columns, std::int64_t column);
// The removed front, or none (and no change) where front_item gives none.
std::optional<PantryItem> remove_front_item(QList<Column>& columns, std::int64_t column);
std::int64_t count_items(const QList<Column>& columns);

}  // namespace nookery
