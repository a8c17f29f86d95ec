// The rules of play on small hand-made boards, run on the board alone; then the order in which a
// step's events reach the screen, through the controller.
#include "tests/BoardSupport.h"
#include "tests/TestSupport.h"

#include <QFile>

#include "persistence/Json.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

using namespace nookery::happened;

const QString BULLET = QString::fromUtf8("\u2022");

// Bins take the items placed on the shelves plus the extra capacities given.
Board board(const QList<QStringList>& columns, const QMap<QString, std::int64_t>& extra_capacity = {}) {
    QStringList categories = extra_capacity.keys();
    for (const QStringList& column : columns)
        for (const QString& id : column)
            if (!categories.contains(id)) categories.append(id);
    categories.sort();
    Board made = board_of(columns_of(columns), categories);
    for (auto it = extra_capacity.begin(); it != extra_capacity.end(); ++it)
        made.bin_states.find(it.key())->capacity += it.value();
    return made;
}

QList<std::int64_t> bin_uids(const Board& board, const QString& id) { return uids(board.bin_states.find(id)->items); }

const BoardEvents REDRAW_AFTER_A_SORT = {Redraw{BoardView::Shelves}, Redraw{BoardView::Bins}, Redraw{BoardView::Basket},
                                         Redraw{BoardView::Hud}};

BoardEvents then_redraw(BoardEvents events, bool cleared = false) {
    events.insert(events.end(), REDRAW_AFTER_A_SORT.begin(), REDRAW_AFTER_A_SORT.end());
    if (cleared) events.push_back(LevelCleared{});
    return events;
}

// ---- What each press does, event by event ----

TEST(SortingRules, EachPressGivesWhatHappenedInOrder) {
    const QString can = _category_def("canned").emoji, pasta = _category_def("pasta").emoji;
    struct Case {
        const char* name;
        QList<QStringList> columns;
        std::function<void(Board&)> setup;
        std::function<BoardEvents(Board&)> press;
        BoardEvents expected;
    };
    const auto tap = [](std::int64_t column) { return [column](Board& b) { return press_pantry_item(b, column); }; };
    const auto bin = [](const QString& id) { return [id](Board& b) { return press_bin(b, id); }; };
    const auto canned_streak_of_two = [](Board& b) {
        b.streak_category_id = "canned";
        b.streak_count = 2;
    };
    const QList<Case> cases = {
        {"a plain sort",
         {{"pasta", "canned"}, {"canned"}},
         {},
         tap(0),
         then_redraw({Placed{item(2, "canned"), "canned"}, SortPop{can, "canned", false, 1},
                      Message{"Sorted Canned  " + BULLET + "  Streak x1", 0.9}})},
        // The tap's pop shows the streak of 3; the sweep fills the bin at its second item and stops.
        {"a streak of three sweeps until the bin is full",
         {{"pasta", "canned"}, {"pasta", "canned"}, {"pasta", "canned"}, {"pasta"}},
         canned_streak_of_two,
         tap(0),
         then_redraw({Placed{item(2, "canned"), "canned"}, SortPop{can, "canned", false, 3},
                      Placed{item(4, "canned"), "canned", true}, SortPop{can, "canned", true, 4},
                      Placed{item(6, "canned"), "canned", true}, BinFull{"canned"}, SortPop{can, "canned", true, 5},
                      Message{"Clean Sweep! Canned x5  +10", 1.6}})},
        {"the last item of a category at a streak of three fills the bin and sweeps nothing",
         {{"pasta", "canned"}, {"pasta"}, {"pasta"}},
         canned_streak_of_two,
         tap(0),
         then_redraw({Placed{item(2, "canned"), "canned"}, BinFull{"canned"}, SortPop{can, "canned", false, 3},
                      Message{"Canned streak x3", 1.1}})},
        {"the last sort clears the level though a bin of capacity 0 stays open",
         {{"pasta"}},
         [](Board& b) {
             b.bin_states.add("candy", {0, 0, {}, false});
         },
         tap(0),
         then_redraw({Placed{item(1, "pasta"), "pasta"}, BinFull{"pasta"}, SortPop{pasta, "pasta", false, 1},
                      Message{"Sorted Pasta  " + BULLET + "  Streak x1", 0.9}},
                     true)},
        {"a bin press sorts the lowest column's exposed item",
         {{"pasta"}, {"canned", "pasta"}, {"canned"}, {"pasta"}, {"canned"}},
         {},
         bin("canned"),
         then_redraw({Placed{item(4, "canned"), "canned"}, SortPop{can, "canned", false, 1},
                      Message{"Sorted Canned  " + BULLET + "  Streak x1", 0.9}})},
        {"a bin press with its category only behind fronts",
         {{"canned", "pasta"}},
         {},
         bin("canned"),
         BoardEvents{Refused{"No exposed Canned item yet.", 1.2}}},
        {"a bin press on a full bin",
         {{"pasta"}},
         [](Board& b) { b.bin_states.find("pasta")->completed = true; },
         bin("pasta"),
         {Refused{"That bin is already full.", 1.2}}},
        {"a bin of capacity 0",
         {{"pasta"}},
         [](Board& b) {
             b.bin_states.add("candy", {0, 0, {}, false});
         },
         bin("candy"),
         BoardEvents{Refused{"No exposed Candy item yet.", 1.2}}},
        {"a bin press for a category not in play",
         {{"pasta"}},
         {},
         bin("no_such_bin"),
         BoardEvents{Refused{"No exposed no_such_bin item yet.", 1.2}}},
        {"a tap on an empty column", {{}, {"pasta"}}, {}, tap(0), {}},
        {"a tap beyond the columns", {{"pasta"}}, {}, tap(1), {}},
        {"a tap before the columns", {{"pasta"}}, {}, tap(-1), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b = board(c.columns);
        if (c.setup) c.setup(b);
        EXPECT_EQ(c.press(b), c.expected);
        expect_consistent(b);
    }
}

// ---- Streaks, scores and the sweep ----

TEST(SortingRules, StreakOfThreeSweepsAndScoresNineteen) {
    // Fronts: canned in columns 0, 1 and 2; pasta keeps the level going.
    Board b = board({{"pasta", "canned"}, {"pasta", "canned"}, {"pasta", "canned"}, {"pasta"}});
    b.streak_category_id = "canned";
    b.streak_count = 2;
    b.combo_score = 0;
    const BoardEvents events = press_pantry_item(b, 0);
    EXPECT_EQ(b.combo_score, 19);
    EXPECT_EQ(b.streak_count, 5);
    EXPECT_EQ(b.best_streak, 5);
    EXPECT_EQ(last_message(events), (Message{"Clean Sweep! Canned x5  +10", 1.6}));
    expect_consistent(b);
}

TEST(SortingRules, SweepRestartsAtColumnZeroAndTakesUncoveredItems) {
    // Column 1: canned behind a canned front; column 4: a canned front.
    Board b = board({{"pasta"}, {"pasta", "canned", "canned"}, {"pasta"}, {"pasta"}, {"pasta", "canned"}, {"canned"}});
    // uids: col0 1; col1 2,3,4; col2 5; col3 6; col4 7,8; col5 9
    b.streak_category_id = "canned";
    b.streak_count = 2;
    press_pantry_item(b, 5);  // the tap sorts uid 9, the sweep follows
    EXPECT_EQ(bin_uids(b, "canned"), (QList<std::int64_t>{9, 4, 3, 8}));
    EXPECT_EQ(b.streak_count, 6);
}

TEST(SortingRules, SweepCountsWhatItTakesAndTheBonusUsesTheStreakAfterIt) {
    struct Case {
        const char* name;
        QList<QStringList> columns;
        std::int64_t streak_before;
        std::int64_t swept, streak_after, score;
    };
    // Each sort scores streak - 1; the bonus is swept x the streak after the sweep.
    const Case cases[] = {
        {"nothing to take", {{"pasta", "canned"}, {"pasta"}}, 2, 0, 3, 2},
        {"one more", {{"pasta", "canned"}, {"canned"}, {"pasta"}}, 2, 1, 4, 2 + 3 + 1 * 4},
        {"two, one uncovered", {{"canned", "canned"}, {"pasta"}, {"pasta", "canned"}}, 2, 2, 5, 2 + 3 + 4 + 2 * 5},
        {"a streak of four also sweeps", {{"pasta", "canned"}, {"canned"}, {"pasta"}}, 3, 1, 5, 3 + 4 + 1 * 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b = board(c.columns, {{"canned", 5}});
        b.streak_category_id = "canned";
        b.streak_count = c.streak_before;
        const BoardEvents events = press_pantry_item(b, 0);
        EXPECT_EQ(count_swept(events), c.swept);
        EXPECT_EQ(b.streak_count, c.streak_after);
        EXPECT_EQ(b.combo_score, c.score);
        expect_consistent(b);
    }
}

TEST(SortingRules, StreakScoresAndRestartsOnOtherCategory) {
    Board b = board({{"canned", "pasta", "canned", "canned"}});
    struct Step {
        std::int64_t score, streak;
    };
    const Step steps[] = {{0, 1}, {1, 2}, {1, 1}, {1, 1}};  // canned 1, canned 2 (+1), pasta 1, canned 1
    BoardEvents last;
    for (const Step& step : steps) {
        last = press_pantry_item(b, 0);
        EXPECT_EQ(b.combo_score, step.score);
        EXPECT_EQ(b.streak_count, step.streak);
        expect_consistent(b);
    }
    EXPECT_EQ(b.best_streak, 2);
    EXPECT_EQ(last.back(), BoardEvent{LevelCleared{}});
}

TEST(SortingRules, RecordSortAndResetStreak) {
    Board b;
    record_sort(b, "canned");
    record_sort(b, "canned");
    record_sort(b, "canned");
    EXPECT_EQ(b.streak_count, 3);
    EXPECT_EQ(b.combo_score, 0 + 1 + 2);
    reset_streak(b);
    EXPECT_TRUE(b.streak_category_id.isEmpty());
    EXPECT_EQ(b.streak_count, 0);
    EXPECT_EQ(b.best_streak, 3) << "the best of the level stays";
    record_sort(b, "canned");
    EXPECT_EQ(b.streak_count, 1) << "a fresh streak after the reset";
}

// ---- Bins, the basket and basket mode ----

TEST(SortingRules, BinPressSortsLowestColumnAndOnlyExposedItems) {
    Board b = board({{"pasta"}, {"canned", "pasta"}, {"canned"}, {"pasta"}, {"canned"}});
    press_bin(b, "canned");
    EXPECT_EQ(bin_uids(b, "canned"), (QList<std::int64_t>{4}));  // column 2's front
    press_bin(b, "canned");                                      // column 4
    EXPECT_EQ(last_message(press_bin(b, "canned")), (Message{"No exposed Canned item yet.", 1.2}));
    EXPECT_EQ(b.streak_count, 2);  // the refusal leaves the streak alone
    expect_consistent(b);
}

TEST(SortingRules, BasketItemsAreNotSearchedByABinPress) {
    Board b = board({{"pasta"}, {"pasta", "canned"}}, {{"canned", 1}});
    b.basket_items.append({50, "canned", "x"});
    recount_items(b);
    press_bin(b, "canned");  // column 1's front is canned: sorted
    EXPECT_EQ(press_bin(b, "canned"), (BoardEvents{Refused{"No exposed Canned item yet.", 1.2}}));
    EXPECT_EQ(b.basket_items.size(), 1);
}

TEST(SortingRules, BasketModeEndsWithABinPressAndATapHolds) {
    Board b = board({{"pasta"}, {"canned"}});
    b.basket_mode_active = true;
    press_bin(b, "canned");
    EXPECT_FALSE(b.basket_mode_active);
    EXPECT_EQ(bin_uids(b, "canned"), (QList<std::int64_t>{2}));

    b.basket_mode_active = true;
    const BoardEvents held = press_pantry_item(b, 0);
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held.front(), BoardEvent{Held{item(1, "pasta")}});
    EXPECT_EQ(uids(b.basket_items), QList<std::int64_t>{1});
}

TEST(SortingRules, LastItemInTheBasketEndsTheLevelWhenSorted) {
    Board b = board({{"pasta"}});
    b.basket_items.append({9, "canned", "x"});
    b.bin_states.add("canned", {1, 0, {}, false});
    recount_items(b);
    EXPECT_NE(press_pantry_item(b, 0).back(), BoardEvent{LevelCleared{}});
    b.selected_item_uid = 9;
    const BoardEvents events = sort_selected_item_to_category(b, "canned");
    EXPECT_EQ(events.back(), BoardEvent{LevelCleared{}});
    EXPECT_TRUE(b.basket_items.isEmpty());
    expect_consistent(b);
}

TEST(SortingRules, TheSelectionIsFoundAtAnyDepthButTakenOnlyFromAFront) {
    Board b = board({{"pasta", "canned"}, {"bread"}});
    b.basket_items.append({9, "candy", "x"});
    for (const std::int64_t uid : {1, 2, 3, 9}) {
        b.selected_item_uid = uid;
        ASSERT_TRUE(get_selected_item(b)) << uid;
        EXPECT_EQ(get_selected_item(b)->uid, uid);
    }
    b.selected_item_uid = 1;  // behind column 0's front
    EXPECT_FALSE(take_selected_from_pantry(b));
    EXPECT_EQ(count_items(b.pantry_columns), 3);
    b.selected_item_uid = 3;
    EXPECT_EQ(take_selected_from_pantry(b)->uid, 3);
    EXPECT_TRUE(b.pantry_columns[1].isEmpty());
    b.selected_item_uid = 77;
    EXPECT_FALSE(get_selected_item(b));
}

TEST(SortingRules, PlacingTakesTheItemFromItsFrontOrTheBasketAndFillsTheBin) {
    Board b = board({{"canned"}, {"canned", "pasta"}}, {{"canned", 1}});  // canned takes 3, pasta 1
    const PantryItem held{9, "canned", "x"};
    b.basket_items = {held, {10, "pasta", "y"}};
    EXPECT_EQ(place_item_in_bin(b, item(1, "canned"), "canned"), (BoardEvents{Placed{item(1, "canned"), "canned"}}));
    EXPECT_TRUE(b.pantry_columns[0].isEmpty());
    EXPECT_EQ(place_item_in_bin(b, held, "canned", true), (BoardEvents{Placed{held, "canned", true}}));
    EXPECT_EQ(uids(b.basket_items), QList<std::int64_t>{10});
    EXPECT_EQ(place_item_in_bin(b, item(3, "pasta"), "pasta"),
              (BoardEvents{Placed{item(3, "pasta"), "pasta"}, BinFull{"pasta"}}));
    EXPECT_EQ(uids(b.pantry_columns[1]), QList<std::int64_t>{2});
    EXPECT_TRUE(place_item_in_bin(b, item(10, "pasta"), "no_such_bin").empty());
    EXPECT_EQ(b.basket_items.size(), 1) << "without a bin the item stays";
    EXPECT_EQ(b.items_remaining, 2);
    EXPECT_EQ(bin_uids(b, "canned"), (QList<std::int64_t>{1, 9}));
    EXPECT_FALSE(b.bin_states.find("canned")->completed);
}

// ---- Through the controller ----

class SortingOnScreenTest : public GameFixture {};

TEST_F(SortingOnScreenTest, TheLastSortPlaysOutPopMessageRedrawsThenTheCompletionAndItsSave) {
    write_picture(resource_dir(), "image_packs/default/a.png");
    // Pasta drew no items: its bin of capacity 0 stays in the row.
    Main& game = make_board(columns_of({{"canned"}}), {"canned", "pasta"});
    game._scan_background_images();
    game._build_reveal_overlay();
    ScreenLog log(game);
    const QString before = game.items_label->text();
    const QString after = QStringLiteral("Items: 0  %1  Streak: x1  %1  Score: 0").arg(BULLET);
    const QString sorted = "Sorted Canned  " + BULLET + "  Streak x1";
    game._on_pantry_item_pressed(0);
    // The bin's message comes with its completion, before the pop; the sort's replaces it before
    // the views are drawn again; the HUD follows the basket; the completion panel comes last.
    EXPECT_EQ(log.entries, (QList<ScreenLog::Entry>{{"pop", "Canned bin full! Shelf cleared.", before},
                                                    {"shelves", sorted, before},
                                                    {"bins", sorted, before},
                                                    {"basket", sorted, before},
                                                    {"panel", sorted, after}}));
    EXPECT_EQ(game.items_label->text(), after);
    EXPECT_TRUE(game.level_completed);
    // The completion's save comes after the level was marked and the highest level raised.
    QFile file(data_dir() + "/" + SAVE_PATH);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json saved = parse_json(file.readAll());
    EXPECT_EQ(saved["highest_level"], 2);
    EXPECT_EQ(saved["completed_level_ids"], Json::parse(R"(["1"])"));
    EXPECT_EQ(saved["best_streak"], 1);
}

TEST_F(SortingOnScreenTest, ASweepShowsOnePopPerItemBeforeItsMessage) {
    Main& game = make_board(columns_of({{"pasta", "canned"}, {"canned"}, {"pasta"}}), {"canned", "pasta"}, 5);
    game.streak_category_id = "canned";
    game.streak_count = 2;
    ScreenLog log(game);
    game.message_label->hide();
    const QString before = game.items_label->text();
    const QString swept = "Clean Sweep! Canned x4  +4";
    game._on_pantry_item_pressed(0);
    EXPECT_EQ(log.entries, (QList<ScreenLog::Entry>{{"pop", "", before},
                                                    {"pop", "", before},
                                                    {"shelves", swept, before},
                                                    {"bins", swept, before},
                                                    {"basket", swept, before}}));
    EXPECT_FALSE(game.level_completed);
}

TEST_F(SortingOnScreenTest, InputIsIgnoredWhileTheLevelCountsAsCompleted) {
    // No screen is needed for the guard: the controller drops the press before any rule runs.
    game_ = std::make_unique<Main>(settings());
    Main& game = *game_;
    static_cast<Board&>(game) = board({{"pasta"}, {"canned"}});
    game.level_completed = true;
    game._on_pantry_item_pressed(0);
    game._on_bin_pressed("canned");
    game._on_basket_item_pressed(0);
    EXPECT_EQ(game._count_pantry_items(), 2);
    EXPECT_EQ(game.message_timer, 0);
    game.level_completed = false;
    game._on_bin_pressed("canned");
    EXPECT_EQ(game._count_pantry_items(), 1);
    EXPECT_DOUBLE_EQ(game.message_timer, 0.9);
}

}  // namespace
