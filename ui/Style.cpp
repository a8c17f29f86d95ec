/*
 * Gives chosen buttons and scroll bars a painted look through one shared proxy style, and the
 * application a dark palette over Fusion. A button's colours travel as a ButtonLooks value in a
 * dynamic property: the styling functions change a copy and hand it to apply_button_looks, and the
 * style reads it back when it measures or paints the button. Scroll bars carry no such data and
 * are laid out from constants and Qt's option. EdgeMark is separate, a child widget painting
 * outlines over its control. apply_game_style has to run before the first widget is styled,
 * because the shared style picks its base only once.
 */
#include "ui/Style.h"

#include "ui/Palette.h"
#include "ui/Pixels.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QVariant>

// Lets a QVariant carry the looks, which is how they are kept on a button. The macro has to stand
// outside the namespace.
Q_DECLARE_METATYPE(nookery::ButtonLooks)

namespace nookery {

namespace {
const char* LOOKS_PROPERTY = "nookeryButtonLooks";

// Room between a button's border and its text.
constexpr int BUTTON_PADDING_X = 6;
constexpr int BUTTON_PADDING_Y = 2;

constexpr int BAR_THICKNESS = 8;
constexpr int BAR_HANDLE_MIN = 32;
constexpr int BAR_END_MARGIN = 2;
constexpr int BAR_HANDLE_RADIUS = 3;

// The look a button shows in its state; pressed wins over hover, as a finger on it is over it too.
const BoxStyle& box_for_state(const ButtonLooks& looks, QStyle::State state) {
    // Tested first, so a disabled button never shows hover or pressed. Without a disabled look of
    // its own it is drawn as normal.
    if (!(state & QStyle::State_Enabled)) return looks.has_disabled ? looks.disabled : looks.normal;
    if (state & QStyle::State_Sunken) return looks.pressed;
    if (state & QStyle::State_MouseOver) return looks.hover;
    return looks.normal;
}

// Works out each part of the bar, for drawing and for hit testing alike. A vertical bar 200 px
// high with values 0 to 600 and a page of 200 has a groove of 196 and a handle of 196 * 200 / 800
// = 49. At value 600 the handle starts at 2 + 147 = 149 and ends at 198, 2 px short of the end.
QRect thin_bar_rect(const QStyleOptionSlider& bar, QStyle::SubControl sub) {
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const QRect& area = bar.rect;
    const int length = horizontal ? area.width() : area.height();
    const int groove_start = BAR_END_MARGIN;
    const int groove = std::max(0, length - 2 * BAR_END_MARGIN);
    // Widened before subtracting, since the span between two int limits may not fit an int; the
    // product below is 64-bit for the same reason. A range of zero means nothing to scroll, and
    // the handle fills the groove.
    const qint64 range = qint64(bar.maximum) - bar.minimum;
    int handle = range > 0 ? int(qint64(groove) * bar.pageStep / (range + bar.pageStep)) : groove;
    // The lower limit shrinks with the groove because std::clamp needs its limits in order: a bar
    // 20 px long has a groove of 16, so the handle is 16 rather than 32.
    handle = std::clamp(handle, std::min(BAR_HANDLE_MIN, groove), groove);
    const int handle_at = groove_start + QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                                         groove - handle, bar.upsideDown);
    // Turns a start and a length along the bar into a rect over its full thickness. visualRect
    // mirrors it in a right-to-left layout, so the sums above need only one direction.
    auto along = [&](int start, int span) {
        const QRect rect = horizontal ? QRect(area.x() + start, area.y(), span, area.height())
                                      : QRect(area.x(), area.y() + start, area.width(), span);
        return QStyle::visualRect(bar.direction, area, rect);
    };
    switch (sub) {
        case QStyle::SC_ScrollBarGroove:
            return along(groove_start, groove);
        case QStyle::SC_ScrollBarSlider:
            return along(handle_at, handle);
        case QStyle::SC_ScrollBarSubPage:
            return along(groove_start, handle_at - groove_start);
        case QStyle::SC_ScrollBarAddPage:
            return along(handle_at + handle, groove_start + groove - handle_at - handle);
        default:
            return {};  // no arrows
    }
}

// Draws what the game gives a look of its own: buttons from the looks kept on them, and the
// slim scroll bars. One instance serves all of them, and it is set only on those widgets, so
// everything it is asked to draw of those kinds is the game's. Everything else is the
// application style's.
class GameLooksStyle : public QProxyStyle {
public:
    // The base is a fresh style of the same name, not the application's own object, because
    // QProxyStyle takes ownership of the style it is given.
    GameLooksStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    void polish(QWidget* widget) override {
        QProxyStyle::polish(widget);
        widget->setAttribute(Qt::WA_Hover);  // hover and leave repaint the look
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* button = qobject_cast<const QPushButton*>(widget);
        const auto* face = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != CE_PushButton || !button || !face) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const ButtonLooks looks = button_looks(button);
        painter->save();
        paint_box(*painter, QRectF(face->rect), box_for_state(looks, face->state));
        // Same test as in box_for_state, so the text colour and the box change to the disabled
        // look together.
        const bool off = !(face->state & State_Enabled) && looks.has_disabled;
        painter->setPen(to_qcolor(off ? looks.disabled_text : looks.text));
        // Taken from the normal look in every state, so the text stays put even if another state
        // has a different border width. sizeFromContents reserves the same room.
        const int inset_x = looks.normal.border_width + BUTTON_PADDING_X;
        const int inset_y = looks.normal.border_width + BUTTON_PADDING_Y;
        // Both flags take the & marker out of the text; they differ only in whether the shortcut
        // letter is underlined.
        const int mnemonic =
            proxy()->styleHint(SH_UnderlineShortcut, face, widget) ? Qt::TextShowMnemonic : Qt::TextHideMnemonic;
        painter->drawText(face->rect.adjusted(inset_x, inset_y, -inset_x, -inset_y), Qt::AlignCenter | mnemonic,
                          face->text);
        painter->restore();
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override {
        const auto* button = qobject_cast<const QPushButton*>(widget);
        if (type != CT_PushButton || !button) return QProxyStyle::sizeFromContents(type, option, contents, widget);
        const int border = button_looks(button).normal.border_width;
        // Adds on both sides what drawControl insets: with a border of 1 the button is 14 px wider
        // and 6 px taller than its text.
        return contents + QSize(2 * (border + BUTTON_PADDING_X), 2 * (border + BUTTON_PADDING_Y));
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (qobject_cast<const QScrollBar*>(widget)) {
            if (metric == PM_ScrollBarExtent) return BAR_THICKNESS;
            if (metric == PM_ScrollBarSliderMin) return BAR_HANDLE_MIN;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        // QScrollBar finds the part under the pointer from these rects, and drawComplexControl
        // paints the handle from the same function, so what is seen is what can be grabbed.
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option); bar && control == CC_ScrollBar)
            return thin_bar_rect(*bar, sub);
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // A transparent track: only the handle shows.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        QPainterPath handle;
        handle.addRoundedRect(QRectF(thin_bar_rect(*bar, SC_ScrollBarSlider)), BAR_HANDLE_RADIUS, BAR_HANDLE_RADIUS);
        painter->fillPath(handle, to_qcolor(SURFACE_BORDER));
        painter->restore();
    }
};

// Never deleted: widgets keep pointing at it until the very end of the run.
QStyle* game_looks_style() {
    // Made on the first call, which needs a running QApplication because the constructor reads its
    // style. Callers compare against this one pointer to tell whether a widget already has the
    // look.
    static QStyle* style = new GameLooksStyle;
    return style;
}

void take_game_looks(QWidget* widget) {
    if (widget->style() != game_looks_style()) widget->setStyle(game_looks_style());
}

}  // namespace

QString css_color(Color c) {
    // Rounds to the nearest step and holds the result within 0 to 255: 0.48 gives 122.4 and so
    // 122. Alpha uses this scale too, so 0.88 becomes 224.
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
    // A button never styled gives the default looks, with text size 14 and no disabled look. The
    // result is a copy, so changes to it show only after apply_button_looks.
    return stored.canConvert<ButtonLooks>() ? stored.value<ButtonLooks>() : ButtonLooks{};
}

void apply_button_looks(QPushButton* button, const ButtonLooks& looks) {
    // Stored before the style or font changes, since either can make the button measure itself
    // again, and that reads the property.
    button->setProperty(LOOKS_PROPERTY, QVariant::fromValue(looks));
    // The keyboard's focus comes from Tab alone, which shows the golden frame: a click leaves
    // no unseen focus behind for a later Enter or Space to press again.
    button->setFocusPolicy(Qt::TabFocus);
    // Has to be read before take_game_looks, after which the answer would always be false.
    const bool new_style = button->style() != game_looks_style();
    take_game_looks(button);
    QFont font = button->font();
    // A font set in points reports a pixel size of -1, so it counts as different here and gets its
    // size in pixels.
    if (font.pixelSize() != looks.text_size) {
        font.setPixelSize(looks.text_size);
        button->setFont(font);
    } else if (!new_style) {
        // The button keeps its measured size until its style or font changes: say the looks did.
        QEvent changed(QEvent::StyleChange);
        QCoreApplication::sendEvent(button, &changed);
    }
    // Needed even when the size stays the same, as a change of colours alone has to be repainted.
    button->update();
}

namespace {
// Leaves the disabled look and the text size as they were. Radius and border width are equal in
// all three states, so only colours change under the pointer.
void set_active_looks(ButtonLooks& looks, Color fill, Color border) {
    looks.normal = _make_style(fill, 14, border, 1);
    looks.hover = _make_style(lightened(fill, 0.1), 14, lightened(border, 0.12), 1);
    looks.pressed = _make_style(darkened(fill, 0.12), 14, border, 1);
    looks.text = TEXT_CREAM;
}
}  // namespace

void _style_button(QPushButton* button, Color fill, Color border) {
    // Starts from the stored looks rather than new ones, so a text size set earlier survives a
    // restyle.
    ButtonLooks looks = button_looks(button);
    set_active_looks(looks, fill, border);
    looks.disabled = _make_style({0.32, 0.22, 0.14, 0.55}, 14, {1, 1, 1, 0.1}, 1);
    looks.disabled_text = {0.68, 0.58, 0.48, 0.55};
    looks.has_disabled = true;
    apply_button_looks(button, looks);
}

// Leaves the disabled look alone: a button from _make_button keeps the one it was given there,
// while a button without one goes on looking normal when disabled.
void _style_action_button(QPushButton* button, Color fill, Color border) {
    ButtonLooks looks = button_looks(button);
    set_active_looks(looks, fill, border);
    apply_button_looks(button, looks);
}

// The size has to be above zero, as QFont refuses other pixel sizes.
void set_button_text_size(QPushButton* button, int size) {
    ButtonLooks looks = button_looks(button);
    looks.text_size = size;
    apply_button_looks(button, looks);
}

void style_scroll_bar(QScrollBar* bar) { take_game_looks(bar); }

QPushButton* _make_button(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _style_button(button, STANDARD_BUTTON_FILL, STANDARD_BUTTON_BORDER);
    return button;
}

// The control becomes the parent, so it must not be null, and it deletes the mark along with
// itself.
EdgeMark::EdgeMark(QWidget* control, const QString& name, int inset, int radius, QList<EdgeBand> bands)
    : QWidget(control), inset_(inset), radius_(radius), bands_(std::move(bands)) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    // Qt does not resize a child with its parent by itself, so the mark watches the control's
    // resize events.
    control->installEventFilter(this);
    // Puts the mark above the children the control has now; one added later would lie above it.
    raise();
}

// The control already has its new size when its resize event arrives. Returning false lets the
// control handle the event as well.
bool EdgeMark::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
}

void EdgeMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Each band is a box outline of the game's own style, on whole device pixels as every box is.
    int from = inset_;
    // With inset 2, radius 14 and bands 2 and 3 wide, the first outline lies 2 px in with radius
    // 12 and the second 4 px in with radius 10, so the corners stay concentric.
    for (const EdgeBand& band : bands_) {
        const QRectF area = QRectF(rect()).adjusted(from, from, -from, -from);
        // Later bands lie further in still, so none of them could fit either.
        if (area.isEmpty()) break;
        paint_box(painter, area, _make_style({0, 0, 0, 0}, std::max(0, radius_ - from), band.color, band.width));
        from += band.width;
    }
}

QPalette game_palette() {
    const QColor window = to_qcolor(SCREEN_BACKDROP);
    const QColor base = to_qcolor({0.20, 0.12, 0.06});
    const QColor button = to_qcolor({0.42, 0.27, 0.15});
    const QColor text = to_qcolor(TEXT_CREAM);
    const QColor gold = to_qcolor({0.92, 0.74, 0.40});
    QPalette palette(button, window);  // derives the bevel shades from the button colour
    // The disabled group is left out and keeps the derived colours, apart from the roles set after
    // this loop.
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
    // The same colour as the window, so a disabled input has no field of its own against the
    // screen.
    palette.setColor(QPalette::Disabled, QPalette::Base, window);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, to_qcolor({0.45, 0.36, 0.22}));
    return palette;
}

void apply_game_style(QApplication& app) {
    // Without a Fusion style create returns null and the application keeps the style it has; the
    // palette is set either way. The application takes ownership of the new style.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
    app.setPalette(game_palette());
}

}  // namespace nookery
