// The application's look for what the game leaves to the toolkit: plain buttons and inputs drawn
// in the game's browns. A binary of its own, since the look is set for the whole application.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "tests/TestSupport.h"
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
    ASSERT_TRUE(close->styleSheet().isEmpty()) << "a plain button, left to the toolkit";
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

}  // namespace
