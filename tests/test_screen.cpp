// The screen: regions, HUD, messages, the scaled window and the order of queued work.
#include "tests/TestSupport.h"

#include <cmath>

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "platform/GameView.h"
#include "ui/Fade.h"
#include "ui/Pixels.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// Turns a region's share of the 720 by 1280 canvas into whole canvas units, so the table can list
// fractions. QRectF::toRect rounds to the nearest integer: a left edge of 0.03 is 21.6 and becomes
// 22, a top of 0.012 is 15.36 and becomes 15.
QRect fraction_rect(double left, double right, double top, double bottom) {
    return QRectF(QPointF(720 * left, 1280 * top), QPointF(720 * right, 1280 * bottom)).toRect();
}

class ScreenTest : public GameFixture {};

// Looks up each region by object name among the root's direct children, then checks its rectangle
// and its place in the stack. The table is in stacking order, back to front, so a new region
// belongs at the row where it is drawn.
TEST_F(ScreenTest, RegionsStandAtTheirFractionsInDrawingOrder) {
    Main& game = make_game();
    struct Region {
        const char* name;
        double left, right, top, bottom;
    };
    const Region regions[] = {
        {"Background", 0, 1, 0, 1},
        {"RevealOverlay", 0, 1, 0, 1},
        {"FXLayer", 0, 1, 0, 1},
        {"HUD", 0.03, 0.97, 0.012, 0.108},
        {"Message", 0.06, 0.94, 0.113, 0.145},
        {"PantryFrame", 0.025, 0.975, 0.148, 0.604},
        {"PantryScroll", 0.03, 0.97, 0.155, 0.600},
        {"Basket", 0.03, 0.97, 0.608, 0.660},
        {"Powerups", 0.03, 0.97, 0.668, 0.724},
        {"BinsScroll", 0.02, 0.98, 0.735, 0.895},
        {"BottomBar", 0.03, 0.97, 0.905, 0.985},
    };
    // Qt paints sibling widgets in the order of children(), later ones on top, so the list
    // position stands for the drawing order. Layouts, timers and unnamed widgets are left out, as
    // they are not regions.
    QStringList order;
    for (QObject* child : game.root_control->children())
        if (child->isWidgetType() && !child->objectName().isEmpty()) order.append(child->objectName());
    // Starts below the first valid index, so the first region may stand at 0. A name not in the
    // list gives -1 and fails the comparison as well.
    qsizetype previous = -1;
    for (const Region& region : regions) {
        SCOPED_TRACE(region.name);
        // A widget of the same name deeper in the tree does not count, since the region has to be
        // a child of the root itself. The ASSERT after it keeps a missing region from being
        // dereferenced.
        auto* widget = game.root_control->findChild<QWidget*>(region.name, Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), fraction_rect(region.left, region.right, region.top, region.bottom));
        const qsizetype position = order.indexOf(region.name);
        EXPECT_GT(position, previous);  // created, and so drawn, after the region before it
        previous = position;
    }
    EXPECT_EQ(game.root_control->size(), QSize(720, 1280));
    EXPECT_EQ(game.ui_layer->cacheMode(), QGraphicsItem::NoCache) << "drawn at the window's resolution";
    // Layers that must let taps through to the board.
    for (QWidget* passive : {static_cast<QWidget*>(game.bg_texture_rect), game.reveal_overlay, game.fx_layer,
                             static_cast<QWidget*>(game.hud_panel), static_cast<QWidget*>(game.pantry_frame_panel)})
        EXPECT_TRUE(passive->testAttribute(Qt::WA_TransparentForMouseEvents)) << passive->objectName().toStdString();
}

// Before any level the power-up buttons carry bare names; once a level starts, each shows a number
// in brackets. The second half changes the game's fields directly, to see that the texts are
// worked out anew from them.
TEST_F(ScreenTest, HudBeforeAndAfterTheFirstLevel) {
    Main& game = make_game();
    EXPECT_EQ(game.title_label->text(), "Nookery");
    EXPECT_EQ(game.tagline_label->text(), "Everything has a place.");
    EXPECT_TRUE(game.level_label->text().isEmpty());
    QStringList labels;
    for (auto* button : game.powerup_row->findChildren<QPushButton*>()) labels.append(button->text());
    EXPECT_EQ(labels, (QStringList{"Hint", "Hold", "Rearrange", "Undo"}));

    game._start_level(1);
    labels.clear();
    for (auto* button : game.powerup_row->findChildren<QPushButton*>()) labels.append(button->text());
    EXPECT_EQ(labels, (QStringList{"Hint (1)", "Hold (4)", "Rearrange (1)", "Undo (1)"}));
    // The item goes straight into the basket without leaving the pantry. One place taken turns
    // Hold (4) into Hold (3), so that number counts what is still free, and the total becomes 24
    // in the pantry plus 1 in the basket, 25.
    game.basket_items.append({99, "canned", "x"});
    game.labels_charge = 0;
    // Fields set by hand do not reach the labels by themselves; this call brings the texts up to
    // date.
    game._update_ui();
    // The index relies on the button order checked above: Hint is 0 and Hold is 1.
    EXPECT_EQ(game.powerup_row->findChildren<QPushButton*>()[1]->text(), "Hold (3)");
    EXPECT_EQ(game.powerup_row->findChildren<QPushButton*>()[0]->text(), "Hint (0)");
    EXPECT_EQ(game.items_label->text(), QString::fromUtf8("Items: 25  \u2022  Streak: x0  \u2022  Score: 0"));
}

// Drives the level flow through the real buttons: click() emits the signal at once, so each result
// can be read on the next line without running the event loop.
TEST_F(ScreenTest, BottomBarButtonsCallTheLevelFlow) {
    Main& game = make_game();
    game._start_level(1);
    QStringList texts;
    for (auto* button : game.root_control->findChild<QWidget*>("BottomBar")->findChildren<QPushButton*>())
        texts.append(button->text());
    EXPECT_EQ(texts, (QStringList{"Prev", "Restart", "Next", "Packs", "Gallery", "Account"}));

    // Level 1 is not finished yet, so Next only gives a message. Raising highest_level to 2 is
    // what lets the second click move on, and Prev then returns to level 1.
    game.next_button->click();
    EXPECT_EQ(game.message_label->text(), "Finish this pantry first.");
    game.highest_level = 2;
    game.next_button->click();
    EXPECT_EQ(game.current_level, 2);
    game.previous_button->click();
    EXPECT_EQ(game.current_level, 1);
    // A tap on an item comes first, so that the restart meets a level already in play; it has to
    // end with the full 24 items again.
    game._on_pantry_item_pressed(0);
    game.restart_button->click();
    EXPECT_EQ(game._count_pantry_items(), 24);
    for (QPushButton* button : {game.previous_button, game.restart_button, game.next_button})
        EXPECT_GE(button->minimumHeight(), 48);
}

// Time passes only through _tick here, so the test decides how many seconds go by and never waits
// for a real clock.
TEST_F(ScreenTest, MessagesReplaceEachOtherAndRunOut) {
    Main& game = make_game();
    game._show_message("first", 1.0);
    // The later message replaces the time as well as the text. After two ticks of 0.3 its 0.5
    // seconds are used up; had the first message's 1.0 been kept, 0.4 would be left and the bar
    // would still show.
    game._show_message("second", 0.5);
    EXPECT_EQ(game.message_label->text(), "second");
    EXPECT_DOUBLE_EQ(game.message_timer, 0.5);
    game._tick(0.3);
    EXPECT_FALSE(game.message_label->isHidden());
    game._tick(0.3);
    EXPECT_TRUE(game.message_label->isHidden());

    // A time of 0 means no time limit: ten seconds of ticks leave the message standing.
    game._show_message("stays", 0);
    for (int i = 0; i < 10; ++i) game._tick(1.0);
    EXPECT_FALSE(game.message_label->isHidden());
    game._start_level(1);  // a level start hides it before its own message
    EXPECT_EQ(game.message_label->text(), "Tap an exposed item, then tap its category bin.");

    // At 17 pixels, 120 wide letters are far too long for the bar, so both the font size and the
    // text may have to give way.
    const QString long_text(120, 'W');
    game._show_message(long_text, 1);
    // Read back from the label rather than taken from long_text, because the text may have been
    // cut. The width is then measured with the font the label has now, not the one it started
    // with.
    const QString shown = game.message_label->text();
    EXPECT_LE(QFontMetrics(game.message_label->font()).horizontalAdvance(shown), game.message_label->width())
        << "a long message must shrink to the bar or be cut to fit it";
    // Guards against a fit reached by dropping the text: its beginning must still be readable, in
    // a font smaller than 17 pixels.
    EXPECT_TRUE(shown.startsWith("WWWW"));
    EXPECT_LT(game.message_label->font().pixelSize(), 17);
}

// Checks the rule that startup leans on: a zero timer runs from the event loop, after the code
// that set it has returned, and timers set one after another run in that order.
TEST_F(ScreenTest, QueuedWorkRunsAfterTheHandlerInOrder) {
    QStringList events;
    {
        QTimer::singleShot(0, [&] { events.append("first"); });
        QTimer::singleShot(0, [&] { events.append("second"); });
        events.append("handler end");
    }
    // Nothing queued has run before this call, which is why "handler end" comes first in the list.
    drain_events();
    EXPECT_EQ(events, (QStringList{"handler end", "first", "second"}));

    // The game is built on the spot so that its state can be seen between _start_up and the first
    // run of the event loop. There are no pantry columns and no level text until drain_events lets
    // the queued start happen.
    Main game(settings());
    game._start_up();
    EXPECT_TRUE(game.pantry_columns.isEmpty()) << "the first level starts after the first frame's work";
    EXPECT_TRUE(game.level_label->text().isEmpty());
    drain_events();
    EXPECT_EQ(game._count_pantry_items(), 24);
}

// Fades a red panel with a green child over a blue background and reads the colours from the
// window. Pure colours make the blend easy to work out: half of 255 is about 128 per channel, and
// the margin of 8 allows for rounding.
TEST_F(ScreenTest, FadedWidgetShowsInTheScaledWindow) {
    Main& game = make_game();
    // With every region hidden and only the background shown again, nothing else can tint the
    // pixels that are read below.
    for (QWidget* region : game.root_control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) region->hide();
    game.bg_texture_rect->show();
    game.bg_texture_rect->set_fill(Qt::blue);
    auto* faded = new Panel(game.root_control);
    faded->set_box_style(_make_style({1, 0, 0, 1}, 0, {1, 0, 0, 1}, 0));
    faded->setGeometry(300, 600, 120, 120);
    // The child stands at 10, 10 inside the panel, so it covers 310 to 340 across and 610 to 640
    // down on the canvas. The point 325, 625 read later is its centre, while 360, 660 lies on the
    // bare panel.
    auto* inner = new Panel(faded);
    inner->set_box_style(_make_style({0, 1, 0, 1}, 0, {0, 1, 0, 1}, 0));
    inner->setGeometry(10, 10, 30, 30);
    faded->show();
    Fade::of(faded)->set_opacity(0.5);

    GameView view(game.scene());
    // The height sets the scale: 1920 / 1280 is 1.5. The canvas is then 1080 wide, and the 200
    // pixels left over are split into 100 on each side, which is where the 100 in the expected
    // centre comes from.
    view.resize(1080 + 200, 1920);  // scale 1.5, with a margin left and right
    view.show();
    drain_events();
    EXPECT_DOUBLE_EQ(view.canvas_scale(), 1.5);
    const QImage shot = view.grab().toImage();
    const QPoint centre = view.mapFromScene(QPointF(360, 660));
    EXPECT_EQ(centre, QPoint(100 + 540, 990));
    const QColor blended = shot.pixelColor(centre);
    EXPECT_NEAR(blended.red(), 128, 8);
    EXPECT_NEAR(blended.green(), 0, 8);
    EXPECT_NEAR(blended.blue(), 128, 8);
    // Panel and child are first drawn together, then faded as one, so the opaque green hides the
    // red and half of it mixes with blue: 0, 128, 128. Fading each on its own would let the red
    // through and give about 64, 128, 64.
    const QColor inner_blended = shot.pixelColor(view.mapFromScene(QPointF(325, 625)));
    EXPECT_NEAR(inner_blended.red(), 0, 8) << "the children fade with their panel, not over it";
    EXPECT_NEAR(inner_blended.green(), 128, 8);
    EXPECT_NEAR(inner_blended.blue(), 128, 8);
    EXPECT_EQ(shot.pixelColor(view.mapFromScene(QPointF(100, 100))), QColor(Qt::blue));
    // The margin beside the canvas is backdrop, not canvas.
    EXPECT_NE(shot.pixelColor(50, 900), QColor(Qt::blue));
}

// A window whose canvas is shown at exactly this scale.
void show_at_scale(GameView& view, double scale) {
    // Window sizes are whole pixels, so the scale can miss a little: at 0.77 the size is 554 by
    // 986, and 554 / 720 is 0.7694. The tolerance of 0.002 covers that.
    view.resize(qRound(720 * scale), qRound(1280 * scale));
    view.show();
    // The view has to handle its resize and show events before the scale is read or a picture is
    // taken.
    drain_events();
    ASSERT_NEAR(view.canvas_scale(), scale, 0.002);
}

// Mean difference per channel of two images of the same size.
double mean_difference(const QImage& a, const QImage& b) {
    // Adds up the red, green and blue differences and leaves alpha out. If one channel is off by
    // 30 in every pixel, the result is 10. The images must not be empty, as the sum is divided by
    // their area.
    double total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            total += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
        }
    return total / (3.0 * a.width() * a.height());
}

// Compares the title in the window with two references, one drawn at the larger size and one
// enlarged from the canvas size. The window has to match the first closely and differ clearly from
// the second.
TEST_F(ScreenTest, TextInTheScaledWindowIsDrawnAtTheWindowsResolution) {
    Main& game = make_game();
    game.bg_texture_rect->set_fill(Qt::darkBlue);
    const double scale = 1.5;
    GameView view(game.scene());
    show_at_scale(view, scale);
    // The title's place is found in canvas units and then scaled to window pixels. That works
    // without an offset because the window is exactly 1080 by 1920 and so has no margins.
    const QRect canvas_title(game.title_label->mapTo(game.root_control, QPoint(0, 0)), game.title_label->size());
    const QRect title = QRectF(QPointF(canvas_title.topLeft()) * scale, QSizeF(canvas_title.size()) * scale).toRect();
    const QImage window = view.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(title);

    // The same widgets drawn straight at 1.5 times their size, and at their own size then enlarged.
    QImage sharp(QSize(1080, 1920), QImage::Format_RGB32);
    // With this ratio the 720 by 1280 widgets fill all 1080 by 1920 pixels when rendered, so fonts
    // are drawn at their enlarged size instead of being stretched.
    sharp.setDevicePixelRatio(scale);
    game.root_control->render(&sharp);
    sharp.setDevicePixelRatio(1);
    QImage small(QSize(720, 1280), QImage::Format_RGB32);
    game.root_control->render(&small);
    const QImage enlarged =
        small.copy(canvas_title).scaled(title.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // The second limit grows with the first difference: if that is 1, the enlarged text must
    // differ by more than 3. The added 1 also makes the test fail on a blank title, where both
    // differences would be 0 and nothing would be proved.
    const double to_sharp = mean_difference(window, sharp.copy(title));
    const double to_enlarged = mean_difference(window, enlarged);
    EXPECT_LT(to_sharp, 1.5) << "the window draws the text as it is drawn at that size";
    EXPECT_GT(to_enlarged, 2 * to_sharp + 1) << "not a smaller drawing scaled up";
}

// At scale 0.5 a border one unit wide is only half a pixel and could disappear. The test looks for
// it on the left, right and top edges.
TEST_F(ScreenTest, OnePixelLinesStayAtSmallScales) {
    Main& game = make_game();
    for (QWidget* region : game.root_control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) region->hide();
    game.bg_texture_rect->show();
    game.bg_texture_rect->set_fill(Qt::blue);
    auto* framed = new Panel(game.root_control);
    // The panel's fill is the same blue as the background, so any red found can only come from the
    // border.
    framed->set_box_style(_make_style({0, 0, 1, 1}, 0, {1, 0, 0, 1}, 1));
    // Odd coordinates put the edges between pixels: at scale 0.5, 101 becomes 50.5. That is where
    // a thin line is most easily lost.
    framed->setGeometry(101, 201, 200, 200);
    framed->show();
    for (const double scale : {0.77, 0.5}) {
        SCOPED_TRACE(scale);
        GameView view(game.scene());
        show_at_scale(view, scale);
        const QImage shot = view.grab().toImage();
        const QRect box = QRectF(QPointF(101, 201) * scale, QSizeF(200, 200) * scale).toRect();
        // The limit is well below full red, so a line that is partly blended with the blue still
        // counts.
        auto reddish = [&](int x, int y) { return shot.pixelColor(x, y).red() > 60; };
        // Across the frame, one line each side, and nothing red inside it.
        int left = 0, right = 0, inside = 0;
        // The middle row crosses only the two upright borders, away from the top and bottom ones.
        const int y = box.center().y();
        // The scan starts and ends two pixels outside the box, to allow for rounding. Red up to
        // one pixel inside an edge counts for that edge, and red further in counts as inside,
        // where there should be none.
        for (int x = box.left() - 2; x <= box.right() + 2; ++x) {
            if (!reddish(x, y)) continue;
            if (x <= box.left() + 1)
                ++left;
            else if (x >= box.right() - 1)
                ++right;
            else
                ++inside;
        }
        EXPECT_GE(left, 1);
        EXPECT_GE(right, 1);
        EXPECT_EQ(inside, 0);
        // Looks down the middle column through four rows around the top edge; each reddish pixel
        // adds one.
        int top = 0;
        for (int yy = box.top() - 2; yy <= box.top() + 1; ++yy) top += reddish(box.center().x(), yy);
        EXPECT_GE(top, 1);
    }
}

// A box covers exactly its rectangle moved to whole device pixels, whatever its size, the scale,
// the device's pixel ratio and the painter's offset, with its border at the edge.
TEST(Boxes, CoverTheirSnappedPixelsSmallOrLarge) {
    // One box to paint: its side in canvas units, the painter's scale and the device's pixel
    // ratio. The last two multiply, so 400 at 1.5 on a ratio of 2 is about 1200 pixels wide.
    struct Case {
        double side;  // canvas units
        double scale;
        double ratio;  // of the device
    };
    const Case cases[] = {{100, 1.35, 1}, {300, 1.35, 1}, {300, 0.77, 1}, {150, 1.35, 2}, {400, 1.5, 2}, {600, 0.5, 1}};
    const Color fill{0, 0, 1, 1};
    const Color border{1, 0, 0, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.side << " at " << c.scale << " on a device of ratio " << c.ratio);
        // The 40 extra units leave room for the offsets below, so the box is not cut at the
        // image's edge. For side 600 at 0.5 the image is 320 pixels wide, and the box ends near
        // 308 across and 310 down.
        const QSize device_pixels(int(std::ceil((c.side + 40) * c.scale * c.ratio)),
                                  int(std::ceil((c.side + 40) * c.scale * c.ratio)));
        QImage image(device_pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(c.ratio);
        image.fill(Qt::black);
        QPainter painter(&image);
        // Fractions in both the offset and the rectangle make the edges fall between pixels, so
        // the snapping has something to do.
        painter.translate(3.3, 7.6);
        painter.scale(c.scale, c.scale);
        const QRectF area(10.2, 5.7, c.side, c.side);
        // Worked out while the painter still has its transform. The snapped rectangle comes back
        // in the painter's own units, so it is mapped to device pixels to be compared with the
        // image.
        const QRect expected =
            snap_to_pixels(painter.deviceTransform(), area).isEmpty()
                ? QRect()
                : painter.deviceTransform().mapRect(snap_to_pixels(painter.deviceTransform(), area)).toRect();
        paint_box(painter, area, _make_style(fill, 0, border, 1));
        painter.end();

        // Grows to take in each pixel that is no longer black, so a single stray pixel outside the
        // box, or a missing edge, makes it differ. Holes in the middle would not show, hence the
        // separate look at the centre.
        QRect covered;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::black)) covered |= QRect(x, y, 1, 1);
        EXPECT_EQ(covered, expected);
        const QPoint middle = expected.center();
        EXPECT_EQ(image.pixelColor(middle), QColor(0, 0, 255)) << "filled";
        // A border smeared over two pixels would be only about half red; more than 200 asks for a
        // nearly full line on the outermost pixel.
        EXPECT_GT(image.pixelColor(expected.left(), middle.y()).red(), 200) << "the border at the left edge";
        EXPECT_GT(image.pixelColor(middle.x(), expected.bottom()).red(), 200) << "and at the bottom";
    }
}

// Boxes are put together from the pieces of a small one: they must come out as the box drawn
// whole would, for every kind of corner, border and scale the screen uses (the smoothing of a
// long edge drawn whole may round one level differently).
TEST(Boxes, PutTogetherFromCornersTheyLookAsDrawnWhole) {
    const Color fill{0.67, 0.54, 0.39, 0.82};
    const Color border{0.38, 0.24, 0.13, 0.72};
    // The arguments are fill, corner radius, border colour and border width. Between them the
    // styles cover square and round corners, no border, and borders of 1 to 3 units, with
    // see-through colours.
    const BoxStyle styles[] = {_make_style(fill, 11, border, 1), _make_style(fill, 14, {0.98, 0.88, 0.42, 1}, 3),
                               _make_style(fill, 0, border, 2), _make_style({0.2, 0.1, 0.05, 0.95}, 22, border, 0),
                               _make_style(fill, 3, border, 1)};
    // These sizes are already in pixels. Some are too small for their corners: radius 22 at scale
    // 2.7 is about 59 pixels, and two of those do not fit into 41 by 41 or a height of 9.
    const QSize sizes[] = {{95, 100}, {856, 55}, {178, 277}, {41, 41}, {300, 9}};
    for (const BoxStyle& style : styles)
        for (const double scale : {0.5, 0.77, 1.0, 1.35, 2.0, 2.7})
            for (const QSize size : sizes) {
                SCOPED_TRACE(::testing::Message()
                             << "radius " << style.radius << ", border " << style.border_width << ", scale " << scale
                             << ", " << size.width() << "x" << size.height());
                const QImage whole = box_drawn_whole(style, size, scale);
                const QImage pieces = box_from_corners(style, size, scale);
                // Both images are read with the same coordinates below, so a wrong size has to
                // stop the test here.
                ASSERT_EQ(pieces.size(), size);
                int largest = 0;
                for (int y = 0; y < size.height(); ++y)
                    for (int x = 0; x < size.width(); ++x) {
                        const QRgb a = whole.pixel(x, y), b = pieces.pixel(x, y);
                        if (a == b) continue;
                        // Keeps the largest difference instead of a mean, so one wrong pixel in a
                        // corner is enough to fail. Alpha is compared too, as the boxes are partly
                        // transparent.
                        largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                    }
                EXPECT_LE(largest, 1);
            }
}

// Sends real mouse events to the view at several scales, to show that drawing and hit testing use
// the same mapping from canvas to window.
TEST_F(ScreenTest, AClickLandsOnTheWidgetDrawnThere) {
    Main& game = make_game();
    game._start_level(1);
    for (const double scale : {0.5, 1.35, 2.0}) {
        SCOPED_TRACE(scale);
        GameView view(game.scene());
        show_at_scale(view, scale);
        // Taken once per scale, before any click, so what the buttons do cannot change the colours
        // read from it.
        const QImage shot = view.grab().toImage();
        for (QPushButton* button : game.root_control->findChild<QWidget*>("BottomBar")->findChildren<QPushButton*>()) {
            SCOPED_TRACE(button->text().toStdString());
            // A point of the button away from its centre, so that a wrong offset or scale misses it.
            const QPoint inside = button->rect().center() + QPoint(button->width() / 3, button->height() / 4);
            const QPointF canvas = QPointF(button->mapTo(game.root_control, inside));
            const QPoint pixel = view.mapFromScene(canvas);
            // At these scales the window size comes out in whole pixels, 972 by 1728 at 1.35, so
            // there is no margin and canvas times scale is the whole mapping.
            EXPECT_EQ(pixel, (canvas * scale).toPoint());
            // The button's own fill is what the window shows there.
            const QColor drawn = shot.pixelColor(pixel);
            EXPECT_GT(drawn.red(), drawn.blue()) << "a brown button, not the backdrop";
            int clicks = 0;
            auto connection = QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
            QWidget* viewport = view.viewport();
            // The events go to the viewport, because that is the widget on which a QGraphicsView
            // receives the mouse. On the press the left button is held; on the release no button
            // is held any more.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(pixel), QPointF(viewport->mapToGlobal(pixel)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pixel), QPointF(viewport->mapToGlobal(pixel)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &press);
            QApplication::sendEvent(viewport, &release);
            drain_events();
            // The lambda refers to a counter that lives for this turn of the loop only, so it must
            // be disconnected before the next button.
            QObject::disconnect(connection);
            EXPECT_EQ(clicks, 1);
            // A button may have opened a menu over the board, which would catch the click meant
            // for the next button.
            game._close_content_menu();
            drain_events();
        }
    }
}

}  // namespace

// A large box is painted from the small box's pieces at every paint, not copied whole: it must
// cover the same pixels with the same colours as the box put together for copying, over any
// backdrop, at the scales and offsets the screen uses.
TEST(Boxes, LargeBoxesPaintedInPiecesLookAsTheirCopies) {
    const BoxStyle styles[] = {_make_style({0.33, 0.21, 0.11, 0.82}, 12, {0.20, 0.12, 0.06, 0.90}, 2),
                               _make_style({0.96, 0.90, 0.78, 0.98}, 22, {0.9, 0.7, 0.5, 1}, 3),
                               _make_style({0.2, 0.1, 0.05, 0.95}, 0, {0.5, 0.3, 0.1, 1}, 1)};
    const QSizeF sizes[] = {{690, 560}, {690, 330}, {420, 560}};
    for (const BoxStyle& style : styles)
        for (const double scale : {0.77, 1.35, 2.0})
            for (const QSizeF size : sizes) {
                SCOPED_TRACE(::testing::Message() << "radius " << style.radius << ", scale " << scale << ", "
                                                  << size.width() << "x" << size.height());
                // The margin of 20 units and 4 pixels holds the offsets below: a width of 690 at
                // 0.77 gives 551 pixels, and the box ends near 537.
                const QSize canvas = (QSizeF(size.width() + 20, size.height() + 20) * scale).toSize() + QSize(4, 4);
                QImage backdrop(canvas, QImage::Format_ARGB32_Premultiplied);
                // The colour changes from pixel to pixel, so a see-through piece that is shifted,
                // left out or painted twice over its neighbour shows as a difference.
                for (int y = 0; y < canvas.height(); ++y)
                    for (int x = 0; x < canvas.width(); ++x) backdrop.setPixel(x, y, qRgb(x % 251, y % 241, 90));
                QImage painted = backdrop, copied = backdrop;
                QPainter painter(&painted);
                painter.translate(1.7, 2.3);
                painter.scale(scale, scale);
                const QRectF area(5.4, 6.1, size.width(), size.height());
                // Filled in by snap_to_pixels with the box's size in device pixels, which
                // box_from_corners needs to build a copy of the same size.
                QSize pixels;
                const QRect device = painter.deviceTransform()
                                         .mapRect(snap_to_pixels(painter.deviceTransform(), area, &pixels))
                                         .toRect();
                // Keeps each case above 131072 pixels, so a change to the sizes or scales cannot
                // quietly turn this into a test of small boxes. The tightest is 690 by 330 at
                // 0.77, about 531 by 254, or 134874.
                ASSERT_GT(qint64(pixels.width()) * pixels.height(), 128 * 1024) << "not a large box";
                paint_box(painter, area, style);
                painter.end();
                QPainter copy(&copied);
                // This painter has no transform, so the copy lands pixel for pixel at the place
                // where the other painter put its box.
                copy.drawImage(device.topLeft(), box_from_corners(style, pixels, scale));
                copy.end();
                int largest = 0;
                for (int y = 0; y < canvas.height(); ++y)
                    for (int x = 0; x < canvas.width(); ++x) {
                        // The whole canvas is compared, not just the box, so paint outside its
                        // edges fails too. Alpha is left out because the backdrop is opaque.
                        const QRgb a = painted.pixel(x, y), b = copied.pixel(x, y);
                        largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                            std::abs(qBlue(a) - qBlue(b))});
                    }
                EXPECT_LE(largest, 1);
            }
}
