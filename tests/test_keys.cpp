// Keyboard play: what each key means on any layout, the control it presses through the window,
// keys under covering panels, keys typed into a text input, Tab and Enter.
#include <functional>

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/GameView.h"
#include "tests/TestSupport.h"
#include "ui/Keys.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// The emoji is looked up from the category's definition, so a test names only a uid and a category
// and the two can't disagree.
PantryItem item(std::int64_t uid, const QString& category) { return {uid, category, _category_def(category).emoji}; }

// The screen in a window of its own with the game's key handling, as the program builds it.
class KeyWindow {
public:
    // The view is given the game's own scene and the key filter is built on both, so a key sent
    // here passes through the same handling as in play. The game must outlive this object, which
    // keeps only a reference to it.
    explicit KeyWindow(Main& game) : game_(game), view_(game.scene()), keys_(game, &view_) {
        view_.resize(360, 640);
        view_.show();
        // A widget reports hasFocus() only while its window is active, and focused() below relies
        // on that. Activating the view here avoids waiting for a window manager to do it.
        QApplication::setActiveWindow(&view_);
        view_.setFocus();
        drain_events();
    }
    // A key as the window gets it; text is what the key types.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {},
               bool auto_repeat = false) {
        // The key goes to the widget that holds the focus, and to the view itself when nothing
        // does, so that keys still have a way in on a board with no focused control.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &view_;
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text, auto_repeat);
        // Only the press can carry the auto-repeat mark. A held key is therefore played as one
        // plain press() followed by another with auto_repeat set.
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &down);
        QApplication::sendEvent(target, &up);
        // The events are sent synchronously, but work they queue, such as deferred deletes or
        // layout, runs only in the event loop. Draining it here lets a test check the result on
        // its next line.
        drain_events();
    }
    GameView& view() { return view_; }
    // A click of the primary button on the control's centre, through the window, marked as the
    // window system's own: only such a press gives a control the focus on click.
    void click(const QWidget* control) {
        const QPoint at = centre(control);  // a tap on a tile rebuilds the shelf under the release
        pointer(QEvent::MouseButtonPress, at);
        pointer(QEvent::MouseButtonRelease, at);
    }
    // The control's centre is taken in root_control's coordinates, used as a scene position, and
    // turned by the view into a viewport position. That is why pointer() delivers to the viewport
    // and not to the view.
    QPoint centre(const QWidget* control) const {
        return view_.mapFromScene(QPointF(control->mapTo(game_.root_control, control->rect().center())));
    }
    void pointer(QEvent::Type type, QPoint at) {
        QWidget* viewport = view_.viewport();
        // Qt reports the buttons still held after the event: the left one during a press, none
        // once it is released. The button that caused the event is the left one in both cases.
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
        // The flag is protected in QEvent, and this QtTest helper exposes a way to set it. Despite
        // its name it works on a mouse event too.
        QSpontaneKeyEvent::setSpontaneous(&event);
        // sendEvent() would clear the spontaneous mark just set, so the event is handed to
        // notify() directly.
        QApplication::instance()->notify(viewport, &event);
        drain_events();
    }

private:
    Main& game_;
    GameView view_;
    // Must stay declared after view_, whose address its constructor is given: members are built in
    // the order of declaration and destroyed in reverse, so the filter also goes before the view
    // it refers to.
    KeyFilter keys_;
};

// The tile a tap on column c's front item lands on.
QWidget* front_tile(const Main& game, int c) {
    // Here c counts from 0, unlike the "column 1" of the case names, and must be an index the
    // row's layout has, since the result of itemAt() is used unchecked.
    QWidget* column = game.pantry_row->layout()->itemAt(c)->widget();
    // A column can hold several tiles. The one with an input handler is the one that answers a
    // tap; a column without such a tile gives null.
    for (Panel* tile : column->findChildren<Panel*>(QStringLiteral("ItemTile")))
        if (tile->on_input) return tile;
    return nullptr;
}

// A window remembers its last focus widget even when it does not hold the keyboard focus, so
// hasFocus() is asked as well. Null means that no control of the game has the focus.
QWidget* focused(const Main& game) {
    QWidget* focus = game.root_control->focusWidget();
    return focus && focus->hasFocus() ? focus : nullptr;
}

class KeysTest : public GameFixture {
protected:
    // Column 1 fronts a can, column 2 a pasta, column 3 a lone can; bins "canned" then "pasta".
    Main& board() {
        // Each column is listed from back to front, so its last item is the exposed one: uid 2 in
        // column 1 and uid 4 in column 2. The five items in all are the number the "nothing
        // happened" checks compare with.
        return make_board(
            {{item(1, "pasta"), item(2, "canned")}, {item(3, "canned"), item(4, "pasta")}, {item(5, "canned")}},
            {"canned", "pasta"});
    }
    // The id must be one of the board's bins, because the result of find() is dereferenced without
    // a check.
    static std::int64_t filled(const Main& game, const QString& id) { return game.bin_states.find(id)->filled; }
};

}  // namespace

// Calls key_binding() directly, with no window or game, so a failure here points at the key table
// and not at the way a press is delivered.
TEST(KeyBindingTest, KeysMeanTheirPlaceOnEveryLayoutAndNeedNoShift) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scan;  // an XKB keycode, or 0 for none
        KeyBinding expected;
    };
    // The indexes count from 0 along runs of neighbouring scan codes: 10 to 16 are columns 0 to 6,
    // 24 to 31 bins 0 to 7, 38 to 41 basket slots 0 to 3, and 52 to 55 power-ups 0 to 3. So code
    // 31 is bin 31 - 24 = 7. Codes 17 and 56 lie just past their runs and must give an empty
    // binding. Keypad digits go by the digit, so keypad 3 is column index 2.
    const Case cases[] = {
        {"US 1", Qt::Key_1, Qt::NoModifier, 10, {KeyAction::Column, 0}},
        {"US Shift+1 types !, still the first key", Qt::Key_Exclam, Qt::ShiftModifier, 10, {KeyAction::Column, 0}},
        {"AZERTY & on the 1 key", Qt::Key_Ampersand, Qt::NoModifier, 10, {KeyAction::Column, 0}},
        {"AZERTY e acute on the 2 key", Qt::Key_Eacute, Qt::NoModifier, 11, {KeyAction::Column, 1}},
        {"AZERTY Shift+7 types 7", Qt::Key_7, Qt::ShiftModifier, 16, {KeyAction::Column, 6}},
        {"the 8 key: no eighth column", Qt::Key_8, Qt::NoModifier, 17, {}},
        {"AZERTY A on the Q place", Qt::Key_A, Qt::NoModifier, 24, {KeyAction::Bin, 0}},
        {"AZERTY Z on the W place", Qt::Key_Z, Qt::NoModifier, 25, {KeyAction::Bin, 1}},
        {"the eighth bin", Qt::Key_I, Qt::NoModifier, 31, {KeyAction::Bin, 7}},
        {"AZERTY Q on the A place", Qt::Key_Q, Qt::NoModifier, 38, {KeyAction::BasketSlot, 0}},
        {"the fourth basket slot", Qt::Key_F, Qt::NoModifier, 41, {KeyAction::BasketSlot, 3}},
        {"AZERTY W on the Z place", Qt::Key_W, Qt::NoModifier, 52, {KeyAction::Powerup, 0}},
        {"Undo", Qt::Key_V, Qt::NoModifier, 55, {KeyAction::Powerup, 3}},
        {"the key after Undo: no fifth power-up", Qt::Key_B, Qt::NoModifier, 56, {}},
        {"Cyrillic letter on the Q place", Qt::Key_unknown, Qt::NoModifier, 24, {KeyAction::Bin, 0}},
        {"keypad 3, any layout", Qt::Key_3, Qt::KeypadModifier, 89, {KeyAction::Column, 2}},
        {"keypad 9: no ninth column", Qt::Key_9, Qt::KeypadModifier, 81, {}},
        {"Ctrl+1 is the desktop's", Qt::Key_1, Qt::ControlModifier, 10, {}},
        {"Alt+Q is the desktop's", Qt::Key_Q, Qt::AltModifier, 24, {}},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, 23, {KeyAction::FocusNext}},
        {"Shift+Tab as X sends it", Qt::Key_Backtab, Qt::ShiftModifier, 23, {KeyAction::FocusPrevious}},
        {"Shift+Tab as a plain Tab", Qt::Key_Tab, Qt::ShiftModifier, 23, {KeyAction::FocusPrevious}},
        {"Return", Qt::Key_Return, Qt::NoModifier, 36, {KeyAction::Confirm}},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 104, {KeyAction::Confirm}},
        {"Space", Qt::Key_Space, Qt::NoModifier, 65, {KeyAction::Confirm}},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, 9, {KeyAction::Back}},
        {"F11", Qt::Key_F11, Qt::NoModifier, 95, {KeyAction::FullScreen}},
        {"Page Up", Qt::Key_PageUp, Qt::NoModifier, 112, {KeyAction::Previous}},
        {"Page Down", Qt::Key_PageDown, Qt::NoModifier, 117, {KeyAction::Next}},
        {"F5", Qt::Key_F5, Qt::NoModifier, 71, {KeyAction::Restart}},
        {"F2", Qt::Key_F2, Qt::NoModifier, 68, {KeyAction::Packs}},
        {"F3", Qt::Key_F3, Qt::NoModifier, 69, {KeyAction::Gallery}},
        {"F4", Qt::Key_F4, Qt::NoModifier, 70, {KeyAction::Account}},
        {"a key of no control", Qt::Key_P, Qt::NoModifier, 33, {}},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's text
    // names the one that failed.
    for (const Case& c : cases) EXPECT_EQ(key_binding(c.key, c.modifiers, c.scan, true), c.expected) << c.what;

    // Without scan codes (other platforms, synthetic events) the US characters name the places.
    EXPECT_EQ(key_binding(Qt::Key_1, Qt::NoModifier, 0, true), (KeyBinding{KeyAction::Column, 0}));
    // W is the second letter of the top row, hence bin index 1.
    EXPECT_EQ(key_binding(Qt::Key_W, Qt::NoModifier, 0, false), (KeyBinding{KeyAction::Bin, 1}));
    // Character and code agree on this one: D is the third key of its row, and 40 - 38 is also 2.
    EXPECT_EQ(key_binding(Qt::Key_D, Qt::NoModifier, 40, false), (KeyBinding{KeyAction::BasketSlot, 2}));
    // With scan code 10 the same key and modifier mean column 0 in the table above. Without a code
    // only the character is left, and "!" names no place.
    EXPECT_EQ(key_binding(Qt::Key_Exclam, Qt::ShiftModifier, 0, false), KeyBinding{});
}

// Each case plays its keys on a new board and then looks at the game state that the matching tap
// or button would have changed. Cases for a missing column, bin or slot check that the state stays
// as it was.
TEST_F(KeysTest, EachKeyReachesTheHandlerOfThePressItStandsFor) {
    struct Case {
        const char* what;
        std::function<void(Main&, KeyWindow&)> keys;
        std::function<void(Main&)> expect;
    };
    const Case cases[] = {
        {"1: column 1's front can into its bin", [](Main&, KeyWindow& w) { w.press(Qt::Key_1, Qt::NoModifier, "1"); },
         [](Main& g) {
             // The column started with two items, so one left and one can in the bin show that
             // exactly the front item moved.
             EXPECT_EQ(g.pantry_columns[0].size(), 1);
             EXPECT_EQ(filled(g, "canned"), 1);
         }},
        {"3: column 3's lone can", [](Main&, KeyWindow& w) { w.press(Qt::Key_3, Qt::NoModifier, "3"); },
         [](Main& g) { EXPECT_TRUE(g.pantry_columns[2].isEmpty()); }},
        {"5: an empty column, nothing", [](Main&, KeyWindow& w) { w.press(Qt::Key_5, Qt::NoModifier, "5"); },
         [](Main& g) {
             // The count alone would miss a press that was taken and refused with a message, so
             // the message is checked too.
             EXPECT_EQ(g._count_pantry_items(), 5);
             EXPECT_EQ(shown_message(g), "");
         }},
        {"W: the second bin's Sort Here takes the exposed pasta",
         [](Main&, KeyWindow& w) { w.press(Qt::Key_W, Qt::NoModifier, "w"); },
         [](Main& g) {
             // Pasta stands in front only in column 2; the one in column 1 is behind a can and
             // can't be taken. Column 2 therefore drops from two items to one.
             EXPECT_EQ(filled(g, "pasta"), 1);
             EXPECT_EQ(g.pantry_columns[1].size(), 1);
         }},
        {"E: no third bin", [](Main&, KeyWindow& w) { w.press(Qt::Key_E, Qt::NoModifier, "e"); },
         [](Main& g) { EXPECT_EQ(g._count_pantry_items(), 5); }},
        {"X then 2 then A: Hold, hold column 2's pasta, put basket slot 1 into its bin",
         [](Main& g, KeyWindow& w) {
             // The order matters: Hold has to be on before 2 is pressed, or the column key would
             // send the pasta straight to its bin and leave the basket empty.
             w.press(Qt::Key_X, Qt::NoModifier, "x");
             EXPECT_TRUE(g.basket_mode_active);
             w.press(Qt::Key_2, Qt::NoModifier, "2");
             // A failed ASSERT leaves only this lambda, so the case's expect function still runs
             // afterwards.
             ASSERT_EQ(g.basket_items.size(), 1);
             w.press(Qt::Key_A, Qt::NoModifier, "a");
         },
         [](Main& g) {
             EXPECT_TRUE(g.basket_items.isEmpty());
             EXPECT_EQ(filled(g, "pasta"), 1);
         }},
        {"S: an empty basket slot, nothing", [](Main&, KeyWindow& w) { w.press(Qt::Key_S, Qt::NoModifier, "s"); },
         [](Main& g) { EXPECT_EQ(shown_message(g), ""); }},
        {"Z: Hint", [](Main&, KeyWindow& w) { w.press(Qt::Key_Z, Qt::NoModifier, "z"); },
         [](Main& g) {
             // A board starts with one Hint charge, so 0 shows that it was spent, and the
             // highlighted bin shows that it had an effect.
             EXPECT_EQ(g.labels_charge, 0);
             EXPECT_FALSE(g.highlighted_bin_id.isEmpty());
         }},
        {"C: Rearrange", [](Main&, KeyWindow& w) { w.press(Qt::Key_C, Qt::NoModifier, "c"); },
         [](Main& g) { EXPECT_EQ(g.rearranger_charge, 0); }},
        {"V: Undo with nothing sorted", [](Main&, KeyWindow& w) { w.press(Qt::Key_V, Qt::NoModifier, "v"); },
         [](Main& g) { EXPECT_EQ(shown_message(g), "Nothing to vacuum."); }},
        {"Page Down: Next on an unfinished level", [](Main&, KeyWindow& w) { w.press(Qt::Key_PageDown); },
         [](Main& g) { EXPECT_EQ(shown_message(g), "Finish this pantry first."); }},
        {"F2, F3, F4: Packs, Gallery, Account",
         [](Main& g, KeyWindow& w) {
             // No menu is closed in between, so this also checks that each key switches from one
             // open menu to the next. The title is read after each step because only the last menu
             // would be left to see at the end.
             w.press(Qt::Key_F2);
             EXPECT_EQ(g.content_menu_title->text(), "Image Packs");
             w.press(Qt::Key_F3);
             EXPECT_EQ(g.content_menu_title->text(), "Gallery");
             w.press(Qt::Key_F4);
         },
         [](Main& g) {
             EXPECT_TRUE(g.content_menu_panel->isVisible());
             EXPECT_EQ(g.content_menu_title->text(), "Quillbay");
         }},
        {"a held 1 sorts once",
         [](Main&, KeyWindow& w) {
             w.press(Qt::Key_1, Qt::NoModifier, "1");
             // Column 1 holds two items. If the repeat counted as a press of its own, the second
             // item would go as well and the column would end at 0 instead of 1.
             w.press(Qt::Key_1, Qt::NoModifier, "1", true);
         },
         [](Main& g) { EXPECT_EQ(g.pantry_columns[0].size(), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Main& game = board();
        // The window belongs to one pass of the loop, so its view and key filter are gone before
        // the next case makes its board.
        KeyWindow window(game);
        c.keys(game, window);
        c.expect(game);
    }
}

TEST_F(KeysTest, LevelKeysMoveThroughTheLevelsAsTheBottomBarDoes) {
    Main& game = start_game();
    KeyWindow window(game);
    // Opens the levels up to 3, so that Next works although level 1 has not been cleared. On a
    // board without this the key only answers "Finish this pantry first."
    game.highest_level = 3;
    window.press(Qt::Key_PageDown);
    EXPECT_EQ(game.current_level, 2);
    window.press(Qt::Key_PageUp);
    // The first press goes from level 2 to 1; the second would go to 0 if there were no lower
    // limit.
    window.press(Qt::Key_PageUp);  // Prev at level 1 does nothing
    EXPECT_EQ(game.current_level, 1);
    // Spends the Hint charge first. Otherwise the board would look the same before and after the
    // restart, and the check for a charge of 1 would prove nothing.
    game._on_powerup_labels();
    ASSERT_EQ(game.labels_charge, 0);
    window.press(Qt::Key_F5);
    EXPECT_EQ(game.labels_charge, 1);  // a fresh board
    EXPECT_EQ(game.current_level, 1);
}

TEST_F(KeysTest, KeysUnderACoveringPanelDoNothingAndTheBottomBarStaysLive) {
    Main& game = board();
    KeyWindow window(game);

    window.press(Qt::Key_F2);  // the Packs menu covers shelf, basket, power-ups and bins
    ASSERT_TRUE(game.content_menu_panel->isVisible());
    // One key for each kind of covered control: a column, a bin, Hold and Hint. The three checks
    // that follow cover what these would change: the item count, the hold mode and the Hint
    // charge.
    for (int key : {Qt::Key_1, Qt::Key_Q, Qt::Key_X, Qt::Key_Z}) window.press(key);
    EXPECT_EQ(game._count_pantry_items(), 5);
    EXPECT_FALSE(game.basket_mode_active);
    EXPECT_EQ(game.labels_charge, 1);
    window.press(Qt::Key_PageDown);  // the bottom bar below the menu takes it
    EXPECT_EQ(game.message_label->text(), "Finish this pantry first.");

    window.press(Qt::Key_Escape);
    EXPECT_FALSE(game.content_menu_panel->isVisible());
    // The same key that did nothing under the menu now sorts an item, which shows that the menu
    // held it back and not something about the board.
    window.press(Qt::Key_1);
    EXPECT_EQ(game.pantry_columns[0].size(), 1);
}

TEST_F(KeysTest, ABinScrolledOutOfSightIsScrolledToAndPressed) {
    // Eight bins are wider than the row; the eighth, for the nuts behind column 1's front, starts
    // out of sight.
    Main& game = make_board({{item(1, "nuts"), item(2, "baking")},
                             {item(3, "bread")},
                             {item(4, "breakfast")},
                             {item(5, "candy")},
                             {item(6, "canned")},
                             {item(7, "condiments")},
                             {item(8, "drinks")}},
                            {"baking", "bread", "breakfast", "candy", "canned", "condiments", "drinks", "nuts"});
    KeyWindow window(game);
    QScrollBar* bar = game.bins_scroll->horizontalScrollBar();
    // Guards the test itself: if all eight bins fitted into the row there would be nothing to
    // scroll, and the check after the key would fail for the wrong reason.
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);
    window.press(Qt::Key_I);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(game.message_label->text(), "No exposed Nuts item yet.");
    // Sorting the baking fills its bin, which leaves: the nuts' bin is now the seventh, and the
    // eighth key has no bin.
    window.press(Qt::Key_1);
    window.press(Qt::Key_I);
    EXPECT_EQ(filled(game, "nuts"), 0);
    // U is the seventh place, index 6, where the nuts' bin has moved.
    window.press(Qt::Key_U);
    EXPECT_EQ(filled(game, "nuts"), 1);
}

TEST_F(KeysTest, CompletionPanelTakesEnterAndTheBoardUnderItTakesNothing) {
    // Written before start_game(), so the default pack already has its picture when the game
    // starts.
    write_picture(resource_dir(), "image_packs/default/a.png");
    Main& game = start_game();
    KeyWindow window(game);
    // Puts the completion panel up without sorting anything first, so a key that reached the board
    // beneath could still show up as a changed item count.
    game._show_completed_level_state();
    drain_events();
    ASSERT_TRUE(game.complete_panel->isVisible());
    const std::int64_t items = game._count_pantry_items();
    window.press(Qt::Key_1);
    window.press(Qt::Key_Q);
    EXPECT_EQ(game._count_pantry_items(), items);

    // Tab walks the panel's buttons first; Enter presses the one with the focus.
    window.press(Qt::Key_Tab);
    EXPECT_EQ(focused(game), game.view_image_button);
    window.press(Qt::Key_Tab);
    EXPECT_EQ(focused(game), game.save_image_button);
    // With a button focused, Enter must press that button and not go to the next level. The one
    // saved path shows that it did, exactly once.
    window.press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(game.saved_gallery_paths.size(), 1);
    // Saving left the focus on its button, so one step back is View again.
    window.press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(game), game.view_image_button);
    window.press(Qt::Key_Space, Qt::NoModifier, " ");
    ASSERT_TRUE(game.image_preview_panel->isVisible());

    // Esc closes the preview, then the Gallery it may lie on.
    window.press(Qt::Key_F3);
    // The Gallery was opened while the preview was showing, so two layers are open. Each Esc takes
    // away one, the preview first.
    window.press(Qt::Key_Escape);
    EXPECT_FALSE(game.image_preview_panel->isVisible());
    EXPECT_TRUE(game.content_menu_panel->isVisible());
    window.press(Qt::Key_Escape);
    EXPECT_FALSE(game.content_menu_panel->isVisible());

    // With no button focused, Enter is the panel's "Next Level".
    if (QWidget* focus = focused(game)) focus->clearFocus();
    window.press(Qt::Key_Enter, Qt::KeypadModifier, "\r");
    EXPECT_EQ(game.current_level, 2);
    EXPECT_FALSE(game.complete_panel->isVisible());
}

TEST_F(KeysTest, KeysTypedIntoATextInputTypeThere) {
    Main& game = board();
    KeyWindow window(game);
    window.press(Qt::Key_F4);
    // Guarded because a menu that rebuilds its list deletes its inputs. The pointer then turns
    // null, and the checks below fail cleanly instead of reading a deleted widget.
    QPointer<QLineEdit> email;
    for (QLineEdit* input : game.content_menu_panel->findChildren<QLineEdit*>())
        if (input->placeholderText() == "Email") email = input;
    ASSERT_TRUE(email);
    // The limit of ten steps keeps the loop from running forever if Tab never reaches the input;
    // the assertion after it then reports the failure.
    for (int i = 0; i < 10 && focused(game) != email; ++i) window.press(Qt::Key_Tab);  // the menu's entries
    ASSERT_EQ(focused(game), email);

    // On the board these three keys would sort column 1, use the Hint and confirm. Here each must
    // end up as a character, the space included, giving "1z ".
    window.press(Qt::Key_1, Qt::NoModifier, "1");
    window.press(Qt::Key_Z, Qt::NoModifier, "z");
    window.press(Qt::Key_Space, Qt::NoModifier, " ");
    window.press(Qt::Key_F2);  // no text, yet the input keeps it
    window.press(Qt::Key_PageDown);
    ASSERT_TRUE(email) << "F2 went to the Packs menu, which rebuilt the list";
    EXPECT_EQ(email->text(), "1z ");
    // Z reached the input only, so the Hint charge is untouched.
    EXPECT_EQ(game.labels_charge, 1);
    EXPECT_EQ(game.content_menu_title->text(), "Quillbay");

    // Tab is the exception among the keys tried here: it leaves the input for the next one instead
    // of being typed.
    window.press(Qt::Key_Tab);
    ASSERT_TRUE(focused(game));
    EXPECT_EQ(focused(game)->metaObject()->className(), QStringLiteral("QLineEdit"));
    EXPECT_NE(focused(game), email);
    // The first Esc only takes the focus from the input and leaves the menu open; it takes a
    // second one to close the menu.
    window.press(Qt::Key_Escape);  // leaves the input
    EXPECT_TRUE(game.content_menu_panel->isVisible());
    EXPECT_EQ(focused(game), nullptr);
    window.press(Qt::Key_Escape);
    EXPECT_FALSE(game.content_menu_panel->isVisible());
}

TEST_F(KeysTest, F11TogglesFullScreen) {
    Main& game = board();
    KeyWindow window(game);
    window.press(Qt::Key_F11);
    // The window state is a set of flags, so the full-screen bit is tested by itself, whatever
    // other flags are set.
    EXPECT_TRUE(window.view().windowState() & Qt::WindowFullScreen);
    window.press(Qt::Key_F11);
    EXPECT_FALSE(window.view().windowState() & Qt::WindowFullScreen);
}

// Each case clicks something, makes sure the level is cleared, and then presses Enter, which must
// mean Next Level. If a click had left the focus on its button, Enter would press that button
// again instead.
TEST_F(KeysTest, APressWithThePointerLeavesNothingForEnterToPressLater) {
    struct Case {
        const char* what;
        std::int64_t level;  // played, then cleared after the clicks
        std::function<void(Main&, KeyWindow&)> clicks;
    };
    const Case cases[] = {
        {"Gallery, on the cleared level", 1, [](Main& g, KeyWindow& w) { w.click(g.gallery_button); }},
        {"Packs, on the cleared level", 1, [](Main& g, KeyWindow& w) { w.click(g.packs_button); }},
        {"Restart, before the level is cleared", 1, [](Main& g, KeyWindow& w) { w.click(g.restart_button); }},
        {"Hint, before the level is cleared", 1, [](Main& g, KeyWindow& w) { w.click(g.powerup_buttons.value(0)); }},
        {"a bin's Sort Here, in its scrolling row", 1,
         [](Main& g, KeyWindow& w) {
             w.click(g.bin_panels.first()->findChild<QPushButton*>(QStringLiteral("SortHere")));
         }},
        {"Packs, then the menu's own Close", 1,
         [](Main& g, KeyWindow& w) {
             w.click(g.packs_button);
             ASSERT_TRUE(g.content_menu_panel->isVisible());
             // Looks at the menu panel's direct children only, so a button deeper inside the
             // menu's content can't be picked in place of Close.
             w.click(g.content_menu_panel->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly));
             ASSERT_FALSE(g.content_menu_panel->isVisible());
         }},
        {"Prev, from level 2 back to the cleared level 1", 2,
         [](Main& g, KeyWindow& w) { w.click(g.previous_button); }},
        {"Tab frames Restart, then a tap on column 1's front item", 1,
         [](Main& g, KeyWindow& w) {
             // Gives Restart a real, framed keyboard focus first, so the tap has something to take
             // away. Forty steps is only a limit against an endless loop.
             for (int i = 0; i < 40 && focused(g) != g.restart_button; ++i) w.press(Qt::Key_Tab);
             ASSERT_EQ(focused(g), g.restart_button);
             const std::int64_t items = g._count_pantry_items();
             w.click(front_tile(g, 0));
             // Makes sure the tap landed on the tile and sorted its item; a click that missed
             // would make the case meaningless.
             ASSERT_EQ(g._count_pantry_items(), items - 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Main& game = start_game();
        KeyWindow window(game);
        // The Prev case needs a cleared level behind it, so level 1 is cleared and left by Next
        // before the clicks.
        if (c.level == 2) {
            clear_level(game);
            game._on_next_pressed();
            drain_events();
        }
        c.clicks(game, window);
        window.press(Qt::Key_Escape);  // closes a menu the click opened
        ASSERT_FALSE(game.content_menu_panel->isVisible());
        // Only a level that is still open is cleared here; the Prev case has gone back to level 1,
        // which was cleared above.
        if (!game.level_completed) clear_level(game);
        drain_events();
        ASSERT_TRUE(game.complete_panel->isVisible());
        // Read after the clicks because they can change the level: the Prev case is back on 1 and
        // must go to 2.
        const std::int64_t cleared = game.current_level;
        EXPECT_EQ(focused(game), nullptr) << "a click left the keyboard focus where no frame shows";
        // Checked apart from the focus, since a frame could be left on a control that no longer
        // has the focus.
        EXPECT_EQ(game.root_control->findChild<QWidget*>(QStringLiteral("KeyFocusRing")), nullptr);
        window.press(Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(game.current_level, cleared + 1) << "Enter was not Next Level";
        // Shows that Enter did not reopen Gallery or Packs through a focus left by the click.
        EXPECT_FALSE(game.content_menu_panel->isVisible());
    }
}

TEST_F(KeysTest, TheGamesButtonsTakeNoFocusFromAPressEvenWhileItIsHeld) {
    Main& game = start_game();
    KeyWindow window(game);
    // One button from each group: the bottom bar, the power-ups and a bin in the scrolling row.
    const QList<QWidget*> buttons{
        game.next_button,
        game.powerup_buttons.value(1),
        game.bin_panels.last()->findChild<QPushButton*>(QStringLiteral("SortHere")),
    };
    for (QWidget* button : buttons) {
        ASSERT_TRUE(button);
        SCOPED_TRACE(qobject_cast<QPushButton*>(button)->text().toStdString());
        const QPoint at = window.centre(button);
        window.pointer(QEvent::MouseButtonPress, at);
        // Checked between press and release, because a focus taken on the press and dropped on the
        // release would not be seen after a whole click.
        EXPECT_NE(focused(game), button);
        window.pointer(QEvent::MouseButtonRelease, at);
    }
}

TEST_F(KeysTest, EnterAndSpacePassByAFocusNoFrameShows) {
    Main& game = start_game();
    KeyWindow window(game);
    clear_level(game);
    drain_events();
    // A focus that no frame shows, as the toolkit hands it on when a focused control goes.
    game.gallery_button->setFocus(Qt::OtherFocusReason);
    // Confirms that the button really holds the focus; without it the checks below would pass for
    // nothing.
    ASSERT_EQ(focused(game), game.gallery_button);
    window.press(Qt::Key_Space, Qt::NoModifier, " ");
    // An open menu would mean that Space had pressed the focused Gallery button although no frame
    // marks it.
    EXPECT_FALSE(game.content_menu_panel->isVisible());
    window.press(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_FALSE(game.content_menu_panel->isVisible());
    EXPECT_EQ(game.current_level, 2) << "Enter on the cleared level, nothing framed, is Next Level";
}

namespace {

// The shelf column and basket slot a board item stands in, as "column 2" or "slot 1"; "Next
// Level" for the completion panel's button; else what the widget is.
QString place_of(const Main& game, const QWidget* widget) {
    if (!widget) return QStringLiteral("nothing");
    // The basket is recognised by the direct parent. The stored slot counts from 0 and is shown
    // from 1, and the uid tells apart two items that stand in the same place one after the other.
    if (widget->parentWidget() == game.basket_row)
        return QStringLiteral("slot %1 uid %2")
            .arg(widget->property("basket_slot").toLongLong() + 1)
            .arg(widget->property("item_uid").toLongLong());
    QLayout* row = game.pantry_row->layout();
    // The column's number is its position in the row's layout plus 1. Only a direct child of the
    // column widget matches, so a widget nested deeper falls through to the descriptions below.
    for (int i = 0; i < row->count(); ++i)
        if (row->itemAt(i)->widget() == widget->parentWidget())
            return QStringLiteral("column %1 uid %2").arg(i + 1).arg(widget->property("item_uid").toLongLong());
    if (widget->objectName() == QStringLiteral("NextLevel")) return QStringLiteral("Next Level");
    // An unnamed widget gives its class and a trailing space, which is why the walk in the next
    // test expects "QPushButton " for the Hint button.
    return QStringLiteral("%1 %2").arg(widget->metaObject()->className(), widget->objectName());
}

// The frame is a child widget of the control it marks. Only direct children count, so a frame on
// something inside the widget does not pass for its own; null is never framed.
bool framed(const QWidget* widget) {
    return widget && widget->findChild<QWidget*>(QStringLiteral("KeyFocusRing"), Qt::FindDirectChildrenOnly);
}

}  // namespace

TEST_F(KeysTest, TabReachesTheFrontItemsAfterTheOpenPanelsControlsAndEnterPressesThem) {
    Main& game = board();
    KeyWindow window(game);
    // Nothing open: the shelves' front items first, in column order, then the buttons below them.
    const QStringList walked = [&] {
        QStringList places;
        // Four steps cover the three front items and then one more, which shows where the order
        // goes after the shelves.
        for (int i = 0; i < 4; ++i) {
            window.press(Qt::Key_Tab);
            places.append(place_of(game, focused(game)));
            EXPECT_TRUE(framed(focused(game))) << "the frame shows on " << places.last().toStdString();
        }
        return places;
    }();
    EXPECT_EQ(walked, (QStringList{"column 1 uid 2", "column 2 uid 4", "column 3 uid 5", "QPushButton "}))
        << walked.join(", ").toStdString();
    EXPECT_EQ(focused(game), game.powerup_buttons.value(0)) << "then Hint";
    // Two steps back from Hint pass column 3 and stop on column 2, whose front item is the pasta
    // with uid 4.
    window.press(Qt::Key_Backtab, Qt::ShiftModifier);
    window.press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(place_of(game, focused(game)), "column 2 uid 4");
    window.press(Qt::Key_Return, Qt::NoModifier, "\r");  // the framed pasta into its bin
    EXPECT_EQ(filled(game, "pasta"), 1);
    EXPECT_EQ(game.pantry_columns[1].size(), 1);

    // An open menu's controls come first; the items it covers are not reached at all.
    window.press(Qt::Key_F2);
    const QList<QWidget*> chain = game._key_focus_chain();
    // Stops here on an empty chain, since first() must not be called on one.
    ASSERT_FALSE(chain.isEmpty());
    EXPECT_TRUE(game.content_menu_panel->isAncestorOf(chain.first()));
    for (QWidget* control : chain) EXPECT_FALSE(game.pantry_row->isAncestorOf(control)) << "an item under the menu";
    window.press(Qt::Key_Escape);
    // With the menu closed the chain starts on the shelves again. On an empty chain value(0) gives
    // null, and the check fails instead of crashing.
    EXPECT_TRUE(game.pantry_row->isAncestorOf(game._key_focus_chain().value(0)));
}

// Every view is built anew at each sort; the focus goes straight to the item that took the sorted
// one's place, or the nearest one, never passing through anything else on the way.
TEST_F(KeysTest, FocusAfterASortLandsOnTheNewItemInTheSamePlace) {
    struct Case {
        const char* what;
        QList<Column> columns;
        QStringList categories;
        int holds;         // items of column 1 held first, by Hold and a press each
        QString focus;     // where the focus stands before Enter
        QString expected;  // and after
    };
    // In the case with two holds, column 1 gives up uid 4 and then uid 3, which fill slots 1 and
    // 2. Sorting uid 4 from slot 1 moves uid 3 up, so the place stays "slot 1" while the uid
    // changes from 4 to 3. The uid in each expected text proves that the focus is on the new item.
    const Case cases[] = {
        {"items left in the column: its new front",
         {{item(1, "pasta"), item(2, "canned")}, {item(3, "pasta")}},
         {"canned", "pasta"},
         0,
         "column 1 uid 2",
         "column 1 uid 1"},
        {"an emptied column: the next one with items, past an empty one",
         {{item(1, "canned")}, {}, {item(2, "pasta")}, {item(3, "pasta")}},
         {"canned", "pasta"},
         0,
         "column 1 uid 1",
         "column 3 uid 2"},
        {"the last column emptied: round to the first with items",
         {{item(1, "pasta")}, {item(2, "canned")}},
         {"canned", "pasta"},
         0,
         "column 2 uid 2",
         "column 1 uid 1"},
        {"the shelves emptied: the basket's first held item",
         {{item(1, "canned"), item(2, "pasta")}},
         {"canned", "pasta"},
         1,
         "column 1 uid 1",
         "slot 1 uid 2"},
        {"a held item sorted: the one that moved into its slot",
         {{item(1, "canned"), item(2, "pasta"), item(3, "canned"), item(4, "pasta")}},
         {"canned", "pasta"},
         2,
         "slot 1 uid 4",
         "slot 1 uid 3"},
        {"the level's last item: the completion panel's Next Level",
         {{item(1, "canned")}},
         {"canned"},
         0,
         "column 1 uid 1",
         "Next Level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Main& game = make_board(c.columns, c.categories);
        KeyWindow window(game);
        for (int i = 0; i < c.holds; ++i) {
            // Hold is pressed again before each item, as each take into the basket is played as a
            // pair of keys.
            window.press(Qt::Key_X, Qt::NoModifier, "x");
            window.press(Qt::Key_1, Qt::NoModifier, "1");
        }
        ASSERT_EQ(game.basket_items.size(), c.holds);
        // Walks to the starting item by Tab and not by setFocus(), so that it is framed and Enter
        // will press it. Twelve steps is the limit if the item is never reached.
        for (int i = 0; i < 12 && place_of(game, focused(game)) != c.focus; ++i) window.press(Qt::Key_Tab);
        ASSERT_EQ(place_of(game, focused(game)), c.focus);

        QStringList passed;
        // Records the stops on the way, which the final focus alone would hide, such as a moment
        // on a button while the shelf is rebuilt. A change to null or to a widget outside
        // root_control is ignored.
        const QMetaObject::Connection watch =
            QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
                if (now && game.root_control->isAncestorOf(now)) passed.append(place_of(game, now));
            });
        window.press(Qt::Key_Return, Qt::NoModifier, "\r");
        // The lambda refers to this pass's local variables and the application object lives on, so
        // the connection must end before they do.
        QObject::disconnect(watch);
        EXPECT_EQ(place_of(game, focused(game)), c.expected);
        EXPECT_TRUE(framed(focused(game))) << "the frame follows the focus";
        // The list may be longer than one stop, but each has to be an item or the Next Level
        // button.
        for (const QString& place : passed)
            EXPECT_TRUE(place.startsWith("column") || place.startsWith("slot") || place == "Next Level")
                << "the focus passed through " << place.toStdString();
    }
}
