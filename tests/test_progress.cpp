// The progress save file: its exact form, and how leniently it is read.
#include "tests/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace nookery;
using namespace nookery::testing;

namespace {

class ProgressTest : public GameFixture {
protected:
    QByteArray saved() const {
        QFile file(data_dir() + "/nookery_save.json");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void write_save(const QByteArray& text) { write_text(data_dir(), "nookery_save.json", text); }
    Main& loaded() {
        game_ = std::make_unique<Main>(settings());
        game_->_load_progress();
        return *game_;
    }
    QStringList completed() const {
        QStringList out;
        for (const auto& id : game_->completed_level_ids) out.append(id.toString());
        return out;
    }
};

TEST_F(ProgressTest, WritesTheExactFileForm) {
    write_picture(resource_dir(), "image_packs/default/a.png");
    write_picture(resource_dir(), "image_packs/starter_b/b.png");
    write_picture(resource_dir(), "image_packs/c_off/c.png");
    Main& game = make_game();
    game._scan_background_images();
    game.current_level = 12;
    game.highest_level = 13;
    game.completed_level_ids = {QString("3"), QString("12")};
    game.discovered_image_paths = {"res://image_packs/default/a.png"};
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
    EXPECT_EQ(saved(), expected);
}

TEST_F(ProgressTest, ReadingCases) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        std::int64_t current, highest;
        QStringList completed, packs, gallery;
    };
    const Case cases[] = {
        {"missing file", nullptr, 1, 1, {}, {}, {}},
        {"current alone", R"({"current_level": 7})", 7, 7, {}, {}, {}},
        {"highest below current", R"({"current_level": 9, "highest_level": 4})", 9, 9, {}, {}, {}},
        {"zero", R"({"current_level": 0})", 1, 1, {}, {}, {}},
        {"negative", R"({"current_level": -3, "highest_level": 2})", 1, 2, {}, {}, {}},
        {"real truncated", R"({"current_level": 3.9, "highest_level": "5"})", 3, 5, {}, {}, {}},
        {"mixed completed", R"({"completed_level_ids": [1, "2", 2.0, "0", 0]})", 1, 1, {"1", "2"}, {}, {}},
        {"mixed packs", R"({"active_pack_ids": ["  Starter Fruits ", "starter_fruits", "", "Default"]})", 1, 1, {},
         {"starter-fruits", "default"}, {}},
        {"text instead of list", R"({"saved_gallery_paths": "res://x.png", "current_level": 2})", 2, 2, {}, {}, {}},
        {"gallery kept as is", R"({"saved_gallery_paths": ["res://a.png", "res://a.png"]})", 1, 1, {}, {},
         {"res://a.png", "res://a.png"}},
        {"a JSON list", R"([{"current_level": 5}])", 1, 1, {}, {}, {}},
        {"not JSON", "current_level = 5", 1, 1, {}, {}, {}},
        {"truncated JSON", R"({"current_level": 5, "highest)", 1, 1, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(data_dir() + "/nookery_save.json");
        if (c.file) write_save(c.file);
        Main& game = loaded();
        EXPECT_EQ(game.current_level, c.current);
        EXPECT_EQ(game.highest_level, c.highest);
        EXPECT_EQ(completed(), c.completed);
        EXPECT_EQ(game.saved_active_pack_ids, c.packs);
        EXPECT_EQ(game.saved_gallery_paths, c.gallery);
    }
}

TEST_F(ProgressTest, UnknownMembersVanishAtTheNextSave) {
    write_save(R"({"current_level": 2, "secret_extra": {"x": 1}, "zzz": [1]})");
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
    game._on_restart_pressed();
    EXPECT_EQ(game._count_pantry_items(), 24);  // play goes on
    EXPECT_TRUE(QFileInfo(data_dir() + "/nookery_save.json").isDir());
    EXPECT_EQ(QDir(data_dir()).entryList(QDir::Files | QDir::Hidden), QStringList{}) << "no temporary file left behind";
}

TEST_F(ProgressTest, ASaveSurvivesARoundTrip) {
    Main& game = start_game();
    game.completed_level_ids = {QString("1"), qlonglong(4)};
    game.highest_level = 5;
    game.saved_gallery_paths = {QString::fromUcs4(U"res://image_packs/default/\U0001F34E.png")};
    game._save_progress();
    Main& again = loaded();
    EXPECT_EQ(again.highest_level, 5);
    EXPECT_EQ(completed(), (QStringList{"1", "4"}));
    EXPECT_EQ(again.saved_gallery_paths, (QStringList{QString::fromUcs4(U"res://image_packs/default/\U0001F34E.png")}));
}

}  // namespace
