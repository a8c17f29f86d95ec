// Reveal strips, sort pops, the bin's completion and the completion panel.
#include <algorithm>
#include <cstdlib>

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "tests/TestSupport.h"
#include "ui/Fade.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// Drives a real game and checks what the player sees as bins fill up: strips sliding off the
// picture, pops over the board, and the panel that ends a level. Tests set up a small board or
// start a level, call the game's own handlers, then look up the animation as a child of the widget
// it moves and set its time by hand, so none has to wait for the clock. Some render the scene to
// an image and compare pixels. No event loop runs between steps, so widgets given up with
// deleteLater() go when flush_deletes() sends the pending deletions.
void flush_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Takes the emoji from the category's definition, as the pops are later expected to show it. The
// uid is the caller's to keep unique.
PantryItem item(std::int64_t uid, const QString& category) { return {uid, category, _category_def(category).emoji}; }

// A widget without a Fade is drawn in full, so it counts as 1.0.
double opacity(QWidget* widget) {
    const Fade* fade = Fade::find(widget);
    return fade ? fade->opacity() : 1.0;
}

// Finds the pops by object name and leaves out hidden ones. They come in child order, which the
// sweep test relies on to tell the first pop from the later ones.
QList<BoxLabel*> pops(const Main& game) {
    QList<BoxLabel*> out;
    for (BoxLabel* pop : game.fx_layer->findChildren<BoxLabel*>(QStringLiteral("SortPop")))
        if (pop->isVisible()) out.append(pop);
    return out;
}

class RevealTest : public GameFixture {
protected:
    // One item per category, each in its own column, every bin of capacity 1.
    Main& board(const QStringList& categories) {
        // The board is laid by hand rather than by starting a level, so the columns and bins are
        // known: with {"bread", "canned"}, pressing column 0 fills the bread bin at once.
        Main& game = make_game();
        game.active_category_ids = categories;
        game.pantry_columns.clear();
        game.bin_states.clear();
        std::int64_t uid = 1;
        for (const QString& id : categories) {
            game.pantry_columns.append(Column{item(uid++, id)});
            game.bin_states.add(id, BinState{1, 0, {}, false});
        }
        // The overlay makes its strips from active_category_ids, and the other three show the
        // columns and bins, so all of these have to be set before this point.
        game._build_reveal_overlay();
        game._rebuild_pantry_ui();
        game._rebuild_bins_ui();
        game._rebuild_basket_ui();
        return game;
    }
};

// ---- Strips ----

TEST_F(RevealTest, ThreeCategoriesGiveThreeOverlappingStripsThatSlideDownOneByOne) {
    Main& game = board({"bread", "canned", "pasta"});
    // The height of one strip, about 426.67 pixels. The strips start at 0, 426.67 and 853.33, and
    // each is 2 pixels taller than its share. The tolerance of 1 below allows for rounding to
    // whole pixels.
    const double h = 1280.0 / 3;
    ASSERT_EQ(game.reveal_strips.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRect strip = game.reveal_strips[i]->geometry();
        EXPECT_EQ(strip.x(), 0);
        EXPECT_EQ(strip.width(), 720);
        EXPECT_NEAR(strip.y(), i * h, 1.0);
        EXPECT_NEAR(strip.height(), h + 2, 1.0);
        if (i > 0) {
            // bottom() is the last row inside the rectangle, so being greater than the next
            // strip's top means that at least two rows are shared.
            EXPECT_GT(game.reveal_strips[i - 1]->geometry().bottom(), strip.top()) << "no seam";
        }
        EXPECT_EQ(game.reveal_strips[i]->box_style().radius, 0);
        EXPECT_EQ(game.reveal_strips[i]->box_style().border_width, 0);
        EXPECT_DOUBLE_EQ(game.reveal_strips[i]->box_style().fill.a, 0.92);
    }

    const int third_y = game.reveal_strips[2]->y();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Panel* strip = game.reveal_strips[i];
        const int start_y = strip->y();
        // The argument is a column. Column i holds the one item of category i and its bin takes
        // one, so each press completes a bin and lets one strip go.
        game._on_pantry_item_pressed(i);  // completes bin i
        EXPECT_EQ(game.reveal_strips_done, i + 1);
        auto* animation = strip->findChild<QAbstractAnimation*>();
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->totalDuration(), 650);
        animation->setCurrentTime(650 / 4);
        // The whole way is h + 42, about 468.67 pixels. After a quarter of the time an even slide
        // would be near 117 pixels; the limit of 0.2 is near 94, so only a slide with a slow start
        // passes.
        EXPECT_LT(strip->y() - start_y, 0.2 * (h + 42)) << "eased in: slow at the start";
        animation->setCurrentTime(550);
        // The fade ends 100 ms before the slide, so the strip is already invisible while it covers
        // its last stretch.
        EXPECT_DOUBLE_EQ(opacity(strip), 0.0) << "faded by 0.55 s";
        EXPECT_GT(strip->y(), start_y);
        EXPECT_LT(strip->y(), (i + 1) * h + 42 - 1) << "still sliding";
        animation->setCurrentTime(650);
        // From i * h the strip moves by its own share and 42 pixels more: strip 0 ends near
        // 468.67.
        EXPECT_NEAR(strip->y(), (i + 1) * h + 42, 1.0);
        EXPECT_TRUE(strip->isVisible()) << "it stays, transparent, until the next overlay";
    }
    EXPECT_EQ(game.reveal_strips[2]->y(), third_y) << "strips go one per completed bin";
    EXPECT_TRUE(game.reveal_strips[2]->isVisible());

    // The last strip does not get a slide of its own. Clearing the level hides all three, the two
    // that had already faded included.
    game._on_pantry_item_pressed(2);  // the last bin clears the level: the rest vanish at once
    EXPECT_TRUE(game.level_completed);
    EXPECT_EQ(game.reveal_strips_done, 3);
    for (Panel* strip : game.reveal_strips) EXPECT_FALSE(strip->isVisible());
}

// What a window at the given scale shows: the scene, drawn through the screen's proxy.
QImage scene_image(Main& game, double scale = 1.0) {
    // Waiting events are handled first, so that layout and repaint requests from the calls before
    // are in the picture.
    drain_events();
    const QSize size(qRound(720 * scale), qRound(1280 * scale));
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so two pictures could differ where nothing is drawn
    // unless both start from the same fill.
    image.fill(Qt::black);
    QPainter painter(&image);
    game.scene()->render(&painter, QRectF(QPointF(0, 0), size), QRectF(0, 0, 720, 1280));
    return image;
}

// How many pixels of the widget's area change when it is hidden: 0 means it is not drawn.
int drawn_pixels(Main& game, QWidget* widget, double scale = 1.0) {
    const QRect canvas_area(widget->mapTo(game.root_control, QPoint(0, 0)), widget->size());
    const QImage shown = scene_image(game, scale);
    // The area is widened to whole pixels, so an edge that falls inside a pixel still counts, and
    // then cut to the image, because pixel() must not be asked for a point outside it.
    const QRect area = QRectF(QPointF(canvas_area.topLeft()) * scale, QSizeF(canvas_area.size()) * scale)
                           .toAlignedRect()
                           .intersected(shown.rect());
    // Takes the second picture without the widget and shows it again right after, so the caller
    // can go on with the same widget.
    widget->hide();
    const QImage hidden = scene_image(game, scale);
    widget->show();
    int differing = 0;
    // bottom() and right() of a QRect are inside it, hence <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) differing += shown.pixel(x, y) != hidden.pixel(x, y);
    return differing;
}

TEST_F(RevealTest, StripsCoverThePictureEvenlyWithoutSeamsAtAnyScale) {
    // Seven strips of 1280 / 7, about 182.86 pixels, put most edges between pixels even at full
    // scale; the uneven scales below do so for three strips as well.
    const QList<QStringList> levels = {{"bread", "canned", "pasta"},
                                       {"baking", "bread", "candy", "canned", "drinks", "nuts", "pasta"}};
    for (const QStringList& categories : levels) {
        Main& game = board(categories);
        // White behind the strips makes a gap as bright as it can be, so even a thin seam stands
        // out from the brown.
        game.bg_texture_rect->set_fill(Qt::white);
        for (const double scale : {1.0, 0.4583, 0.7371}) {
            SCOPED_TRACE(::testing::Message() << categories.size() << " strips at scale " << scale);
            drain_events();
            const QSize size(int(720 * scale), int(1280 * scale));
            QImage image(size, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            game.scene()->render(&painter, QRectF(QPointF(0, 0), size), QRectF(0, 0, 720, 1280));
            painter.end();
            // Down the right edge, clear of the board's panels: one even brown from top to bottom.
            const int x = size.width() - 2;
            // The middle of the column is the reference for the rest, so the test does not depend
            // on the exact brown.
            const QColor even = image.pixelColor(x, size.height() / 2);
            int worst = 0;
            for (int y = 0; y < size.height() - 1; ++y) {  // the last row may be cut by the scale
                const QColor here = image.pixelColor(x, y);
                worst = std::max({worst, std::abs(here.red() - even.red()), std::abs(here.green() - even.green()),
                                  std::abs(here.blue() - even.blue())});
            }
            // Rules out gaps and also doubled overlaps. One strip at 0.92 lets through 255 * 0.08,
            // about 20, of the white; two on top of each other would let through under 2 and show
            // as a darker band.
            EXPECT_LE(worst, 2);
            // Without this a picture with no strips at all would pass, since plain white is
            // perfectly even.
            EXPECT_LT(even.red(), 120) << "the strips are drawn at all";
        }
    }
}

TEST_F(RevealTest, EveryAnimationIsDrawnFromItsFirstFrame) {
    struct Case {
        const char* name;
        std::function<QWidget*(Main&)> start;  // starts the animation, gives its widget
    };
    const QList<Case> cases = {
        {"strip",
         [](Main& g) -> QWidget* {
             g._reveal_next_strip();
             return g.reveal_strips[0];
         }},
        {"bin exit",
         [](Main& g) -> QWidget* {
             // The panel is looked up before the bin completes, because from then on it counts
             // among the exiting panels.
             QWidget* panel = g.bin_panels.value("bread");
             g._on_bin_completed("bread");
             return panel;
         }},
        {"sort pop",
         [](Main& g) -> QWidget* {
             g._show_sort_pop(_category_def("bread").emoji, "bread");
             // value(0) gives null when no pop was made, so the ASSERT in the loop reports it
             // instead of a crash here.
             return pops(g).value(0);
         }},
    };
    for (const Case& c : cases)
        for (const double scale : {0.77, 1.0, 1.5}) {
            SCOPED_TRACE(::testing::Message() << c.name << " at scale " << scale);
            Main& game = board({"bread", "canned"});
            scene_image(game, scale);  // everything shown once, as in a running window
            QWidget* widget = c.start(game);
            ASSERT_NE(widget, nullptr);
            auto* animation = widget->findChild<QAbstractAnimation*>();
            ASSERT_NE(animation, nullptr);
            // Drawing handles events, which would let a running animation move on between the two
            // pictures that drawn_pixels compares.
            animation->pause();  // hold the first frame
            EXPECT_GT(opacity(widget), 0.99);
            // Opacity alone does not prove that anything reaches the screen; hiding the widget
            // must change pixels, at each scale.
            EXPECT_GT(drawn_pixels(game, widget, scale), 0);
            // Half way through its fade it is still drawn, faded, in its place.
            animation->setCurrentTime(100);
            // The bounds are wide because they serve three different animations at the same 100
            // ms.
            EXPECT_LT(opacity(widget), 0.9);
            EXPECT_GT(opacity(widget), 0.1);
            EXPECT_GT(drawn_pixels(game, widget, scale), 0);
        }
}

TEST_F(RevealTest, RebuildingTheOverlayReplacesTheStripsAndNeverHasNone) {
    Main& game = board({"bread", "canned"});
    // A QPointer turns null when its panel is deleted, so the test can ask about the old strip
    // without touching freed memory.
    QPointer<Panel> old = game.reveal_strips.first();
    // Leaves the old strip in the middle of its slide, so the rebuild has to get rid of a strip
    // with a running animation.
    game._reveal_next_strip();
    // Even with no category there is one strip, over the whole picture: 1280 pixels and the usual
    // 2 more, hence the 1282 below.
    game.active_category_ids.clear();
    game._build_reveal_overlay();
    flush_deletes();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(game.reveal_strips_done, 0);
    ASSERT_EQ(game.reveal_strips.size(), 1);
    EXPECT_EQ(game.reveal_strips[0]->geometry(), QRect(0, 0, 720, 1282));
    EXPECT_EQ(game.reveal_overlay->findChildren<Panel*>().size(), 1);

    game._reveal_next_strip();
    // The one strip is already gone, so the count must stay at 1 and not run past the end of the
    // list.
    game._reveal_next_strip();  // nothing left to uncover
    EXPECT_EQ(game.reveal_strips_done, 1);
}

// ---- Sort pops ----

TEST_F(RevealTest, EachPopDrawsTwoValuesForItsPlaceAndRisesAsItFades) {
    struct Case {
        const char* name;
        std::int64_t streak;
        bool sweep;
        QString text;
        int size;
    };
    const QString jar = _category_def("canned").emoji;
    const QList<Case> cases = {
        {"no streak yet shows +1", 0, false, jar + "  +1", 28},
        {"a streak shows its length", 3, false, jar + "  +3", 28},
        {"sweep", 4, true, jar + "  sweep!", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Main& game = make_game();
        game.rng.seed(77);
        game.streak_count = c.streak;
        // A copy of the generator foretells the pop's place without using up the game's own
        // numbers.
        Rng expected = game.rng;
        // The order counts: the first draw shifts the pop sideways, the second up or down. Swapped
        // draws would put it elsewhere.
        const double a = expected.randf_range(-60, 60);
        const double b = expected.randf_range(-50, 50);

        game._show_sort_pop(jar, "canned", c.sweep);
        // Equal next values mean that both generators stand at the same point. The call moves both
        // on by one, so it comes after the pop has drawn.
        EXPECT_EQ(game.rng.next_u64(), expected.next_u64()) << "exactly two draws";

        const QList<BoxLabel*> shown = pops(game);
        ASSERT_EQ(shown.size(), 1);
        QPointer<BoxLabel> pop = shown.first();
        EXPECT_EQ(pop->text(), c.text);
        EXPECT_EQ(pop->font().pixelSize(), c.size);
        EXPECT_EQ(pop->testAttribute(Qt::WA_TransparentForMouseEvents), true);
        // The middle of the spread is 0.32 * 720 = 230.4 across and 0.35 * 1280 = 448 down, so the
        // corner lies between 170.4 and 290.4, and between 398 and 498.
        const QRect start = QRectF(0.32 * 720 + a, 0.35 * 1280 + b, 150, 44).toRect();
        EXPECT_EQ(pop->geometry(), start);
        const Color border = lightened(_category_def("canned").color, 0.2);
        EXPECT_EQ(pop->box_style().border, border);

        auto* animation = pop->findChild<QAbstractAnimation*>();
        ASSERT_NE(animation, nullptr);
        // Half of the 650 ms. The opacity must be near the middle, while the rise, fast at first,
        // must already have passed 36 pixels.
        animation->setCurrentTime(325);
        EXPECT_GT(opacity(pop), 0.3);
        EXPECT_LT(opacity(pop), 0.7);
        EXPECT_LT(pop->y(), start.y() - 36) << "eased out: past half way at half time";
        animation->setCurrentTime(650);
        // The pop is deleted later rather than at once when its animations end, so the pending
        // deletion has to be sent before the check.
        flush_deletes();
        EXPECT_TRUE(pop.isNull()) << "gone when both animations end";
    }
}

TEST_F(RevealTest, AStreakOfThreeShowsItsPopThenOneSweepPopPerSweptItem) {
    Main& game = make_game();
    game.active_category_ids = {"bread", "canned"};
    // The last item of a column is its front. Pressing column 1 sorts its bread, and the streak of
    // three then sweeps the bread fronts of columns 0 and 2; the canned item behind in column 0
    // stays.
    game.pantry_columns = {{item(1, "canned"), item(2, "bread")}, {item(3, "bread")}, {item(4, "bread")}};
    game.bin_states.clear();
    game.bin_states.add("bread", BinState{3, 0, {}, false});
    game.bin_states.add("canned", BinState{1, 0, {}, false});
    // Two in a row are already counted, so the next bread item is the third and sets off the
    // sweep.
    game.streak_category_id = "bread";
    game.streak_count = 2;
    game._rebuild_pantry_ui();
    game._rebuild_bins_ui();
    Rng expected = game.rng;
    game._on_pantry_item_pressed(1);
    // The bounds do not matter here, only that six numbers are taken: two for each of the three
    // pops.
    for (int i = 0; i < 6; ++i) expected.randf_range(-1, 1);
    EXPECT_EQ(game.rng.next_u64(), expected.next_u64()) << "three pops, two draws each";
    const QList<BoxLabel*> shown = pops(game);
    ASSERT_EQ(shown.size(), 3);
    const QString bread = _category_def("bread").emoji;
    EXPECT_EQ(shown[0]->text(), bread + "  +3");
    EXPECT_EQ(shown[1]->text(), bread + "  sweep!");
    EXPECT_EQ(shown[2]->text(), bread + "  sweep!");
}

TEST_F(RevealTest, PopsDrawAlikeWithAndWithoutAScreenSoRearrangePicksTheSameColumn) {
    // Back to front; column 0's bread front sorted at a bread streak of 2 sweeps columns 1 and 2:
    // three pops, then four columns of three or more for Rearrange to pick from.
    const QList<Column> columns = {
        {item(1, "canned"), item(2, "pasta"), item(3, "canned"), item(4, "bread")},
        {item(5, "pasta"), item(6, "canned"), item(7, "pasta"), item(8, "bread")},
        {item(9, "canned"), item(10, "pasta"), item(11, "canned"), item(12, "pasta"), item(13, "bread")},
        {item(14, "pasta"), item(15, "canned"), item(16, "pasta"), item(17, "canned")},
    };
    constexpr std::uint64_t SEED = 2024;
    Rng drawn(SEED);
    // Takes the place of the three pops at two draws each, so the next draw is the one Rearrange
    // picks its column with.
    for (int i = 0; i < 6; ++i) drawn.next_u64();
    const std::int64_t picked = drawn.randi_range(0, 3);
    // Guards the choice of seed. If the column were the same with and without the six draws, the
    // comparison below could not tell the two apart, so a new seed must pass this too.
    ASSERT_NE(Rng(SEED).randi_range(0, 3), picked) << "pops that did not draw would pick another column";

    const auto play = [&](bool views) {
        Main game(settings());
        // Without _build_ui() the game has no screen to show a pop on, yet it must take the same
        // numbers from its generator.
        if (views) game._build_ui();
        game.active_category_ids = {"bread", "canned", "pasta"};
        game.pantry_columns = columns;
        for (const QString& id : game.active_category_ids) game.bin_states.add(id, BinState{10, 0, {}, false});
        game.streak_category_id = "bread";
        game.streak_count = 2;
        // Seeded after the set-up, so that anything drawn while the interface was built cannot
        // shift the numbers.
        game.rng.seed(SEED);
        game._on_pantry_item_pressed(0);
        // The pressed item and two swept ones. With room for ten no bin fills up, so nothing but
        // the pops comes between the seed and Rearrange.
        EXPECT_EQ(game.bin_states.find("bread")->filled, 3);
        // This generator is shared by the whole process, so the first run would otherwise leave it
        // at another point for the second.
        process_random().seed(5);
        game._on_powerup_rearranger();
        if (views) {
            EXPECT_EQ(pops(game).size(), 3);
        }
        return std::make_pair(game.pantry_columns, game.rng.next_u64());
    };
    const auto [shown_columns, shown_next] = play(true);
    const auto [unseen_columns, unseen_next] = play(false);
    EXPECT_EQ(unseen_columns, shown_columns);
    EXPECT_EQ(unseen_next, shown_next);
    for (std::int64_t c = 0; c < 4; ++c) {
        // Columns 0 to 2 have lost their bread front and column 3 is untouched, leaving 3, 3, 4
        // and 4 items. Only the picked column may then differ from this.
        const Column left = c < 3 ? columns[c].mid(0, columns[c].size() - 1) : columns[c];  // fronts swept
        EXPECT_EQ(shown_columns[c] != left, c == picked) << "column " << c;
    }
    drain_events();
}

// ---- A bin's completion ----

TEST_F(RevealTest, ACompletedBinUncoversAStripAnnouncesItselfAndStartsItsExit) {
    Main& game = board({"bread", "canned"});
    QPointer<Panel> panel = game.bin_panels.value("canned");
    game._on_bin_completed("canned");
    EXPECT_EQ(game.reveal_strips_done, 1);
    EXPECT_EQ(game.message_label->text(), "Canned bin full! Shelf cleared.");
    EXPECT_DOUBLE_EQ(game.message_timer, 1.4);
    ASSERT_EQ(game.exiting_bin_panels.size(), 1);
    EXPECT_EQ(game.exiting_bin_panels.first(), panel);

    // This board has no pasta bin, so there is no panel to send off and the list of exiting panels
    // keeps its one entry.
    game._on_bin_completed("pasta");  // no panel: no animation, the strip and message still come
    EXPECT_EQ(game.reveal_strips_done, 2);
    EXPECT_EQ(game.exiting_bin_panels.size(), 1);
}

// ---- Reopening a cleared level ----

TEST_F(RevealTest, ReopeningAClearedLevelUncoversTheWholePictureAtOnce) {
    Main& game = make_game();
    game.completed_level_ids = {"1"};
    game.highest_level = 3;
    game._start_level(2);  // played: covered, one strip uncovered and still sliding
    ASSERT_FALSE(game.level_completed);
    // Keeps hold of level 2's strips themselves. The checks after the step back must find these
    // same widgets alive and hidden, not new ones in their place.
    const QList<QPointer<Panel>> strips(game.reveal_strips.cbegin(), game.reveal_strips.cend());
    ASSERT_GE(strips.size(), 3);
    // Sets one strip sliding, so the step back meets a moving strip as well as ones still at rest.
    game._reveal_next_strip();
    for (const auto& strip : strips) EXPECT_TRUE(strip->isVisible());

    game._on_previous_pressed();  // cleared level 1: no overlay of its own
    ASSERT_TRUE(game.level_completed);
    EXPECT_EQ(game.complete_title_label->text(), "Already Organized");
    // The count jumps to the full number: strips that never slid are counted as uncovered too.
    EXPECT_EQ(game.reveal_strips_done, strips.size());
    for (const auto& strip : strips) {
        ASSERT_FALSE(strip.isNull());
        EXPECT_FALSE(strip->isVisible());
    }
    // Beside the board, the level's own colour shows uncovered.
    const QColor shown = scene_image(game).pixelColor(718, 640);
    const QColor own = to_qcolor(_fallback_background_color(1));
    EXPECT_NEAR(shown.red(), own.red(), 1);
    EXPECT_NEAR(shown.green(), own.green(), 1);
    EXPECT_NEAR(shown.blue(), own.blue(), 1);
}

// ---- The completion panel ----

TEST_F(RevealTest, AClearedLevelShowsTheCompletionPanelWithItsTexts) {
    Main& game = board({"bread"});
    ASSERT_TRUE(game.complete_panel->isHidden());
    // The only item on the board fills the only bin, so this one press clears the level.
    game._on_pantry_item_pressed(0);
    ASSERT_TRUE(game.level_completed);

    Panel* panel = game.complete_panel;
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->objectName(), "CompletePanel");
    EXPECT_EQ(panel->parentWidget(), game.root_control);
    // The panel is placed by shares of the 720 by 1280 screen: from 57.6 to 662.4 across and from
    // 384 to 870.4 down, before rounding.
    EXPECT_EQ(panel->geometry(), QRectF(QPointF(0.08 * 720, 0.30 * 1280), QPointF(0.92 * 720, 0.68 * 1280)).toRect());
    EXPECT_EQ(panel->box_style().radius, 22);
    EXPECT_EQ(panel->box_style().border_width, 3);
    EXPECT_EQ(game.complete_title_label->text(), "Nookery!");
    EXPECT_EQ(game.complete_body_label->text(), "Level 1 sorted.\nPenalty: 0\nEverything has a place.");
    EXPECT_EQ(game.complete_title_label->font().pixelSize(), 30);
    EXPECT_EQ(game.complete_body_label->font().pixelSize(), 18);

    // The list, top to bottom, inside the panel's insets.
    QLayout* list = panel->layout();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->contentsMargins(), QMargins(20, 16, 20, 16));
    EXPECT_EQ(list->spacing(), 12);
    QList<QWidget*> entries;
    // Layout entries that are no widgets, such as spacers, give null here and are passed over, so
    // the count of five is of widgets alone.
    for (int i = 0; i < list->count(); ++i)
        if (QWidget* widget = list->itemAt(i)->widget()) entries.append(widget);
    ASSERT_EQ(entries.size(), 5);
    EXPECT_EQ(entries[0], game.complete_title_label);
    EXPECT_EQ(entries[1], game.complete_body_label);
    EXPECT_EQ(entries[2], game.view_image_button);
    EXPECT_EQ(entries[3], game.save_image_button);
    EXPECT_EQ(game.view_image_button->text(), "View Image");
    auto* next = qobject_cast<QPushButton*>(entries[4]);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->text(), "Next Level");
    for (int i = 2; i < 5; ++i) {
        EXPECT_GE(entries[i]->height(), 48);
        // The 40 is the two side insets of 20: the buttons fill the rest of the width.
        EXPECT_EQ(entries[i]->width(), panel->width() - 40);
    }
    // bottom() is the last row inside a widget, so a gap of exactly 12 puts the next one at
    // bottom() + 13. The check allows one pixel less.
    for (int i = 1; i < 5; ++i) EXPECT_GE(entries[i]->y(), entries[i - 1]->geometry().bottom() + 12);

    // It takes every tap that lands on it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), panel->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // A new event starts out accepted, so it is set to ignored first; otherwise isAccepted() would
    // be true even if the panel let the tap through.
    press.ignore();
    EXPECT_TRUE(QCoreApplication::sendEvent(panel, &press));
    EXPECT_TRUE(press.isAccepted());

    // The button must do both: move on to level 2 and put the panel away for the new board.
    next->click();
    EXPECT_EQ(game.current_level, 2);
    EXPECT_TRUE(game.complete_panel->isHidden());
}

TEST_F(RevealTest, TheBodyBreaksAWordLongerThanItsLine) {
    Main& game = make_game();
    QLabel* body = game.complete_body_label;
    // The width the text really has: the panel without its insets of 20 on either side.
    const int width = game.complete_panel->width() - 40;
    const int line = body->fontMetrics().height();
    body->setText(QStringLiteral("Short words wrap"));
    // Less than two line heights means a single line, which shows that the width is enough for
    // ordinary short text.
    EXPECT_LT(body->heightForWidth(width), 2 * line);
    // 120 letters without a space give ordinary word wrap no place to break, so two or more lines
    // can only come from a break inside the word.
    body->setText(QString(120, QLatin1Char('x')));
    EXPECT_GE(body->heightForWidth(width), 2 * line) << "broken inside the word";
    // At a third of the width the same word must take three lines or more, so it is broken as
    // often as needed and not just once.
    EXPECT_GE(body->heightForWidth(width / 3), 3 * line);
}

}  // namespace
