// Starting, finishing and moving between levels.
#include "tests/TestSupport.h"

#include <limits>

#include <QFile>
#include <QLabel>

#include "persistence/Json.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// Calls the game's level handlers directly and checks what each call leaves in three places: the
// progress fields of Main, the labels and panels on the screen, and the JSON save file. The save
// is read again from disk at each check, so it shows only what the game has really written by
// then. Several tests fill completed_level_ids and highest_level by hand to reach a state without
// playing up to it. The handlers must then be called in playing order, because Next and Previous
// act on the level that is current at that moment.
constexpr std::int64_t MAX_LEVEL = std::numeric_limits<std::int64_t>::max();
// Must name the same file that the tests pass to write_picture(), since it is compared with the
// path the game saves.
const QString PICTURE = QStringLiteral("res://image_packs/default/a.png");

class LevelFlowTest : public GameFixture {
protected:
    // Turns entries of any type into text, so an id kept as the number 1 and one kept as "1"
    // compare alike. Spelling is not normalised: "07" stays "07".
    QStringList completed() const {
        QStringList out;
        for (const auto& id : game_->completed_level_ids) out.append(id.toString());
        return out;
    }
    // A hidden label keeps its old text, so that text must not count as a message. isHidden() asks
    // about the label itself, whether or not its window is on the screen.
    QString message() const { return game_->message_label->isHidden() ? QString() : game_->message_label->text(); }
    // A file that cannot be opened gives empty text, so a missing save fails the comparison.
    QByteArray saved_text() const {
        QFile file(data_dir() + "/nookery_save.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    Json saved() const { return parse_json(saved_text()); }
};

TEST_F(LevelFlowTest, StartShowsTheFirstLevelWithItsMessage) {
    write_picture(resource_dir(), "image_packs/default/a.png");
    Main& game = start_game();
    EXPECT_EQ(game.current_level, 1);
    EXPECT_EQ(game.items_remaining, 24);
    EXPECT_EQ(game.level_label->text(), "Level 1");
    EXPECT_EQ(game.items_label->text(), QString::fromUtf8("Items: 24  \u2022  Streak: x0  \u2022  Score: 0"));
    EXPECT_EQ(message(), "Tap an exposed item, then tap its category bin.");
    EXPECT_DOUBLE_EQ(game.message_timer, 2.2);
    // The first save of a run without a file: the defaults and the packs active by default.
    EXPECT_EQ(saved_text(),
              "{\n"
              "\t\"active_pack_ids\": [\n\t\t\"default\"\n\t],\n"
              "\t\"best_streak\": 0,\n"
              "\t\"combo_score\": 0,\n"
              "\t\"completed_level_ids\": [],\n"
              "\t\"current_level\": 1,\n"
              "\t\"discovered_image_paths\": [],\n"
              "\t\"highest_level\": 1,\n"
              "\t\"level_penalty\": 0,\n"
              "\t\"saved_gallery_paths\": []\n"
              "}");
}

TEST_F(LevelFlowTest, ClearingALevelIsSavedWithEverythingItChanged) {
    write_picture(resource_dir(), "image_packs/default/a.png");
    Main& game = start_game();
    clear_level(game);
    // Without a streak above 0 the best_streak check below would also pass on a save that still
    // held the starting value.
    ASSERT_GT(game.best_streak, 0);
    const Json file = saved();
    // Clearing unlocks level 2 but does not move to it, so current_level stays 1 while
    // highest_level becomes 2.
    EXPECT_EQ(file["current_level"], 1);
    EXPECT_EQ(file["highest_level"], 2);
    EXPECT_EQ(file["completed_level_ids"], Json::parse(R"(["1"])"));
    EXPECT_EQ(file["discovered_image_paths"], Json::array({PICTURE.toStdString()}));
    EXPECT_EQ(file["best_streak"], game.best_streak);
    EXPECT_EQ(file["combo_score"], game.combo_score);
}

TEST_F(LevelFlowTest, ReopeningAClearedLevelIsSaved) {
    Main& game = start_game();
    // Level 1 counts as cleared without being played, which lets Next through and makes Previous
    // reopen it as completed.
    game.completed_level_ids = {QString("1")};
    game.highest_level = 2;
    game._on_next_pressed();
    // Proves that the file held 2 before going back, so the 1 found below was written by the
    // reopening and is not left over from the start.
    ASSERT_EQ(saved()["current_level"], 2);
    game._on_previous_pressed();
    ASSERT_TRUE(game.level_completed);
    EXPECT_EQ(saved()["current_level"], 1);
}

TEST_F(LevelFlowTest, ClearingRaisesHighestOnceAndRecordsOnce) {
    Main& game = start_game();
    clear_level(game);
    EXPECT_EQ(game.highest_level, 2);
    EXPECT_EQ(completed(), QStringList{"1"});

    game._on_next_pressed();  // level 2
    game._on_previous_pressed();
    EXPECT_TRUE(game.level_completed);  // level 1 reopens cleared
    // Restart ends the completed state of the board but keeps the id in the list, so the second
    // clearing meets a level that is already recorded.
    game._on_restart_pressed();
    EXPECT_FALSE(game.level_completed);
    clear_level(game);
    EXPECT_EQ(game.highest_level, 2);
    EXPECT_EQ(completed(), QStringList{"1"});
}

TEST_F(LevelFlowTest, NextOnAnUnfinishedLevelFollowsTheHighestLevel) {
    Main& game = start_game();
    // Level 1 is neither cleared nor below highest_level, so Next is refused and only a message
    // appears.
    game._on_next_pressed();
    EXPECT_EQ(game.current_level, 1);
    EXPECT_EQ(message(), "Finish this pantry first.");
    EXPECT_DOUBLE_EQ(game.message_timer, 1.4);

    // Level 1 is still not cleared; a highest level above the current one is enough for Next.
    game.highest_level = 3;
    game._on_next_pressed();
    EXPECT_EQ(game.current_level, 2);
    EXPECT_EQ(message(), "Tap an exposed item, then tap its category bin.");
}

TEST_F(LevelFlowTest, PrevAtLevelOneDoesNothing) {
    Main& game = start_game();
    // Hidden first, so that any message from the call below would show up.
    game.message_label->hide();
    // A copy taken before the call, to show that the board was not dealt again.
    const auto columns = game.pantry_columns;
    game._on_previous_pressed();
    EXPECT_EQ(game.current_level, 1);
    EXPECT_TRUE(game.message_label->isHidden());
    EXPECT_EQ(game.pantry_columns, columns);
}

TEST_F(LevelFlowTest, ReopenedClearedLevelShowsItsStateAndIgnoresTaps) {
    Main& game = start_game();
    // The leading zero is deliberate: "03" has to match level 3 by value. Level 2 is not in the
    // list, and Next passes it only because highest_level is 5.
    game.completed_level_ids = {QString("03")};
    game.highest_level = 5;
    game._on_next_pressed();
    game._on_next_pressed();
    ASSERT_EQ(game.current_level, 3);
    EXPECT_TRUE(game.level_completed);
    ASSERT_NE(game.complete_title_label, nullptr);
    EXPECT_EQ(game.complete_title_label->text(), "Already Organized");
    EXPECT_EQ(game.complete_body_label->text(), "Level 3 is complete.\nTap Restart to replay.");
    // The previous board stays but does not react.
    const std::int64_t shelf = game._count_pantry_items();
    game._on_pantry_item_pressed(0);
    EXPECT_EQ(game._count_pantry_items(), shelf);

    game._on_restart_pressed();
    EXPECT_FALSE(game.level_completed);
    EXPECT_EQ(game.current_level, 3);
    // Restart deals a full board for level 3, while the check below shows that its completed
    // record survives.
    EXPECT_EQ(game._count_pantry_items(), _level_item_count(3));
    EXPECT_TRUE(game._is_level_completed(3));
}

TEST_F(LevelFlowTest, NextFromCompletedStateRaisesHighestPastIt) {
    Main& game = start_game();
    game.completed_level_ids = {QString("1"), QString("2")};
    // Opens level 2 directly, without the check that Next makes.
    game._start_level(2);
    ASSERT_TRUE(game.level_completed);
    game._on_next_pressed();
    EXPECT_EQ(game.current_level, 3);
    EXPECT_EQ(game.highest_level, 3);
}

TEST_F(LevelFlowTest, CompletedEntriesOfEveryForm) {
    Main& game = make_game();
    struct Case {
        QVariant entry;
        std::int64_t level;
        bool completed;
    };
    const Case cases[] = {
        {QString("7"), 7, true},   {QString("07"), 7, true}, {qlonglong(7), 7, true},  {7.9, 7, true},
        {QString("7"), 70, false}, {QString("0"), 0, false}, {qlonglong(0), 0, false}, {QString("x"), 0, false},
    };
    // Entries count by their whole number: "07" and 7.9 both stand for level 7. Text that is no
    // number reads as 0, and level 0 is never completed, even when the list holds a 0.
    for (const Case& c : cases) {
        game.completed_level_ids = {c.entry};
        EXPECT_EQ(game._is_level_completed(c.level), c.completed)
            << c.entry.toString().toStdString() << " vs " << c.level;
    }
    // "07" already stands for 7, so marking 7 adds nothing and the size stays 1. Marking 8 then
    // appends the text "8".
    game.completed_level_ids = {QString("07")};
    game._mark_level_completed(7);
    EXPECT_EQ(game.completed_level_ids.size(), 1);
    game._mark_level_completed(8);
    EXPECT_EQ(game.completed_level_ids.last().toString(), "8");
    // Changes made to the list in place are seen at once.
    game.completed_level_ids[0] = QString("9");
    EXPECT_FALSE(game._is_level_completed(7));
    EXPECT_TRUE(game._is_level_completed(9));
    game.completed_level_ids.removeLast();
    EXPECT_FALSE(game._is_level_completed(8));
    // The removed text "8" comes back as a number, and the list is as long as it was before the
    // removal.
    game.completed_level_ids.append(qlonglong(8));
    EXPECT_TRUE(game._is_level_completed(8));
    game.completed_level_ids.clear();
    EXPECT_FALSE(game._is_level_completed(9));
}

TEST_F(LevelFlowTest, TheLargestLevelHasNothingAfterIt) {
    // Unsigned arithmetic: the sanitizer build flags the signed overflow this once was.
    EXPECT_EQ(level_seed(MAX_LEVEL), std::uint64_t(MAX_LEVEL) * 7919u + 104729u);
    // Worked out: 3 * 7919 + 104729 = 128486.
    EXPECT_EQ(level_seed(3), 3u * 7919u + 104729u);

    Main& game = start_game();
    game.highest_level = MAX_LEVEL;
    game._start_level(MAX_LEVEL);
    ASSERT_EQ(game.items_remaining, 115);
    // There is no level number above this one, so Next must leave both the level and its board
    // alone.
    game._on_next_pressed();  // unfinished
    EXPECT_EQ(game.current_level, MAX_LEVEL);
    EXPECT_EQ(game.items_remaining, 115);

    clear_level(game);
    // Clearing normally raises the highest level to the one after; here it has to stay at the
    // limit and not wrap round.
    EXPECT_EQ(game.highest_level, MAX_LEVEL);
    EXPECT_EQ(completed(), QStringList{"9223372036854775807"});
    EXPECT_EQ(saved()["highest_level"], MAX_LEVEL);
    game._on_next_pressed();  // completed
    EXPECT_EQ(game.current_level, MAX_LEVEL);
    EXPECT_EQ(game.highest_level, MAX_LEVEL);
    EXPECT_TRUE(game.level_completed);
    EXPECT_EQ(saved()["current_level"], MAX_LEVEL);
}

TEST_F(LevelFlowTest, SavedClearedLevelOpensCompletedAtStartUp) {
    // The list mixes the number 4 with the text "2", and both forms must load.
    write_text(data_dir(), "nookery_save.json",
               R"({"current_level": 4, "highest_level": 6, "completed_level_ids": [4, "2"]})");
    Main& game = start_game();
    EXPECT_EQ(game.current_level, 4);
    EXPECT_TRUE(game.level_completed);
    // No earlier board exists at start-up, so the shelves are empty, unlike a cleared level
    // reopened during play.
    EXPECT_EQ(game._count_pantry_items(), 0);  // no board generated
    EXPECT_EQ(game.complete_title_label->text(), "Already Organized");
}

TEST_F(LevelFlowTest, EveryLevelStartIsSaved) {
    Main& game = start_game();
    game.highest_level = 4;
    game._on_next_pressed();
    game._on_next_pressed();
    // Copied before the reset below, which destroys the game that the reference points to.
    MainSettings settings = game.settings;
    game_.reset();
    // A second game on the same settings sees only what the first one wrote to disk. The highest
    // level was set in memory alone, so the level starts must have saved it too.
    Main again(settings);
    again._load_progress();
    EXPECT_EQ(again.current_level, 3);
    EXPECT_EQ(again.highest_level, 4);
}

TEST_F(LevelFlowTest, CompletionPanelTextsAfterClearing) {
    Main& game = start_game();
    clear_level(game);
    EXPECT_EQ(game.complete_title_label->text(), "Nookery!");
    EXPECT_EQ(game.complete_body_label->text(), "Level 1 sorted.\nPenalty: 0\nEverything has a place.");
    EXPECT_FALSE(game.complete_panel->isHidden());
    game._on_next_pressed();
    EXPECT_TRUE(game.complete_panel->isHidden());
    EXPECT_EQ(game.current_level, 2);
}

}  // namespace
