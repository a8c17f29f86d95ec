// The marks that tell a state apart (the hinted bin, the keyboard's frame) against what lies
// around them, as non-text contrast: relative luminance L of each colour, and the ratio
// (L1 + 0.05) / (L2 + 0.05) of the lighter to the darker, 3:1 at the least. Every colour is the
// game's own: read from the widgets it builds, or from the pixels it draws.
#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QPushButton>

#include "core/Categories.h"
#include "platform/GameView.h"
#include "tests/TestSupport.h"
#include "ui/Keys.h"
#include "ui/Palette.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

constexpr double NON_TEXT_CONTRAST = 3.0;

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
double luminance(Color c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }
double contrast(Color a, Color b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
Color of(QColor c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }
// A partly transparent surface as it shows over what lies behind it.
Color over(Color top, Color behind) {
    auto mix = [&](double t, double b) { return t * top.a + b * (1 - top.a); };
    return {mix(top.r, behind.r), mix(top.g, behind.g), mix(top.b, behind.b)};
}

// What may lie behind a partly transparent surface: the screen's backdrop, or a picture as dark or
// as light as can be.
const Color BEHIND[] = {SCREEN_BACKDROP, {0, 0, 0}, {1, 1, 1}};
const double SCALES[] = {0.5, 1.0, 2.0};  // the smallest window, the canvas's own size, a large screen

// The widget and its children as the window would draw them at that scale, over a colour.
QImage drawn(QWidget* widget, Color behind, double scale) {
    QImage image((QSizeF(widget->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(to_qcolor(behind));
    QPainter painter(&image);
    painter.scale(scale, scale);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Walking in from the middle of each side of two pictures of one widget: on the side where the
// fewest do, how many pixels differ by 3:1 or more between them.
int fewest_changed_on_a_side(const QImage& a, const QImage& b, int depth) {
    const int w = a.width(), h = a.height();
    const QPoint starts[] = {{0, h / 2}, {w - 1, h / 2}, {w / 2, 0}, {w / 2, h - 1}};
    const QPoint steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    int fewest = depth;
    for (int side = 0; side < 4; ++side) {
        int changed = 0;
        for (int i = 0; i < depth; ++i) {
            const QPoint p = starts[side] + steps[side] * i;
            changed += contrast(of(a.pixelColor(p)), of(b.pixelColor(p))) >= NON_TEXT_CONTRAST;
        }
        fewest = std::min(fewest, changed);
    }
    return fewest;
}

// From the left edge's middle inwards: the contrast between the innermost pixel that changed and
// the pixel inside it, which the mark lies on.
double innermost_against_inside(const QImage& plain, const QImage& marked, int depth) {
    const int y = plain.height() / 2;
    int innermost = -1;
    for (int x = 0; x < depth; ++x)
        if (contrast(of(plain.pixelColor(x, y)), of(marked.pixelColor(x, y))) >= NON_TEXT_CONTRAST) innermost = x;
    if (innermost < 0) return 1.0;
    return contrast(of(marked.pixelColor(innermost, y)), of(marked.pixelColor(innermost + 1, y)));
}

PantryItem item(std::int64_t uid, const QString& category) { return {uid, category, _category_def(category).emoji}; }

QWidget* focus_of(const Main& game) {
    QWidget* focus = game.root_control->focusWidget();
    return focus && focus->hasFocus() ? focus : nullptr;
}

// Tab until the control has the keyboard's focus; its frame then.
const EdgeMark* tab_to(Main& game, QWidget* control) {
    for (int i = 0; i < 60 && focus_of(game) != control; ++i) game._on_key_pressed({KeyAction::FocusNext}, false);
    drain_events();
    if (focus_of(game) != control) return nullptr;
    return control->findChild<EdgeMark*>(QStringLiteral("KeyFocusRing"), Qt::FindDirectChildrenOnly);
}

class ContrastTest : public GameFixture {};

}  // namespace

TEST(ContrastRatioTest, GivesTheKnownRatios) {
    struct Case {
        const char* what;
        Color a, b;
        double ratio;
    };
    const Case cases[] = {
        {"white on black", {1, 1, 1}, {0, 0, 0}, 21.0},
        {"a colour on itself", {0.4, 0.2, 0.7}, {0.4, 0.2, 0.7}, 1.0},
        {"#767676 on white, the lightest grey for text", {118 / 255.0, 118 / 255.0, 118 / 255.0}, {1, 1, 1}, 4.54},
        {"#959595 on white, about 3:1", {149 / 255.0, 149 / 255.0, 149 / 255.0}, {1, 1, 1}, 3.0},
        {"pure red on white", {1, 0, 0}, {1, 1, 1}, 4.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(contrast(c.a, c.b), c.ratio, 0.01) << c.what;
        EXPECT_DOUBLE_EQ(contrast(c.a, c.b), contrast(c.b, c.a)) << c.what;
    }
    EXPECT_EQ(over({1, 0, 0, 0.25}, {0, 0, 1}), (Color{0.25, 0, 0.75}));
}

TEST_F(ContrastTest, TheHintedBinShowsASecondLineThatStandsOutOnEveryCategory) {
    const Color hint_gold{0.98, 0.88, 0.42, 1.0};
    for (const CategoryDef& category : CATEGORIES()) {
        SCOPED_TRACE(category.id.toStdString());
        Main& game = make_board({{item(1, category.id)}}, {category.id});
        Panel* bin = game.bin_panels.value(category.id);
        ASSERT_TRUE(bin);
        EXPECT_EQ(bin->box_style().border, category.color);
        EXPECT_EQ(bin->box_style().border_width, 2);
        QList<QImage> plain;
        for (const Color& behind : BEHIND)
            for (double scale : SCALES) plain.append(drawn(bin, behind, scale));

        game.highlighted_bin_id = category.id;
        game._update_bins_highlight();
        // The gold border stays exactly as it is; the cue comes on top of it.
        EXPECT_EQ(bin->box_style().border, hint_gold);
        EXPECT_EQ(bin->box_style().border_width, 3);
        const Color fill = bin->box_style().fill;

        int at = 0;
        for (const Color& behind : BEHIND) {
            EXPECT_GE(contrast(hint_gold, over(fill, behind)), NON_TEXT_CONTRAST) << "the gold on the bin's fill";
            for (double scale : SCALES) {
                SCOPED_TRACE(::testing::Message() << "scale " << scale << ", behind luminance " << luminance(behind));
                const QImage hinted = drawn(bin, behind, scale);
                const int depth = int(std::ceil(12 * scale));
                // A band at least 2 px wide all round changes by 3:1 from the plain bin's look.
                EXPECT_GE(fewest_changed_on_a_side(plain[at], hinted, depth), std::max(1, int(2 * scale)));
                EXPECT_GE(innermost_against_inside(plain[at], hinted, depth), NON_TEXT_CONTRAST)
                    << "the cue against the fill it lies on";
                ++at;
            }
        }
        EXPECT_GE(contrast(hint_gold, SCREEN_BACKDROP), NON_TEXT_CONTRAST) << "the gold border on the backdrop";

        game.highlighted_bin_id.clear();
        game._update_bins_highlight();
        EXPECT_EQ(bin->findChildren<EdgeMark*>().size(), 0) << "the cue goes with the hint";
        EXPECT_EQ(drawn(bin, BEHIND[0], SCALES[1]), plain[1]) << "the plain look again";
    }
}

TEST_F(ContrastTest, TheKeyboardsFrameStandsOutOnEverySurfaceItLandsOn) {
    // The frames Tab shows on each kind of button, and the looks of the buttons beneath them.
    struct Framed {
        const char* what;
        std::function<QPushButton*(Main&)> button;
    };
    const Framed kinds[] = {
        {"a bottom-bar button", [](Main& g) { return qobject_cast<QPushButton*>(g.previous_button); }},
        {"a power-up", [](Main& g) { return qobject_cast<QPushButton*>(g.powerup_buttons.value(0)); }},
        {"a bin's Sort Here",
         [](Main& g) { return g.bin_panels.first()->findChild<QPushButton*>(QStringLiteral("SortHere")); }},
        {"the completion panel's Save Image",
         [](Main& g) {
             clear_level(g);
             drain_events();
             return qobject_cast<QPushButton*>(g.save_image_button);
         }},
        {"the completion panel's View Image", [](Main& g) { return qobject_cast<QPushButton*>(g.view_image_button); }},
    };
    QList<Color> surfaces{SCREEN_BACKDROP, {0, 0, 0}, {1, 1, 1}};
    QList<QList<EdgeBand>> frames;
    write_picture(resource_dir(), "image_packs/default/a.png");
    Main& game = start_game();
    GameView view(game.scene());
    view.resize(360, 640);
    view.show();
    drain_events();
    for (const Framed& kind : kinds) {
        SCOPED_TRACE(kind.what);
        QPushButton* button = kind.button(game);
        ASSERT_TRUE(button);
        const QList<QImage> plain{drawn(button, SCREEN_BACKDROP, 1.0), drawn(button, SCREEN_BACKDROP, 2.0)};
        const EdgeMark* frame = tab_to(game, button);
        ASSERT_TRUE(frame);
        ASSERT_FALSE(frame->bands().isEmpty());
        EXPECT_EQ(frame->bands().first().color, FOCUS_GOLD) << "a golden frame";
        frames.append(frame->bands());
        const ButtonLooks looks = button_looks(button);
        for (const BoxStyle& look : {looks.normal, looks.hover})
            for (const Color& behind : BEHIND) surfaces.append(over(look.fill, behind));
        for (int i = 0; i < 2; ++i) {
            const double scale = 1.0 + i;
            EXPECT_GE(fewest_changed_on_a_side(plain[i], drawn(button, SCREEN_BACKDROP, scale), int(12 * scale)),
                      int(2 * scale))
                << "scale " << scale;
        }
    }
    view.setScene(nullptr);
    // The shelf's front items take the frame too, in both their fills.
    Main& board = make_board({{item(1, "baking")}, {item(2, "candy")}}, {"baking", "candy"});
    for (bool basket_mode : {false, true}) {
        board.basket_mode_active = basket_mode;
        board._rebuild_pantry_ui();
        for (const Panel* tile : board.root_control->findChildren<Panel*>(QStringLiteral("ItemTile")))
            if (tile->on_input)
                for (const Color& behind : BEHIND) surfaces.append(over(tile->box_style().fill, behind));
    }

    ASSERT_EQ(frames.size(), int(std::size(kinds)));
    for (const QList<EdgeBand>& bands : frames) {
        for (qsizetype i = 1; i < bands.size(); ++i)
            EXPECT_GE(contrast(bands[i - 1].color, bands[i].color), NON_TEXT_CONTRAST)
                << "bands " << i - 1 << ", " << i;
        // Of the frame's bands, one stands out on each surface: the frame shows there.
        for (const Color& surface : surfaces) {
            double best = 1.0;
            for (const EdgeBand& band : bands) best = std::max(best, contrast(band.color, surface));
            EXPECT_GE(best, NON_TEXT_CONTRAST) << "on the surface of luminance " << luminance(surface);
        }
    }
}
