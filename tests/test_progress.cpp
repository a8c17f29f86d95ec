// The progress save file: its exact form, and how leniently it is read.
#include "tests/TestSupport.h"

#include <limits>

#include <sys/stat.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "persistence/Json.h"
#include "persistence/Progress.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// Checks how a player's progress passes between memory, the save file and the cloud form. The
// fixture tests put bytes, a link, a FIFO or nothing at the save path, then either read it with
// loaded() or run the whole of start_game(), and look at the game's members or at what was written
// back. The ProgressForms tests need no game: they hand records and JSON straight to the
// conversion functions. The fixture holds one game at a time, so each loaded() call ends the game
// before it, and a reference to that one must not be used again.
constexpr std::int64_t MAX_LEVEL = std::numeric_limits<std::int64_t>::max();

// The lists close in step, so the text is valid JSON of 2 * depth bytes: depth 3 gives [[[]]].
QByteArray nested_lists(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

class ProgressTest : public GameFixture {
protected:
    QString save_path() const { return data_dir() + "/nookery_save.json"; }
    QString aside_path() const { return data_dir() + "/nookery_save.json.unreadable"; }
    QByteArray saved() const { return read_bytes(save_path()); }
    // A file that cannot be opened gives the same empty array as an empty file, so a comparison
    // with real content fails in either case instead of stopping the test here.
    static QByteArray read_bytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write_save(const QByteArray& text) { write_text(data_dir(), "nookery_save.json", text); }
    // Puts a new game in the place of the held one and only reads the progress: no interface is
    // built and no level is started here. Tests use it to see what the reader itself leaves in
    // memory, before start-up can save over the file.
    Main& loaded() {
        game_ = std::make_unique<Main>(settings());
        game_->_load_progress();
        return *game_;
    }
    // Every id is turned to text, so a number 2 and a text "2" look alike in the result. Tests
    // that care about the held type compare completed_level_ids itself.
    QStringList completed() const {
        QStringList out;
        for (const auto& id : game_->completed_level_ids) out.append(id.toString());
        return out;
    }
};

TEST_F(ProgressTest, WritesTheExactFileForm) {
    // Three pack folders go in, but the expected text lists two packs: c_off does not reach
    // active_pack_ids, and the folder starter_b is written as starter-b.
    write_picture(resource_dir(), "image_packs/default/a.png");
    write_picture(resource_dir(), "image_packs/starter_b/b.png");
    write_picture(resource_dir(), "image_packs/c_off/c.png");
    Main& game = make_game();
    // The scan has to come before the save: nothing else in this test sets the packs that
    // active_pack_ids is written from.
    game._scan_background_images();
    game.current_level = 12;
    game.highest_level = 13;
    game.completed_level_ids = {QString("3"), QString("12")};
    game.discovered_image_paths = {"res://image_packs/default/a.png"};
    // An empty list has a form of its own, [] on the member's line, while a filled one gets a line
    // for each element.
    game.saved_gallery_paths = {};
    game.best_streak = 4;
    game.combo_score = 27;
    game._save_progress();
    const QByteArray expected =
        "{\n"
        "\t\"active_pack_ids\": [\n\t\t\"default\",\n\t\t\"starter-b\"\n\t],\n"
        "\t\"best_streak\": 4,\n"
        "\t\"combo_score\": 27,\n"
        "\t\"completed_level_ids\": [\n\t\t\"3\",\n\t\t\"12\"\n\t],\n"
        "\t\"current_level\": 12,\n"
        "\t\"discovered_image_paths\": [\n\t\t\"res://image_packs/default/a.png\"\n\t],\n"
        "\t\"highest_level\": 13,\n"
        "\t\"level_penalty\": 0,\n"
        "\t\"saved_gallery_paths\": []\n"
        "}";
    // The whole file is compared byte for byte, which also fixes the order of the members, the
    // tabs and the end of the file right after the closing brace, without a newline.
    EXPECT_EQ(saved(), expected);
}

TEST_F(ProgressTest, WritesEveryKindOfHeldValueInTheExactFileForm) {
    // What memory can hold after a cloud load and long play, written as the file form writes it:
    // entries of any form as level numbers (repeats and zeros too), texts escaped only where JSON
    // must, other characters as UTF-8, integers at the edge of 64 bits.
    write_picture(resource_dir(), "image_packs/default/a.png");
    Main& game = make_game();
    game._scan_background_images();
    // The largest 64-bit integer has to come out digit for digit. A writer that went through a
    // double would round it to 9223372036854775808.
    game.current_level = std::numeric_limits<std::int64_t>::max();
    game.highest_level = std::numeric_limits<std::int64_t>::max();
    // These are written as "1", "2", "0", "2", "2", "0", "-4": 2.9 loses its fraction, and "x",
    // which is no number, becomes 0. Writing keeps the zeros and repeats; it is the file's reader
    // that drops them.
    game.completed_level_ids = {QString("1"), qlonglong(2), qlonglong(0), 2.9, QString("2"), QString("x"), -4};
    game.discovered_image_paths = {QString::fromUtf8("user://server_packs/caf\u00e9/\"q\" \\ \t\U0001F34E.png")};
    // Gallery paths are written as held, with the repeat and the empty text in their places.
    game.saved_gallery_paths = {"res://g.png", "res://g.png", ""};
    game.level_penalty = 0;
    game.best_streak = 11;
    game.combo_score = -3;
    game._save_progress();
    const QByteArray expected =
        "{\n"
        "\t\"active_pack_ids\": [\n\t\t\"default\"\n\t],\n"
        "\t\"best_streak\": 11,\n"
        "\t\"combo_score\": -3,\n"
        "\t\"completed_level_ids\": [\n\t\t\"1\",\n\t\t\"2\",\n\t\t\"0\",\n\t\t\"2\",\n\t\t\"2\",\n\t\t\"0\",\n"
        "\t\t\"-4\"\n\t],\n"
        "\t\"current_level\": 9223372036854775807,\n"
        "\t\"discovered_image_paths\": [\n"
        "\t\t\"user://server_packs/caf\xc3\xa9/\\\"q\\\" \\\\ \\t\xf0\x9f\x8d\x8e.png\"\n\t],\n"
        "\t\"highest_level\": 9223372036854775807,\n"
        "\t\"level_penalty\": 0,\n"
        "\t\"saved_gallery_paths\": [\n\t\t\"res://g.png\",\n\t\t\"res://g.png\",\n\t\t\"\"\n\t]\n"
        "}";
    EXPECT_EQ(saved(), expected);
}

TEST_F(ProgressTest, ReadingCases) {
    struct Case {
        const char* name;
        std::optional<QByteArray> file;  // none: no file
        // In the rows below both levels are at least 1 and the highest is not under the current
        // one: a file with 9 and 4 reads as 9 and 9, one with -3 and 2 as 1 and 2.
        std::int64_t current, highest;
        QStringList completed, packs, gallery, discovered;
    };
    const QString replacement = QString::fromUtf8("\uFFFD");
    // Completed ids become numbers before zeros and repeats are dropped: "03", " 4", "+5", 6.9,
    // "06", "x" give 3, 4, 5, 6, 6, 0 and leave 3, 4, 5, 6. In the 64-bit row 18446744073709551615
    // is held at the maximum, so the text 9223372036854775807 after it is a repeat, while -1
    // stays. Pack names are brought to one form first: "  Starter Fruits " and "starter_fruits"
    // are both starter-fruits. Gallery and discovered paths keep their repeats and spaces, and a
    // text where a list belongs gives an empty list.
    const Case cases[] = {
        {"missing file", std::nullopt, 1, 1, {}, {}, {}, {}},
        {"current alone", R"({"current_level": 7})", 7, 7, {}, {}, {}, {}},
        {"highest below current", R"({"current_level": 9, "highest_level": 4})", 9, 9, {}, {}, {}, {}},
        {"zero", R"({"current_level": 0})", 1, 1, {}, {}, {}, {}},
        {"negative", R"({"current_level": -3, "highest_level": 2})", 1, 2, {}, {}, {}, {}},
        {"real truncated", R"({"current_level": 3.9, "highest_level": "5"})", 3, 5, {}, {}, {}, {}},
        {"mixed completed", R"({"completed_level_ids": [1, "2", 2.0, "0", 0]})", 1, 1, {"1", "2"}, {}, {}, {}},
        {"completed texts read as numbers",
         R"({"completed_level_ids": ["03", " 4", "+5", 6.9, "06", "x"]})",
         1,
         1,
         {"3", "4", "5", "6"},
         {},
         {},
         {}},
        {"64-bit edges",
         R"({"current_level": 18446744073709551615,
                             "completed_level_ids": [18446744073709551615, "9223372036854775807", -1]})",
         MAX_LEVEL,
         MAX_LEVEL,
         {"9223372036854775807", "-1"},
         {},
         {},
         {}},
        {"mixed packs",
         R"({"active_pack_ids": ["  Starter Fruits ", "starter_fruits", "", "Default"]})",
         1,
         1,
         {},
         {"starter-fruits", "default"},
         {},
         {}},
        {"text instead of list", R"({"saved_gallery_paths": "res://x.png", "current_level": 2})", 2, 2, {}, {}, {}, {}},
        {"gallery kept as is",
         R"({"saved_gallery_paths": ["res://a.png", "res://a.png"]})",
         1,
         1,
         {},
         {},
         {"res://a.png", "res://a.png"},
         {}},
        {"discovered kept as is",
         R"({"discovered_image_paths": ["res://b.png", " res://a.png", "res://b.png", 3]})",
         1,
         1,
         {},
         {},
         {},
         {"res://b.png", " res://a.png", "res://b.png", "3"}},
        {"huge numbers and lone surrogates",
         R"({"current_level": 6, "highest_level": 1e400, "best_streak": -1e400,
             "saved_gallery_paths": ["res://a\ud83c.png"], "discovered_image_paths": ["\udc00", "\ud83c\udf4e"]})",
         6,
         MAX_LEVEL,
         {},
         {},
         {"res://a" + replacement + ".png"},
         {replacement, QString::fromUtf8("\U0001F34E")}},
        // Nested lists deep enough to overflow a recursive reader: the level and the rest survive,
        // and the nested element reads as an empty text.
        {"deeply nested member",
         R"({"current_level": 7, "saved_gallery_paths": )" + nested_lists(50'000) +
             R"(, "completed_level_ids": ["2"]})",
         7,
         7,
         {"2"},
         {},
         {""},
         {}},
        {"a JSON list", R"([{"current_level": 5}])", 1, 1, {}, {}, {}, {}},
        {"not JSON", "current_level = 5", 1, 1, {}, {}, {}, {}},
        {"truncated JSON", R"({"current_level": 5, "highest)", 1, 1, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row without a file must find none, wherever it stands in the table, so whatever the
        // row before left is removed first.
        QFile::remove(save_path());
        if (c.file) write_save(*c.file);
        // A new game for each row, so that a value the file leaves out shows its default and not
        // the row before.
        Main& game = loaded();
        EXPECT_EQ(game.current_level, c.current);
        EXPECT_EQ(game.highest_level, c.highest);
        EXPECT_EQ(completed(), c.completed);
        EXPECT_EQ(game.saved_active_pack_ids, c.packs);
        EXPECT_EQ(game.saved_gallery_paths, c.gallery);
        EXPECT_EQ(game.discovered_image_paths, c.discovered);
    }
}

// ---- One record, two forms ----

std::vector<std::string> keys_of(const Json& object) {
    // The keys are taken in the object's own iteration order, so the comparisons below check the
    // order of the members as well as their presence.
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Writes one record both ways. The cloud form adds level and updated_at, leaves out best_streak
// and combo_score, and holds the completed ids in another form; the other members must be equal.
TEST(ProgressForms, TheCloudFormIsTheFilesMembersWithItsOwnDifferences) {
    ProgressRecord record;
    // The two levels differ on purpose: the cloud's level member must follow the current level, 6,
    // and a mix-up with the highest, 9, would show.
    record.current_level = 6;
    record.highest_level = 9;
    record.active_pack_ids = {"default"};
    record.discovered_image_paths = {"res://a.png"};
    record.saved_gallery_paths = {"res://b.png"};
    // A text, an integer and a real. The file turns all three into level number texts, "1", "0",
    // "2", while the cloud form passes each on in the type it has here.
    record.completed_level_ids = {QString("1"), qlonglong(0), 2.0};
    record.best_streak = 4;
    record.combo_score = 30;
    const Json file = progress_json(record);
    const Json cloud = cloud_save_json(record, "2024-05-06T07:08:09");
    EXPECT_EQ(keys_of(file), (std::vector<std::string>{"active_pack_ids", "best_streak", "combo_score",
                                                       "completed_level_ids", "current_level", "discovered_image_paths",
                                                       "highest_level", "level_penalty", "saved_gallery_paths"}));
    EXPECT_EQ(keys_of(cloud), (std::vector<std::string>{"active_pack_ids", "completed_level_ids", "current_level",
                                                        "discovered_image_paths", "highest_level", "level",
                                                        "level_penalty", "saved_gallery_paths", "updated_at"}));
    // completed_level_ids is in both forms but not in this list, because its elements differ; the
    // last two checks cover it.
    for (const char* shared : {"active_pack_ids", "current_level", "discovered_image_paths", "highest_level",
                               "level_penalty", "saved_gallery_paths"})
        EXPECT_EQ(cloud[shared], file[shared]) << shared;
    EXPECT_EQ(cloud["level"], 6);
    EXPECT_EQ(cloud["updated_at"], "2024-05-06T07:08:09");
    EXPECT_EQ(file["completed_level_ids"], Json::parse(R"(["1", "0", "2"])"));
    EXPECT_EQ(cloud["completed_level_ids"], Json::parse(R"(["1", 0, 2.0])"));
}

TEST(ProgressForms, ACloudSaveIsReadOverTheProgressHeld) {
    // The members set here differ from a new game's, so one that fell back to its default instead
    // of the held value would be noticed.
    ProgressRecord held;
    held.current_level = 4;
    held.highest_level = 7;
    held.active_pack_ids = {" Held As Is "};  // the choice a save without packs leaves alone
    held.discovered_image_paths = {"res://held.png"};
    held.saved_gallery_paths = {"res://kept.png"};
    held.completed_level_ids = {QString("3")};
    // The completed ids are compared as a QVariantList and not as texts, because reading a cloud
    // save keeps the entries as they came, zeros and repeats included.
    struct Case {
        const char* save;
        std::int64_t current, highest;
        QStringList packs, discovered, gallery;
        QVariantList completed;
    };
    // A list that is absent leaves the held one, but a text or null in its place empties it. An
    // absent highest_level follows the current level just read: {} gives 4 and 4, not the held 7.
    // The level member counts when current_level is absent: 5 alone gives 5, but 8 beside a
    // current_level of 2 gives 2. Levels are not raised: -3 stays, and so does a highest of 1
    // below a current of 2. Pack names from the save are brought to one form, held ones are not.
    const Case cases[] = {
        {"{}", 4, 4, {" Held As Is "}, {"res://held.png"}, {"res://kept.png"}, {QString("3")}},
        {R"({"level": 5})", 5, 5, {" Held As Is "}, {"res://held.png"}, {"res://kept.png"}, {QString("3")}},
        {R"({"current_level": 2, "level": 8, "highest_level": 1})",
         2,
         1,
         {" Held As Is "},
         {"res://held.png"},
         {"res://kept.png"},
         {QString("3")}},
        {R"({"current_level": -3, "active_pack_ids": ["Starter Fruits", "starter_fruits", ""],
             "discovered_image_paths": "res://x.png", "saved_gallery_paths": null,
             "completed_level_ids": [1, 2.0, "2", 0]})",
         -3,
         -3,
         {"starter-fruits"},
         {},
         {},
         {qlonglong(1), 2.0, QString("2"), qlonglong(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save);
        const ProgressRecord read = read_cloud_save(parse_json(c.save), held);
        EXPECT_EQ(read.current_level, c.current);
        EXPECT_EQ(read.highest_level, c.highest);
        EXPECT_EQ(read.active_pack_ids, c.packs);
        EXPECT_EQ(read.discovered_image_paths, c.discovered);
        EXPECT_EQ(read.saved_gallery_paths, c.gallery);
        EXPECT_EQ(read.completed_level_ids, c.completed);
    }
    // The file's reader starts from the defaults and cleans what the cloud's keeps.
    const ProgressRecord file =
        read_progress_file(parse_json(R"({"level": 5, "completed_level_ids": [1, 2.0, "2", 0]})"));
    // The level member belongs to the cloud form. The file's reader passes over it, so the current
    // level stays at its default of 1.
    EXPECT_EQ(file.current_level, 1);
    // 2.0 and "2" are the same level and 0 is none, so two texts are left of the four entries.
    EXPECT_EQ(file.completed_level_ids, (QVariantList{QString("1"), QString("2")}));
}

TEST_F(ProgressTest, ADeeplyNestedFileStillStartsTheGame) {
    // This goes through start_game() and not loaded(), so the nested list must be survived by the
    // reading and also by the level start and the save that follow.
    write_save(R"({"current_level": 3, "highest_level": 4, "discovered_image_paths": [)" + nested_lists(100'000) +
               R"(, "res://x.png"]})");
    Main& game = start_game();
    EXPECT_EQ(game.current_level, 3);
    // The item count belongs to level 3, which shows that the level was really set up and not just
    // its number read.
    EXPECT_EQ(game.items_remaining, _level_item_count(3));
    // The nested list holds its place as an empty text, and the path after it is still read.
    EXPECT_EQ(game.discovered_image_paths, (QStringList{"", "res://x.png"}));
    // The save written at start-up carries the highest level from the file, so the file was taken
    // as readable and not replaced by a new player's progress.
    EXPECT_TRUE(saved().contains("\"highest_level\": 4"));
}

TEST_F(ProgressTest, CompletedIdsAreWrittenAsLevelNumbers) {
    Main& game = start_game();
    // Forms a cloud save can bring; in memory they stay as they came.
    const QVariantList held = {QString("07"),  7.9,         true, qulonglong(18446744073709551615ull),
                               QString(" 12"), qlonglong(3)};
    game.completed_level_ids = held;
    game._save_progress();
    const Json file = parse_json(saved());
    // Read in order: "07" and 7.9 are both 7, true is 1, the largest unsigned value is held at the
    // signed maximum, and " 12" loses its space. The second 7 stays, as writing does not drop
    // repeats.
    EXPECT_EQ(file["completed_level_ids"], Json::parse(R"(["7", "7", "1", "9223372036854775807", "12", "3"])"));
    // The conversion happens on the way out only: saving must leave the held list as it was.
    EXPECT_EQ(game.completed_level_ids, held);
}

TEST_F(ProgressTest, ALongListOfCompletedIdsKeepsItsOrderAndDropsRepeats) {
    // A long-time player's file: 60,000 levels, newest first, with repeats in other forms.
    constexpr int COUNT = 60'000;
    Json ids = Json::array();
    QStringList expected;
    // The size matters as much as the order. A reader that searched the ids kept so far for each
    // new one would make about 60,000 * 60,000 / 2 = 1.8 billion comparisons here.
    for (int level = COUNT; level >= 1; --level) {
        ids.push_back(std::to_string(level));
        expected.append(QString::number(level));
        // Adds a repeat right after its level: 5000 is followed by 5000.5, which reads as 5000. It
        // is not added to the expected list.
        if (level % 1000 == 0) ids.push_back(double(level) + 0.5);
        // The same with a leading zero: 999 is followed by "0999".
        if (level % 999 == 0) ids.push_back("0" + std::to_string(level));
    }
    // The highest level comes last and as a number, so a reader that sorted the ids, or took only
    // texts, would fail the comparison.
    ids.push_back(COUNT + 1);
    expected.append(QString::number(COUNT + 1));
    Json file = {{"current_level", 2}, {"completed_level_ids", ids}};
    write_save(QByteArray::fromStdString(file.dump()));

    Main& game = loaded();
    EXPECT_EQ(completed(), expected);
    EXPECT_TRUE(game._is_level_completed(COUNT + 1));
    EXPECT_FALSE(game._is_level_completed(COUNT + 2));
    // Level 999 is already in the list and must not be added again. Of the two calls for COUNT + 2
    // only the first may add, so the size grows by one, from 60,001 to 60,002.
    game._mark_level_completed(999);
    game._mark_level_completed(COUNT + 2);
    game._mark_level_completed(COUNT + 2);
    EXPECT_EQ(game.completed_level_ids.size(), expected.size() + 1);
    EXPECT_EQ(game.completed_level_ids.last().toString(), QString::number(COUNT + 2));
}

TEST_F(ProgressTest, UnreadableSavesAreKeptAsideOnce) {
    const QByteArray good = R"({"current_level": 12, "highest_level": 12, "completed_level_ids": ["1"]})";
    QByteArray flipped = good;
    // One changed byte, the first colon turned into a semicolon, is enough to make the whole text
    // invalid JSON.
    flipped[good.indexOf(':')] = ';';
    struct Case {
        const char* name;
        QByteArray text;
        // At -1 the text is written instead. Zero or more counts as a size, which is why the tests
        // below ask for c.size >= 0.
        qint64 size = -1;  // a sparse file of this size instead
    };
    const Case cases[] = {
        {"a flipped byte", flipped},
        {"a truncation", good.left(good.size() / 2)},
        {"not an object", "[12]"},
        {"larger than any save", {}, 64 * 1024 * 1024 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.size >= 0) {
            QFile big(save_path());
            ASSERT_TRUE(big.open(QIODevice::WriteOnly));
            // Growing the file by resize avoids writing 64 MiB; it ends one byte over that, at
            // 67,108,865 bytes.
            ASSERT_TRUE(big.resize(c.size));
        } else {
            write_save(c.text);
        }
        // The whole start-up is needed: the checks below expect both the copy aside and the fresh
        // save that start-up writes.
        Main& game = start_game();
        EXPECT_EQ(game.current_level, 1);
        // The copy aside is the unreadable file, replacing any earlier one; a fresh save stands.
        if (c.size >= 0)
            EXPECT_EQ(QFileInfo(aside_path()).size(), c.size);
        else
            EXPECT_EQ(read_bytes(aside_path()), c.text);
        EXPECT_TRUE(saved().contains("\"current_level\": 1"));
        // The game ends before the next case puts its file down, so no living game can write to
        // the save path in between.
        game_.reset();
    }
    // A readable file is read and leaves the copy aside alone.
    write_save(good);
    EXPECT_EQ(start_game().current_level, 12);
    // The last case was the oversized file, so its size still standing here shows that a good load
    // did not replace the copy.
    EXPECT_EQ(QFileInfo(aside_path()).size(), 64 * 1024 * 1024 + 1);
}

TEST_F(ProgressTest, ASavePathThatIsNoRegularFileIsNeitherReadNorMoved) {
    // A FIFO would block a plain open for ever: the game must start all the same.
    ASSERT_EQ(::mkfifo(QFile::encodeName(save_path()).constData(), 0600), 0);
    Main& game = start_game();
    EXPECT_EQ(game.current_level, 1);
    EXPECT_EQ(game.items_remaining, 24);
    struct stat info {};
    // lstat looks at the path itself and opens nothing, so the check cannot block on the FIFO and
    // would notice a link or a file put in its place.
    ASSERT_EQ(::lstat(QFile::encodeName(save_path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO stays where it was, unreplaced";
    EXPECT_FALSE(QFile::exists(aside_path()));
    game_.reset();

    // Links: to a FIFO, to an endless device, to a folder; only read, never saved through here.
    ASSERT_TRUE(QFile::rename(save_path(), data_dir() + "/fifo"));
    // Each target would hold up or fail a plain read in its own way: the FIFO waits for a writer,
    // /dev/zero never reaches an end, and a folder has no bytes to read.
    const QString targets[] = {data_dir() + "/fifo", QStringLiteral("/dev/zero"), data_dir()};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        // Removes the link from the round before, not what it points to, so the FIFO is still
        // there for the save check further down.
        QFile::remove(save_path());
        ASSERT_TRUE(QFile::link(target, save_path()));
        Main& again = loaded();
        EXPECT_EQ(again.current_level, 1);
        EXPECT_TRUE(QFileInfo(save_path()).isSymLink());
        EXPECT_FALSE(QFile::exists(aside_path()));
    }

    // A save is never written through a link to something that is no file either.
    QFile::remove(save_path());
    ASSERT_TRUE(QFile::link(data_dir() + "/fifo", save_path()));
    // Opening a FIFO for writing waits until someone reads from it, so a save that followed the
    // link would hang on this line.
    loaded()._save_progress();
    ASSERT_EQ(::lstat(QFile::encodeName(data_dir() + "/fifo").constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    // A link to a good save is followed.
    QFile::remove(save_path());
    write_text(data_dir(), "elsewhere.json", R"({"current_level": 5})");
    ASSERT_TRUE(QFile::link(data_dir() + "/elsewhere.json", save_path()));
    // Being a link is no reason to refuse a save; what counts is that a regular file stands at its
    // end.
    EXPECT_EQ(loaded().current_level, 5);
}

TEST_F(ProgressTest, StaleSaveLeftoversGoAtStartUp) {
    struct Case {
        const char* name;
        bool aged;  // last written two minutes ago
        bool kept;
    };
    // A leftover is one of the game's own file names, a dot and exactly six letters or digits, and
    // it must be old. The aged rows that stay each break one part: unreadable has ten letters, abc
    // three, .bak follows the six, Ab-dE9 holds a hyphen, and other_save.json is not a name of the
    // game's.
    const Case cases[] = {
        {"nookery_save.json.Ab3dE9", true, false},     {"nookery_save.json.q1w2e3", true, false},
        {"quillbay_account.json.ZZ0aa1", true, false}, {"quillbay_device_id.txt.x0X0x0", true, false},
        {"nookery_save.json.Zz9yX8", false, true},  // perhaps another copy's save in flight
        {"nookery_save.json.unreadable", true, true},  {"nookery_save.json.abc", true, true},
        {"nookery_save.json.Ab3dE9.bak", true, true},  {"nookery_save.json.Ab-dE9", true, true},
        {"other_save.json.Ab3dE9", true, true},
    };
    const QDateTime old = QDateTime::currentDateTime().addSecs(-120);
    for (const Case& c : cases) {
        write_text(data_dir(), c.name, "{}");
        QFile file(data_dir() + "/" + c.name);
        // Qt sets a file time only through an open file, and ReadWrite opens it without cutting
        // its content.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        if (c.aged) {
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    ASSERT_TRUE(QDir(data_dir()).mkdir("nookery_save.json.Qq1Ww2"));

    start_game();
    for (const Case& c : cases) EXPECT_EQ(QFile::exists(data_dir() + "/" + c.name), c.kept) << c.name;
    EXPECT_TRUE(QFileInfo(data_dir() + "/nookery_save.json.Qq1Ww2").isDir());
}

TEST_F(ProgressTest, UnknownMembersVanishAtTheNextSave) {
    write_save(R"({"current_level": 2, "secret_extra": {"x": 1}, "zzz": [1]})");
    // loaded() only reads, so the interface, the scan and the level start follow by hand. Nothing
    // here calls _save_progress() itself; the file is written again along the way.
    Main& game = loaded();
    game._build_ui();
    game._scan_background_images();
    game._start_level(game.current_level);
    const QByteArray text = saved();
    EXPECT_FALSE(text.contains("secret_extra"));
    EXPECT_FALSE(text.contains("zzz"));
    EXPECT_TRUE(text.contains("\"current_level\": 2"));
}

TEST_F(ProgressTest, AFileThatCannotBeWrittenIsSkipped) {
    // A folder standing where the file should be: no write can replace it, whoever runs this.
    ASSERT_TRUE(QDir(data_dir()).mkdir("nookery_save.json"));
    Main& game = start_game();
    // A restart with the save path still blocked: it must deal the board again, whatever becomes
    // of saving.
    game._on_restart_pressed();
    EXPECT_EQ(game._count_pantry_items(), 24);  // play goes on
    EXPECT_TRUE(QFileInfo(data_dir() + "/nookery_save.json").isDir());
    // The folder matches the name pattern too, but only files are asked for, so an empty list
    // means that no temporary file was left beside it.
    EXPECT_EQ(QDir(data_dir()).entryList({"nookery_save.json*"}, QDir::Files | QDir::Hidden), QStringList{})
        << "no temporary file left behind";
}

TEST_F(ProgressTest, ASaveSurvivesARoundTrip) {
    Main& game = start_game();
    game.completed_level_ids = {QString("1"), qlonglong(4)};
    game.highest_level = 5;
    // A character beyond 16 bits is a surrogate pair in a QString and four UTF-8 bytes in the
    // file, so it tests the conversion in both directions.
    game.saved_gallery_paths = {QString::fromUcs4(U"res://image_packs/default/\U0001F34E.png")};
    game._save_progress();
    // The second game takes the first one's place, so what it holds can only have come from the
    // file. The reference game is dead from here on.
    Main& again = loaded();
    EXPECT_EQ(again.highest_level, 5);
    EXPECT_EQ(completed(), (QStringList{"1", "4"}));
    EXPECT_EQ(again.saved_gallery_paths, (QStringList{QString::fromUcs4(U"res://image_packs/default/\U0001F34E.png")}));
}

}  // namespace
