// The application's look for what the game leaves to the toolkit: plain buttons and inputs drawn
// in the game's browns; and the game's own button looks and slim scroll bars, drawn from their
// values without a style sheet. A binary of its own, since the look is set for the whole
// application.
#include <cmath>
#include <functional>
#include <memory>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include "tests/TestSupport.h"
#include "ui/Palette.h"
#include "ui/Style.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

QImage drawn(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    widget->render(&image);
    return image;
}

// How many pixels are pale: the cream text on a dark brown face.
int pale_pixels(const QImage& image) {
    int pale = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) pale += image.pixelColor(x, y).lightness() > 170;
    return pale;
}

void expect_dark_brown(const QColor& face) {
    EXPECT_LT(face.lightness(), 110) << face.name().toStdString();
    EXPECT_GT(face.red(), face.blue() + 20) << "brown, not grey: " << face.name().toStdString();
}

class GameStyleTest : public GameFixture {};

TEST_F(GameStyleTest, PlainButtonsAndInputsTakeTheDarkBrownLook) {
    apply_game_style(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");

    Main& game = make_game();
    QPushButton* close = nullptr;
    for (QPushButton* button : game.content_menu_panel->findChildren<QPushButton*>())
        if (button->text() == "Close") close = button;
    ASSERT_NE(close, nullptr);
    ASSERT_FALSE(button_looks(close).has_disabled) << "a plain button, left to the toolkit";
    ASSERT_EQ(close->style(), QApplication::style());
    const QImage button = drawn(close);
    // Left of the centred text, inside the frame.
    expect_dark_brown(button.pixelColor(8, button.height() / 2));
    EXPECT_GT(pale_pixels(button), 20) << "its text is cream";

    QLineEdit input;
    input.resize(200, 40);
    input.setText(QStringLiteral("player@example.org"));
    const QImage field = drawn(&input);
    expect_dark_brown(field.pixelColor(field.width() - 8, field.height() / 2));
    EXPECT_GT(pale_pixels(field), 20);

    QPushButton disabled(QStringLiteral("Off"));
    disabled.resize(120, 40);
    disabled.setEnabled(false);
    const QImage off = drawn(&disabled);
    expect_dark_brown(off.pixelColor(8, off.height() / 2));
}

// A colour drawn over an opaque one, as the pixel shows it.
QColor over(Color top, QColor below) {
    const auto mix = [&](double c, int b) { return int(std::lround(c * top.a * 255 + b * (1 - top.a))); };
    return QColor(mix(top.r, below.red()), mix(top.g, below.green()), mix(top.b, below.blue()));
}

int distance(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The widget alone over a backdrop, without the window background behind it.
QImage drawn_on(QWidget* widget, QColor backdrop) {
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(backdrop);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The pixel of the text area nearest to a colour: glyph stems are wide enough at these sizes for
// some pixels to be wholly covered.
int nearest_in_text(const QImage& image, QColor wanted) {
    int best = 255;
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
            best = std::min(best, distance(image.pixelColor(x, y), wanted));
    return best;
}

class ButtonLooksTest : public ::testing::Test {};

TEST_F(ButtonLooksTest, EachStateIsDrawnInItsOwnFillBorderAndTextColour) {
    const QColor backdrop(Qt::black);
    const ButtonLooks standard = button_looks(std::unique_ptr<QPushButton>(_make_button("x")).get());
    struct Case {
        const char* state;
        std::function<void(QPushButton&)> enter;
        BoxStyle box;
        Color text;
    } cases[] = {
        {"normal", [](QPushButton&) {}, standard.normal, standard.text},
        {"hover", [](QPushButton& b) { b.setAttribute(Qt::WA_UnderMouse); }, standard.hover, standard.text},
        {"pressed", [](QPushButton& b) { b.setDown(true); }, standard.pressed, standard.text},
        {"pressed under the mouse",
         [](QPushButton& b) {
             b.setAttribute(Qt::WA_UnderMouse);
             b.setDown(true);
         },
         standard.pressed, standard.text},
        {"disabled", [](QPushButton& b) { b.setEnabled(false); }, standard.disabled, standard.disabled_text},
    };
    // The looks differ from state to state, so a wrong state shows as a wrong colour.
    ASSERT_GT(distance(over(standard.hover.fill, backdrop), over(standard.normal.fill, backdrop)), 8);
    ASSERT_GT(distance(over(standard.pressed.fill, backdrop), over(standard.normal.fill, backdrop)), 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        std::unique_ptr<QPushButton> button(_make_button(QStringLiteral("WWWW")));
        button->resize(200, 56);
        c.enter(*button);
        const QImage image = drawn_on(button.get(), backdrop);
        const int middle = image.height() / 2;
        EXPECT_LE(distance(image.pixelColor(12, middle), over(c.box.fill, backdrop)), 3) << "fill";
        // The one-pixel border lies on the edge, over the fill's half-covered edge pixel.
        const QColor edge_fill = over({c.box.fill.r, c.box.fill.g, c.box.fill.b, c.box.fill.a / 2}, backdrop);
        EXPECT_LE(distance(image.pixelColor(0, middle), over(c.box.border, edge_fill)), 4) << "border";
        EXPECT_LE(nearest_in_text(image, over(c.text, over(c.box.fill, backdrop))), 6) << "text";
    }
}

TEST_F(ButtonLooksTest, AnActionRestyleKeepsTheStandardDisabledLookAndAPlainButtonTakesTheLooksToo) {
    const QColor backdrop(Qt::black);
    const Color fill{0.20, 0.55, 0.30, 0.95};
    const Color border{0.70, 0.90, 0.60, 1.0};
    std::unique_ptr<QPushButton> restyled(_make_button(QStringLiteral("View")));
    _style_action_button(restyled.get(), fill, border);
    QPushButton plain(QStringLiteral("Plain"));
    _style_action_button(&plain, fill, border);
    for (QPushButton* button : {restyled.get(), &plain}) {
        button->resize(160, 52);
        EXPECT_LE(distance(drawn_on(button, backdrop).pixelColor(12, 26), over(fill, backdrop)), 3);
    }
    restyled->setEnabled(false);
    const BoxStyle disabled = button_looks(restyled.get()).disabled;
    EXPECT_LE(distance(drawn_on(restyled.get(), backdrop).pixelColor(12, 26), over(disabled.fill, backdrop)), 3);
    // Without a disabled look of its own a button keeps its normal one.
    plain.setEnabled(false);
    EXPECT_LE(distance(drawn_on(&plain, backdrop).pixelColor(12, 26), over(fill, backdrop)), 3);
}

// The height of what the text puts on the button, in pixels.
int ink_height(QPushButton& button) {
    const QImage image = drawn_on(&button, Qt::black);
    const QColor face = image.pixelColor(12, image.height() / 2);
    int top = image.height(), bottom = -1;
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 16; x < image.width() - 16; ++x)
            if (distance(image.pixelColor(x, y), face) > 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom - top + 1;
}

TEST_F(ButtonLooksTest, TheTextIsDrawnAtItsPixelSizeAndTheButtonMeasuresItsTextAndPadding) {
    std::unique_ptr<QPushButton> button(_make_button(QStringLiteral("HHHH")));
    button->resize(240, 80);
    set_button_text_size(button.get(), 12);
    EXPECT_EQ(button->font().pixelSize(), 12);
    const int small = ink_height(*button);
    set_button_text_size(button.get(), 24);
    EXPECT_EQ(button->font().pixelSize(), 24);
    EXPECT_EQ(button_looks(button.get()).text_size, 24);
    const int large = ink_height(*button);
    ASSERT_GT(small, 4);
    EXPECT_NEAR(double(large) / small, 2.0, 0.3) << small << " -> " << large;

    // Text, 6 px of padding and the border across, 2 px and the border down.
    const QFontMetrics metrics(button->font());
    EXPECT_EQ(button->sizeHint(), metrics.size(Qt::TextShowMnemonic, QStringLiteral("HHHH")) + QSize(14, 6));
    // A restyle keeps the size.
    _style_action_button(button.get(), STANDARD_BUTTON_FILL, STANDARD_BUTTON_BORDER);
    EXPECT_EQ(button->font().pixelSize(), 24);
}

TEST_F(ButtonLooksTest, ScrollBarsAreASlimHandleOnNothing) {
    QScrollArea area;
    area.resize(300, 120);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    style_scroll_bar(area.horizontalScrollBar());
    auto* content = new QWidget;
    content->setMinimumSize(3000, 50);
    area.setWidget(content);
    area.show();
    QApplication::processEvents();
    QScrollBar* bar = area.horizontalScrollBar();
    EXPECT_EQ(bar->height(), 8);
    ASSERT_GT(bar->maximum(), 0);

    const QColor backdrop(Qt::magenta);
    const QColor handle = over(SURFACE_BORDER, backdrop);
    auto handle_span = [&] {
        const QImage image = drawn_on(bar, backdrop);
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            if (distance(image.pixelColor(x, 4), handle) <= 3) {
                if (first < 0) first = x;
                last = x;
            }
        return std::pair{first, last};
    };
    // A long row: the shortest handle, 2 px in from the start; the rest is see-through.
    bar->setValue(0);
    auto [first, last] = handle_span();
    EXPECT_EQ(first, 2);
    EXPECT_NEAR(last - first + 1, 32, 2);
    EXPECT_EQ(drawn_on(bar, backdrop).pixelColor(bar->width() / 2, 4), backdrop) << "no groove";
    bar->setValue(bar->maximum());
    std::tie(first, last) = handle_span();
    EXPECT_EQ(last, bar->width() - 3);
}

}  // namespace
