#include "ui/Style.h"

#include "ui/Palette.h"

#include <QApplication>
#include <QStyleFactory>
#include <QVariant>

Q_DECLARE_METATYPE(nookery::ButtonLooks)

namespace nookery {

namespace {
const char* LOOKS_PROPERTY = "nookeryButtonLooks";

QString box_css(const BoxStyle& box) {
    return QStringLiteral("background-color: %1; border: %2px solid %3; border-radius: %4px;")
        .arg(css_color(box.fill))
        .arg(box.border_width)
        .arg(css_color(box.border))
        .arg(box.radius);
}
}  // namespace

QString css_color(Color c) {
    auto channel = [](double v) { return qBound(0, int(v * 255.0 + 0.5), 255); };
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(channel(c.r))
        .arg(channel(c.g))
        .arg(channel(c.b))
        .arg(channel(c.a));
}

BoxStyle _make_style(Color fill, int radius, Color border, int border_width) {
    return {fill, radius, border, border_width};
}

ButtonLooks button_looks(const QPushButton* button) {
    const QVariant stored = button->property(LOOKS_PROPERTY);
    return stored.canConvert<ButtonLooks>() ? stored.value<ButtonLooks>() : ButtonLooks{};
}

void apply_button_looks(QPushButton* button, const ButtonLooks& looks) {
    button->setProperty(LOOKS_PROPERTY, QVariant::fromValue(looks));
    QString css = QStringLiteral("QPushButton { %1 color: %2; font-size: %3px; padding: 2px 6px; }"
                                 "QPushButton:hover { %4 }"
                                 "QPushButton:pressed { %5 }")
                      .arg(box_css(looks.normal), css_color(looks.text))
                      .arg(looks.text_size)
                      .arg(box_css(looks.hover), box_css(looks.pressed));
    if (looks.has_disabled)
        css += QStringLiteral("QPushButton:disabled { %1 color: %2; }")
                   .arg(box_css(looks.disabled), css_color(looks.disabled_text));
    button->setStyleSheet(css);
}

namespace {
void set_active_looks(ButtonLooks& looks, Color fill, Color border) {
    looks.normal = _make_style(fill, 14, border, 1);
    looks.hover = _make_style(lightened(fill, 0.1), 14, lightened(border, 0.12), 1);
    looks.pressed = _make_style(darkened(fill, 0.12), 14, border, 1);
    looks.text = TEXT_CREAM;
}
}  // namespace

void _style_button(QPushButton* button, Color fill, Color border) {
    ButtonLooks looks = button_looks(button);
    set_active_looks(looks, fill, border);
    looks.disabled = _make_style({0.32, 0.22, 0.14, 0.55}, 14, {1, 1, 1, 0.1}, 1);
    looks.disabled_text = {0.68, 0.58, 0.48, 0.55};
    looks.has_disabled = true;
    apply_button_looks(button, looks);
}

void _style_action_button(QPushButton* button, Color fill, Color border) {
    ButtonLooks looks = button_looks(button);
    set_active_looks(looks, fill, border);
    apply_button_looks(button, looks);
}

void set_button_text_size(QPushButton* button, int size) {
    ButtonLooks looks = button_looks(button);
    looks.text_size = size;
    apply_button_looks(button, looks);
}

void style_scroll_bar(QScrollBar* bar) {
    const bool vertical = bar->orientation() == Qt::Vertical;
    const QString kind = vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal");
    const QString thickness = vertical ? QStringLiteral("width: 8px; margin: 2px 0;")
                                       : QStringLiteral("height: 8px; margin: 0 2px;");
    const QString handle_length = vertical ? QStringLiteral("min-height: 32px;") : QStringLiteral("min-width: 32px;");
    const QString line = vertical ? QStringLiteral("height: 0;") : QStringLiteral("width: 0;");
    bar->setStyleSheet(QStringLiteral("QScrollBar:%1 { background: transparent; %2 }"
                                      "QScrollBar::handle:%1 { background: %3; border-radius: 3px; %4 }"
                                      "QScrollBar::add-line:%1, QScrollBar::sub-line:%1 { %5 }"
                                      "QScrollBar::add-page:%1, QScrollBar::sub-page:%1 { background: none; }")
                           .arg(kind, thickness, css_color(SURFACE_BORDER), handle_length, line));
}

QPushButton* _make_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _style_button(button, STANDARD_BUTTON_FILL, STANDARD_BUTTON_BORDER);
    return button;
}

QPalette game_palette() {
    const QColor window = to_qcolor(SCREEN_BACKDROP);
    const QColor base = to_qcolor({0.20, 0.12, 0.06});
    const QColor button = to_qcolor({0.42, 0.27, 0.15});
    const QColor text = to_qcolor(TEXT_CREAM);
    const QColor gold = to_qcolor({0.92, 0.74, 0.40});
    QPalette palette(button, window);  // derives the bevel shades from the button colour
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, to_qcolor({0.26, 0.16, 0.09}));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::PlaceholderText, to_qcolor(DIM_TEXT));
        palette.setColor(group, QPalette::Highlight, gold);
        palette.setColor(group, QPalette::HighlightedText, base);
        palette.setColor(group, QPalette::Link, gold);
        palette.setColor(group, QPalette::LinkVisited, to_qcolor({0.80, 0.62, 0.36}));
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    const QColor dim = to_qcolor({0.68, 0.58, 0.48});
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dim);
    palette.setColor(QPalette::Disabled, QPalette::Button, to_qcolor({0.30, 0.20, 0.12}));
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, to_qcolor({0.45, 0.36, 0.22}));
    return palette;
}

void apply_game_style(QApplication& app) {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setPalette(game_palette());
}

}  // namespace nookery
