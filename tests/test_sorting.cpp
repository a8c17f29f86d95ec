// The rules of play on small hand-made boards.
#include "tests/TestSupport.h"

#include <QLabel>

#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

class SortingTest : public GameFixture {
protected:
    // Columns given as category ids from back to front; bins get the capacities of the items
    // placed (plus extra ones), in ascending id order.
    Main& board(const QList<QStringList>& columns, const QMap<QString, std::int64_t>& extra_capacity = {}) {
        Main& game = make_game();
        game._start_level(1);  // a real level first, then replace its board
        game.pantry_columns.clear();
        game.bin_states.clear();
        QMap<QString, std::int64_t> capacity = extra_capacity;
        std::int64_t uid = 1;
        for (const QStringList& column : columns) {
            Column built;
            for (const QString& id : column) {
                built.append({uid++, id, _category_def(id).emoji});
                capacity[id] += 1;
            }
            game.pantry_columns.append(built);
        }
        game.active_category_ids = capacity.keys();
        for (auto it = capacity.begin(); it != capacity.end(); ++it)
            game.bin_states.add(it.key(), {it.value(), 0, {}, false});
        game.items_remaining = game._count_pantry_items();
        return game;
    }

    QString message() const { return game_->message_label->text(); }
    bool message_shown() const { return !game_->message_label->isHidden(); }

    std::vector<std::int64_t> bin_uids(const QString& id) const {
        std::vector<std::int64_t> out;
        for (const auto& item : game_->bin_states.find(id)->items) out.push_back(item.uid);
        return out;
    }

    void expect_consistent() const {
        std::int64_t basket = game_->basket_items.size();
        EXPECT_EQ(game_->items_remaining, game_->_count_pantry_items() + basket);
        for (const auto& [id, bin] : game_->bin_states) EXPECT_EQ(bin.filled, bin.items.size()) << id.toStdString();
    }
};

TEST_F(SortingTest, StreakOfThreeSweepsAndScoresNineteen) {
    // Fronts: canned in columns 0, 1 and 2; pasta keeps the level going.
    Main& game = board({{"pasta", "canned"}, {"pasta", "canned"}, {"pasta", "canned"}, {"pasta"}});
    game.streak_category_id = "canned";
    game.streak_count = 2;
    game.combo_score = 0;
    game._on_pantry_item_pressed(0);
    EXPECT_EQ(game.combo_score, 19);
    EXPECT_EQ(game.streak_count, 5);
    EXPECT_EQ(game.best_streak, 5);
    EXPECT_EQ(message(), "Clean Sweep! Canned x5  +10");
    EXPECT_DOUBLE_EQ(game.message_timer, 1.6);
    EXPECT_EQ(game.selected_item_uid, -1);
    expect_consistent();
}

TEST_F(SortingTest, SweepRestartsAtColumnZeroAndTakesUncoveredItems) {
    // Column 1: canned behind a canned front; column 4: a canned front.
    Main& game =
        board({{"pasta"}, {"pasta", "canned", "canned"}, {"pasta"}, {"pasta"}, {"pasta", "canned"}, {"canned"}});
    // uids: col0 1; col1 2,3,4; col2 5; col3 6; col4 7,8; col5 9
    game.streak_category_id = "canned";
    game.streak_count = 2;
    game._on_pantry_item_pressed(5);  // the tap sorts uid 9, the sweep follows
    EXPECT_EQ(bin_uids("canned"), (std::vector<std::int64_t>{9, 4, 3, 8}));
    EXPECT_EQ(game.streak_count, 6);
}

TEST_F(SortingTest, BinPressSortsLowestColumnAndOnlyExposedItems) {
    Main& game = board({{"pasta"}, {"canned", "pasta"}, {"canned"}, {"pasta"}, {"canned"}});
    game._on_bin_pressed("canned");
    EXPECT_EQ(bin_uids("canned"), (std::vector<std::int64_t>{4}));  // column 2's front
    EXPECT_EQ(message(), QString::fromUtf8("Sorted Canned  \u2022  Streak x1"));
    EXPECT_DOUBLE_EQ(game.message_timer, 0.9);

    game._on_bin_pressed("canned");  // column 4
    game._on_bin_pressed("canned");  // only the one behind column 1's front is left
    EXPECT_EQ(message(), "No exposed Canned item yet.");
    EXPECT_DOUBLE_EQ(game.message_timer, 1.2);
    EXPECT_EQ(game.streak_count, 2);  // the refusal leaves the streak alone
    expect_consistent();
}

TEST_F(SortingTest, BasketItemsAreNotSearchedByABinPress) {
    Main& game = board({{"pasta"}, {"pasta", "canned"}});
    game.basket_items.append({50, "canned", "x"});
    game.bin_states.find("canned")->capacity += 1;
    game._on_bin_pressed("canned");  // column 1's front is canned: sorted
    game._on_bin_pressed("canned");  // the basket one does not count
    EXPECT_EQ(message(), "No exposed Canned item yet.");
    EXPECT_EQ(game.basket_items.size(), 1);
}

TEST_F(SortingTest, BasketModeEndsWithABinPress) {
    Main& game = board({{"pasta"}, {"canned"}});
    game.basket_mode_active = true;
    game._on_bin_pressed("canned");
    EXPECT_FALSE(game.basket_mode_active);
    EXPECT_EQ(bin_uids("canned"), (std::vector<std::int64_t>{2}));
}

TEST_F(SortingTest, FullBinRefusesAndLastItemOfCategoryEndsSweep) {
    Main& game = board({{"pasta", "canned"}, {"pasta"}, {"pasta"}});
    game.streak_category_id = "canned";
    game.streak_count = 2;
    game._on_pantry_item_pressed(0);  // the last canned item fills its bin at streak 3
    EXPECT_TRUE(game.bin_states.find("canned")->completed);
    EXPECT_EQ(message(), "Canned streak x3");
    EXPECT_DOUBLE_EQ(game.message_timer, 1.1);

    game._on_bin_pressed("canned");
    EXPECT_EQ(message(), "That bin is already full.");
    EXPECT_DOUBLE_EQ(game.message_timer, 1.2);
}

TEST_F(SortingTest, EmptyCapacityBinDoesNotBlockCompletion) {
    Main& game = board({{"pasta"}, {"pasta"}}, {{"candy", 0}});
    game._on_bin_pressed("candy");
    EXPECT_EQ(message(), "No exposed Candy item yet.");
    game._on_pantry_item_pressed(0);
    EXPECT_FALSE(game.level_completed);
    game._on_pantry_item_pressed(1);
    EXPECT_TRUE(game.level_completed);
    EXPECT_FALSE(game.bin_states.find("candy")->completed);
    EXPECT_TRUE(game.bin_states.find("pasta")->completed);
}

TEST_F(SortingTest, LastItemInTheBasketEndsTheLevelWhenSorted) {
    Main& game = board({{"pasta"}});
    game.basket_items.append({9, "canned", "x"});
    game.bin_states.add("canned", {1, 0, {}, false});
    game._on_pantry_item_pressed(0);
    EXPECT_FALSE(game.level_completed);
    game.selected_item_uid = 9;
    game._sort_selected_item_to_category("canned");
    EXPECT_TRUE(game.level_completed);
    EXPECT_TRUE(game.basket_items.isEmpty());
}

TEST_F(SortingTest, InputIgnoredWhileCompleted) {
    Main& game = board({{"pasta"}, {"canned"}});
    game.level_completed = true;
    game.message_label->hide();
    game._on_pantry_item_pressed(0);
    game._on_bin_pressed("canned");
    EXPECT_EQ(game._count_pantry_items(), 2);
    EXPECT_FALSE(message_shown());
}

TEST_F(SortingTest, StreakScoresAndRestartsOnOtherCategory) {
    Main& game = board({{"canned", "pasta", "canned", "canned"}});
    const std::int64_t expected_scores[] = {0, 1, 1, 1};  // canned 1, canned 2 (+1), pasta 1, canned 1
    const std::int64_t expected_streaks[] = {1, 2, 1, 1};
    for (int i = 0; i < 4; ++i) {
        game._on_pantry_item_pressed(0);
        EXPECT_EQ(game.combo_score, expected_scores[i]) << i;
        EXPECT_EQ(game.streak_count, expected_streaks[i]) << i;
        expect_consistent();
    }
    EXPECT_EQ(game.best_streak, 2);
    EXPECT_TRUE(game.level_completed);
}

}  // namespace
