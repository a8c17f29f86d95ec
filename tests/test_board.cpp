// The shelf, basket and bin views: pile geometry, taps on press only, bins and their exit, and
// how a screen reader hears and presses them.
#include <QAbstractAnimation>
#include <QAccessible>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include "tests/ScreenView.h"
#include "tests/TestSupport.h"
#include "ui/Fade.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// A widget released with deleteLater() stays a child of its parent until its DeferredDelete event
// is handled, so a lookup straight after a rebuild could still find the old tiles. The null
// receiver delivers these events for every object, and other posted events stay queued.
void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Spins a real event loop, so timers and animations advance by the wall clock while the test
// waits. Code that needs an exact moment in an animation sets its time directly instead.
void run_for(int msec) {
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
}

// The emoji comes from the category definition, so a tile's text can be compared with
// _category_def() without the test spelling it out.
PantryItem item(std::int64_t uid, const QString& category) { return {uid, category, _category_def(category).emoji}; }

// Walks the layout rather than the child list, so panel i is shelf column i from the left. Layout
// entries without a widget give null, which the cast passes through and the test skips.
QList<Panel*> column_panels(const Main& game) {
    QList<Panel*> panels;
    QLayout* row = game.pantry_row->layout();
    for (int i = 0; i < row->count(); ++i)
        if (auto* panel = qobject_cast<Panel*>(row->itemAt(i)->widget())) panels.append(panel);
    return panels;
}

// Direct children come back in stacking order, the topmost last, which is why tests may take
// last() as the front tile.
QList<Panel*> tiles_of(QWidget* column) {
    return column->findChildren<Panel*>(QStringLiteral("ItemTile"), Qt::FindDirectChildrenOnly);
}

// Looks a tile up by the item it shows and not by its position. Null means that the item is not
// drawn, as for one lying deeper than the five visible places.
Panel* tile_with_uid(QWidget* column, std::int64_t uid) {
    for (Panel* tile : tiles_of(column))
        if (tile->property("item_uid").toLongLong() == uid) return tile;
    return nullptr;
}

// Free slots are widgets too, so the index in this list is the slot number, whether or not the
// slot holds an item.
QList<QWidget*> basket_slots(const Main& game) {
    QList<QWidget*> cells;
    QLayout* row = game.basket_row->layout();
    for (int i = 0; i < row->count(); ++i)
        if (QWidget* widget = row->itemAt(i)->widget()) cells.append(widget);
    return cells;
}

// The text of a piece the panel draws.
QString child_text(QWidget* parent, const QString& name) {
    const Piece* piece = qobject_cast<Panel*>(parent) ? static_cast<Panel*>(parent)->piece(name) : nullptr;
    return piece && piece->kind == Piece::Kind::Text ? piece->text : QStringLiteral("<none>");
}

// Several pieces may share one name, as the five ledges of a column do, and they come back in the
// panel's own order. With no match the list is empty, and value(0) on it then gives a null
// rectangle.
QList<QRectF> piece_rects(const Panel* panel, const QString& name) {
    QList<QRectF> rects;
    for (const Piece& piece : panel->pieces())
        if (piece.name == name) rects.append(panel->piece_rect(piece));
    return rects;
}

// Hands the event straight to the widget with no hit testing, so it exercises the target's own
// handling even if another widget covers it. Use tap_scene() where the question is which widget
// receives the tap.
void send_mouse(QWidget* target, QEvent::Type type, Qt::MouseButton button) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // buttons() holds the state after the event, so a release reports no button still down while
    // button() names the one that was let go.
    QMouseEvent event(type, at, target->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A press and release delivered the way the window delivers them: to the scene at a point.
void tap_scene(QGraphicsScene* scene, QPointF scene_pos) {
    // The release follows the press so that the scene does not keep a mouse grabber into the next
    // tap. No view is involved here to fill in the positions and buttons, so each is set by hand.
    for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(scene_pos);
        event.setScreenPos(scene_pos.toPoint());
        event.setButtonDownScenePos(Qt::LeftButton, scene_pos);
        event.setButtonDownScreenPos(Qt::LeftButton, scene_pos.toPoint());
        event.setButton(Qt::LeftButton);
        event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
        QCoreApplication::sendEvent(scene, &event);
    }
}

// Each test picks the uids on its board, so an item can be followed from the column data to its
// widget. The last item of a column is its front, the one a press takes.
class BoardTest : public GameFixture {
protected:
    // A board of the given columns over the given categories, each bin as large as its items.
    Main& board(const QList<Column>& columns, const QStringList& categories = {"bread", "canned", "pasta"}) {
        return make_board(columns, categories);
    }

    // Uids rise from the back to the front: column_of(7, 100) puts 100 deepest and 106 at the
    // front.
    static Column column_of(int length, std::int64_t first_uid, const QString& category = "bread") {
        Column column;
        for (int i = 0; i < length; ++i) column.append(item(first_uid + i, category));
        return column;
    }
};

// ---- The shelf pile ----

TEST_F(BoardTest, PileDrawsTheLastFiveItemsRisingFromTheBottom) {
    // One item, exactly the five that fit, and two more than fit: below, at and above the drawing
    // limit.
    for (int length : {1, 5, 7}) {
        SCOPED_TRACE(length);
        Main& game = board({column_of(length, 100), Column{}});
        const QList<Panel*> panels = column_panels(game);
        ASSERT_EQ(panels.size(), 2);
        EXPECT_EQ(panels[0]->width(), 86);
        // The deepest tile starts at 330 and is 74 high, so it ends at 404 and still fits in a
        // column of the least height.
        EXPECT_GE(panels[0]->height(), 410);

        const QList<Panel*> tiles = tiles_of(panels[0]);
        const int shown = std::min(length, 5);
        ASSERT_EQ(tiles.size(), shown);
        for (int k = 0; k < shown; ++k) {
            // Tile k is the item k places above the deepest drawn one; the front is on top.
            Panel* tile = tile_with_uid(panels[0], 100 + (length - shown) + k);
            // With seven items the five drawn are 102 to 106: k = 0 asks for 100 + 2 + 0 = 102 and
            // k = 4 for 106. With one item, k = 0 is both the deepest and the front.
            ASSERT_NE(tile, nullptr) << k;
            // Each step goes up 64 px while a tile is 74 high, so a tile covers the top 10 px of
            // the one behind it. For k = 4 the place is (16, 74).
            EXPECT_EQ(tile->geometry(), QRect(8 + 2 * k, 330 - 64 * k, 70, 74)) << k;
            const bool front = k == shown - 1;
            EXPECT_EQ(bool(tile->on_input), front) << k;
            // The tiles behind let the mouse through as well as having no handler, so a tap on
            // them is not theirs to take.
            EXPECT_EQ(tile->testAttribute(Qt::WA_TransparentForMouseEvents), !front) << k;
        }
        EXPECT_EQ(tiles.last()->property("item_uid").toLongLong(), 100 + length - 1) << "front is drawn last";

        // Every column, the empty one too, has its five ledges.
        for (Panel* panel : panels) {
            const QList<QRectF> ledges = piece_rects(panel, QStringLiteral("Ledge"));
            ASSERT_EQ(ledges.size(), 5);
            // The ledges have the same 64 px pitch as the tiles. A tile at k = 1 ends at 266 + 74
            // = 340, within the ledge that spans 334 to 341.
            for (int i = 0; i < 5; ++i) EXPECT_EQ(ledges[i], QRectF(4, 78 + 64 * i, 78, 7));
        }
        EXPECT_TRUE(tiles_of(panels[1]).isEmpty());
    }
}

// A style sheet on a widget, or on any widget above it, is matched again for every widget of every
// rebuild: the board's looks are painted from their values instead.
TEST_F(BoardTest, NothingOnTheRebuiltBoardCarriesAStyleSheet) {
    Main& game = make_game();
    game._start_level(50, true);
    // Basket mode sends the next pressed item to the basket instead of a bin, so the two presses
    // below cover both the held tile and a full rebuild.
    game._on_powerup_basket();
    game._on_pantry_item_pressed(0);  // held: the basket shows a tile
    game._on_pantry_item_pressed(1);  // sorted: every view rebuilt
    flush_deletes();
    ASSERT_EQ(game.basket_items.size(), 1);

    int checked = 0;
    for (QWidget* region : {static_cast<QWidget*>(game.pantry_scroll), static_cast<QWidget*>(game.bins_scroll),
                            static_cast<QWidget*>(game.basket_panel)}) {
        QList<QWidget*> widgets = region->findChildren<QWidget*>();
        widgets.prepend(region);
        for (QWidget* widget : widgets) {
            ++checked;
            EXPECT_TRUE(widget->styleSheet().isEmpty()) << widget->objectName().toStdString();
            // A style sheet on an ancestor leaves the widget's own styleSheet() empty but makes Qt
            // wrap its style in QStyleSheetStyle. This second check catches the inherited case
            // that the first one misses.
            EXPECT_FALSE(widget->style()->inherits("QStyleSheetStyle"))
                << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        }
    }
    // Guards the loop itself: with the regions empty, every check above would pass without having
    // looked at much.
    EXPECT_GT(checked, 60) << "a level-50 board";
}

// The rows have no fill of their own: what lies behind them shows where no column or bin stands.
TEST_F(BoardTest, TheScrollingRowsShowWhatLiesBehindThem) {
    Main& game = board({column_of(3, 100)}, {"bread", "canned"});
    // A strong green that the board's browns and creams do not resemble, so a fill painted by a
    // row would change the sampled pixel.
    game.bg_texture_rect->set_fill(QColor(20, 180, 60));
    auto drawn = [&] {
        QImage image(720, 1280, QImage::Format_ARGB32);
        image.fill(Qt::black);
        game.root_control->render(&image);
        return image;
    };
    for (QWidget* row : {static_cast<QWidget*>(game.pantry_scroll), static_cast<QWidget*>(game.bins_scroll)}) {
        SCOPED_TRACE(row->objectName().toStdString());
        // Right of the one column and the two bins.
        const QPoint empty = row->geometry().center() + QPoint(row->width() / 3, 0);
        // The point lies five sixths of the way across the row, clear of the single 86 px column
        // and of two bins that end at 272 px. If the pixel is the same with the row hidden, the
        // row painted nothing there.
        const QColor shown = drawn().pixelColor(empty);
        row->hide();
        EXPECT_EQ(shown, drawn().pixelColor(empty));
        row->show();
    }
}

TEST_F(BoardTest, SortingTheFrontOfASevenColumnBringsTheSixthItemIntoView) {
    Main& game = board({column_of(7, 100)});
    game._on_pantry_item_pressed(0);
    flush_deletes();
    const QList<Panel*> panels = column_panels(game);
    ASSERT_EQ(panels.size(), 1);
    ASSERT_EQ(tiles_of(panels[0]).size(), 5);
    // Uid 101 was sixth from the front (106 was the front).
    ASSERT_NE(tile_with_uid(panels[0], 101), nullptr);
    // After 106 goes, 100 to 105 remain and 101 to 105 are drawn. So 101 takes place k = 0 at (8,
    // 330), and 105 takes k = 4 at (8 + 8, 330 - 256) = (16, 74).
    EXPECT_EQ(tile_with_uid(panels[0], 101)->pos(), QPoint(8, 330));
    ASSERT_NE(tile_with_uid(panels[0], 105), nullptr);
    EXPECT_EQ(tile_with_uid(panels[0], 105)->pos(), QPoint(16, 74));
    // Six items remain, one more than is drawn, so the deepest is still out of view.
    EXPECT_EQ(tile_with_uid(panels[0], 100), nullptr);
}

// ---- Taps ----

TEST_F(BoardTest, OnlyALeftPressOnTheFrontTileSorts) {
    Main& game = board({{item(1, "bread"), item(2, "canned")}, {item(3, "pasta")}});
    Panel* front = tile_with_uid(column_panels(game)[0], 2);
    ASSERT_NE(front, nullptr);

    send_mouse(front, QEvent::MouseButtonRelease, Qt::LeftButton);
    send_mouse(front, QEvent::MouseButtonPress, Qt::RightButton);
    // QWidget's default double-click handler calls mousePressEvent(), so a panel that dealt with
    // presses alone would sort here. The tile has to tell the two events apart.
    send_mouse(front, QEvent::MouseButtonDblClick, Qt::LeftButton);
    EXPECT_EQ(game.pantry_columns[0].size(), 2) << "release, other buttons and double clicks do nothing";

    send_mouse(front, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(game.pantry_columns[0].size(), 1) << "the press itself sorts";
    EXPECT_EQ(game.bin_states.find("canned")->filled, 1);
}

// Goes through the scene, so hit testing, stacking and the mouse transparency of the deeper tiles
// all take part, unlike in the test above.
TEST_F(BoardTest, ATapOnADeeperTileDoesNothingAndTheFrontTileTakesItsOwn) {
    Main& game = board({column_of(3, 10), column_of(2, 20, "canned")});
    QWidget* column = column_panels(game)[0];
    Panel* deepest = tile_with_uid(column, 10);
    Panel* front = tile_with_uid(column, 12);
    ASSERT_TRUE(deepest && front);

    // The part of the deepest tile that the tile above does not cover.
    const QPointF deep_point = deepest->mapTo(game.root_control, QPoint(35, 50));
    // The tile above covers the top 10 px of this one, so 50 px down is a spot where the deepest
    // tile is what the player sees.
    tap_scene(game.scene(), deep_point);
    EXPECT_EQ(game.pantry_columns[0].size(), 3);

    tap_scene(game.scene(), front->mapTo(game.root_control, QPoint(35, 37)));
    EXPECT_EQ(game.pantry_columns[0].size(), 2);
    EXPECT_EQ(game.bin_states.find("bread")->filled, 1);
}

TEST_F(BoardTest, TilesIgnoreTapsOnceTheLevelCountsAsCompleted) {
    Main& game = board({column_of(2, 10)});
    Panel* front = tile_with_uid(column_panels(game)[0], 11);
    // Set without a rebuild, so the existing tile still has its handler and the press must be
    // refused further along. The second half checks the other guard: a tile built after completion
    // has no handler at all.
    game.level_completed = true;
    send_mouse(front, QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_EQ(game.pantry_columns[0].size(), 2);

    game._rebuild_pantry_ui();
    flush_deletes();
    EXPECT_FALSE(tile_with_uid(column_panels(game)[0], 11)->on_input) << "built while completed: not interactive";
}

// ---- Looks that carry meaning ----

TEST_F(BoardTest, HoldMarksEveryFrontTileWithTheBasketFillUntilTheNextRebuild) {
    Main& game = board({column_of(2, 10), column_of(3, 20, "canned")});
    // Kept as a copy, because the tile it is read from may be replaced by the rebuild that basket
    // mode causes.
    const BoxStyle deep_before = tile_with_uid(column_panels(game)[0], 10)->box_style();
    game._on_powerup_basket();
    flush_deletes();
    const QList<Panel*> panels = column_panels(game);
    // The fronts are the last uids of each column: 10 + 1 = 11 and 20 + 2 = 22.
    for (auto [panel, front_uid] : {std::pair{panels[0], 11}, std::pair{panels[1], 22}}) {
        const BoxStyle front = tile_with_uid(panel, front_uid)->box_style();
        EXPECT_EQ(front.fill, Color(1.0, 0.95, 0.74, 1.0));
        EXPECT_EQ(front.border_width, 2);
        EXPECT_EQ(front.radius, 11);
    }
    EXPECT_EQ(tile_with_uid(panels[0], 10)->box_style(), deep_before) << "deeper tiles keep their look";

    game._on_pantry_item_pressed(1);  // the hold ends basket mode and rebuilds
    flush_deletes();
    EXPECT_EQ(tile_with_uid(column_panels(game)[0], 11)->box_style().fill, Color(0.96, 0.90, 0.78, 0.98));
}

TEST_F(BoardTest, TilesShowTheCategoryPictureOnceItExistsAndEmojiUntilThen) {
    Main& game = board({{item(1, "canned"), item(2, "bread")}});
    QWidget* column = column_panels(game)[0];
    EXPECT_EQ(child_text(tile_with_uid(column, 2), "TileEmoji"), _category_def("bread").emoji);
    EXPECT_EQ(tile_with_uid(column, 2)->piece(QStringLiteral("TilePicture")), nullptr);
    EXPECT_EQ(child_text(game.bin_panels.value("bread"), "BinEmoji"), _category_def("bread").emoji);
    // If a failed load were remembered, the picture written below would not be found by the next
    // rebuild.
    EXPECT_TRUE(game.pantry_item_texture_cache.isEmpty()) << "failed loads are not cached";

    write_picture(resource_dir(), "assets/pantry_items/bread.png", {16, 16}, Qt::blue);
    // The picture does not appear by itself: the tiles and the bins each look it up when they are
    // built, so both views need a rebuild.
    game._rebuild_pantry_ui();
    game._rebuild_bins_ui();
    flush_deletes();
    column = column_panels(game)[0];
    const Piece* picture = tile_with_uid(column, 2)->piece(QStringLiteral("TilePicture"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->picture.size(), QSize(16, 16));
    // Fitted with its aspect ratio into 0.05-0.95 across and 0.04-0.72 down of 70 x 74, centred.
    const QRectF fitted = tile_with_uid(column, 2)->piece_rect(*picture);
    // The box is 0.90 * 70 = 63 px wide and 0.68 * 74 = 50.32 px high. A square picture is limited
    // by the height, so both sides become 50.32, centred halfway between 0.04 and 0.72, at 0.38.
    EXPECT_NEAR(fitted.width(), 0.68 * 74, 0.01);
    EXPECT_NEAR(fitted.height(), 0.68 * 74, 0.01);
    EXPECT_NEAR(fitted.center().x(), 35, 0.01);
    EXPECT_NEAR(fitted.center().y(), 0.38 * 74, 0.01);
    EXPECT_EQ(tile_with_uid(column, 2)->piece(QStringLiteral("TileEmoji")), nullptr);
    EXPECT_EQ(child_text(tile_with_uid(column, 2), "TileLabel"), "Bread");
    EXPECT_EQ(tile_with_uid(column, 2)->accessibleName(), "Bread, front of shelf 1");
    EXPECT_NE(game.bin_panels.value("bread")->piece(QStringLiteral("BinIcon")), nullptr);
    EXPECT_NE(tile_with_uid(column, 1)->piece(QStringLiteral("TileEmoji")), nullptr) << "canned still has no picture";
    // The canned tile was built as well, so an entry for it here would mean that its failed load
    // had been stored.
    EXPECT_EQ(game.pantry_item_texture_cache.keys(), QStringList{"bread"});
}

// The pieces are drawn by their panel: the picture where it is fitted, the label's text in its
// band, the bar filled to its ratio and no further, the emoji where there is no picture.
TEST_F(BoardTest, TilesAndBinsDrawTheirPieces) {
    // Written before the board is made, so the first build already finds it. The blue is far from
    // the panels' browns and creams, which lets a single pixel identify the picture.
    write_picture(resource_dir(), "assets/pantry_items/bread.png", {16, 16}, QColor(20, 40, 230));
    Main& game = board({{item(1, "canned"), item(2, "bread"), item(3, "bread")}}, {"bread", "canned"});
    game._on_pantry_item_pressed(0);  // bread 1 / 2
    flush_deletes();
    // Renders one widget alone onto opaque black, so nothing behind it on the board can supply the
    // pixels being checked.
    auto drawn = [](QWidget* widget) {
        QImage image(widget->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        widget->render(&image);
        return image;
    };
    auto dark_pixels = [](const QImage& image, const QRectF& band) {
        int dark = 0;
        // Cutting the band to the image keeps pixel() within its valid range when a piece reaches
        // past the panel's edge. Each comparison adds 0 or 1 to the count.
        const QRect area = band.toRect() & image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) dark += qGray(image.pixel(x, y)) < 110;
        return dark;
    };

    Panel* front = tile_with_uid(column_panels(game)[0], 2);
    ASSERT_NE(front, nullptr);
    const QImage tile = drawn(front);
    const QColor middle = tile.pixelColor(front->piece_rect(*front->piece("TilePicture")).center().toPoint());
    EXPECT_EQ(middle, QColor(20, 40, 230)) << "the picture, opaque on the front tile";
    // The label's band below the picture's: its letters, centred, on the cream fill.
    const QRectF label = front->piece_rect(*front->piece("TileLabel"));
    // Starts below the picture, which ends at 0.72 of the height. The picture's blue has a grey
    // value of about 62, under the limit of 110, so any of its rows in the band would count as
    // letters.
    const QRectF below(label.left(), 0.74 * 74, label.width(), label.bottom() - 0.74 * 74);
    EXPECT_GT(dark_pixels(tile, below), 10) << "the label's letters";
    // The first 8 px of the band must be free of ink, which text aligned to the left would not
    // leave.
    EXPECT_EQ(dark_pixels(tile, QRectF(below.left(), below.top(), 8, below.height())), 0) << "centred";

    Panel* deep = tile_with_uid(column_panels(game)[0], 1);
    const QImage deeper = drawn(deep);
    const QRectF emoji = deep->piece_rect(*deep->piece("TileEmoji"));
    int coloured = 0;                              // the emoji has colours of its own; the deep fill is a plain brown
    const QColor fill = deeper.pixelColor(2, 37);  // inside the border, beside the emoji
    // A 20 by 20 px square in the middle of the emoji, small enough to stay clear of the border,
    // whose colour also differs from the fill.
    const QRect middle_of_emoji = QRectF(emoji.center() - QPointF(10, 10), QSizeF(20, 20)).toRect();
    for (int y = middle_of_emoji.top(); y <= middle_of_emoji.bottom(); ++y)
        for (int x = middle_of_emoji.left(); x <= middle_of_emoji.right(); ++x) {
            const QColor c = deeper.pixelColor(x, y);
            // Adds up the differences of the three channels, so slight shading of the fill stays
            // below 60 and an emoji's own colours go above it.
            coloured +=
                std::abs(c.red() - fill.red()) + std::abs(c.green() - fill.green()) + std::abs(c.blue() - fill.blue()) >
                60;
        }
    EXPECT_GT(coloured, 20) << "canned has no picture: its emoji is drawn";

    Panel* bin = game.bin_panels.value("bread");
    ASSERT_NE(bin, nullptr);
    const QImage bins = drawn(bin);
    // BinBar is the whole track and not the filled part, so the two sample points can be given as
    // shares of it: with 1 of 2 filled, 0.25 falls inside the fill and 0.75 beyond it.
    const QRectF bar = piece_rects(bin, "BinBar").value(0);
    const QColor bread = to_qcolor(_category_def("bread").color);
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
    };
    EXPECT_TRUE(near(bins.pixelColor(QPointF(bar.left() + 0.25 * bar.width(), bar.center().y()).toPoint()), bread))
        << "a quarter along the bar: filled";
    EXPECT_FALSE(near(bins.pixelColor(QPointF(bar.left() + 0.75 * bar.width(), bar.center().y()).toPoint()), bread))
        << "three quarters along a half-full bar: not filled";
    int light = 0;  // the count's cream letters on the brown panel
    const QRect count = piece_rects(bin, "BinCount").value(0).toRect();
    for (int y = count.top(); y <= count.bottom(); ++y)
        for (int x = count.left(); x <= count.right(); ++x) light += qGray(bins.pixel(x, y)) > 180;
    EXPECT_GT(light, 10) << "the count is drawn";
    EXPECT_EQ(bins.pixelColor(bin->piece_rect(*bin->piece("BinIcon")).center().toPoint()), QColor(20, 40, 230))
        << "the bin's icon";
}

// ---- Bins ----

TEST_F(BoardTest, BinsStandInCategoryOrderWithTheirCountsAndBars) {
    Main& game = board({{item(1, "bread"), item(2, "bread"), item(3, "canned")}}, {"bread", "canned", "pasta"});
    game._on_pantry_item_pressed(0);  // canned 1 / 1 completes and starts its exit
    game._on_pantry_item_pressed(0);  // bread 1 / 2
    flush_deletes();
    Panel* bread = game.bin_panels.value("bread");
    Panel* pasta = game.bin_panels.value("pasta");
    ASSERT_TRUE(bread && pasta);
    EXPECT_FALSE(game.bin_panels.contains("canned"));

    EXPECT_EQ(child_text(bread, "BinCount"), "1 / 2");
    EXPECT_EQ(child_text(bread, "BinName"), "Bread");
    EXPECT_EQ(bread->accessibleName(), "Bread bin, 1 of 2") << "the drawn texts name the bin to assistive tools";
    // The track is 0.76 * 132 = 100.32 px wide, so one of two items fills about 50 px. The
    // tolerance of 1 px leaves room for rounding.
    EXPECT_NEAR(piece_rects(bread, QStringLiteral("BinBarFill")).value(0).width(), 0.76 * 0.5 * 132, 1.0);

    // A category that drew no items: "0 / 0", an empty bar, and it stays.
    EXPECT_EQ(child_text(pasta, "BinCount"), "0 / 0");
    // A capacity of zero must give a width of zero and not a division's result. The check holds
    // whether the fill piece is drawn empty or left out, since value(0) of an empty list is a null
    // rectangle.
    EXPECT_EQ(piece_rects(pasta, QStringLiteral("BinBarFill")).value(0).width(), 0);
    EXPECT_GE(pasta->height(), 170);
    EXPECT_EQ(pasta->width(), 132);
    EXPECT_EQ(bread->x(), 0);
    // Slots follow the category order and stand 140 px apart, 132 for the bin and 8 for the gap.
    // Canned is missing from bin_panels but its place is not given away until its exit is over.
    EXPECT_EQ(pasta->x(), 2 * 140) << "the exiting canned bin still holds slot 1";

    // Sort Here presses the bin.
    auto* sort_here = bread->findChild<QPushButton*>(QStringLiteral("SortHere"));
    ASSERT_NE(sort_here, nullptr);
    EXPECT_EQ(sort_here->text(), "Sort Here");
    // Bread is the front item again once the first two presses are done, so this click finds one
    // to sort and takes the bin from 1 / 2 to 2 / 2.
    sort_here->click();
    EXPECT_TRUE(game.bin_states.find("bread")->completed);
    // A bin at 0 / 0 has as many items as its capacity, yet a rebuild must not treat it as
    // completed and drop it.
    game._rebuild_bins_ui();
    EXPECT_TRUE(game.bin_panels.contains("pasta"));
}

TEST_F(BoardTest, ManyBinsMakeTheRowScroll) {
    const QStringList ids{"baking", "bread", "breakfast", "candy", "canned", "condiments", "drinks", "nuts"};
    Column column;
    for (int i = 0; i < ids.size(); ++i) column.append(item(i + 1, ids[i]));
    Main& game = board({column}, ids);
    // Eight bins of 132 px with seven gaps of 8 px make 1112 px, more than the 720 px screen, so
    // the row has to scroll.
    EXPECT_EQ(game.bins_row->minimumWidth(), 8 * 140 - 8);
    EXPECT_GE(game.bins_row->width(), 8 * 140 - 8);
    EXPECT_EQ(game.bin_panels.value("nuts")->x(), 7 * 140);
    // Bins take the height of the row but do not shrink below 170 px.
    for (Panel* panel : game.bin_panels) EXPECT_EQ(panel->height(), std::max(170, game.bins_row->height()));
}

TEST_F(BoardTest, TheBinsRowScrollsByDragAndATapOnSortHereStillSorts) {
    const QStringList ids{"baking", "bread", "breakfast", "candy", "canned", "condiments", "drinks", "nuts"};
    QList<Column> columns;
    for (int i = 0; i < ids.size(); ++i) columns.append(column_of(2, 10 * (i + 1), ids[i]));
    Main& game = board(columns, ids);
    ScreenView screen(game);
    QScrollBar* bar = game.bins_scroll->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Looks the button up anew at each use, because a sort rebuilds the row and a pointer kept
    // from before would refer to a replaced panel.
    auto sort_here = [&game](const QString& id) {
        return game.bin_panels.value(id)->findChild<QPushButton*>(QStringLiteral("SortHere"));
    };

    screen.tap(screen.centre(sort_here("baking")));
    EXPECT_EQ(game.bin_states.find("baking")->filled, 1) << "a tap presses the button";

    // Dragged by a bin's crate, the row follows the hand to the bins beyond the fifth.
    const QPointF crate = screen.centre(game.bin_panels.value("candy")) - QPointF(0, 40);
    // The starting point is 40 px above the bin's centre, away from its button, so this first drag
    // tests plain scrolling.
    screen.drag(crate, crate - QPointF(300, 0));
    EXPECT_GT(bar->value(), 200);

    // A drag that starts on a button scrolls and does not press it.
    bar->setValue(0);
    // Lets the jump back to the start reach the widgets before the button's position is read;
    // otherwise the drag could begin somewhere else.
    drain_events();
    const QPointF on_button = screen.centre(sort_here("bread"));
    screen.drag(on_button, on_button - QPointF(300, 0));
    EXPECT_GT(bar->value(), 200);
    // Baking has its one item from the tap at the top of the test. Any other count means that a
    // drag also pressed a button.
    for (const QString& id : ids) EXPECT_EQ(game.bin_states.find(id)->filled, id == "baking") << id.toStdString();
}

TEST_F(BoardTest, TheShelfRowScrollsByDragWhenItHoldsMoreColumnsThanItShows) {
    QList<Column> columns;
    for (int c = 0; c < 12; ++c) columns.append(column_of(1, 10 * (c + 1), c % 2 ? "canned" : "bread"));
    // Twelve columns of 86 px need at least 1032 px, so the row is certain to be wider than the
    // screen.
    Main& game = board(columns);
    ScreenView screen(game);
    QScrollBar* bar = game.pantry_scroll->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    // By a column's empty upper part: the tiles stand at its bottom.
    const QList<Panel*> panels = column_panels(game);
    // A lone tile stands at y = 330 in its column, so a point 30 px down is far above it and the
    // drag starts on no item.
    const QPointF upper = QPointF(panels[4]->mapTo(game.root_control, QPoint(43, 30)));
    screen.drag(upper, upper - QPointF(300, 0));
    EXPECT_GT(bar->value(), 200);
    EXPECT_EQ(count_items(game.pantry_columns), 12) << "nothing sorted by the drag";

    // Column 8 was given first uid 10 * 9 = 90. It is looked up after the drag, so the tap goes to
    // where the tile stands now.
    Panel* front = tile_with_uid(column_panels(game)[8], 90);
    ASSERT_NE(front, nullptr);
    screen.tap(screen.centre(front));
    EXPECT_TRUE(game.pantry_columns[8].isEmpty()) << "a tap on a front tile still sorts it";
}

TEST_F(BoardTest, AnExitingBinKeepsItsPlaceThroughRebuildsThenTheRowClosesUp) {
    Main& game = board({{item(1, "canned"), item(2, "pasta"), item(3, "bread")}});
    game._on_pantry_item_pressed(0);  // bread, capacity 1: completes, exits; the step rebuilds the row
    ASSERT_EQ(game.exiting_bin_panels.size(), 1);
    // QPointer turns null when the panel is destroyed, which is how this and the following tests
    // tell a panel that is still leaving from one that is gone.
    QPointer<Panel> leaving = game.exiting_bin_panels.first();
    EXPECT_EQ(leaving->property("category_id").toString(), "bread");
    EXPECT_FALSE(game.bin_panels.contains("bread"));
    // Bread held slot 0 and still does, so canned and pasta stay at slots 1 and 2 for as long as
    // the exit runs.
    EXPECT_EQ(game.bin_panels.value("canned")->x(), 140);
    EXPECT_EQ(game.bin_panels.value("pasta")->x(), 280);

    // 300 ms is inside the 550 ms slide, so the panel is caught in motion. Flushing the deletes
    // then proves that the rebuild did not put it on the list to be destroyed.
    run_for(300);
    flush_deletes();
    ASSERT_FALSE(leaving.isNull()) << "the step's own rebuild spared it";
    const QPoint moved = leaving->pos();
    game._rebuild_bins_ui();
    flush_deletes();
    ASSERT_FALSE(leaving.isNull());
    // No event loop runs between reading the position and this check, so the animation cannot have
    // moved the panel; a difference would come from the rebuild.
    EXPECT_EQ(leaving->pos(), moved) << "a rebuild does not move it";
    EXPECT_TRUE(leaving->isVisible());
    EXPECT_EQ(game.bin_panels.value("canned")->x(), 140);

    run_for(400);  // past the 0.55 s slide
    flush_deletes();
    EXPECT_TRUE(leaving.isNull());
    EXPECT_TRUE(game.exiting_bin_panels.isEmpty());
    // With the exit over, the slots are counted afresh without bread: canned moves to 0 and pasta
    // to 140, with no further rebuild asked for by the test.
    EXPECT_EQ(game.bin_panels.value("canned")->x(), 0);
    EXPECT_EQ(game.bin_panels.value("pasta")->x(), 140);
    EXPECT_EQ(game.bins_row->minimumWidth(), 2 * 140 - 8);
}

TEST_F(BoardTest, ALevelStartLetsALeavingBinFinishThenClosesTheNewRowUp) {
    Main& game = board({{item(1, "canned"), item(2, "bread")}});
    game._on_pantry_item_pressed(0);  // bread completes and starts to leave
    QPointer<Panel> leaving = game.exiting_bin_panels.value(0);
    ASSERT_FALSE(leaving.isNull());
    const QPoint where = leaving->pos();

    game._start_level(2, true);
    flush_deletes();
    ASSERT_FALSE(leaving.isNull()) << "the new level's rebuild leaves it to its animation";
    EXPECT_EQ(leaving->pos(), where);
    const QStringList ids = game.active_category_ids;
    // The leaving panel is not in bin_panels, so it neither adds an entry nor hides a bin of the
    // same category that the new level brings.
    ASSERT_EQ(game.bin_panels.keys(), ids);

    run_for(700);
    flush_deletes();
    EXPECT_TRUE(leaving.isNull());
    // The end of an exit that began in the old level has to close up the new level's row, so the
    // positions are checked against the new categories.
    for (qsizetype slot = 0; slot < ids.size(); ++slot)
        EXPECT_EQ(game.bin_panels.value(ids[slot])->x(), slot * 140) << ids[slot].toStdString();
}

TEST_F(BoardTest, ALeavingBinsSortHereAnswersFullAlsoAfterALevelStart) {
    Main& game =
        board({{item(1, "canned"), item(2, "bread"), item(3, "bread")}, {item(4, "bread")}}, {"bread", "canned"});
    // Three bread items exist but the bin now takes one, so after the press both columns have
    // bread at the front. A Sort Here that was wrongly accepted would therefore have something to
    // move.
    game.bin_states.find("bread")->capacity = 1;
    game._on_pantry_item_pressed(0);  // bread 1 / 1: full, leaving
    QPointer<Panel> leaving = game.exiting_bin_panels.value(0);
    ASSERT_FALSE(leaving.isNull());
    auto* sort_here = leaving->findChild<QPushButton*>(QStringLiteral("SortHere"));
    ASSERT_NE(sort_here, nullptr);

    // One list that captures the board: the uids in column order, a -1 as divider, then the fill
    // of each bin. Comparing it before and after a click shows a moved item as well as a changed
    // count.
    auto state = [&game] {
        QList<std::int64_t> shape;
        for (const Column& column : game.pantry_columns)
            for (const PantryItem& entry : column) shape.append(entry.uid);
        shape.append(-1);
        for (const auto& [id, bin] : game.bin_states) shape.append(bin.filled);
        return shape;
    };
    // During the level the press meets the completed bin; after Restart and Next the bin it
    // belonged to has left, while the new level may hold an open bin of the same category.
    const std::function<void()> starts[] = {[] {}, [&game] { game._on_restart_pressed(); },
                                            [&game] {
                                                // An unfinished level makes Next answer "Finish this
                                                // pantry first." The raised highest level is there
                                                // so that the press starts a level instead.
                                                game.highest_level = 9;
                                                game._on_next_pressed();
                                            }};
    // The three starts run one after another on the same board and the same leaving panel. Nothing
    // in the loop waits, so the exit does not run out between them.
    for (const auto& start : starts) {
        start();
        ASSERT_FALSE(leaving.isNull()) << "still in its exit";
        const auto before = state();
        const std::int64_t streak = game.streak_count;
        // click() does nothing on a disabled button, so the message below can appear only if the
        // button stays enabled.
        EXPECT_TRUE(sort_here->isEnabled());
        sort_here->click();
        EXPECT_EQ(game.message_label->text(), "That bin is already full.");
        // The exact value holds because no frame has passed since the click to count the timer
        // down.
        EXPECT_DOUBLE_EQ(game.message_timer, 1.2);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(game.streak_count, streak);
    }
}

TEST_F(BoardTest, TheExitIsAFadeOfAQuarterSecondAndASlideOf260Px) {
    Main& game = board({{item(1, "canned"), item(2, "bread")}});
    game._on_pantry_item_pressed(0);
    QPointer<Panel> leaving = game.exiting_bin_panels.first();
    auto* animation = leaving->findChild<QAbstractAnimation*>();
    ASSERT_NE(animation, nullptr);
    const int start_x = leaving->x();
    const Fade* fade = Fade::find(leaving);
    ASSERT_NE(fade, nullptr);

    // Setting the time by hand makes each stage exact, with no waiting. 55 ms is a tenth of the
    // slide, where back easing is still below its starting value.
    animation->setCurrentTime(55);
    EXPECT_LT(leaving->x(), start_x) << "back easing pulls left first";
    // The fade is finished here while the slide has 300 ms left, so the two parts of the exit must
    // have lengths of their own.
    animation->setCurrentTime(250);
    EXPECT_DOUBLE_EQ(fade->opacity(), 0.0);
    EXPECT_NE(leaving->x(), start_x + 260) << "still sliding";
    // Reaching the end also triggers the clean-up: the panel is handed over for deletion, which
    // the flush carries out, and the row closes up.
    animation->setCurrentTime(550);
    EXPECT_EQ(leaving->x(), start_x + 260);
    flush_deletes();
    EXPECT_TRUE(leaving.isNull());
    EXPECT_EQ(game.bin_panels.value("canned")->x(), 0);
}

TEST_F(BoardTest, TheHintedBinKeepsItsGoldBorderThroughRebuilds) {
    Main& game = board({{item(1, "bread"), item(2, "canned")}, {item(3, "pasta")}});
    game._on_powerup_labels();  // column 0's front is canned
    ASSERT_EQ(game.highlighted_bin_id, "canned");
    // The first round sees the border as the hint set it, the second after a rebuild has made new
    // panels. The look must therefore come from highlighted_bin_id and not from the old panel.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const BoxStyle lit = game.bin_panels.value("canned")->box_style();
        EXPECT_EQ(lit.border, Color(0.98, 0.88, 0.42, 1.0));
        EXPECT_EQ(lit.border_width, 3);
        EXPECT_EQ(lit.radius, 14);
        const BoxStyle plain = game.bin_panels.value("bread")->box_style();
        EXPECT_EQ(plain.border, _category_def("bread").color);
        EXPECT_EQ(plain.border_width, 2);
        game._rebuild_bins_ui();
    }
}

// ---- Basket ----

TEST_F(BoardTest, BasketSlotsFillFromTheLeftAndATapSortsTheHeldItem) {
    Main& game = board({{item(1, "bread"), item(2, "canned"), item(3, "pasta")}});
    QList<QWidget*> cells = basket_slots(game);
    ASSERT_EQ(cells.size(), 4);
    for (QWidget* slot : cells) EXPECT_EQ(child_text(slot, "BasketDash"), QString(QChar(0x2014)));

    for (int i = 0; i < 2; ++i) {
        // One hold ends basket mode, so it is switched on again for each item. The fronts go in
        // turn: pasta (3) to slot 0, then canned (2) to slot 1.
        game._on_powerup_basket();
        game._on_pantry_item_pressed(0);
    }
    flush_deletes();
    cells = basket_slots(game);
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0]->property("item_uid").toLongLong(), 3);
    EXPECT_EQ(cells[1]->property("item_uid").toLongLong(), 2);
    EXPECT_GE(cells[0]->width(), 70);
    EXPECT_GE(cells[0]->height(), 74);
    EXPECT_EQ(child_text(cells[2], "BasketDash"), QString(QChar(0x2014)));
    EXPECT_EQ(child_text(cells[3], "BasketDash"), QString(QChar(0x2014)));

    // A held item is sorted by pressing its slot, with the same press-only handling as a tile on
    // the shelf.
    send_mouse(cells[0], QEvent::MouseButtonPress, Qt::LeftButton);
    flush_deletes();
    EXPECT_EQ(game.bin_states.find("pasta")->filled, 1);
    cells = basket_slots(game);
    EXPECT_EQ(cells[0]->property("item_uid").toLongLong(), 2) << "the rest move up one slot";
    EXPECT_EQ(child_text(cells[1], "BasketDash"), QString(QChar(0x2014)));
}

// ---- As a screen reader has them ----

namespace {

// Qt builds the interface on request, so names and states are read from the widget as it is now. A
// rebuilt widget has to be queried again.
QAccessibleInterface* access(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

QStringList actions_of(QAccessibleInterface* node) {
    // A null node or one without an action interface gives an empty list, so callers need no check
    // of their own.
    return node && node->actionInterface() ? node->actionInterface()->actionNames() : QStringList{};
}

// A node as a reader lists it: "role name [actions]".
std::string heard(QAccessibleInterface* node) {
    if (!node) return "none";
    const char* role = node->role() == QAccessible::PushButton   ? "button"
                       : node->role() == QAccessible::StaticText ? "text"
                       : node->role() == QAccessible::Grouping   ? "group"
                                                                 : "other";
    std::string line = std::string(role) + " " + node->text(QAccessible::Name).toStdString();
    if (!actions_of(node).isEmpty()) line += " [" + actions_of(node).join(", ").toStdString() + "]";
    return line;
}

std::vector<std::string> children_heard(QAccessibleInterface* node) {
    std::vector<std::string> lines;
    // The null check sits in the loop condition, so a missing node yields no lines and shows up as
    // a failed comparison.
    for (int i = 0; node && i < node->childCount(); ++i) lines.push_back(heard(node->child(i)));
    return lines;
}

}  // namespace

TEST_F(BoardTest, AReaderHearsEachShelfItsFrontItemFirstTheBasketSlotsAndTheBins) {
    auto label = [](const char* id) { return _category_def(id).label.toStdString(); };
    // Column 1 holds seven items, of which five are drawn; column 2 one; column 3 none.
    Main& game = board({{item(1, "pasta"), item(2, "bread"), item(3, "canned"), item(4, "bread"), item(5, "pasta"),
                         item(6, "canned"), item(7, "bread")},
                        {item(8, "canned")},
                        {}});
    game._on_powerup_basket();
    game._on_pantry_item_pressed(1);  // the can goes to basket slot 1
    flush_deletes();

    struct Case {
        const char* what;
        QObject* node;
        std::string expected;
        std::vector<std::string> children;
    };
    const QList<Panel*> columns = column_panels(game);
    const QList<QWidget*> cells = basket_slots(game);
    // The actions appear in the order the interface returns them, so a change of that order
    // changes this text too.
    const std::string press = " [Press, SetFocus]";
    // The drawn items of column 1 are uids 7 down to 3, and the heading counts these five, not all
    // seven. Each bin has a capacity of 3: bread from uids 2, 4 and 7, canned from 3, 6 and 8. The
    // held can is not yet in its bin, so that one reads 0 of 3.
    const Case cases[] = {
        {"the drawn items, the front first, then those behind from the nearest",
         columns[0],
         "group Shelf 1: 5 items",
         {"button " + label("bread") + ", front of shelf 1" + press, "text behind: " + label("canned"),
          "text behind: " + label("pasta"), "text behind: " + label("bread"), "text behind: " + label("canned")}},
        {"a column emptied by the hold", columns[1], "group Shelf 2: empty", {}},
        {"an empty column", columns[2], "group Shelf 3: empty", {}},
        {"a held item", cells[0], "button Basket slot 1: " + label("canned") + press, {}},
        {"a free slot", cells[1], "text Basket slot 2: empty", {}},
        {"a bin, by its category and count",
         game.bin_panels.value("bread"),
         "group " + label("bread") + " bin, 0 of 3",
         {"button Sort Here: " + label("bread") + press}},
        {"the bin of the held can",
         game.bin_panels.value("canned"),
         "group " + label("canned") + " bin, 0 of 3",
         {"button Sort Here: " + label("canned") + press}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.node, nullptr);
        EXPECT_EQ(heard(access(c.node)), c.expected);
        EXPECT_EQ(children_heard(access(c.node)), c.children);
        for (int i = 0; i < access(c.node)->childCount(); ++i)
            EXPECT_EQ(access(c.node)->child(i)->parent()->object(), c.node) << "each child knows its place";
    }
    auto* sort_here = game.bin_panels.value("bread")->findChild<QPushButton*>(QStringLiteral("SortHere"));
    EXPECT_EQ(sort_here->text(), "Sort Here") << "the visible text stays";
    QAccessibleInterface* front = access(columns[0])->child(0);
    EXPECT_TRUE(front->state().focusable);
    EXPECT_FALSE(access(columns[0])->child(1)->state().focusable) << "an item behind takes no focus";

    // The hint lights a bin without a rebuild; the reader hears which one at the next visit.
    game._on_powerup_labels();
    ASSERT_FALSE(game.highlighted_bin_id.isEmpty());
    // Checks both directions at once: the hinted bin's name must end in ", hinted" and every other
    // bin's must not.
    for (auto it = game.bin_panels.cbegin(); it != game.bin_panels.cend(); ++it)
        EXPECT_EQ(access(it.value())->text(QAccessible::Name).endsWith(", hinted"), it.key() == game.highlighted_bin_id)
            << it.key().toStdString();

    // Once the level counts as completed, a rebuilt front item is there but takes no press.
    game.level_completed = true;
    // The front item built now keeps its button role but is disabled and offers no press, so a
    // reader still hears what lies on the shelf.
    game._rebuild_pantry_ui();
    flush_deletes();
    QAccessibleInterface* spent = access(column_panels(game)[0])->child(0);
    EXPECT_EQ(spent->role(), QAccessible::PushButton);
    EXPECT_TRUE(spent->state().disabled);
    EXPECT_FALSE(actions_of(spent).contains(QAccessibleActionInterface::pressAction()));
}

TEST_F(BoardTest, AReadersPressReachesOnlyWhatATapCould) {
    // control finds the widget on the board of the moment and pressed looks for the effect of its
    // press, so neither keeps a pointer from an earlier case.
    struct Case {
        const char* what;
        bool menu_open;
        std::function<QObject*(Main&)> control;
        std::function<bool(Main&)> pressed;
    };
    const auto front_of_column_1 = [](Main& g) -> QObject* { return tiles_of(column_panels(g)[0]).last(); };
    const auto sort_here_bread = [](Main& g) -> QObject* {
        return g.bin_panels.value("bread")->findChild<QPushButton*>(QStringLiteral("SortHere"));
    };
    const auto sorted = [](Main& g) { return g.bin_states.find("bread")->filled == 1; };
    const Case cases[] = {
        {"a front item", false, front_of_column_1, sorted},
        {"a front item under the menu", true, front_of_column_1, sorted},
        {"Sort Here", false, sort_here_bread, sorted},
        {"Sort Here under the menu", true, sort_here_bread, sorted},
        {"Hint under the menu", true, [](Main& g) -> QObject* { return g.powerup_buttons.value(0); },
         [](Main& g) { return g.labels_charge == 0; }},
        {"Next in the bottom bar, below the menu", true, [](Main& g) -> QObject* { return g.next_button; },
         [](Main& g) { return g.message_label->text() == "Finish this pantry first."; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new board for every case, since a press that gets through changes the bins, the
        // charges or the message.
        Main& game = board({{item(1, "bread"), item(2, "bread")}}, {"bread"});
        ScreenView view(game);
        if (c.menu_open) game._on_packs_pressed();
        drain_events();
        QAccessibleActionInterface* actions = access(c.control(game))->actionInterface();
        ASSERT_NE(actions, nullptr);
        // The action calls the control without a position, so no hit testing stops it when the
        // menu lies on top. The control has to find out for itself that it is covered.
        actions->doAction(QAccessibleActionInterface::pressAction());
        // The expectation is read from the case's description: with the menu open, a case counts
        // as reachable only if its text contains "below the menu". Rewording a description can
        // therefore change what is tested.
        const bool reachable = !c.menu_open || std::string(c.what).find("below the menu") != std::string::npos;
        EXPECT_EQ(c.pressed(game), reachable);
    }

    // A reader's focus is the keyboard's, with its frame.
    Main& game = board({{item(1, "bread"), item(2, "bread")}}, {"bread"});
    ScreenView view(game);
    drain_events();
    Panel* front = tiles_of(column_panels(game)[0]).last();
    access(front)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_EQ(game.root_control->focusWidget(), front);
    // The ring is looked for inside the tile, as the visible sign that focus set by a reader is
    // treated like focus set from the keyboard.
    EXPECT_NE(front->findChild<QWidget*>(QStringLiteral("KeyFocusRing")), nullptr);
}

// ---- Drawing through the scene ----

TEST_F(BoardTest, AHeldTileShowsInsideTheBasketRowOnlyWhenDrawnThroughTheScene) {
    Main& game = board({{item(1, "bread"), item(2, "canned")}, {item(3, "pasta")}});
    game._on_powerup_basket();
    game._on_pantry_item_pressed(0);  // the tile, 74 px, is taller than the row
    drain_events();
    Panel* tile = qobject_cast<Panel*>(game.basket_row->layout()->itemAt(0)->widget());
    ASSERT_NE(tile, nullptr);
    EXPECT_GE(tile->height(), 74);
    ASSERT_NE(tile->piece(QStringLiteral("TileEmoji")), nullptr);
    EXPECT_TRUE(tile->piece_shown(*tile->piece(QStringLiteral("TileEmoji"))));

    // The widgets drawn straight and the scene drawn must agree, in the row and below.
    QImage direct(720, 1280, QImage::Format_ARGB32);
    // Both images start from the same black, so a pixel that neither way of drawing touches
    // compares equal.
    direct.fill(Qt::black);
    game.root_control->render(&direct);
    QImage scene(720, 1280, QImage::Format_ARGB32);
    scene.fill(Qt::black);
    QPainter painter(&scene);
    // Source and target are the same rectangle, so the scene is drawn at 1:1 and can be compared
    // pixel by pixel.
    game.scene()->render(&painter, QRectF(0, 0, 720, 1280), QRectF(0, 0, 720, 1280));
    painter.end();

    const QRect row(game.basket_row->mapTo(game.root_control, QPoint(0, 0)), game.basket_row->size());
    int differing = 0;
    // Goes 12 rows past the row's bottom edge, because a 74 px tile in a lower row would spill out
    // there if one way of drawing did not clip it.
    for (int y = row.top(); y <= row.bottom() + 12; ++y)
        for (int x = row.left(); x <= row.right(); ++x) differing += direct.pixel(x, y) != scene.pixel(x, y);
    EXPECT_EQ(differing, 0);
    // Just inside the tile's border: its cream fill, nearly opaque, so the tile is drawn at all.
    const QColor fill = scene.pixelColor(tile->mapTo(game.root_control, QPoint(5, 30)));
    // The shelf tile's fill of 0.96, 0.90, 0.78 comes to about 245, 230 and 199. At an opacity of
    // 0.98 the background shifts a channel by 5 at most, well within the tolerance of 12.
    EXPECT_NEAR(fill.red(), 245, 12);
    EXPECT_NEAR(fill.green(), 230, 12);
    EXPECT_NEAR(fill.blue(), 199, 12);
}

}  // namespace
