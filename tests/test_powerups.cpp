// Hold and the basket, Hint, Rearrange and Undo: main paths, refusals and what each asks to be
// drawn again, on the board alone; then through the controller, what reaches the screen.
#include <algorithm>
#include <tuple>

#include <QCoreApplication>
#include <QPushButton>

#include "tests/BoardSupport.h"
#include "tests/TestSupport.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

using namespace nookery::happened;

const QStringList CATEGORIES_IN_PLAY = {"bread", "canned", "pasta"};

Board board(const QList<Column>& columns) { return board_of(columns, CATEGORIES_IN_PLAY, 10); }

void put_in_bin(Board& board, const QString& id, const QList<PantryItem>& items, bool completed = false) {
    BinState* bin = board.bin_states.find(id);
    bin->items = items;
    bin->filled = items.size();
    bin->completed = completed;
}

const PowerupDef& powerup_named(const QString& name) {
    for (const PowerupDef& powerup : POWERUPS())
        if (powerup.name == name) return powerup;
    ADD_FAILURE() << "no power-up " << name.toStdString();
    return POWERUPS().front();
}

// Rearrange draws its column from the level's generator and reorders with the process-wide source;
// the tests give both.
struct Sources {
    Rng rng{4242};
    Rng shuffle{7};
};

BoardEvents use(Board& board, PowerupRule rule, Sources& sources) { return rule(board, sources.rng, sources.shuffle); }
BoardEvents use(Board& board, PowerupRule rule) {
    Sources sources;
    return use(board, rule, sources);
}

// Everything a refused power-up must leave as it was.
struct Snapshot {
    QList<QList<std::int64_t>> columns;
    QList<std::int64_t> basket;
    QList<std::pair<std::int64_t, bool>> bins;
    QList<std::int64_t> charges;
    QString highlight;
    bool basket_mode;
    std::int64_t streak, score;
    std::uint64_t next_draw, next_shuffle;

    static Snapshot of(const Board& board, const Sources& sources) {
        Snapshot s;
        for (const Column& column : board.pantry_columns) s.columns.append(uids(column));
        s.basket = uids(board.basket_items);
        for (const auto& [id, bin] : board.bin_states) s.bins.append({bin.filled, bin.completed});
        for (const PowerupDef& powerup : POWERUPS()) s.charges.append(powerup_count(powerup, board));
        s.highlight = board.highlighted_bin_id;
        s.basket_mode = board.basket_mode_active;
        s.streak = board.streak_count;
        s.score = board.combo_score;
        Rng draw = sources.rng, shuffle = sources.shuffle;
        s.next_draw = draw.next_u64();
        s.next_shuffle = shuffle.next_u64();
        return s;
    }
    void expect_same(const Snapshot& o) const {
        EXPECT_EQ(columns, o.columns);
        EXPECT_EQ(basket, o.basket);
        EXPECT_EQ(bins, o.bins);
        EXPECT_EQ(charges, o.charges) << "no charge is spent";
        EXPECT_EQ(highlight, o.highlight);
        EXPECT_EQ(basket_mode, o.basket_mode);
        EXPECT_EQ(streak, o.streak);
        EXPECT_EQ(score, o.score);
        EXPECT_EQ(next_draw, o.next_draw) << "rng untouched";
        EXPECT_EQ(next_shuffle, o.next_shuffle) << "nothing shuffled";
    }
};

// ---- The table of the row ----

TEST(PowerupRules, TheRowHoldsFourButtonsWhoseCountsFollowTheBoard) {
    Board b = board({{item(1, "bread")}});
    QStringList labels;
    for (const PowerupDef& powerup : POWERUPS()) labels.append(powerup_label(powerup, b));
    EXPECT_EQ(labels, (QStringList{"Hint (1)", "Hold (4)", "Rearrange (1)", "Undo (1)"}));
    b.labels_charge = 0;
    b.rearranger_charge = 3;
    b.vacuum_charge = -1;
    b.basket_items = {item(7, "pasta")};
    labels.clear();
    for (const PowerupDef& powerup : POWERUPS()) labels.append(powerup_label(powerup, b));
    EXPECT_EQ(labels, (QStringList{"Hint (0)", "Hold (3)", "Rearrange (3)", "Undo (-1)"}));

    // A level start gives every charge back and leaves Hold its free slots.
    b.streak_category_id = "pasta";
    b.streak_count = 4;
    b.best_streak = 4;
    b.combo_score = 9;
    b.highlighted_bin_id = "bread";
    b.basket_mode_active = true;
    b.selected_item_uid = 3;
    reset_for_level(b);
    labels.clear();
    for (const PowerupDef& powerup : POWERUPS()) labels.append(powerup_label(powerup, b));
    EXPECT_EQ(labels, (QStringList{"Hint (1)", "Hold (4)", "Rearrange (1)", "Undo (1)"}));
    EXPECT_TRUE(b.streak_category_id.isEmpty());
    EXPECT_EQ(b.streak_count + b.best_streak + b.combo_score, 0);
    EXPECT_TRUE(b.highlighted_bin_id.isEmpty());
    EXPECT_FALSE(b.basket_mode_active);
    EXPECT_EQ(b.selected_item_uid, -1);
    EXPECT_EQ(uids(b.pantry_columns[0]), QList<std::int64_t>{1}) << "the board itself is generation's";
}

// ---- Refusals ----

TEST(PowerupRules, EveryRefusalShowsItsMessageAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(Board&)> setup;
        PowerupRule press;
        QString message;
        double seconds;
    };
    const QList<Case> cases = {
        {"hold, basket full",
         [](Board& b) {
             for (int i = 0; i < 4; ++i) b.basket_items.append(item(50 + i, "pasta"));
         },
         powerup_basket, "Basket is full (4 items).", 1.4},
        {"hint, no charge", [](Board& b) { b.labels_charge = 0; }, powerup_labels, "No Pantry Hints left this level.",
         1.4},
        {"hint, shelves empty though the basket holds items",
         [](Board& b) {
             b.pantry_columns = {Column{}, Column{}};
             b.basket_items = {item(50, "bread")};
         },
         powerup_labels, "No exposed items to label.", 1.2},
        // With neither a charge nor anything to act on, the used-up answer comes first.
        {"hint, no charge and the shelves empty",
         [](Board& b) {
             b.labels_charge = 0;
             b.pantry_columns = {Column{}, Column{}};
         },
         powerup_labels, "No Pantry Hints left this level.", 1.4},
        {"rearrange, no charge", [](Board& b) { b.rearranger_charge = 0; }, powerup_rearranger,
         "Shelf Rearranger used.", 1.3},
        {"rearrange, no charge and no column of two",
         [](Board& b) {
             b.rearranger_charge = 0;
             b.pantry_columns = {Column{item(1, "bread")}, Column{}};
         },
         powerup_rearranger, "Shelf Rearranger used.", 1.3},
        {"rearrange, no column of two",
         [](Board& b) {
             b.pantry_columns = {Column{item(1, "bread")}, Column{}, Column{item(2, "canned")}};
         },
         powerup_rearranger, "No column to shuffle.", 1.3},
        {"undo, no charge",
         [](Board& b) {
             b.vacuum_charge = 0;
             put_in_bin(b, "bread", {item(60, "bread")});
         },
         powerup_vacuum, "Vacuum used.", 1.3},
        {"undo, no charge and nothing in an open bin", [](Board& b) { b.vacuum_charge = 0; }, powerup_vacuum,
         "Vacuum used.", 1.3},
        {"undo, only a completed bin holds items",
         [](Board& b) { put_in_bin(b, "canned", {item(60, "canned")}, true); }, powerup_vacuum, "Nothing to vacuum.",
         1.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Board b = board({{item(1, "bread"), item(2, "canned")}, {item(3, "pasta"), item(4, "bread")}});
        c.setup(b);
        b.streak_category_id = "bread";
        b.streak_count = 2;
        Sources sources;
        const Snapshot before = Snapshot::of(b, sources);
        EXPECT_EQ(use(b, c.press, sources), (BoardEvents{Refused{c.message, c.seconds}})) << "nothing is redrawn";
        Snapshot::of(b, sources).expect_same(before);
    }
}

// ---- Hold and the basket ----

TEST(PowerupRules, HoldTakesTheNextTappedFrontIntoTheBasketAndEndsTheStreak) {
    Board b = board({{item(1, "bread"), item(2, "canned")}, {item(3, "pasta")}});
    b.basket_items = {item(9, "bread")};
    b.streak_category_id = "canned";
    b.streak_count = 2;
    EXPECT_EQ(powerup_label(powerup_named("Hold"), b), "Hold (3)");

    EXPECT_EQ(use(b, powerup_basket),
              (BoardEvents{Message{"Basket mode: tap an exposed item to hold it.", 1.8}, Redraw{BoardView::Shelves}}));
    EXPECT_TRUE(b.basket_mode_active);
    use(b, powerup_rearranger);  // other power-ups leave basket mode on
    EXPECT_TRUE(b.basket_mode_active);

    const QString pasta = _category_def("pasta").emoji;
    EXPECT_EQ(press_pantry_item(b, 1),
              (BoardEvents{Held{item(3, "pasta")}, Redraw{BoardView::Shelves}, Redraw{BoardView::Basket},
                           Redraw{BoardView::Hud}, Message{QStringLiteral("Held %1 in the basket.").arg(pasta), 1.1}}));
    EXPECT_EQ(uids(b.basket_items), (QList<std::int64_t>{9, 3})) << "appended after the items held";
    EXPECT_TRUE(b.pantry_columns[1].isEmpty());
    EXPECT_FALSE(b.basket_mode_active);
    EXPECT_EQ(b.streak_count, 0);
    EXPECT_TRUE(b.streak_category_id.isEmpty());
    EXPECT_EQ(b.items_remaining, 4) << "held items still count";
    EXPECT_EQ(powerup_label(powerup_named("Hold"), b), "Hold (2)");
    EXPECT_EQ(b.bin_states.find("pasta")->filled, 0);
    expect_consistent(b);

    press_pantry_item(b, 0);  // basket mode is over: this sorts
    EXPECT_EQ(b.bin_states.find("canned")->filled, 1);
    EXPECT_TRUE(hold_front_item(b, 1).empty()) << "an empty column holds nothing";
}

TEST(PowerupRules, SortingFromTheBasketClosesTheGapAndTheLastHeldItemEndsTheLevel) {
    Board b = board({{item(1, "bread")}});
    b.basket_items = {item(7, "canned"), item(8, "pasta"), item(9, "canned")};

    EXPECT_TRUE(press_basket_item(b, 7).empty()) << "outside the basket";
    EXPECT_TRUE(press_basket_item(b, -1).empty());
    EXPECT_EQ(b.basket_items.size(), 3);

    press_basket_item(b, 1);
    EXPECT_EQ(uids(b.basket_items), (QList<std::int64_t>{7, 9}));
    EXPECT_EQ(b.bin_states.find("pasta")->filled, 1);
    EXPECT_EQ(b.streak_count, 1);

    use(b, powerup_basket);
    const BoardEvents held = press_pantry_item(b, 0);  // holding the last shelf item does not end the level
    EXPECT_EQ(count_items(b.pantry_columns), 0);
    EXPECT_EQ(std::count(held.begin(), held.end(), BoardEvent{LevelCleared{}}), 0);

    EXPECT_NE(press_basket_item(b, 0).back(), BoardEvent{LevelCleared{}});
    EXPECT_NE(press_basket_item(b, 0).back(), BoardEvent{LevelCleared{}});
    EXPECT_EQ(press_basket_item(b, 0).back(), BoardEvent{LevelCleared{}});
    EXPECT_TRUE(b.basket_items.isEmpty());
    expect_consistent(b);
}

// ---- Hint ----

TEST(PowerupRules, HintPointsAtTheLowestNonEmptyColumnsFrontOncePerLevel) {
    Board b = board({Column{}, {item(1, "bread"), item(2, "canned")}, {item(3, "pasta")}});
    EXPECT_EQ(use(b, powerup_labels),
              (BoardEvents{
                  Redraw{BoardView::BinHighlight}, Redraw{BoardView::Hud},
                  Message{QStringLiteral("Hint: tap %1 items for the Canned shelf.").arg(_category_def("canned").emoji),
                          1.8}}))
        << "a hint redraws only the highlight and the HUD";
    EXPECT_EQ(b.highlighted_bin_id, "canned");
    EXPECT_EQ(b.labels_charge, 0);
    EXPECT_EQ(powerup_label(powerup_named("Hint"), b), "Hint (0)");

    EXPECT_EQ(last_message(use(b, powerup_labels)), (Message{"No Pantry Hints left this level.", 1.4}));
    EXPECT_EQ(b.highlighted_bin_id, "canned");
}

// ---- Rearrange ----

TEST(PowerupRules, RearrangePicksAColumnWithOneDrawAndKeepsItsFront) {
    // Each candidate hides at least two items, so a shuffle drawn from rng would show.
    QList<Column> columns = {
        {item(1, "bread")},
        {item(2, "bread"), item(3, "canned"), item(4, "pasta")},
        {item(5, "bread"), item(6, "canned"), item(7, "pasta"), item(8, "bread"), item(9, "canned"), item(10, "pasta")},
        {item(11, "bread"), item(12, "canned"), item(13, "pasta")},
    };
    Board b = board(columns);
    b.basket_mode_active = true;
    Sources sources;
    Rng expected = sources.rng;
    const QList<std::int64_t> candidates{1, 2, 3};
    const std::int64_t picked = candidates[expected.randi_range(0, 2)];

    const BoardEvents events = use(b, powerup_rearranger, sources);
    EXPECT_EQ(events, (BoardEvents{Shuffled{picked}, Redraw{BoardView::Shelves}, Redraw{BoardView::Hud},
                                   Message{"Shuffled a shelf column.", 1.4}}));
    EXPECT_EQ(sources.rng.next_u64(), expected.next_u64()) << "exactly one draw";
    EXPECT_EQ(b.rearranger_charge, 0);
    EXPECT_EQ(powerup_label(powerup_named("Rearrange"), b), "Rearrange (0)");
    EXPECT_TRUE(b.basket_mode_active);
    for (std::int64_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(c);
        const Column& now = b.pantry_columns[c];
        ASSERT_EQ(now.size(), columns[c].size());
        EXPECT_EQ(now.last(), columns[c].last()) << "the front stays in place";
        QList<std::int64_t> before = uids(columns[c]), after = uids(now);
        if (c != picked) {
            EXPECT_EQ(after, before);
        }
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << "the same items";
    }

    EXPECT_EQ(last_message(use(b, powerup_rearranger, sources)), (Message{"Shelf Rearranger used.", 1.3}));
}

TEST(PowerupRules, RearrangeOverOneCandidateStillDrawsItsIndex) {
    // Every later draw of the level (the sort pops' places) shifts with the pick, one or many.
    Board b = board({{item(1, "bread")}, {item(2, "canned"), item(3, "pasta"), item(4, "bread")}, {}});
    Sources sources;
    sources.rng.seed(77);
    Rng expected = sources.rng;
    expected.next_u64();
    const BoardEvents events = use(b, powerup_rearranger, sources);
    EXPECT_EQ(events.front(), BoardEvent{Shuffled{1}});
    EXPECT_EQ(b.rearranger_charge, 0);
    EXPECT_EQ(b.pantry_columns[1].last().uid, 4);
    EXPECT_EQ(sources.rng.next_u64(), expected.next_u64()) << "one draw for the one candidate";
}

TEST(PowerupRules, ShufflesOfTheLongColumnReorderItsHiddenItems) {
    // The reorder comes from the shuffle source: over a few levels' worth of tries the hidden part
    // of a six-item column must come out in another order at least once.
    bool reordered = false;
    for (int attempt = 0; attempt < 12 && !reordered; ++attempt) {
        QList<Column> columns = {{item(1, "bread")}, {}};
        for (int i = 0; i < 6; ++i) columns[1].append(item(10 + i, "canned"));
        Board b = board(columns);
        Sources sources;
        sources.shuffle.seed(attempt);
        use(b, powerup_rearranger, sources);
        reordered = uids(b.pantry_columns[1]) != uids(columns[1]);
        EXPECT_EQ(b.pantry_columns[1].last().uid, 15);
    }
    EXPECT_TRUE(reordered);
}

// ---- Undo ----

TEST(PowerupRules, UndoTakesTheLastItemOfTheFirstOpenBinInCategoryOrder) {
    Board b = board({{item(1, "pasta"), item(2, "pasta"), item(3, "pasta")},
                     {item(4, "pasta")},
                     {item(5, "pasta"), item(6, "pasta")}});
    // Bread went in, then canned; bread still comes first.
    put_in_bin(b, "bread", {item(20, "bread"), item(21, "bread")});
    put_in_bin(b, "canned", {item(30, "canned")});
    b.streak_category_id = "canned";
    b.streak_count = 2;
    b.combo_score = 7;

    EXPECT_EQ(use(b, powerup_vacuum),
              (BoardEvents{Returned{item(21, "bread"), 1}, Redraw{BoardView::Bins}, Redraw{BoardView::Shelves},
                           Redraw{BoardView::Hud}, Message{"Vacuum returned an item.", 1.4}}));
    EXPECT_EQ(uids(b.bin_states.find("bread")->items), QList<std::int64_t>{20});
    EXPECT_EQ(b.bin_states.find("bread")->filled, 1);
    EXPECT_EQ(b.bin_states.find("canned")->filled, 1);
    EXPECT_EQ(front_item(b.pantry_columns, 1)->uid, 21) << "into the shortest column";
    EXPECT_EQ(b.items_remaining, 7);
    EXPECT_EQ(b.vacuum_charge, 0);
    EXPECT_EQ(powerup_label(powerup_named("Undo"), b), "Undo (0)");
    EXPECT_EQ(b.streak_count, 2);
    EXPECT_EQ(b.combo_score, 7);
    EXPECT_EQ(b.pantry_columns[1].size(), 2);

    EXPECT_EQ(last_message(use(b, powerup_vacuum)), (Message{"Vacuum used.", 1.3}));
}

TEST(PowerupRules, UndoSkipsCompletedBinsAndFillsTheLowestEmptyColumn) {
    Board b = board({{item(1, "pasta"), item(2, "pasta")}, Column{}, Column{}});
    put_in_bin(b, "bread", {item(20, "bread")}, true);
    put_in_bin(b, "canned", {item(30, "canned"), item(31, "canned")});
    use(b, powerup_vacuum);
    EXPECT_EQ(b.bin_states.find("bread")->filled, 1);
    EXPECT_FALSE(b.bin_states.find("canned")->completed);
    EXPECT_EQ(uids(b.pantry_columns[1]), QList<std::int64_t>{31});
    EXPECT_TRUE(b.pantry_columns[2].isEmpty());
}

TEST(PowerupRules, ASweptItemComesBackAndSortsAgain) {
    Board b = board({{item(1, "pasta"), item(2, "bread")}, {item(3, "bread")}, {item(4, "bread"), item(5, "bread")}});
    b.streak_category_id = "bread";
    b.streak_count = 2;
    press_pantry_item(b, 2);  // streak 3: the sweep then takes 2, 3 and 4, in that order
    ASSERT_EQ(uids(b.bin_states.find("bread")->items), (QList<std::int64_t>{5, 2, 3, 4}));
    const std::int64_t streak = b.streak_count;
    use(b, powerup_vacuum);
    EXPECT_EQ(b.bin_states.find("bread")->filled, 3);
    EXPECT_EQ(uids(b.pantry_columns[1]), QList<std::int64_t>{4}) << "the lowest of the empty columns";
    EXPECT_EQ(b.streak_count, streak);
    press_pantry_item(b, 1);
    EXPECT_EQ(b.streak_count, streak + 1) << "sorting it again continues the streak";
    EXPECT_EQ(b.bin_states.find("bread")->filled, 4);
}

TEST(PowerupRules, ReturningWithNoColumnOpensOne) {
    Board b;
    EXPECT_EQ(return_item_to_pantry(b, item(3, "bread")), 0);
    ASSERT_EQ(b.pantry_columns.size(), 1);
    EXPECT_EQ(uids(b.pantry_columns[0]), QList<std::int64_t>{3});
    EXPECT_EQ(b.items_remaining, 1);
}

// ---- Through the controller ----

void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QString powerup_text(const Main& game, int position) { return game.powerup_buttons.at(position)->text(); }

class PowerupOnScreenTest : public GameFixture {
protected:
    Main& screen_board(const QList<Column>& columns) {
        Main& game = make_board(columns, CATEGORIES_IN_PLAY, 10);
        flush_deletes();
        return game;
    }
};

TEST_F(PowerupOnScreenTest, EachPressRedrawsItsViewsInItsOrderAndThenShowsItsMessage) {
    struct Case {
        const char* name;
        std::function<void(Main&)> setup;
        std::function<void(Main&)> press;
        QStringList redrawn;  // the views rebuilt, in order
        bool message_first;   // shown before the views are rebuilt, else after them
        QString message;
        QString hud_after;  // the items line once the press is done
    };
    const QString bread = _category_def("bread").emoji;
    const auto items_line = [](int items) {
        return QStringLiteral("Items: %1  \u2022  Streak: x0  \u2022  Score: 0").arg(items);
    };
    const QList<Case> cases = {
        {"Hold",
         {},
         [](Main& g) { g._on_powerup_basket(); },
         {"shelves"},
         true,
         "Basket mode: tap an exposed item to hold it.",
         items_line(3)},
        {"a held item",
         [](Main& g) { g.basket_mode_active = true; },
         [](Main& g) { g._on_pantry_item_pressed(0); },
         {"shelves", "basket"},
         false,
         QStringLiteral("Held %1 in the basket.").arg(bread),
         items_line(3)},
        {"Hint",
         {},
         [](Main& g) { g._on_powerup_labels(); },
         {},
         false,
         QStringLiteral("Hint: tap %1 items for the Bread shelf.").arg(bread),
         items_line(3)},
        {"Rearrange",
         {},
         [](Main& g) { g._on_powerup_rearranger(); },
         {"shelves"},
         false,
         "Shuffled a shelf column.",
         items_line(3)},
        {"Undo",
         [](Main& g) {
             g.bin_states.find("canned")->items = {item(30, "canned")};
             g.bin_states.find("canned")->filled = 1;
         },
         [](Main& g) { g._on_powerup_vacuum(); },
         {"bins", "shelves"},
         false,
         "Vacuum returned an item.",
         items_line(4)},
        {"a refusal",
         [](Main& g) { g.vacuum_charge = 0; },
         [](Main& g) { g._on_powerup_vacuum(); },
         {},
         false,
         "Vacuum used.",
         items_line(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Main& game = screen_board({{item(1, "pasta"), item(2, "bread")}, {item(3, "canned")}});
        game.rng.seed(9);
        if (c.setup) c.setup(game);
        game.message_label->hide();
        const QString hud_before = game.items_label->text();
        ScreenLog log(game);
        c.press(game);
        QStringList redrawn;
        for (const ScreenLog::Entry& entry : log.entries) {
            redrawn.append(entry.what);
            EXPECT_EQ(entry.hud, hud_before) << "the HUD comes after the views";
            EXPECT_EQ(entry.message, c.message_first ? c.message : QString()) << entry.what.toStdString();
        }
        EXPECT_EQ(redrawn, c.redrawn);
        EXPECT_EQ(shown_message(game), c.message);
        EXPECT_EQ(game.items_label->text(), c.hud_after);
        flush_deletes();
    }
}

TEST_F(PowerupOnScreenTest, NothingAnswersWhileTheLevelCountsAsCompleted) {
    Main& game = screen_board({{item(1, "bread"), item(2, "canned")}});
    game.basket_items = {item(9, "pasta")};
    game.bin_states.find("bread")->items = {item(60, "bread")};
    game.bin_states.find("bread")->filled = 1;
    redraw_board(game);
    flush_deletes();
    game.level_completed = true;
    game.message_label->hide();
    const auto state = [&game] {
        return std::make_tuple(uids(game.pantry_columns[0]), uids(game.basket_items), game.labels_charge,
                               game.rearranger_charge, game.vacuum_charge, game.basket_mode_active,
                               game.highlighted_bin_id, game.bin_states.find("bread")->filled, game.rng.next_u64());
    };
    const Rng rng = game.rng;
    const auto before = state();
    game.rng = rng;
    ScreenLog log(game);
    game._on_powerup_basket();
    game._on_powerup_labels();
    game._on_powerup_rearranger();
    game._on_powerup_vacuum();
    game._on_basket_item_pressed(0);
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_FALSE(game.message_label->isVisible());
    EXPECT_EQ(state(), before);
}

TEST_F(PowerupOnScreenTest, HintLightsItsBinAndTheButtonsCountDown) {
    Main& game = screen_board({Column{}, {item(1, "bread"), item(2, "canned")}, {item(3, "pasta")}});
    game._on_powerup_labels();
    EXPECT_EQ(game.bin_panels.value("canned")->box_style().border_width, 3);
    EXPECT_EQ(game.bin_panels.value("bread")->box_style().border_width, 2);
    EXPECT_EQ(powerup_text(game, 0), "Hint (0)");
    game._on_powerup_vacuum();
    EXPECT_EQ(powerup_text(game, 3), "Undo (1)") << "refused: the charge stays";
}

TEST_F(PowerupOnScreenTest, HintAtALevelStartPointsAtColumnZeroAndTheStartClearsIt) {
    Main& game = make_game();
    game._start_level(1);
    const QString expected = game._front_item(0)->category_id;
    game._on_powerup_labels();
    EXPECT_EQ(game.highlighted_bin_id, expected);
    game._on_restart_pressed();
    EXPECT_TRUE(game.highlighted_bin_id.isEmpty());
    EXPECT_EQ(game.labels_charge, 1);
    for (Panel* panel : game.bin_panels) EXPECT_EQ(panel->box_style().border_width, 2);
}

TEST_F(PowerupOnScreenTest, EveryLevelStartGivesEachPowerupItsChargeBack) {
    Main& game = make_game();
    game.highest_level = 5;
    game._start_level(2);
    const std::function<void()> starts[] = {[&game] { game._on_restart_pressed(); },
                                            [&game] { game._on_next_pressed(); },
                                            [&game] { game._on_previous_pressed(); }};
    for (const auto& start : starts) {
        // Spend all three: Undo needs an item in an open bin, so one is sorted first.
        game._on_pantry_item_pressed(0);
        game._on_powerup_labels();
        game._on_powerup_rearranger();
        game._on_powerup_vacuum();
        ASSERT_EQ(game.labels_charge + game.rearranger_charge + game.vacuum_charge, 0);

        start();
        SCOPED_TRACE(game.current_level);
        EXPECT_EQ(game.labels_charge, 1);
        EXPECT_EQ(game.rearranger_charge, 1);
        EXPECT_EQ(game.vacuum_charge, 1);
        EXPECT_EQ(powerup_text(game, 0), "Hint (1)");
        EXPECT_EQ(powerup_text(game, 2), "Rearrange (1)");
        EXPECT_EQ(powerup_text(game, 3), "Undo (1)");
        game._on_pantry_item_pressed(0);
        game._on_powerup_vacuum();
        EXPECT_EQ(game.message_label->text(), "Vacuum returned an item.");
        EXPECT_DOUBLE_EQ(game.message_timer, 1.4);
        game._start_level(game.current_level, true);
    }
}

}  // namespace
