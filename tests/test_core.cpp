// The puzzle's pure rules: the generator, the curve, categories and level generation.
#include <set>

#include <QMap>

#include <gtest/gtest.h>

#include "core/Categories.h"
#include "core/Level.h"
#include "core/Rng.h"

using namespace nookery;

namespace {
// Lists the capacities in the iteration order of bin_states, without the ids, so that two levels
// with different categories can be compared bin by bin.
std::vector<std::int64_t> capacities(const LevelModel& level) {
    std::vector<std::int64_t> out;
    for (const auto& [id, bin] : level.bin_states) out.push_back(bin.capacity);
    return out;
}
}  // namespace

TEST(Rng, SplitMixMatchesItsReferenceOutput) {
    // The state is passed by reference and moved on by each call, so the second value follows from
    // the first call; starting from a fresh zero would give the first value again.
    std::uint64_t state = 0;
    EXPECT_EQ(splitmix64_next(state), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(splitmix64_next(state), 0x6E789E6AA1B965F4ULL);
}

TEST(Rng, FirstDrawsOfASeedArePinned) {
    // These numbers must never change: a level's item counts depend on them on every platform.
    Rng rng(level_seed(1));
    std::vector<std::int64_t> ints;
    for (int i = 0; i < 8; ++i) ints.push_back(rng.randi_range(0, 9));
    EXPECT_EQ(ints, (std::vector<std::int64_t>{7, 2, 4, 2, 5, 4, 6, 4}));
    // Drawn after the eight integers from the same generator, so a draw added, dropped or
    // reordered above shifts this value as well.
    EXPECT_DOUBLE_EQ(rng.randf_range(-60, 60), -35.640866569879655);
}

TEST(Rng, SameSeedSameSequenceAndRangesIncludeBothEnds) {
    Rng a(42), b(42);
    std::set<std::int64_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const auto x = a.randi_range(-2, 2);
        ASSERT_EQ(x, b.randi_range(-2, 2));
        ASSERT_GE(x, -2);
        ASSERT_LE(x, 2);
        seen.insert(x);
    }
    // With each value checked to lie in -2..2, five distinct values mean that both ends and all
    // between them came up; a range that left out its upper end would give four.
    EXPECT_EQ(seen.size(), 5u);
    for (int i = 0; i < 2000; ++i) {
        const double r = a.randf_range(-1.5, 1.5);
        ASSERT_GE(r, -1.5);
        ASSERT_LE(r, 1.5);
    }
    EXPECT_EQ(a.randi_range(7, 7), 7);
}

TEST(Rng, OneValueRangesStillTakeOneDraw) {
    // Rearrange over a single candidate draws its index like any other; later draws depend on it.
    const std::pair<std::int64_t, std::int64_t> ranges[] = {{7, 7}, {0, 0}, {-3, -3}, {5, 2}};
    // The last pair is upside down: with lo 5 and hi 2 the draw still gives lo, and still uses up
    // one step of the generator.
    for (const auto& [lo, hi] : ranges) {
        SCOPED_TRACE(testing::Message() << lo << ".." << hi);
        // Two generators start from one seed. One goes through randi_range, the other skips a
        // single raw value; their next raw values agree if the call took exactly one step. None or
        // two would leave them out of step.
        Rng drawn(2024), reference(2024);
        EXPECT_EQ(drawn.randi_range(lo, hi), lo);
        reference.next_u64();
        EXPECT_EQ(drawn.next_u64(), reference.next_u64());
    }
}

TEST(Rng, IntegerDrawsAreUnbiased) {
    // Over a range that does not divide 2^64 a biased reduction would favour the low values.
    Rng rng(7);
    std::vector<int> counts(3, 0);
    const int draws = 300000;
    for (int i = 0; i < draws; ++i) counts[rng.randi_range(0, 2)]++;
    // About 100000 draws are due for each of the three values, and a count may be off by 3000. The
    // seed is fixed, so the result is the same on each run.
    for (int c : counts) EXPECT_NEAR(c, draws / 3.0, draws * 0.01);
}

TEST(Curve, LevelSizesFollowTheTable) {
    struct Row {
        std::int64_t level, items, cap, categories;
    };
    // Rows sit on both sides of each step: the cap rises at levels 11, 28 and 43, and the
    // categories at 6, 16, 25, 35 and 45. Level -5 gives the sizes of level 1, and from level 50
    // on the item count stays at 115.
    const Row rows[] = {
        {-5, 24, 2, 3},  {1, 24, 2, 3},    {2, 26, 2, 3},   {5, 31, 2, 3},   {6, 33, 2, 4},   {10, 40, 2, 4},
        {11, 42, 3, 4},  {15, 49, 3, 4},   {16, 51, 3, 5},  {20, 58, 3, 5},  {24, 66, 3, 5},  {25, 68, 3, 6},
        {27, 71, 3, 6},  {28, 73, 4, 6},   {30, 77, 4, 6},  {34, 85, 4, 6},  {35, 87, 4, 7},  {40, 96, 4, 7},
        {42, 100, 4, 7}, {43, 102, 5, 7},  {44, 104, 5, 7}, {45, 106, 5, 8}, {49, 113, 5, 8}, {50, 115, 5, 8},
        {51, 115, 5, 8}, {200, 115, 5, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        EXPECT_EQ(_level_item_count(row.level), row.items);
        EXPECT_EQ(_level_layer_cap(row.level), row.cap);
        EXPECT_EQ(_level_category_count(row.level), row.categories);
    }
}

TEST(Categories, TableLookupsAndLabels) {
    EXPECT_EQ(CATEGORIES().size(), 11);
    EXPECT_EQ(_category_def("canned").emoji, QString::fromUcs4(U"\U0001F96B"));
    EXPECT_EQ(_category_def("drinks").color, Color(0.32, 0.68, 0.42));
    // An id missing from the table is not an error: the definition that comes back has the id
    // itself as its label and a question mark as its emoji.
    const CategoryDef unknown = _category_def("zzz");
    EXPECT_EQ(unknown.label, "zzz");
    EXPECT_EQ(unknown.emoji, "?");

    // A name of more than eight characters keeps its first seven and gains a full stop, so the
    // label is eight characters long: the nine of "breakfast" become "Breakfa.".
    EXPECT_EQ(_category_short_label("breakfast"), "Breakfa.");
    EXPECT_EQ(_category_short_label("condiments"), "Condime.");
    EXPECT_EQ(_category_short_label("produce"), "Produce");
    EXPECT_EQ(_category_short_label("abcdefgh"), "abcdefgh");  // 8 characters stay whole
    EXPECT_EQ(_category_short_label("abcdefghi"), "abcdefg.");
    // Counted in characters, not UTF-16 units: eight emoji stay whole.
    const QString emoji8 =
        QString::fromUcs4(U"\U0001F34E\U0001F34E\U0001F34E\U0001F34E\U0001F34E\U0001F34E\U0001F34E\U0001F34E");
    EXPECT_EQ(_category_short_label(emoji8), emoji8);
}

TEST(Categories, ItemEmojiAreSingleCodePointsAndOneDrawEach) {
    for (const auto& [id, pool] : CATEGORY_ITEM_EMOJIS()) {
        EXPECT_EQ(pool.first(), _category_def(id).emoji) << id.toStdString();
        // One code point each means no joined sequences or variation selectors in the pools, so an
        // emoji can be written as a single char32_t, as the pinned table further down does.
        for (const QString& emoji : pool) EXPECT_EQ(emoji.toUcs4().size(), 1) << id.toStdString();
    }
    for (const auto& category : CATEGORIES()) {
        Rng drawn(99), reference(99);
        _emoji_for_category(category.id, drawn);
        reference.next_u64();
        EXPECT_EQ(drawn.next_u64(), reference.next_u64()) << category.id.toStdString();
    }
    Rng unknown(99), reference(99);
    EXPECT_EQ(_emoji_for_category("not-a-category", unknown), "?");
    reference.next_u64();
    EXPECT_EQ(unknown.next_u64(), reference.next_u64()) << "an id not in the table draws once too";
    // The first loop visits the pools that exist, so a category without one would slip past it;
    // equal sizes catch that.
    EXPECT_EQ(CATEGORY_ITEM_EMOJIS().size(), CATEGORIES().size());
}

TEST(Categories, PickedIdsAreDistinctSortedAndVary) {
    Rng source(5);
    std::set<QStringList> seen;
    for (int i = 0; i < 20; ++i) {
        const QStringList ids = _pick_active_categories(3, source);
        ASSERT_EQ(ids.size(), 3);
        // The strict comparison covers two rules at once: a repeated id would fail it just as a
        // wrong order would.
        EXPECT_LT(ids[0], ids[1]);
        EXPECT_LT(ids[1], ids[2]);
        seen.insert(ids);
    }
    EXPECT_GT(seen.size(), 1u);
    // Asking for more than the table holds gives all 11 categories instead of failing.
    EXPECT_EQ(_pick_active_categories(20, source).size(), 11);
}

TEST(Generation, LevelOneShape) {
    Rng rng, source(3);
    const LevelModel level = generate_level(1, rng, source);
    std::vector<qsizetype> heights;
    for (const auto& column : level.pantry_columns) heights.push_back(column.size());
    // The 24 items are dealt evenly over seven columns: three each makes 21, and the three left
    // over go to the first three columns.
    EXPECT_EQ(heights, (std::vector<qsizetype>{4, 4, 4, 3, 3, 3, 3}));
    EXPECT_EQ(level.bin_states.size(), 3u);
    std::set<std::int64_t> uids;
    for (const auto& column : level.pantry_columns)
        for (const auto& item : column) {
            uids.insert(item.uid);
            EXPECT_TRUE(level.active_category_ids.contains(item.category_id));
        }
    // 24 distinct uids with 1 the smallest and 24 the largest leave no gap, which is why the next
    // free uid below is 25.
    EXPECT_EQ(uids.size(), 24u);
    EXPECT_EQ(*uids.begin(), 1);
    EXPECT_EQ(*uids.rbegin(), 24);
    // The bins together hold exactly as many items as the shelves do, so a level can be sorted
    // completely with no room to spare.
    std::int64_t sum = 0;
    for (auto c : capacities(level)) sum += c;
    EXPECT_EQ(sum, 24);
    EXPECT_EQ(level.items_remaining, 24);
    EXPECT_EQ(level.next_item_uid, 25);
    EXPECT_EQ(count_items(level.pantry_columns), 24);
}

TEST(Generation, ItemEmojiOfASeedArePinned) {
    // The emoji come from the level's generator, one draw per item in uid order after the counts;
    // the shuffle source only picks the categories and the order on the shelves.
    Rng rng, source(3);
    const LevelModel level = generate_level(1, rng, source);
    // Stops here if the picked categories differ, since the uids pinned below would then belong to
    // other pools.
    ASSERT_EQ(level.active_category_ids, (QStringList{"bread", "canned", "produce"}));
    // Keyed by uid because an item's place on the shelves depends on the shuffle.
    QMap<std::int64_t, QString> emoji;
    for (const auto& column : level.pantry_columns)
        for (const auto& item : column) emoji.insert(item.uid, item.emoji);
    // Level 1 holds 8 items of each category: uids 1-8 bread, 9-16 canned, 17-24 produce.
    const std::pair<std::int64_t, char32_t> pinned[] = {
        {1, 0x1F35E}, {2, 0x1F9C1}, {3, 0x1F956}, {9, 0x1F33D}, {16, 0x1FAD8}, {17, 0x1F34C}, {24, 0x1F347},
    };
    for (const auto& [uid, code_point] : pinned) EXPECT_EQ(emoji.value(uid), QString::fromUcs4(&code_point, 1)) << uid;
}

TEST(Generation, CountsByBinPositionArePinnedAndRepeat) {
    struct Row {
        std::int64_t level;
        std::vector<std::int64_t> counts;
        std::vector<qsizetype> heights;
    };
    const Row rows[] = {
        {1, {8, 8, 8}, {4, 4, 4, 3, 3, 3, 3}},
        {20, {16, 9, 14, 8, 11}, {9, 9, 8, 8, 8, 8, 8}},
        {50, {11, 13, 18, 12, 9, 18, 20, 14}, {17, 17, 17, 16, 16, 16, 16}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        // One rng serves both calls and is not reset between them. Equal counts therefore show
        // that generate_level does not depend on the state the generator arrives in.
        Rng rng, source_a(11), source_b(12);
        const LevelModel a = generate_level(row.level, rng, source_a);
        const LevelModel b = generate_level(row.level, rng, source_b);
        EXPECT_EQ(capacities(a), row.counts);
        EXPECT_EQ(capacities(b), row.counts);  // other categories, same counts by position
        std::vector<qsizetype> heights;
        for (const auto& column : a.pantry_columns) heights.push_back(column.size());
        EXPECT_EQ(heights, row.heights);
    }
}

TEST(Generation, UidsGroupedByCategoryInSortedOrder) {
    Rng rng, source(8);
    const LevelModel level = generate_level(12, rng, source);
    std::vector<PantryItem> items;
    for (const auto& column : level.pantry_columns) items.insert(items.end(), column.begin(), column.end());
    // The shelves are shuffled, so the items are put back in uid order before their categories are
    // compared.
    std::sort(items.begin(), items.end(), [](auto& x, auto& y) { return x.uid < y.uid; });
    qsizetype category = 0;
    for (const auto& item : items) {
        // The index moves forward and never back. For categories A, B, A it would stand on B at
        // the third item, run on to the end of the list and fail the assertion, which comes before
        // the next lookup and so keeps the index in range.
        while (level.active_category_ids[category] != item.category_id) {
            ++category;
            ASSERT_LT(category, level.active_category_ids.size()) << "uids not grouped in category order";
        }
    }
}

TEST(Generation, ColumnCountClamps) {
    EXPECT_EQ(level_column_count(24, 2), 7);
    EXPECT_EQ(level_column_count(4, 2), 3);  // lower clamp is 3
    // No items and a cap of zero are accepted together, and the answer is still three columns, not
    // none.
    EXPECT_EQ(level_column_count(0, 0), 3);
    EXPECT_EQ(level_column_count(10, 0), 7);  // cap raised to 1
}

TEST(Shelf, FrontItemEdges) {
    // Column 0 is empty and column 1 holds two items, so the indexes -1 and 2 below fall just
    // outside the list; all three cases give an empty result.
    QList<Column> columns = {{}, {{1, "canned", "x"}, {2, "pasta", "y"}}};
    EXPECT_FALSE(front_item(columns, 0));
    EXPECT_FALSE(front_item(columns, -1));
    EXPECT_FALSE(front_item(columns, 2));
    // The front of a column is the end of its list: of uids 1 and 2, the one added last is in
    // front.
    EXPECT_EQ(front_item(columns, 1)->uid, 2);
}
