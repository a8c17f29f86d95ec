// Hold and the basket, Hint, Rearrange and Undo: main paths, refusals and what each redraws.
#include <algorithm>

#include <QCoreApplication>
#include <QLayout>
#include <QPushButton>

#include "tests/TestSupport.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

PantryItem item(std::int64_t uid, const QString& category) { return {uid, category, _category_def(category).emoji}; }

QList<std::int64_t> uids(const QList<PantryItem>& items) {
    QList<std::int64_t> out;
    for (const PantryItem& entry : items) out.append(entry.uid);
    return out;
}

QList<QWidget*> row_widgets(QWidget* row) {
    QList<QWidget*> widgets;
    if (QLayout* layout = row->layout()) {
        for (int i = 0; i < layout->count(); ++i)
            if (QWidget* widget = layout->itemAt(i)->widget()) widgets.append(widget);
    } else {
        for (QWidget* child : row->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child->isVisible()) widgets.append(child);
    }
    return widgets;
}

QString powerup_text(const Main& game, int position) {
    return qobject_cast<QPushButton*>(game.powerup_row->layout()->itemAt(position)->widget())->text();
}

// Everything a refused power-up must leave as it was.
struct Snapshot {
    QList<QList<std::int64_t>> columns;
    QList<std::int64_t> basket;
    QList<std::pair<std::int64_t, bool>> bins;
    std::int64_t charges[3];
    QString highlight;
    bool basket_mode;
    std::int64_t streak, score;
    std::uint64_t next_draw;
    QList<QWidget*> shelf_widgets, bin_widgets, basket_widgets;

    static Snapshot of(Main& game) {
        Snapshot s;
        for (const Column& column : game.pantry_columns) s.columns.append(uids(column));
        s.basket = uids(game.basket_items);
        for (const auto& [id, bin] : game.bin_states) s.bins.append({bin.filled, bin.completed});
        s.charges[0] = game.labels_charge;
        s.charges[1] = game.rearranger_charge;
        s.charges[2] = game.vacuum_charge;
        s.highlight = game.highlighted_bin_id;
        s.basket_mode = game.basket_mode_active;
        s.streak = game.streak_count;
        s.score = game.combo_score;
        Rng copy = game.rng;
        s.next_draw = copy.next_u64();
        s.shelf_widgets = row_widgets(game.pantry_row);
        s.bin_widgets = row_widgets(game.bins_row);
        s.basket_widgets = row_widgets(game.basket_row);
        return s;
    }
    void expect_same(const Snapshot& o) const {
        EXPECT_EQ(columns, o.columns);
        EXPECT_EQ(basket, o.basket);
        EXPECT_EQ(bins, o.bins);
        EXPECT_TRUE(std::equal(charges, charges + 3, o.charges)) << "no charge is spent";
        EXPECT_EQ(highlight, o.highlight);
        EXPECT_EQ(basket_mode, o.basket_mode);
        EXPECT_EQ(streak, o.streak);
        EXPECT_EQ(score, o.score);
        EXPECT_EQ(next_draw, o.next_draw) << "rng untouched";
        EXPECT_EQ(shelf_widgets, o.shelf_widgets) << "shelves not redrawn";
        EXPECT_EQ(bin_widgets, o.bin_widgets) << "bins not redrawn";
        EXPECT_EQ(basket_widgets, o.basket_widgets) << "basket not redrawn";
    }
};

class PowerupTest : public GameFixture {
protected:
    Main& board(const QList<Column>& columns, const QStringList& categories = {"bread", "canned", "pasta"}) {
        Main& game = make_board(columns, categories, 10);
        flush_deletes();
        return game;
    }
    static void redraw(Main& game) {
        redraw_board(game);
        flush_deletes();
    }
    static void put_in_bin(Main& game, const QString& id, const QList<PantryItem>& items, bool completed = false) {
        BinState* bin = game.bin_states.find(id);
        bin->items = items;
        bin->filled = items.size();
        bin->completed = completed;
    }
    static void expect_message(const Main& game, const QString& text, double seconds) {
        EXPECT_TRUE(game.message_label->isVisible());
        EXPECT_EQ(game.message_label->text(), text);
        EXPECT_DOUBLE_EQ(game.message_timer, seconds);
    }
};

// ---- Refusals ----

TEST_F(PowerupTest, EveryRefusalShowsItsMessageAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void(Main&)> setup;
        void (Main::*press)();
        QString message;
        double seconds;
    };
    const QList<Case> cases = {
        {"hold, basket full",
         [](Main& g) {
             for (int i = 0; i < 4; ++i) g.basket_items.append(item(50 + i, "pasta"));
         },
         &Main::_on_powerup_basket, "Basket is full (4 items).", 1.4},
        {"hint, no charge", [](Main& g) { g.labels_charge = 0; }, &Main::_on_powerup_labels,
         "No Pantry Hints left this level.", 1.4},
        {"hint, shelves empty though the basket holds items",
         [](Main& g) {
             g.pantry_columns = {Column{}, Column{}};
             g.basket_items = {item(50, "bread")};
         },
         &Main::_on_powerup_labels, "No exposed items to label.", 1.2},
        // With neither a charge nor anything to act on, the used-up answer comes first.
        {"hint, no charge and the shelves empty",
         [](Main& g) {
             g.labels_charge = 0;
             g.pantry_columns = {Column{}, Column{}};
         },
         &Main::_on_powerup_labels, "No Pantry Hints left this level.", 1.4},
        {"rearrange, no charge", [](Main& g) { g.rearranger_charge = 0; }, &Main::_on_powerup_rearranger,
         "Shelf Rearranger used.", 1.3},
        {"rearrange, no charge and no column of two",
         [](Main& g) {
             g.rearranger_charge = 0;
             g.pantry_columns = {Column{item(1, "bread")}, Column{}};
         },
         &Main::_on_powerup_rearranger, "Shelf Rearranger used.", 1.3},
        {"rearrange, no column of two",
         [](Main& g) {
             g.pantry_columns = {Column{item(1, "bread")}, Column{}, Column{item(2, "canned")}};
         },
         &Main::_on_powerup_rearranger, "No column to shuffle.", 1.3},
        {"undo, no charge",
         [](Main& g) {
             g.vacuum_charge = 0;
             put_in_bin(g, "bread", {item(60, "bread")});
         },
         &Main::_on_powerup_vacuum, "Vacuum used.", 1.3},
        {"undo, no charge and nothing in an open bin", [](Main& g) { g.vacuum_charge = 0; }, &Main::_on_powerup_vacuum,
         "Vacuum used.", 1.3},
        {"undo, only a completed bin holds items", [](Main& g) { put_in_bin(g, "canned", {item(60, "canned")}, true); },
         &Main::_on_powerup_vacuum, "Nothing to vacuum.", 1.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Main& game = board({{item(1, "bread"), item(2, "canned")}, {item(3, "pasta"), item(4, "bread")}});
        c.setup(game);
        redraw(game);
        game.streak_category_id = "bread";
        game.streak_count = 2;
        const Snapshot before = Snapshot::of(game);
        (game.*c.press)();
        flush_deletes();
        expect_message(game, c.message, c.seconds);
        Snapshot::of(game).expect_same(before);
    }
}

TEST_F(PowerupTest, NothingAnswersWhileTheLevelCountsAsCompleted) {
    Main& game = board({{item(1, "bread"), item(2, "canned")}});
    game.basket_items = {item(9, "pasta")};
    put_in_bin(game, "bread", {item(60, "bread")});
    redraw(game);
    game.level_completed = true;
    const Snapshot before = Snapshot::of(game);
    game._on_powerup_basket();
    game._on_powerup_labels();
    game._on_powerup_rearranger();
    game._on_powerup_vacuum();
    game._on_basket_item_pressed(0);
    flush_deletes();
    EXPECT_FALSE(game.message_label->isVisible());
    Snapshot::of(game).expect_same(before);
}

// ---- Hold and the basket ----

TEST_F(PowerupTest, HoldTakesTheNextTappedFrontIntoTheBasketAndEndsTheStreak) {
    Main& game = board({{item(1, "bread"), item(2, "canned")}, {item(3, "pasta")}});
    game.basket_items = {item(9, "bread")};
    game.streak_category_id = "canned";
    game.streak_count = 2;
    redraw(game);
    EXPECT_EQ(powerup_text(game, 1), "Hold (3)");

    game._on_powerup_basket();
    EXPECT_TRUE(game.basket_mode_active);
    expect_message(game, "Basket mode: tap an exposed item to hold it.", 1.8);
    game._on_powerup_rearranger();  // other power-ups leave basket mode on
    EXPECT_TRUE(game.basket_mode_active);

    game._on_pantry_item_pressed(1);
    EXPECT_EQ(uids(game.basket_items), (QList<std::int64_t>{9, 3})) << "appended after the items held";
    EXPECT_TRUE(game.pantry_columns[1].isEmpty());
    EXPECT_FALSE(game.basket_mode_active);
    EXPECT_EQ(game.selected_item_uid, -1);
    EXPECT_EQ(game.streak_count, 0);
    EXPECT_TRUE(game.streak_category_id.isEmpty());
    EXPECT_EQ(game.items_remaining, 4) << "held items still count";
    EXPECT_EQ(powerup_text(game, 1), "Hold (2)");
    expect_message(game, QStringLiteral("Held %1 in the basket.").arg(_category_def("pasta").emoji), 1.1);
    EXPECT_EQ(game.bin_states.find("pasta")->filled, 0);

    game._on_pantry_item_pressed(0);  // basket mode is over: this sorts
    EXPECT_EQ(game.bin_states.find("canned")->filled, 1);
}

TEST_F(PowerupTest, SortingFromTheBasketClosesTheGapAndTheLastHeldItemEndsTheLevel) {
    Main& game = board({{item(1, "bread")}});
    game.basket_items = {item(7, "canned"), item(8, "pasta"), item(9, "canned")};
    redraw(game);

    game._on_basket_item_pressed(7);  // outside the basket
    game._on_basket_item_pressed(-1);
    EXPECT_EQ(game.basket_items.size(), 3);

    game._on_basket_item_pressed(1);
    EXPECT_EQ(uids(game.basket_items), (QList<std::int64_t>{7, 9}));
    EXPECT_EQ(game.bin_states.find("pasta")->filled, 1);
    EXPECT_EQ(game.streak_count, 1);

    game._on_powerup_basket();
    game._on_pantry_item_pressed(0);  // holding the last shelf item does not end the level
    EXPECT_EQ(game._count_pantry_items(), 0);
    EXPECT_FALSE(game.level_completed);

    game._on_basket_item_pressed(0);
    game._on_basket_item_pressed(0);
    EXPECT_FALSE(game.level_completed);
    game._on_basket_item_pressed(0);
    EXPECT_TRUE(game.basket_items.isEmpty());
    EXPECT_TRUE(game.level_completed);
}

// ---- Hint ----

TEST_F(PowerupTest, HintPointsAtTheLowestNonEmptyColumnsFrontOncePerLevel) {
    Main& game = board({Column{}, {item(1, "bread"), item(2, "canned")}, {item(3, "pasta")}});
    QList<QWidget*> shelves = row_widgets(game.pantry_row);
    game._on_powerup_labels();
    flush_deletes();
    EXPECT_EQ(game.highlighted_bin_id, "canned");
    EXPECT_EQ(game.labels_charge, 0);
    EXPECT_EQ(powerup_text(game, 0), "Hint (0)");
    EXPECT_EQ(game.bin_panels.value("canned")->box_style().border_width, 3);
    EXPECT_EQ(row_widgets(game.pantry_row), shelves) << "a hint redraws only the highlight and the HUD";
    expect_message(game, QStringLiteral("Hint: tap %1 items for the Canned shelf.").arg(_category_def("canned").emoji),
                   1.8);

    game._on_powerup_labels();
    expect_message(game, "No Pantry Hints left this level.", 1.4);
    EXPECT_EQ(game.highlighted_bin_id, "canned");
}

TEST_F(PowerupTest, HintAtALevelStartPointsAtColumnZeroAndTheStartClearsIt) {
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

// ---- Rearrange ----

TEST_F(PowerupTest, RearrangePicksAColumnWithOneDrawAndKeepsItsFront) {
    // Each candidate hides at least two items, so a shuffle drawn from rng would show.
    QList<Column> columns = {
        {item(1, "bread")},
        {item(2, "bread"), item(3, "canned"), item(4, "pasta")},
        {item(5, "bread"), item(6, "canned"), item(7, "pasta"), item(8, "bread"), item(9, "canned"), item(10, "pasta")},
        {item(11, "bread"), item(12, "canned"), item(13, "pasta")},
    };
    Main& game = board(columns);
    game.rng.seed(4242);
    game.basket_mode_active = true;
    Rng expected = game.rng;
    const QList<std::int64_t> candidates{1, 2, 3};
    const std::int64_t picked = candidates[expected.randi_range(0, 2)];

    game._on_powerup_rearranger();
    EXPECT_EQ(game.rng.next_u64(), expected.next_u64()) << "exactly one draw";
    EXPECT_EQ(game.rearranger_charge, 0);
    EXPECT_EQ(powerup_text(game, 2), "Rearrange (0)");
    EXPECT_TRUE(game.basket_mode_active);
    expect_message(game, "Shuffled a shelf column.", 1.4);
    for (std::int64_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(c);
        const Column& now = game.pantry_columns[c];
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

    game._on_powerup_rearranger();
    expect_message(game, "Shelf Rearranger used.", 1.3);
}

TEST_F(PowerupTest, RearrangeOverOneCandidateStillDrawsItsIndex) {
    // Every later draw of the level (the sort pops' places) shifts with the pick, one or many.
    Main& game = board({{item(1, "bread")}, {item(2, "canned"), item(3, "pasta"), item(4, "bread")}, {}});
    game.rng.seed(77);
    Rng expected = game.rng;
    expected.next_u64();
    game._on_powerup_rearranger();
    EXPECT_EQ(game.rearranger_charge, 0);
    EXPECT_EQ(game.pantry_columns[1].last().uid, 4);
    EXPECT_EQ(game.rng.next_u64(), expected.next_u64()) << "one draw for the one candidate";
}

TEST_F(PowerupTest, ShufflesOfTheLongColumnReorderItsHiddenItems) {
    // The reorder comes from the process-wide source: over a few levels' worth of tries the
    // hidden part of a six-item column must come out in another order at least once.
    bool reordered = false;
    for (int attempt = 0; attempt < 12 && !reordered; ++attempt) {
        QList<Column> columns = {{item(1, "bread")}, {}};
        for (int i = 0; i < 6; ++i) columns[1].append(item(10 + i, "canned"));
        Main& game = board(columns);
        game._on_powerup_rearranger();
        reordered = uids(game.pantry_columns[1]) != uids(columns[1]);
        EXPECT_EQ(game.pantry_columns[1].last().uid, 15);
    }
    EXPECT_TRUE(reordered);
}

// ---- Charges and level starts ----

TEST_F(PowerupTest, EveryLevelStartGivesEachPowerupItsChargeBack) {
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
        expect_message(game, "Vacuum returned an item.", 1.4);
        game._start_level(game.current_level, true);
    }
}

// ---- Undo ----

TEST_F(PowerupTest, UndoTakesTheLastItemOfTheFirstOpenBinInCategoryOrder) {
    Main& game = board({{item(1, "pasta"), item(2, "pasta"), item(3, "pasta")},
                        {item(4, "pasta")},
                        {item(5, "pasta"), item(6, "pasta")}});
    // Bread went in, then canned; bread still comes first.
    put_in_bin(game, "bread", {item(20, "bread"), item(21, "bread")});
    put_in_bin(game, "canned", {item(30, "canned")});
    game.streak_category_id = "canned";
    game.streak_count = 2;
    game.combo_score = 7;
    redraw(game);

    game._on_powerup_vacuum();
    flush_deletes();
    EXPECT_EQ(uids(game.bin_states.find("bread")->items), QList<std::int64_t>{20});
    EXPECT_EQ(game.bin_states.find("bread")->filled, 1);
    EXPECT_EQ(game.bin_states.find("canned")->filled, 1);
    EXPECT_EQ(game._front_item(1)->uid, 21) << "into the shortest column";
    EXPECT_EQ(game.items_remaining, 7);
    EXPECT_EQ(game.vacuum_charge, 0);
    EXPECT_EQ(powerup_text(game, 3), "Undo (0)");
    EXPECT_EQ(game.streak_count, 2);
    EXPECT_EQ(game.combo_score, 7);
    EXPECT_EQ(game.bin_panels.value("bread")->piece(QStringLiteral("BinCount"))->text, "1 / 10")
        << "the bins are redrawn";
    EXPECT_EQ(game.pantry_columns[1].size(), 2);
    expect_message(game, "Vacuum returned an item.", 1.4);

    game._on_powerup_vacuum();
    expect_message(game, "Vacuum used.", 1.3);
}

TEST_F(PowerupTest, UndoSkipsCompletedBinsAndFillsTheLowestEmptyColumn) {
    Main& game = board({{item(1, "pasta"), item(2, "pasta")}, Column{}, Column{}});
    put_in_bin(game, "bread", {item(20, "bread")}, true);
    put_in_bin(game, "canned", {item(30, "canned"), item(31, "canned")});
    redraw(game);
    game._on_powerup_vacuum();
    EXPECT_EQ(game.bin_states.find("bread")->filled, 1);
    EXPECT_FALSE(game.bin_states.find("canned")->completed);
    EXPECT_EQ(uids(game.pantry_columns[1]), QList<std::int64_t>{31});
    EXPECT_TRUE(game.pantry_columns[2].isEmpty());
}

TEST_F(PowerupTest, ASweptItemComesBackAndSortsAgain) {
    Main& game =
        board({{item(1, "pasta"), item(2, "bread")}, {item(3, "bread")}, {item(4, "bread"), item(5, "bread")}});
    game.streak_category_id = "bread";
    game.streak_count = 2;
    game._on_pantry_item_pressed(2);  // streak 3: the sweep then takes 2, 3 and 4, in that order
    ASSERT_EQ(uids(game.bin_states.find("bread")->items), (QList<std::int64_t>{5, 2, 3, 4}));
    const std::int64_t streak = game.streak_count;
    game._on_powerup_vacuum();
    EXPECT_EQ(game.bin_states.find("bread")->filled, 3);
    EXPECT_EQ(uids(game.pantry_columns[1]), QList<std::int64_t>{4}) << "the lowest of the empty columns";
    EXPECT_EQ(game.streak_count, streak);
    game._on_pantry_item_pressed(1);
    EXPECT_EQ(game.streak_count, streak + 1) << "sorting it again continues the streak";
    EXPECT_EQ(game.bin_states.find("bread")->filled, 4);
}

}  // namespace
