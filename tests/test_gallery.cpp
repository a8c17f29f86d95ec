// The Packs menu, discovery, Save Image and the Gallery menu.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "packs/Thumbnails.h"
#include "persistence/Json.h"
#include "tests/TestSupport.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// Drives the Packs menu, Save Image, discovery and the Gallery menu through the game's own
// handlers and buttons, then compares the rows, messages, path lists and save file they leave. The
// fixtures write small packs into the resource folder, build a Main and usually open a menu, whose
// rows are read back through list_entries(). Entry 0 is the introduction, so packs start at entry
// 1; the gallery has a line of counts at entry 1, so pictures start at entry 2. Large pictures are
// decoded by workers, and a test must call wait_until_idle() before it looks at their thumbnails.
// Calling make_game() again within a test stands for a later run that finds the earlier files on
// disk.
const QString PICTURE_A = QStringLiteral("res://image_packs/default/a.png");
const QString PICTURE_B = QStringLiteral("res://image_packs/beach/b.png");

// Each entry as its texts: labels first, then buttons, joined by " | ".
QStringList entry_lines(const Main& game) {
    QStringList lines;
    for (QWidget* entry : list_entries(game)) {
        QStringList parts;
        // findChildren() looks only at descendants, so an entry that is itself a label, such as
        // the introduction, has to add its own text here.
        if (auto* label = qobject_cast<QLabel*>(entry)) parts << label->text();
        for (QLabel* label : entry->findChildren<QLabel*>()) parts << label->text();
        for (QPushButton* button : entry->findChildren<QPushButton*>()) parts << button->text();
        lines << parts.join(" | ");
    }
    return lines;
}

// Finds a button by its exact text, so a row whose label has changed gives nullptr, as do an entry
// past the end and a gallery row whose pieces are not built.
QPushButton* button_in_entry(const Main& game, int entry, const QString& text) {
    const QList<QWidget*> entries = list_entries(game);
    if (entry >= entries.size()) return nullptr;
    for (QPushButton* button : entries[entry]->findChildren<QPushButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// Adds a view of the save file to the game fixture, so that a test can tell what was written to
// disk from what is only in memory.
class SavedFixture : public GameFixture {
protected:
    QString save_file() const { return data_dir() + "/nookery_save.json"; }
    QVariantMap read_save() const {
        QFile file(save_file());
        // A missing file reads as an empty map, so looking up a key in it gives an empty value and
        // the comparison fails without a crash.
        if (!file.open(QIODevice::ReadOnly)) return {};
        return json_to_variant(parse_json(file.readAll())).toMap();
    }
    QStringList saved_active_ids() const {
        // The marker keeps "nothing was saved" apart from "an empty list was saved", which would
        // otherwise both read as an empty list.
        if (!QFile::exists(save_file())) return {"(no file)"};
        return read_save().value("active_pack_ids").toStringList();
    }
};

class PacksTest : public SavedFixture {
protected:
    // The default pack with one picture, "beach" with one, and "plain" with none.
    Main& game_with_packs() {
        write_picture(resource_dir(), "image_packs/default/a.png");
        write_picture(resource_dir(), "image_packs/beach/b.png");
        // A folder with only a text file still counts as a pack, with 0 images. That gives the
        // tests a pack that can be active without supplying a picture.
        write_text(resource_dir(), "image_packs/plain/notes.txt", "no pictures here");
        Main& game = make_game();
        // The scan has to come before a background is applied, since the level's picture is chosen
        // from the packs it finds.
        game._scan_background_images();
        // Level 2 tells the sets of packs apart: with default and beach active it gets the second
        // picture by path, default/a.png, and with beach alone it gets beach/b.png.
        game.current_level = 2;
        game._apply_level_background(game.current_level);
        return game;
    }
};

TEST_F(PacksTest, PacksMenuListsEveryPackWithItsStateAndSwitch) {
    Main& game = game_with_packs();
    game._on_packs_pressed();
    EXPECT_TRUE(game.content_menu_panel->isVisible());
    EXPECT_EQ(game.content_menu_title->text(), "Image Packs");
    // With no choice made by the player, only the default pack is active, and each button offers
    // the opposite of its pack's state.
    EXPECT_EQ(
        entry_lines(game),
        (QStringList{"Active packs decide which pantry reveal images appear behind levels. Bundled starter "
                     "packs work offline.",
                     "Default Pack\n1 images \u2022 Active | Deactivate", "Beach\n1 images \u2022 Inactive | Activate",
                     "Plain\n0 images \u2022 Inactive | Activate"}));
}

// A run of presses on pack rows, each checked against the packs' flags, the player's choice,
// the picture dealt to level 2, the message and the rebuilt rows.
TEST_F(PacksTest, SwitchingPacksFollowsTheRules) {
    // One press and what must hold after it. "active" lists the packs in use, which is also what
    // the save file must contain after a switch. "saved" is the player's own choice, which leaves
    // the default pack out: with default and beach both in use it is just beach, and it stays
    // beach when default is switched off.
    struct Step {
        const char* what;
        QString pressed;
        QString message;  // empty: no message
        QStringList active;
        QStringList saved;
        QString level_picture;
        QStringList rows;
    };
    const QString refused = QStringLiteral("Keep at least one pack active.");
    // The steps of a run build on each other, while each run starts from a new game. The second
    // run covers the case where the only other active pack is empty: switching default off would
    // leave no picture to deal, so it ends up active again, without a message.
    const std::vector<std::vector<Step>> runs = {
        {
            {"the last active pack is refused",
             "default",
             refused,
             {"default"},
             {},
             PICTURE_A,
             {"Default Pack\n1 images \u2022 Active | Deactivate", "Beach\n1 images \u2022 Inactive | Activate",
              "Plain\n0 images \u2022 Inactive | Activate"}},
            // Sorted by path, beach/b.png comes first, so level 2 keeps default/a.png.
            {"a second pack comes in",
             "beach",
             "",
             {"default", "beach"},
             {"beach"},
             PICTURE_A,
             {"Default Pack\n1 images \u2022 Active | Deactivate", "Beach\n1 images \u2022 Active | Deactivate",
              "Plain\n0 images \u2022 Inactive | Activate"}},
            {"the default pack may go while another is active",
             "default",
             "",
             {"beach"},
             {"beach"},
             PICTURE_B,
             {"Default Pack\n1 images \u2022 Inactive | Activate", "Beach\n1 images \u2022 Active | Deactivate",
              "Plain\n0 images \u2022 Inactive | Activate"}},
            {"now beach is the last one",
             "beach",
             refused,
             {"beach"},
             {"beach"},
             PICTURE_B,
             {"Default Pack\n1 images \u2022 Inactive | Activate", "Beach\n1 images \u2022 Active | Deactivate",
              "Plain\n0 images \u2022 Inactive | Activate"}},
        },
        {
            {"an empty pack comes in",
             "plain",
             "",
             {"default", "plain"},
             {"plain"},
             PICTURE_A,
             {"Default Pack\n1 images \u2022 Active | Deactivate", "Beach\n1 images \u2022 Inactive | Activate",
              "Plain\n0 images \u2022 Active | Deactivate"}},
            {"the default pack comes back when the others are empty",
             "default",
             "",
             {"default", "plain"},
             {"plain"},
             PICTURE_A,
             {"Default Pack\n1 images \u2022 Active | Deactivate", "Beach\n1 images \u2022 Inactive | Activate",
              "Plain\n0 images \u2022 Active | Deactivate"}},
        },
    };
    for (const auto& run : runs) {
        Main& game = game_with_packs();
        game._show_packs_menu();
        for (const Step& step : run) {
            SCOPED_TRACE(step.what);
            // The message of the step before is cleared first, or a refusal two steps in a row
            // would pass on the old text and timer.
            game.message_label->hide();
            game.message_timer = 0;
            // The widgets themselves are remembered, not their texts, so the checks below can tell
            // a rebuilt list from an untouched one even where the rows read the same.
            const QList<QWidget*> before = list_entries(game);
            // Row 0 is the introduction, so pack i stands in row i + 1, and 0 is left to mean that
            // no pack has the wanted id; the ASSERT below stops the test in that case.
            int row = 0;
            for (int i = 0; i < game.image_packs.size(); ++i)
                if (game.image_packs[i].id == step.pressed) row = i + 1;
            ASSERT_GT(row, 0);
            // The button is looked up by the label that the pack's present state calls for, so a
            // row with an outdated label fails here before anything is pressed.
            QPushButton* toggle =
                button_in_entry(game, row, game.image_packs[row - 1].active ? "Deactivate" : "Activate");
            ASSERT_NE(toggle, nullptr);
            // With the old save gone, a file found after the click can only have been written by
            // that click.
            QFile::remove(save_file());
            toggle->click();
            // A switch is saved with the packs now active; a refusal saves nothing.
            EXPECT_EQ(saved_active_ids(), step.message.isEmpty() ? step.active : QStringList{"(no file)"});

            EXPECT_EQ(game._current_active_pack_ids(), step.active);
            EXPECT_EQ(game.saved_active_pack_ids, step.saved);
            EXPECT_EQ(game.current_level_image_path, step.level_picture);
            // The introduction is the same in all steps, so it is cut off and only the pack rows
            // are compared.
            EXPECT_EQ(entry_lines(game).mid(1), step.rows);
            if (step.message.isEmpty()) {
                EXPECT_FALSE(game.message_label->isVisible());
                EXPECT_NE(list_entries(game), before);  // rebuilt
            } else {
                EXPECT_TRUE(game.message_label->isVisible());
                EXPECT_EQ(game.message_label->text(), step.message);
                // The click runs its handler directly and nothing ticks before this check, so the
                // timer still holds its full starting value.
                EXPECT_DOUBLE_EQ(game.message_timer, 1.4);
                EXPECT_EQ(list_entries(game), before);  // left as it was
            }
        }
    }
}

TEST_F(PacksTest, ARowPressedAfterItsPackVanishedDoesNothing) {
    Main& game = game_with_packs();
    game._show_packs_menu();
    // Row 2 is beach, after the introduction and the default pack. The button is fetched while the
    // pack exists and pressed after it has gone.
    QPushButton* activate_beach = button_in_entry(game, 2, "Activate");
    ASSERT_NE(activate_beach, nullptr);

    ASSERT_TRUE(QDir(resource_dir() + "/image_packs/beach").removeRecursively());
    // The rescan drops the pack's record but leaves the open menu's rows as they are, which is how
    // a button can outlive its pack.
    game._scan_background_images();
    ASSERT_EQ(game._get_pack("beach"), nullptr);
    // Taken after the rescan, so any difference at the end comes from the press alone.
    const QList<QWidget*> rows = list_entries(game);
    activate_beach->click();

    EXPECT_TRUE(game.saved_active_pack_ids.isEmpty());
    EXPECT_EQ(game._current_active_pack_ids(), QStringList{"default"});
    EXPECT_FALSE(game.message_label->isVisible());
    EXPECT_EQ(list_entries(game), rows);
}

TEST_F(PacksTest, ARowActsOnThePackThatHasItsIdNow) {
    Main& game = game_with_packs();
    game._show_packs_menu();
    QPushButton* activate_beach = button_in_entry(game, 2, "Activate");
    ASSERT_NE(activate_beach, nullptr);
    // A rescan replaces every record; the row still finds "beach" by its id.
    game._scan_background_images();
    activate_beach->click();
    // The pack is looked up again because the flag must be set on the record that the rescan made,
    // not on the one the row was built from.
    EXPECT_TRUE(game._get_pack("beach")->active);
    EXPECT_EQ(game.saved_active_pack_ids, QStringList{"beach"});
}

// ---- Discovery and Save Image ----

class SaveImageTest : public GameFixture {
protected:
    Main& game_on_level(std::int64_t level) {
        write_picture(resource_dir(), "image_packs/default/a.png");
        // The scan goes by the file's name, so this file is dealt to levels like a real picture
        // although it cannot be decoded.
        write_text(resource_dir(), "image_packs/default/broken.png", "not a picture");
        Main& game = make_game();
        game._scan_background_images();
        // The completion panel's buttons, when that panel is not built yet.
        if (!game.save_image_button) game.save_image_button = _make_button("Save Image", game.root_control);
        if (!game.view_image_button) game.view_image_button = _make_button("View Image", game.root_control);
        game.current_level = level;
        // With a.png and broken.png found, level 1 gets a.png, the first by path. Tests that need
        // another picture set the path themselves afterwards.
        game._apply_level_background(level);
        return game;
    }
    // Compares the whole message state. The exact time holds only straight after the handler,
    // before a tick has shortened it.
    static void expect_message(const Main& game, const QString& text, double seconds) {
        EXPECT_TRUE(game.message_label->isVisible());
        EXPECT_EQ(game.message_label->text(), text);
        EXPECT_DOUBLE_EQ(game.message_timer, seconds);
    }
};

TEST_F(SaveImageTest, SaveImageStatesAndRefusals) {
    struct Case {
        const char* what;
        QString level_picture;  // "none" for a level without a picture
        int others_saved;       // pictures in the gallery before, apart from this level's
        bool this_one_saved;    // this level's picture is in the gallery before
        QString label_before;
        bool enabled_before;
        QString message;
        double seconds;
        int saved_after;
        QString label_after;
        bool enabled_after;
    };
    const QString a = QStringLiteral("res://image_packs/default/a.png");
    const QString broken = QStringLiteral("res://image_packs/default/broken.png");
    // The numbers add up as others plus this one: 2 others and this picture make "Saved (3/9999)",
    // and pressing again keeps 3. At 9999 others the button stays enabled, so that the player can
    // press it and be told why nothing is saved. The last case shows that saving records a path
    // and does not depend on the picture being readable.
    const Case cases[] = {
        {"no picture", "none", 0, false, "No Image", false, "No level image to save.", 1.3, 0, "No Image", false},
        {"first save", a, 0, false, "Save Image (0/9999)", true, "Image saved to gallery.", 1.5, 1, "Saved (1/9999)",
         false},
        {"already saved, the label stale", a, 2, true, "Saved (3/9999)", false, "Already saved in gallery.", 1.3, 3,
         "Saved (3/9999)", false},
        {"gallery full", a, 9999, false, "Save Image (9999/9999)", true,
         "Gallery is full (9999/9999). Remove an image first.", 2.0, 9999, "Save Image (9999/9999)", true},
        {"a picture that does not decode is saved all the same", broken, 0, false, "Save Image (0/9999)", true,
         "Image saved to gallery.", 1.5, 1, "Saved (1/9999)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Main& game = game_on_level(1);
        if (c.level_picture == "none") {
            // An empty path is how the game marks a level without a picture; it replaces the one
            // that game_on_level() has just dealt.
            game.current_level_image_path.clear();
        } else {
            game.current_level_image_path = c.level_picture;
        }
        // These paths name files that do not exist. The limit counts list entries, so 9999 of them
        // fill the gallery without a single picture on disk.
        for (int i = 0; i < c.others_saved; ++i)
            game.saved_gallery_paths.append(QStringLiteral("res://image_packs/old/%1.png").arg(i));
        if (c.this_one_saved) game.saved_gallery_paths.append(c.level_picture);
        // The lists were changed behind the game's back, so both buttons have to be refreshed
        // before their labels mean anything.
        game._update_save_image_button();
        game._update_view_image_button();
        EXPECT_EQ(game.save_image_button->text(), c.label_before);
        EXPECT_EQ(game.save_image_button->isEnabled(), c.enabled_before);
        EXPECT_EQ(game.view_image_button->isEnabled(), c.level_picture != "none");

        // The handler is called directly because click() does nothing on a disabled button, and
        // several of these cases start with one.
        game._on_save_current_image_pressed();
        expect_message(game, c.message, c.seconds);
        EXPECT_EQ(game.saved_gallery_paths.size(), c.saved_after);
        EXPECT_EQ(game.save_image_button->text(), c.label_after);
        EXPECT_EQ(game.save_image_button->isEnabled(), c.enabled_after);
        // Every press with a picture records it as discovered, even a refused one.
        EXPECT_EQ(game.discovered_image_paths,
                  c.level_picture == "none" ? QStringList{} : QStringList{c.level_picture});
    }
}

TEST_F(SaveImageTest, TwoLevelsSharingAPictureCountItOnce) {
    Main& game = game_on_level(1);
    // broken.png and a.png are dealt in turn: levels 1 and 3 share a.png.
    const QString first = game.current_level_image_path;
    // Discovery is recorded twice for each level, here and again by the save handler, so the test
    // covers repeats within a level as well as between levels.
    game._mark_current_image_discovered();
    game._on_save_current_image_pressed();
    // Two pictures are dealt in turn, so level 3 comes round to the first again: (3 - 1) % 2 = 0,
    // the same position as level 1.
    game.current_level = 3;
    game._apply_level_background(3);
    ASSERT_EQ(game.current_level_image_path, first);
    game._mark_current_image_discovered();
    game._on_save_current_image_pressed();
    EXPECT_EQ(game.discovered_image_paths, QStringList{first});
    EXPECT_EQ(game.saved_gallery_paths, QStringList{first});

    // Without a picture there is no path to record; an empty one must not enter the list.
    game.current_level_image_path.clear();
    game._mark_current_image_discovered();
    EXPECT_EQ(game.discovered_image_paths.size(), 1);
}

TEST_F(SaveImageTest, ViewImageOpensTheLevelPictureOrSaysThereIsNone) {
    Main& game = game_on_level(1);  // a.png
    game._on_view_current_image_pressed();
    EXPECT_TRUE(game.image_preview_panel->isVisible());
    EXPECT_EQ(game.image_preview_label->text(), "a.png");
    // The preview is closed first, so that finding it hidden after the second press means that the
    // press did not open it.
    game._close_image_preview();

    game.current_level_image_path.clear();
    game._on_view_current_image_pressed();
    EXPECT_FALSE(game.image_preview_panel->isVisible());
    expect_message(game, "No level image to view.", 1.4);
}

// ---- Discovery ----

class DiscoveryTest : public SavedFixture {
protected:
    // Taps front items until the level is cleared, as a player would.
    static void clear_level(Main& game) {
        // The limit of 1000 rounds turns a level that cannot be cleared into a failed assertion
        // and not an endless loop. Completion is checked before each tap, so no tap lands on a
        // level that is already finished.
        for (int taps = 0; taps < 1000 && !game.level_completed; ++taps)
            for (std::int64_t c = 0; c < game.pantry_columns.size() && !game.level_completed; ++c)
                game._on_pantry_item_pressed(c);
        // A failed ASSERT returns from this helper only, not from the test that called it, so the
        // caller's own checks still run.
        ASSERT_TRUE(game.level_completed);
    }
};

TEST_F(DiscoveryTest, ClearingALevelDiscoversItsPictureAndSavesItReopeningDoesNot) {
    write_picture(resource_dir(), "image_packs/default/1.png");
    write_picture(resource_dir(), "image_packs/default/2.png");
    // Both pictures must be on disk before the game starts, because level 1 is given its picture
    // at the start.
    Main& game = start_game();
    ASSERT_EQ(game.current_level_image_path, "res://image_packs/default/1.png");
    EXPECT_TRUE(game.discovered_image_paths.isEmpty()) << "starting a level discovers nothing";

    clear_level(game);
    EXPECT_EQ(game.discovered_image_paths, QStringList{"res://image_packs/default/1.png"});
    // The save file is checked besides the list in memory: clearing a level must write the
    // discovery without waiting for another action.
    EXPECT_EQ(read_save().value("discovered_image_paths").toStringList(),
              QStringList{"res://image_packs/default/1.png"});

    // Level 2 is opened and left unfinished; reopening cleared level 1 discovers nothing more.
    game._on_next_pressed();
    ASSERT_EQ(game.current_level_image_path, "res://image_packs/default/2.png");
    game._on_previous_pressed();
    // This title shows that the game really went back to the cleared level's completion screen.
    // Without that check, an unchanged list could simply mean that level 1 was never reopened.
    ASSERT_EQ(game.complete_title_label->text(), "Already Organized");
    EXPECT_EQ(game.discovered_image_paths, QStringList{"res://image_packs/default/1.png"});
    EXPECT_EQ(read_save().value("discovered_image_paths").toStringList(),
              QStringList{"res://image_packs/default/1.png"});
}

// ---- The Gallery menu ----

class GalleryTest : public SavedFixture {
protected:
    Main& game_with_gallery(const QStringList& saved, const QStringList& discovered) {
        // Four times as wide as high, so a thumbnail that was stretched or cropped to its frame
        // would show in its proportions. It is the only picture written here; any other path a
        // test passes in has no file.
        write_picture(resource_dir(), "image_packs/default/wide.png", {400, 100}, Qt::darkGreen);
        Main& game = make_game();
        // The lists are filled in directly, without clearing levels, and must be set before the
        // menu opens, because its rows are built from them at that moment.
        game.saved_gallery_paths = saved;
        game.discovered_image_paths = discovered;
        game._on_gallery_pressed();
        return game;
    }
};

const QString WIDE = QStringLiteral("res://image_packs/default/wide.png");
const QString GONE = QStringLiteral("res://image_packs/default/gone.png");
const QString GALLERY_INFO =
    QStringLiteral("Unlocked images are discovered when you clear levels. Save your favorites into gallery slots.");
const QString EMPTY_GALLERY =
    QStringLiteral("No saved images yet. Clear a level, then tap Save Image on the completion screen.");

TEST_F(GalleryTest, GalleryListsSavedPicturesInOrderWithThumbnails) {
    // Two saved and three discovered paths give different counts, so the line "Saved 2 ...
    // Discovered 3" cannot pass with the two mixed up. Paths are counted whether or not their
    // files exist.
    Main& game = game_with_gallery({WIDE, GONE}, {WIDE, GONE, "res://image_packs/default/x.png"});
    EXPECT_EQ(game.content_menu_title->text(), "Gallery");
    EXPECT_EQ(entry_lines(game),
              (QStringList{GALLERY_INFO, QStringLiteral("Saved 2 / 9999 slots \u2022 Discovered 3 images"),
                           "wide.png\nTap thumbnail or View to enlarge. | View | Remove",
                           "gone.png\nTap thumbnail or View to enlarge. | View | Remove"}));

    const QList<QWidget*> entries = list_entries(game);
    auto thumbnail_of = [](QWidget* row) { return row->findChild<PictureView*>(); };
    PictureView* wide = thumbnail_of(entries[2]);
    PictureView* gone = thumbnail_of(entries[3]);
    ASSERT_NE(wide, nullptr);
    ASSERT_NE(gone, nullptr);
    // Decoded small, aspect ratio kept, and fitted inside its frame.
    const QSize decoded = wide->image().size();
    EXPECT_LE(decoded.width(), wide->width());
    EXPECT_LE(decoded.height(), wide->height());
    // The tolerance allows for whole pixels. A thumbnail 90 wide would be 22.5 high, rounded to
    // 23, and 90 / 23 = 3.91 is still close enough to 4.
    EXPECT_NEAR(double(decoded.width()) / decoded.height(), 4.0, 0.1);
    // The drawn rectangle has fractions of a pixel, so half a pixel of overhang on each side is
    // accepted.
    EXPECT_TRUE(QRectF(wide->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(wide->picture_rect()));
    EXPECT_TRUE(gone->image().isNull());  // an empty frame
}

TEST_F(GalleryTest, ThumbnailPressesEnlargeThePicture) {
    // A touch event must name the device it comes from, so the test describes a touchscreen of its
    // own, with one touch point and no buttons.
    QPointingDevice touchscreen(QStringLiteral("test touchscreen"), 1, QInputDevice::DeviceType::TouchScreen,
                                QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 1, 0);
    struct Case {
        const char* what;
        std::function<void(QWidget*)> press;
        bool opens;
    };
    auto mouse_press = [](Qt::MouseButton button) {
        // The button is captured by value because this inner function is called long after
        // mouse_press() has returned.
        return [button](QWidget* frame) {
            const QPointF at = QRectF(frame->rect()).center();
            QMouseEvent event(QEvent::MouseButtonPress, at, frame->mapToGlobal(at), button, button, Qt::NoModifier);
            QCoreApplication::sendEvent(frame, &event);
        };
    };
    const Case cases[] = {
        {"primary button", mouse_press(Qt::LeftButton), true},
        {"secondary button", mouse_press(Qt::RightButton), false},
        {"touch going down",
         [&](QWidget* frame) {
             const QPointF at = QRectF(frame->rect()).center();
             QEventPoint point(1, QEventPoint::State::Pressed, at, frame->mapToGlobal(at));
             QTouchEvent event(QEvent::TouchBegin, &touchscreen, Qt::NoModifier, {point});
             // Only the start of the touch is sent, with no release, so the preview has to open as
             // the finger goes down.
             QCoreApplication::sendEvent(frame, &event);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Main& game = game_with_gallery({WIDE}, {WIDE});
        PictureView* thumbnail = list_entries(game)[2]->findChild<PictureView*>();
        ASSERT_NE(thumbnail, nullptr);
        // The event goes to the frame around the picture, not to the picture itself, since the
        // frame is what answers presses.
        c.press(thumbnail->parentWidget());
        EXPECT_EQ(game.image_preview_panel->isVisible(), c.opens);
        if (c.opens) {
            EXPECT_EQ(game.image_preview_label->text(), "wide.png");
        }
        // The preview opens over the gallery, which has to stay open beneath it so that closing
        // the preview leads back there.
        EXPECT_TRUE(game.content_menu_panel->isVisible());
    }
}

TEST_F(GalleryTest, ViewOpensThePreviewOrReportsAMissingFile) {
    Main& game = game_with_gallery({WIDE, GONE}, {});
    // The missing picture comes first, while no preview has been opened yet; in the other order, a
    // preview left open would hide the failure this checks for.
    button_in_entry(game, 3, "View")->click();
    EXPECT_FALSE(game.image_preview_panel->isVisible());
    EXPECT_EQ(game.message_label->text(), "Could not load gallery image.");
    button_in_entry(game, 2, "View")->click();
    EXPECT_TRUE(game.image_preview_panel->isVisible());
    EXPECT_EQ(game.image_preview_label->text(), "wide.png");
}

TEST_F(GalleryTest, RemoveRebuildsTheGallery) {
    Main& game = game_with_gallery({WIDE, GONE}, {WIDE, GONE});
    // Removes any save written while the game was set up, so the list read below must come from
    // the removal.
    QFile::remove(save_file());
    button_in_entry(game, 2, "Remove")->click();
    EXPECT_EQ(game.saved_gallery_paths, QStringList{GONE});
    EXPECT_TRUE(read_save().value("saved_gallery_paths") == QVariantList{GONE}) << "the removal is saved";
    EXPECT_EQ(entry_lines(game),
              (QStringList{GALLERY_INFO, QStringLiteral("Saved 1 / 9999 slots \u2022 Discovered 2 images"),
                           "gone.png\nTap thumbnail or View to enlarge. | View | Remove"}));

    // The list was rebuilt, so entry 2 is now the row of the picture that was second. The button
    // must be looked up again, because the old one belonged to the row that was replaced.
    button_in_entry(game, 2, "Remove")->click();
    EXPECT_TRUE(game.saved_gallery_paths.isEmpty());
    EXPECT_EQ(game.discovered_image_paths, (QStringList{WIDE, GONE}));  // discovery stays
    // With nothing saved, the hint takes the place of the rows, below the introduction and the
    // counts.
    EXPECT_EQ(
        entry_lines(game),
        (QStringList{GALLERY_INFO, QStringLiteral("Saved 0 / 9999 slots \u2022 Discovered 2 images"), EMPTY_GALLERY}));
    EXPECT_FALSE(game.message_label->isVisible());
    EXPECT_TRUE(game.content_menu_panel->isVisible());
}

// A row places its pieces by hand: side by side inside it, and again when its text grows.
TEST_F(GalleryTest, ARowHoldsItsPiecesSideBySideAndGrowsWithItsText) {
    Main& game = game_with_gallery({WIDE}, {WIDE});
    // Rows get their geometry while events are handled, so sizes read before this would not be the
    // final ones.
    drain_events();
    // value() gives a null pointer for a missing entry, which the ASSERT can report, where
    // indexing past the end would be an error of its own.
    QWidget* row = list_entries(game).value(2);
    ASSERT_NE(row, nullptr);
    QWidget* frame = row->findChild<PictureView*>()->parentWidget();
    auto* text = row->findChild<QLabel*>();
    QPushButton* view = button_in_entry(game, 2, "View");
    QPushButton* remove = button_in_entry(game, 2, "Remove");
    ASSERT_TRUE(frame && text && view && remove);
    EXPECT_EQ(row->width(), game.content_menu_scroll->viewport()->width());
    for (QWidget* piece :
         {frame, static_cast<QWidget*>(text), static_cast<QWidget*>(view), static_cast<QWidget*>(remove)}) {
        EXPECT_TRUE(row->rect().contains(piece->geometry())) << piece->metaObject()->className();
        EXPECT_TRUE(piece->isVisible());
    }
    // right() and bottom() name the last pixel inside a rectangle, so a strict "less than" means
    // that the neighbours share no pixel. The order is thumbnail, text, then a column with View
    // above Remove.
    EXPECT_LT(frame->geometry().right(), text->geometry().left());
    EXPECT_LT(text->geometry().right(), view->geometry().left());
    EXPECT_EQ(view->geometry().left(), remove->geometry().left());
    EXPECT_LT(view->geometry().bottom(), remove->geometry().top());

    const int before = row->height();
    // Twelve lines are taller than the row was, so the row has to grow; changing the label alone
    // must be enough to set that off.
    text->setText(QStringList(12, QStringLiteral("another line")).join('\n'));
    drain_events();
    EXPECT_GT(row->height(), before);
    // heightForWidth() is the height the wrapped text needs at this width. A smaller label would
    // cut off its last lines.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    EXPECT_TRUE(row->rect().contains(text->geometry()));
}

// Saved paths come from the save file: a name of thousands of letters, or with line breaks
// and mixed scripts, stays inside its row and never widens the list.
TEST_F(GalleryTest, AHostileNameStaysInsideItsRow) {
    // Four ways to upset a row: 3000 letters with nowhere to break, line breaks inside the name,
    // right-to-left scripts mixed with an emoji, and an empty name, which leaves a path ending in
    // a slash.
    const QStringList names = {
        QString(3000, QChar('W')), QStringLiteral("a\nb\n\n\nc.png"),
        QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \xf0\x9f\x8d\x93 \u0645\u0631\u062d\u0628\u0627.png"), QString()};
    QStringList saved;
    for (const QString& name : names) saved.append("res://image_packs/default/" + name);
    Main& game = game_with_gallery(saved, {});
    drain_events();
    const QList<QWidget*> rows = list_entries(game).mid(2);
    ASSERT_EQ(rows.size(), names.size());
    // A scroll bar whose maximum is 0 has nowhere to go, so no row has made the list wider than
    // its viewport.
    EXPECT_EQ(game.content_menu_scroll->horizontalScrollBar()->maximum(), 0);
    for (QWidget* row : rows) {
        auto* text = row->findChild<QLabel*>();
        EXPECT_EQ(row->width(), game.content_menu_scroll->viewport()->width());
        EXPECT_TRUE(row->rect().contains(text->geometry()));
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    }
}

// A long gallery makes the pieces of its rows only near the visible part of the list: rows far
// away are there, in order and at their height, without widgets inside; scrolling brings them.
TEST_F(GalleryTest, ALongGalleryBuildsTheRowsNearTheViewAsItScrolls) {
    constexpr int COUNT = 80;
    constexpr int LONG_NAME_AT = 60;  // wraps onto many lines, taller than its thumbnail; no such file
    QStringList saved;
    QStringList names;
    for (int i = 0; i < COUNT; ++i) {
        // Numbers are padded to two digits, p00.png to p79.png, and entry 60 gets the long name
        // instead of p60.png.
        const QString name = i == LONG_NAME_AT ? QStringLiteral("long ") + QString(400, QChar('n')) + ".png"
                                               : QStringLiteral("p%1.png").arg(i, 2, 10, QChar('0'));
        if (i != LONG_NAME_AT) write_picture(resource_dir(), "image_packs/default/" + name, {30, 40}, Qt::darkRed);
        names.append(name);
        saved.append("res://image_packs/default/" + name);
    }
    Main& game = game_with_gallery(saved, saved);
    drain_events();
    // The rows are fetched anew on each call, because the removal further down replaces the list;
    // a stored copy could point at rows that no longer exist.
    auto rows = [&] { return list_entries(game).mid(2); };
    // The buttons stand for all the pieces of a row: a row without one is only a placeholder of
    // the right height.
    auto built = [](QWidget* row) { return row->findChild<QPushButton*>() != nullptr; };
    ASSERT_EQ(rows().size(), COUNT);
    EXPECT_TRUE(built(rows().first()));
    EXPECT_FALSE(built(rows().last()));
    // A finished row has two buttons, so 80 finished rows would have 160. Fewer than 80 means that
    // less than half of the rows are built.
    EXPECT_LT(game.content_menu_vbox->parentWidget()->findChildren<QPushButton*>().size(), COUNT);
    // Measured before its pieces exist exactly as after: the list does not jump when they come.
    const int long_height = rows()[LONG_NAME_AT]->height();
    // The long row must already be clearly taller while it is still a placeholder; otherwise,
    // comparing its height before and after building would prove little.
    EXPECT_GT(long_height, rows().first()->height() + 60);

    QScrollBar* bar = game.content_menu_scroll->verticalScrollBar();
    // Scrolls the long row to the top of the view, which should bring its pieces in and let those
    // at the start of the list go.
    bar->setValue(rows()[LONG_NAME_AT]->y());
    drain_events();
    EXPECT_TRUE(built(rows()[LONG_NAME_AT]));
    EXPECT_EQ(rows()[LONG_NAME_AT]->height(), long_height);
    EXPECT_FALSE(built(rows().first())) << "rows far behind let go of their pieces";
    bar->setValue(bar->maximum());
    drain_events();
    QWidget* last = rows().last();
    ASSERT_TRUE(built(last));
    EXPECT_EQ(last->findChild<QLabel*>()->text(), names.last() + "\nTap thumbnail or View to enlarge.");
    EXPECT_FALSE(last->findChild<PictureView*>()->image().isNull()) << "its small picture shows with it";

    // A row built late acts on its own picture; the others keep their order.
    button_in_entry(game, 2 + COUNT - 2, "Remove")->click();
    drain_events();
    QStringList expected = saved;
    // Index 78 is p78.png, the last but one. Its row was built only by scrolling, so removing the
    // wrong path would show that late rows lose track of their picture.
    expected.removeAt(COUNT - 2);
    EXPECT_EQ(game.saved_gallery_paths, expected);
    ASSERT_EQ(rows().size(), COUNT - 1);
    EXPECT_EQ(rows().last()->findChild<QLabel*>()->text(), names.last() + "\nTap thumbnail or View to enlarge.");
    // Back at the top, the first rows need their labels again before their names can be read.
    bar->setValue(0);
    drain_events();
    QStringList first_shown;
    for (QWidget* row : rows().mid(0, 3)) first_shown.append(row->findChild<QLabel*>()->text().section('\n', 0, 0));
    EXPECT_EQ(first_shown, names.mid(0, 3));
}

// Pictures large enough on disk to be decoded off the main thread: grain defeats compression.
QString write_large_picture(const QString& root, const QString& relative, int seed) {
    QImage image(300, 400, QImage::Format_RGB32);
    // A fixed start makes the same grain on each run, and another seed gives another picture. The
    // value must not be 0, because the shifts and exclusive ors below would then give 0 for ever.
    quint32 state = 2463534242u + quint32(seed);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            // The top byte is forced to 255, so each pixel is opaque whatever the generator gave.
            image.setPixel(x, y, state | 0xFF000000u);
        }
    const QString path = root + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    EXPECT_TRUE(image.save(path, "PNG"));
    // 200 << 10 is 204800 bytes. Without compression the picture takes 300 * 400 * 3 = 360000
    // bytes, and noise hardly shrinks, so it stays well above that.
    EXPECT_GT(QFileInfo(path).size(), 200 << 10) << "meant to be decoded by a worker";
    return "res://" + relative;
}

class GalleryThumbnailsTest : public SavedFixture {
protected:
    QList<PictureView*> thumbnails(const Main& game) {
        QList<PictureView*> views;
        // Entries without a picture view are passed over: the introduction, the counts, and rows
        // whose pieces are not built. The list therefore holds built rows only, in their order.
        for (QWidget* entry : list_entries(game))
            if (auto* view = entry->findChild<PictureView*>()) views.append(view);
        return views;
    }
};

TEST_F(GalleryThumbnailsTest, LargePicturesArriveLaterAndASecondOpeningDecodesNothing) {
    const QStringList paths = {write_large_picture(resource_dir(), "image_packs/default/p1.png", 1),
                               write_large_picture(resource_dir(), "image_packs/default/p2.png", 2)};
    {
        Main& game = make_game();
        game.saved_gallery_paths = paths;
        game._show_gallery_menu();
        ASSERT_EQ(thumbnails(game).size(), 2);  // the frames are there at once
        // Returns once the workers are done and their pictures have reached the rows; before that
        // the frames may still be empty.
        game.gallery_thumbnails->wait_until_idle();
        for (PictureView* view : thumbnails(game)) {
            EXPECT_FALSE(view->image().isNull());
            EXPECT_LE(view->image().width(), view->width());
            EXPECT_LE(view->image().height(), view->height());
        }
        EXPECT_EQ(game.gallery_thumbnails->pictures_decoded(), 2);
    }
    // A new run: nothing in memory, everything in the cache folder.
    Main& again = make_game();
    again.saved_gallery_paths = paths;
    again._show_gallery_menu();
    again.gallery_thumbnails->wait_until_idle();
    // The counter belongs to this game's own thumbnails and starts at 0, so 0 here means that both
    // pictures came from the cache folder.
    EXPECT_EQ(again.gallery_thumbnails->pictures_decoded(), 0);
    for (PictureView* view : thumbnails(again)) EXPECT_FALSE(view->image().isNull());

    // A changed picture is another thumbnail; a damaged cache is decoded again, not trusted.
    QFile::remove(resource_dir() + "/image_packs/default/p1.png");
    // The path is the same but the seed is new, so the old thumbnail no longer matches what is on
    // disk.
    write_large_picture(resource_dir(), "image_packs/default/p1.png", 3);
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // Overwrites each cached file, in whichever of the two folders it lies, with text that no
    // image reader accepts.
    for (const QFileInfo& file : QDir(cache).entryInfoList(QDir::Files | QDir::NoDotAndDotDot) +
                                     QDir(cache + "/nookery-tests/thumbnails").entryInfoList(QDir::Files)) {
        QFile damaged(file.filePath());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a picture");
    }
    Main& third = make_game();
    third.saved_gallery_paths = paths;
    third._show_gallery_menu();
    third.gallery_thumbnails->wait_until_idle();
    // Each picture is decoded again for its own reason: p1.png because it has changed, p2.png
    // because its cached thumbnail is no longer an image.
    EXPECT_EQ(third.gallery_thumbnails->pictures_decoded(), 2);
    for (PictureView* view : thumbnails(third)) EXPECT_FALSE(view->image().isNull());
}

TEST_F(GalleryThumbnailsTest, SaveImageMakesTheThumbnailBeforeTheGalleryAsksForIt) {
    const QString large = write_large_picture(resource_dir(), "image_packs/default/large.png", 5);
    write_picture(resource_dir(), "image_packs/default/small.png");
    {
        Main& game = make_game();
        game._scan_background_images();
        if (!game.save_image_button) game.save_image_button = _make_button("Save Image", game.root_control);
        for (const QString& path : {large, QStringLiteral("res://image_packs/default/small.png")}) {
            // The path is set by hand in place of playing a level; the save handler works on
            // whatever picture is current.
            game.current_level_image_path = path;
            game._on_save_current_image_pressed();
        }
        ASSERT_EQ(game.saved_gallery_paths.size(), 2);
        ASSERT_NE(game.gallery_thumbnails, nullptr);
        // Saving alone has queued both thumbnails, the small one too, although the gallery has not
        // been opened yet.
        EXPECT_EQ(game.gallery_thumbnails->waiting(), 2);
        game.gallery_thumbnails->wait_until_idle();
        EXPECT_EQ(game.gallery_thumbnails->pictures_decoded(), 2);
        // This run's gallery shows both from memory.
        game._show_gallery_menu();
        ASSERT_EQ(thumbnails(game).size(), 2);
        for (PictureView* view : thumbnails(game)) EXPECT_FALSE(view->image().isNull());
        // Still 2 after the menu opened, so showing the rows caused no further decoding.
        EXPECT_EQ(game.gallery_thumbnails->pictures_decoded(), 2);
    }
    // A later run finds the large picture's thumbnail in the cache folder; the small picture,
    // as small as its thumbnail, is read again, as fast as a copy would be.
    Main& later = make_game();
    later.saved_gallery_paths = {large, QStringLiteral("res://image_packs/default/small.png")};
    later._show_gallery_menu();
    later.gallery_thumbnails->wait_until_idle();
    // Only small.png is counted here; the large picture's thumbnail came from the cache folder.
    EXPECT_EQ(later.gallery_thumbnails->pictures_decoded(), 1);
    ASSERT_EQ(thumbnails(later).size(), 2);
    for (PictureView* view : thumbnails(later)) EXPECT_FALSE(view->image().isNull());
}

TEST_F(GalleryThumbnailsTest, AThumbnailArrivingAfterItsRowIsGoneIsSkipped) {
    const QString path = write_large_picture(resource_dir(), "image_packs/default/late.png", 4);
    Main& game = make_game();
    game.saved_gallery_paths = {path};
    game._show_gallery_menu();
    // Makes sure that the thumbnail is still on its way. Had it already arrived, the rest would
    // not test a late delivery.
    ASSERT_EQ(game.gallery_thumbnails->waiting(), 1);
    game._show_packs_menu();  // the gallery's rows go
    drain_events();
    game.gallery_thumbnails->wait_until_idle();
    // The late thumbnail had no row to go to, and its arrival must leave the Packs menu on screen
    // as it was.
    EXPECT_EQ(game.content_menu_title->text(), "Image Packs");
    // It was kept all the same: the next opening shows it with its row.
    game._show_gallery_menu();
    ASSERT_EQ(thumbnails(game).size(), 1);
    EXPECT_FALSE(thumbnails(game)[0]->image().isNull());
    // One decode in total: the picture that arrived with no row to show it was kept in memory and
    // served the second opening.
    EXPECT_EQ(game.gallery_thumbnails->pictures_decoded(), 1);
}

TEST_F(GalleryThumbnailsTest, ARemovalKeepsTheOtherRowsInOrderWithTheirPictures) {
    QStringList paths;
    for (int i = 0; i < 6; ++i)
        paths.append(write_large_picture(resource_dir(), QStringLiteral("image_packs/default/r%1.png").arg(i), i));
    Main& game = make_game();
    game.saved_gallery_paths = paths;
    game._show_gallery_menu();
    game.gallery_thumbnails->wait_until_idle();
    // Entry 2 + 2 is the third picture, r2.png, after the introduction and the counts. Taking one
    // from the middle shows whether the rows on either side keep their order.
    button_in_entry(game, 2 + 2, "Remove")->click();
    QStringList expected = paths;
    expected.removeAt(2);
    EXPECT_EQ(game.saved_gallery_paths, expected);
    QStringList shown;
    for (QWidget* entry : list_entries(game).mid(2))
        shown.append(entry->findChild<QLabel*>()->text().section('\n', 0, 0));
    EXPECT_EQ(shown, (QStringList{"r0.png", "r1.png", "r3.png", "r4.png", "r5.png"}));
    // From memory, with the rows, decoding nothing again.
    for (PictureView* view : thumbnails(game)) EXPECT_FALSE(view->image().isNull());
    // Six pictures, six decodes, all from the first opening; the list rebuilt by the removal added
    // none.
    EXPECT_EQ(game.gallery_thumbnails->pictures_decoded(), 6);
}

}  // namespace

// Closing the gallery lets go of its thumbnails: none stays in memory, one still being made is not
// kept when it comes, and the next opening finds them in the cache folder. Its rows stay hidden
// until the next opening, as every closed menu's entries do.
TEST_F(GalleryThumbnailsTest, ClosingTheGalleryLetsGoOfItsThumbnails) {
    const QStringList paths = {write_large_picture(resource_dir(), "image_packs/default/c1.png", 6),
                               write_large_picture(resource_dir(), "image_packs/default/c2.png", 7)};
    Main& game = make_game();
    game.saved_gallery_paths = paths;
    game._show_gallery_menu();
    game.gallery_thumbnails->wait_until_idle();
    // Checked before closing, since a 0 afterwards proves something only if memory was in use.
    EXPECT_GT(game.gallery_thumbnails->memory_bytes(), 0);
    const int decoded = game.gallery_thumbnails->pictures_decoded();
    const qsizetype entries = list_entries(game).size();
    game._close_content_menu();
    EXPECT_EQ(game.gallery_thumbnails->memory_bytes(), 0);
    EXPECT_EQ(list_entries(game).size(), entries) << "the hidden rows stay until the next opening";

    game._show_gallery_menu();
    game.gallery_thumbnails->wait_until_idle();
    ASSERT_EQ(thumbnails(game).size(), 2);
    for (PictureView* view : thumbnails(game)) EXPECT_FALSE(view->image().isNull());
    // Memory was emptied by closing, so an unchanged count leaves the cache folder as the source
    // of both pictures.
    EXPECT_EQ(game.gallery_thumbnails->pictures_decoded(), decoded) << "read from the cache folder";

    // Closed while a thumbnail is being made: it comes to nobody and is not kept.
    const QString late = write_large_picture(resource_dir(), "image_packs/default/c3.png", 8);
    // A picture not seen before has nothing in the cache folder, so opening the gallery has to
    // start a decode that is still running when the gallery closes.
    game.saved_gallery_paths = {late};
    game._show_gallery_menu();
    ASSERT_EQ(game.gallery_thumbnails->waiting(), 1);
    // The view is taken before closing. It can still be looked at afterwards, because a closed
    // menu keeps its hidden rows until the next opening.
    PictureView* row = thumbnails(game).value(0);
    ASSERT_NE(row, nullptr);
    game._close_content_menu();
    game.gallery_thumbnails->wait_until_idle();
    // The worker has finished by now, so 0 means that its result was dropped and not that it is
    // still to come.
    EXPECT_EQ(game.gallery_thumbnails->memory_bytes(), 0);
    EXPECT_TRUE(row->image().isNull()) << "delivered to a closed gallery";
    // Asked for again, it comes.
    game._show_gallery_menu();
    game.gallery_thumbnails->wait_until_idle();
    ASSERT_EQ(thumbnails(game).size(), 1);
    // Dropping the late result must not mark the picture as done: a new opening asks again and
    // gets it.
    EXPECT_FALSE(thumbnails(game)[0]->image().isNull());
}
