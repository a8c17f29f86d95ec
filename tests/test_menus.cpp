// The content menu and the picture preview: their entries, their place above the board, and
// how the list scrolls and takes taps.
#include <QApplication>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "tests/ScreenView.h"
#include "tests/TestSupport.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// Opens the content menu and the picture preview and checks what the list holds, where its entries
// lie and which widget a tap reaches. Some tests call the game's handlers directly; those with a
// ScreenView send taps, drags and wheel turns to positions on the screen, so the stacking of the
// panels decides who receives them. Entries are compared through the label texts gathered here,
// whether an entry is itself a label or a row holding some. Qt lays widgets out when events are
// handled, so drain_events() has to run between adding entries and reading sizes, positions or the
// scroll range.
QStringList entry_texts(const Main& game) {
    QStringList texts;
    for (QWidget* entry : list_entries(game)) {
        if (auto* label = qobject_cast<QLabel*>(entry)) texts.append(label->text());
        for (QLabel* label : entry->findChildren<QLabel*>()) texts.append(label->text());
    }
    return texts;
}

class MenuTest : public GameFixture {
protected:
    // Opens the menu with n info texts and lets the layout settle.
    void open_long_list(Main& game, int count) {
        // Opening empties the list first, so it ends up with exactly count entries even when
        // called again on the same game.
        game._open_content_menu(QStringLiteral("Long"));
        for (int i = 0; i < count; ++i) game._add_menu_info(QStringLiteral("Entry %1").arg(i));
        // The scroll bar gets its new range only once the layout has run.
        drain_events();
    }
};

TEST_F(MenuTest, OpeningAScreenTwiceLeavesOneCopyOfItsEntries) {
    write_picture(resource_dir(), "image_packs/default/a.png");
    write_picture(resource_dir(), "image_packs/beach/b.png");
    Main& game = make_game();
    // The Packs screen lists the packs found by this scan, here default and beach.
    game._scan_background_images();
    game.saved_gallery_paths = {"res://image_packs/default/a.png"};

    struct Screen {
        const char* name;
        // A pointer to the handler, so that one loop can open both screens the way their buttons
        // do.
        void (Main::*show)();
        QString title;
        int entries;
    };
    const Screen screens[] = {
        {"packs", &Main::_on_packs_pressed, "Image Packs", 1 + 2},  // info, two pack rows
        {"gallery", &Main::_on_gallery_pressed, "Gallery", 2 + 1},  // two infos, one row
    };
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        (game.*screen.show)();
        // Texts of the first opening, kept to compare with the second. A list that was not emptied
        // would show them twice.
        const QStringList first = entry_texts(game);
        (game.*screen.show)();
        drain_events();
        // Widgets released with deleteLater() go away only when this event is delivered. Without
        // it the count of children below could still include entries of the first opening.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(list_entries(game).size(), screen.entries);
        EXPECT_EQ(entry_texts(game), first);
        EXPECT_EQ(game.content_menu_title->text(), screen.title);
        // The entries of the earlier openings are gone, not merely hidden.
        EXPECT_EQ(game.content_menu_vbox->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
                  screen.entries);
        // Opening a screen that is already open must refresh it, not close it.
        EXPECT_TRUE(game.content_menu_panel->isVisible());
    }
}

TEST_F(MenuTest, CloseHidesTheMenuAndTheNextOpeningStartsEmpty) {
    Main& game = make_game();
    game._open_content_menu(QStringLiteral("First"));
    game._add_menu_info(QStringLiteral("kept while hidden"));
    game._close_content_menu();
    EXPECT_FALSE(game.content_menu_panel->isVisible());
    // Closing only hides the panel. The entry stays in the list until the next opening clears it.
    EXPECT_EQ(list_entries(game).size(), 1);

    game._open_content_menu(QStringLiteral("Second"));
    EXPECT_TRUE(game.content_menu_panel->isVisible());
    EXPECT_TRUE(list_entries(game).isEmpty());
}

TEST_F(MenuTest, EntriesStackFromTheTopEightApart) {
    Main& game = make_game();
    game._open_content_menu(QStringLiteral("Stack"));
    game._add_menu_info(QStringLiteral("one"));
    game._add_menu_info(QStringLiteral("two"));
    // The third entry is a row of buttons, so the spacing is checked for a plain widget as well as
    // for info texts.
    auto* row_widget = new QWidget;
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    game.content_menu_vbox->addWidget(row_widget);
    game._add_small_menu_button(row, QStringLiteral("Left"), [] {});
    game._add_small_menu_button(row, QStringLiteral("Right"), [] {});
    drain_events();

    const QList<QWidget*> entries = list_entries(game);
    ASSERT_EQ(entries.size(), 3);
    QWidget* page = game.content_menu_scroll->widget();
    // Measured against the scrolled page and not the viewport, so the scroll position does not
    // matter.
    auto top_in_page = [&](QWidget* entry) { return entry->mapTo(page, QPoint(0, 0)).y(); };
    EXPECT_EQ(top_in_page(entries[0]), 0);
    // Each entry starts 8 below the bottom of the one before: an entry at 0 with a height of 20
    // puts the next at 28.
    for (int i = 1; i < entries.size(); ++i)
        EXPECT_EQ(top_in_page(entries[i]), top_in_page(entries[i - 1]) + entries[i - 1]->height() + 8);
    // A short list leaves the rest of the area empty below it instead of spreading out.
    EXPECT_LT(top_in_page(entries.last()) + entries.last()->height(), game.content_menu_scroll->viewport()->height());
    // An entry takes the full width of the list, however short its text is.
    EXPECT_EQ(entries[0]->width(), game.content_menu_scroll->viewport()->width());
}

TEST_F(MenuTest, SmallButtonsShareTheirRowAndRunTheirAction) {
    Main& game = make_game();
    game._open_content_menu(QStringLiteral("Buttons"));
    auto* row_widget = new QWidget;
    auto* row = new QHBoxLayout(row_widget);
    row->setContentsMargins(0, 0, 0, 0);
    game.content_menu_vbox->addWidget(row_widget);
    QStringList pressed;
    // The actions capture the list by reference and append to it, so it records which button ran
    // and in what order.
    QPushButton* left = game._add_small_menu_button(row, QStringLiteral("Left"), [&] { pressed << "left"; });
    QPushButton* right = game._add_small_menu_button(row, QStringLiteral("Right"), [&] { pressed << "right"; });
    drain_events();

    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->parentWidget(), row_widget);  // in the row, not in the list
    EXPECT_EQ(list_entries(game).size(), 1);
    EXPECT_GE(left->height(), 52);
    // One pixel of difference is allowed, because a row of odd width cannot be halved evenly.
    EXPECT_NEAR(left->width(), right->width(), 1);
    // The buttons stretch to fill the row; the remaining tenth leaves room for the gap between
    // them.
    EXPECT_GT(left->width() + right->width(), row_widget->width() * 0.9);
    EXPECT_EQ(button_looks(left).text_size, 15);
    EXPECT_EQ(button_looks(left).normal.fill, STANDARD_BUTTON_FILL);
    // Pressed from right to left, against the order of creation, so that swapped actions would
    // show in the result.
    right->click();
    left->click();
    EXPECT_EQ(pressed, (QStringList{"right", "left"}));
}

TEST_F(MenuTest, ALongWordInAnInfoTextIsBrokenToFitTheList) {
    Main& game = make_game();
    game._open_content_menu(QStringLiteral("Info"));
    // 220 letters without a space offer no ordinary place to break the line.
    const QString word(220, QChar('W'));
    game._add_menu_info(QStringLiteral("Short words first, then ") + word + QStringLiteral(" and an end."));
    drain_events();

    auto* label = qobject_cast<QLabel*>(list_entries(game).value(0));
    ASSERT_NE(label, nullptr);
    QWidget* viewport = game.content_menu_scroll->viewport();
    // A maximum of 0 means there is nothing to scroll to sideways, so the long word has not
    // widened the page.
    EXPECT_EQ(game.content_menu_scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(label->width(), viewport->width());
    EXPECT_EQ(label->font().pixelSize(), 15);

    // Drawn, the text covers as many lines as the word needs at the list's width, and no ink
    // lies outside the label.
    const int word_width = QFontMetrics(label->font()).horizontalAdvance(word);
    // Whole lines plus one for the remainder: a word 3300 wide in a label 700 wide needs 3300 /
    // 700 + 1 = 5 lines.
    const int needed_lines = word_width / label->width() + 1;
    QImage ink(label->size(), QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the image stays transparent wherever
    // the label draws nothing.
    label->render(&ink, QPoint(), QRegion(), QWidget::DrawChildren);
    int bands = 0;
    bool in_band = false;
    // Counts bands of inked pixel rows. A band starts where an inked row follows a blank one, so
    // each line of text with a blank row above it adds one: rows blank, ink, ink, blank, ink give
    // 2.
    for (int y = 0; y < ink.height(); ++y) {
        bool inked = false;
        // Stops at the first inked pixel, since one is enough to mark the row.
        for (int x = 0; x < ink.width() && !inked; ++x) inked = qAlpha(ink.pixel(x, y)) > 0;
        if (inked && !in_band) ++bands;
        in_band = inked;
    }
    EXPECT_GE(bands, needed_lines + 1);  // the short words' line, the broken word's lines
    EXPECT_GE(label->height(), QFontMetrics(label->font()).lineSpacing() * (needed_lines + 1));
}

TEST_F(MenuTest, PreviewShowsThePictureUnderItsBareFileName) {
    write_picture(resource_dir(), "image_packs/default/02_window_seat.png", {30, 20}, Qt::blue);
    Main& game = make_game();
    // The title before any picture has been shown, which the later checks for an untouched preview
    // rely on.
    EXPECT_EQ(game.image_preview_label->text(), "Gallery Image");

    game._show_image_preview("res://image_packs/default/02_window_seat.png");
    EXPECT_TRUE(game.image_preview_panel->isVisible());
    EXPECT_EQ(game.image_preview_label->text(), "02_window_seat.png");
    EXPECT_EQ(game.image_preview_texture->image().size(), QSize(30, 20));
    // Fitted: the whole picture inside the view, touching two of its edges.
    const QRectF shown = game.image_preview_texture->picture_rect();
    // Half a pixel of tolerance on each side, because the fitted rectangle has fractional
    // coordinates.
    EXPECT_TRUE(QRectF(game.image_preview_texture->rect()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown));
    // The picture is 30 by 20, wider in proportion than the view, so its width sets the scale and
    // the spare room is above and below.
    EXPECT_NEAR(shown.width(), game.image_preview_texture->width(), 0.5);

    game._close_image_preview();
    EXPECT_FALSE(game.image_preview_panel->isVisible());
    // Closing hides the panel without resetting the title.
    EXPECT_EQ(game.image_preview_label->text(), "02_window_seat.png");
}

// A large photo is decoded at the size it is shown, on the canvas and then on a window that
// grows to twice and four times its size, never beyond.
TEST_F(MenuTest, ThePreviewDecodesALargePictureAtTheSizeShown) {
    // Decoded in full at 4 bytes a pixel, this picture would take 4000 * 3000 * 4 = 48,000,000
    // bytes.
    write_picture(resource_dir(), "image_packs/default/big.png", {4000, 3000}, Qt::darkCyan);
    Main& game = make_game();
    QGraphicsView view(game.scene());
    // Without a frame the visible area is exactly as large as the view, so the sizes set below
    // hold for the scene.
    view.setFrameShape(QFrame::NoFrame);
    view.resize(int(CANVAS_WIDTH), int(CANVAS_HEIGHT));
    game._show_image_preview("res://image_packs/default/big.png");
    ASSERT_TRUE(game.image_preview_panel->isVisible());
    // In canvas units, which the scale of the view does not change, so it is read once before the
    // loop.
    const QSize area = game.image_preview_texture->size();
    struct Case {
        double scale;
    };
    for (const Case c : {Case{1.0}, Case{2.0}, Case{4.0}}) {
        SCOPED_TRACE(c.scale);
        // Transform and size grow together, as they do when the whole canvas is fitted into a
        // larger window.
        view.setTransform(QTransform::fromScale(c.scale, c.scale));
        view.resize(int(CANVAS_WIDTH * c.scale), int(CANVAS_HEIGHT * c.scale));
        QCoreApplication::sendPostedEvents();
        // The view is never shown, and Qt holds back resize events for hidden widgets, so one is
        // sent by hand to report the new size.
        QResizeEvent resized(view.size(), view.size());
        QCoreApplication::sendEvent(&view, &resized);
        const QImage& decoded = game.image_preview_texture->image();
        // The decoded width follows the scale but stops at the picture's own 4000: an area 700
        // wide gives 700, 1400 and 2800, while one 1100 wide would give 4000 at scale 4, not 4400.
        EXPECT_EQ(decoded.width(), std::min(4000, int(area.width() * c.scale))) << "fitted across the view";
        // Allows 8 bytes for each pixel of the scaled canvas, twice what one 32-bit image covering
        // all of it takes.
        EXPECT_LE(double(decoded.sizeInBytes()), 8.0 * CANVAS_WIDTH * CANVAS_HEIGHT * c.scale * c.scale);
    }
}

TEST_F(MenuTest, APictureThatCannotBeLoadedKeepsThePreviewClosed) {
    write_picture(resource_dir(), "image_packs/default/shown.png");
    // The file exists and has a picture's name, so the failure comes from decoding and not from
    // finding it.
    write_text(resource_dir(), "image_packs/default/broken.png", "not a picture");
    struct Case {
        const char* name;
        QString path;
        // The completion panel's button takes no path; it reads current_level_image_path, so that
        // field is set instead.
        bool from_completion_panel;
    };
    const Case cases[] = {
        {"missing file", "res://image_packs/default/gone.png", false},
        {"undecodable file", "res://image_packs/default/broken.png", false},
        {"missing file through View Image", "res://image_packs/default/gone.png", true},
        {"path outside the directories", "res://../outside.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Main& game = make_game();
        // An open menu with one entry, to show that a failed preview neither closes the menu nor
        // changes its list.
        game._open_content_menu(QStringLiteral("Gallery"));
        game._add_menu_info(QStringLiteral("stays"));
        if (c.from_completion_panel) {
            game.current_level_image_path = c.path;
            game._on_view_current_image_pressed();
        } else {
            game._show_image_preview(c.path);
        }
        EXPECT_FALSE(game.image_preview_panel->isVisible());
        // The title is still the starting one, so a failed load must not put the file's name
        // there.
        EXPECT_EQ(game.image_preview_label->text(), "Gallery Image");
        EXPECT_TRUE(game.message_label->isVisible());
        EXPECT_EQ(game.message_label->text(), "Could not load gallery image.");
        EXPECT_DOUBLE_EQ(game.message_timer, 1.6);
        EXPECT_TRUE(game.content_menu_panel->isVisible());
        EXPECT_EQ(entry_texts(game), QStringList{"stays"});
    }
}

TEST_F(MenuTest, PanelsTakeTheTapsThatLandOnThemAndNothingMore) {
    Main& game = make_game();
    ScreenView screen(game);
    EXPECT_FALSE(game.content_menu_panel->isVisible());
    EXPECT_FALSE(game.image_preview_panel->isVisible());

    // A live button beneath the menu, where the menu's list is empty.
    auto* beneath = new QPushButton(QStringLiteral("beneath"), game.root_control);
    beneath->setGeometry(300, 900, 120, 60);
    // Puts the button below the completion panel if there is one, otherwise below the menu. A new
    // child starts on top of its siblings, and there it would take the taps meant for the menu.
    beneath->stackUnder(game.complete_panel ? static_cast<QWidget*>(game.complete_panel) : game.content_menu_panel);
    beneath->show();
    int beneath_clicks = 0;
    QObject::connect(beneath, &QPushButton::clicked, [&] { ++beneath_clicks; });
    screen.tap(screen.centre(beneath));
    ASSERT_EQ(beneath_clicks, 1);  // the tap path itself works

    game._open_content_menu(QStringLiteral("Covering"));
    // The same point as before, now covered by the menu. The count has to stay at 1.
    screen.tap(screen.centre(beneath));
    EXPECT_EQ(beneath_clicks, 1);

    // The bottom bar below the menu stays live: "Gallery" replaces the list.
    screen.tap(screen.centre(game.gallery_button));
    EXPECT_EQ(game.content_menu_title->text(), "Gallery");

    // The preview lies above the menu: a tap on it where a button of the list lies reaches
    // nothing, and the list's button works again once the preview is closed.
    auto* row_widget = new QWidget;
    auto* row = new QHBoxLayout(row_widget);
    // Inserted at the top, so the button is in view without scrolling.
    game.content_menu_vbox->insertWidget(0, row_widget);
    int list_clicks = 0;
    QPushButton* in_list = game._add_small_menu_button(row, QStringLiteral("In list"), [&] { ++list_clicks; });
    // The button has no final position until the layout has run, and the taps below aim at its
    // centre.
    drain_events();
    write_picture(resource_dir(), "image_packs/default/p.png");
    game._show_image_preview("res://image_packs/default/p.png");
    screen.tap(screen.centre(in_list));
    EXPECT_EQ(list_clicks, 0);
    EXPECT_TRUE(game.image_preview_panel->isVisible());

    // Looks only at direct children of the panel, so a button with the same text deeper inside,
    // such as one in the list, is not picked up.
    auto close_button = [](QWidget* panel) {
        for (QPushButton* button : panel->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            if (button->text() == "Close") return button;
        // The cast gives both returns of the lambda the same type; a bare nullptr would not
        // compile.
        return static_cast<QPushButton*>(nullptr);
    };
    QPushButton* preview_close = close_button(game.image_preview_panel);
    QPushButton* menu_close = close_button(game.content_menu_panel);
    ASSERT_NE(preview_close, nullptr);
    ASSERT_NE(menu_close, nullptr);
    // Both are the toolkit's own buttons, without a look of ours.
    EXPECT_EQ(preview_close->style(), QApplication::style());
    EXPECT_EQ(menu_close->style(), QApplication::style());
    screen.tap(screen.centre(preview_close));
    EXPECT_FALSE(game.image_preview_panel->isVisible());
    EXPECT_TRUE(game.content_menu_panel->isVisible());
    screen.tap(screen.centre(in_list));
    EXPECT_EQ(list_clicks, 1);

    screen.tap(screen.centre(menu_close));
    EXPECT_FALSE(game.content_menu_panel->isVisible());
    screen.tap(screen.centre(beneath));
    // With both panels closed the tap reaches the button again, so a closed panel leaves nothing
    // behind that catches taps.
    EXPECT_EQ(beneath_clicks, 2);
}

TEST_F(MenuTest, TheListScrollsByDragAndWheelAndItsButtonsStillClick) {
    Main& game = make_game();
    ScreenView screen(game);
    // Sixty entries are more than the area can show, which gives the list something to scroll.
    open_long_list(game, 60);
    auto* row_widget = new QWidget;
    auto* row = new QHBoxLayout(row_widget);
    game.content_menu_vbox->insertWidget(0, row_widget);
    int clicks = 0;
    QPushButton* button = game._add_small_menu_button(row, QStringLiteral("Press"), [&] { ++clicks; });
    drain_events();
    QScrollBar* bar = game.content_menu_scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);

    // Run before any scrolling, as proof that a plain tap on this button counts; otherwise the
    // unchanged count after the drags would mean nothing.
    screen.tap(screen.centre(button));
    EXPECT_EQ(clicks, 1);

    const QPointF middle = screen.centre(game.content_menu_scroll);
    // A negative turn moves down the list, so the value rises from 0.
    screen.wheel(middle, -240);
    const int wheeled = bar->value();
    EXPECT_GT(wheeled, 0);

    // Dragging up by 400 moves the list further down. Only 100 more is asked for, which leaves
    // room for the distance used up before a drag is recognised.
    screen.drag(middle + QPointF(0, 200), middle - QPointF(0, 200));
    EXPECT_GT(bar->value(), wheeled + 100);
    EXPECT_EQ(clicks, 1);

    // A drag that starts on a button scrolls and does not press it.
    game.content_menu_scroll->verticalScrollBar()->setValue(0);
    drain_events();
    const QPointF on_button = screen.centre(button);
    // Press and release are 300 apart, so the movement has to count as scrolling even though it
    // began on a button.
    screen.drag(on_button, on_button - QPointF(0, 300));
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(clicks, 1);
}

TEST_F(MenuTest, ReopeningKeepsTheScrollPositionWithinTheNewList) {
    Main& game = make_game();
    ScreenView screen(game);
    open_long_list(game, 60);
    QScrollBar* bar = game.content_menu_scroll->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    // Read back from the bar and not computed, so the later comparisons use the position it really
    // took.
    const int kept = bar->value();
    ASSERT_GT(kept, 0);

    // The list is emptied and filled again, and for a moment there is nothing to scroll. The old
    // position has to survive that.
    open_long_list(game, 60);
    EXPECT_EQ(bar->value(), kept);

    game._close_content_menu();
    // The position also survives closing, since the panel is only hidden.
    open_long_list(game, 60);
    EXPECT_EQ(bar->value(), kept);

    open_long_list(game, 12);
    // Twelve entries do not reach down to the old position, so the bar stops at the end of the
    // shorter list.
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_LT(bar->value(), kept);
}

TEST_F(MenuTest, SwitchingAPackByTapKeepsThePacksMenuWhereItWas) {
    // Makes pack_01 to pack_30; the padding to two digits keeps names in number order when sorted
    // as text. With default this is enough rows to scroll.
    for (int i = 1; i <= 30; ++i)
        write_picture(resource_dir(), QStringLiteral("image_packs/pack_%1/p.png").arg(i, 2, 10, QChar('0')));
    write_picture(resource_dir(), "image_packs/default/a.png");
    Main& game = make_game();
    game._scan_background_images();
    ScreenView screen(game);
    game._on_packs_pressed();
    drain_events();
    QScrollBar* bar = game.content_menu_scroll->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const int kept = bar->value();
    ASSERT_GT(kept, 0);

    // A row in view, pressed the way a player does it.
    QWidget* viewport = game.content_menu_scroll->viewport();
    QPushButton* target = nullptr;
    QString target_id;
    const QList<QWidget*> entries = list_entries(game);
    // Entry 0 is the info text, so the rows start at 1 and entry i belongs to image_packs[i - 1]:
    // entry 5 shows the pack at index 4.
    for (int i = 1; i < entries.size() && !target; ++i) {
        const QRect in_view(entries[i]->mapTo(viewport, QPoint(0, 0)), entries[i]->size());
        // Rows cut off by the edge are skipped too, so the centre of the chosen button is sure to
        // be in view.
        if (!viewport->rect().contains(in_view)) continue;
        for (QPushButton* button : entries[i]->findChildren<QPushButton*>())
            if (button->text() == "Activate") target = button;
        // Set for each row looked at, but the loop ends with the first row that has an Activate
        // button, so the id left here belongs to target.
        target_id = game.image_packs[i - 1].id;
    }
    ASSERT_NE(target, nullptr);
    // A player's press focuses the button (these test presses do not); hiding a focused entry
    // must not send the list to the entry that takes the focus next.
    target->setFocus(Qt::MouseFocusReason);
    // Without the focus the test would pass without covering the case described above.
    ASSERT_TRUE(target->hasFocus());
    screen.tap(screen.centre(target));

    EXPECT_TRUE(game._get_pack(target_id)->active);
    // The tapped pack must be the only one recorded.
    EXPECT_EQ(game.saved_active_pack_ids, QStringList{target_id});
    EXPECT_EQ(bar->value(), kept);
}

}  // namespace
