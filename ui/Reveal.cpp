// Reveal strips over the picture, sort pops, the bin exit and the completion panel.
#include <algorithm>
#include <cmath>

#include <QEasingCurve>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include "scripts/Main.h"
#include "ui/Fade.h"
#include "ui/Palette.h"
#include "ui/Pixels.h"
#include "ui/Widgets.h"

namespace nookery {

namespace {

constexpr Color STRIP_FILL{0.27, 0.17, 0.09, 0.92};
constexpr Color POP_FILL{0.14, 0.08, 0.04, 0.78};
constexpr Color COMPLETE_FILL{0.34, 0.21, 0.11, 0.96};
constexpr Color VIEW_BUTTON_FILL{0.56, 0.36, 0.20, 0.95};
constexpr Color VIEW_BUTTON_BORDER{0.86, 0.66, 0.38, 0.70};
constexpr Color SAVE_BUTTON_FILL{0.22, 0.52, 0.28, 0.95};
constexpr Color SAVE_BUTTON_BORDER{0.56, 0.84, 0.52, 0.70};

QSizeF screen_size(const QWidget* root) { return root ? QSizeF(root->size()) : QSizeF(CANVAS_WIDTH, CANVAS_HEIGHT); }

QPropertyAnimation* animate(QObject* target, const QByteArray& property, const QVariant& end, int msec,
                            QEasingCurve::Type easing, QObject* parent) {
    auto* animation = new QPropertyAnimation(target, property, parent);
    animation->setEndValue(end);
    animation->setDuration(msec);
    animation->setEasingCurve(easing);
    return animation;
}

// A strip reaches 2 px into the next one, so that no gap opens between them at any scale, but
// fills only down to where the next begins: drawn twice, the translucent fill would show as a dark
// line. Its edges are put on whole device pixels, so two strips share each boundary row exactly.
// Strips leave from the top, so the next one is always still there.
class RevealStrip : public Panel {
public:
    RevealStrip(QWidget* parent, int band) : Panel(parent, QStringLiteral("RevealStrip")), band_(band) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF band(0, 0, width(), band_);
        const QTransform to_device = painter.deviceTransform();
        painter.fillRect(maps_straight(to_device) ? snap_to_pixels(to_device, band) : band,
                         to_qcolor(box_style().fill));
    }

private:
    int band_;
};

// The completed bin's panel fades and slides out to the right, then leaves the row, which
// closes up behind it.
void start_bin_exit(Main& game, Panel* panel) {
    game.exiting_bin_panels.append(panel);
    auto* group = new QParallelAnimationGroup(panel);
    group->addAnimation(animate(Fade::of(panel), "opacity", 0.0, 250, QEasingCurve::Linear, group));
    group->addAnimation(animate(panel, "pos", panel->pos() + QPoint(260, 0), 550, QEasingCurve::InOutBack, group));
    QObject::connect(group, &QAbstractAnimation::finished, &game, [&game, panel] {
        game.exiting_bin_panels.removeAll(panel);
        for (auto it = game.bin_panels.begin(); it != game.bin_panels.end();)
            it = it.value() == panel ? game.bin_panels.erase(it) : std::next(it);
        panel->hide();
        panel->deleteLater();
        game._place_bin_panels();
    });
    group->start();
}

}  // namespace

void Main::_on_bin_completed(const QString& category_id) {
    _reveal_next_strip();
    _show_message(QStringLiteral("%1 bin full! Shelf cleared.").arg(_category_def(category_id).label), 1.4);
    if (Panel* panel = bin_panels.value(category_id); panel && !exiting_bin_panels.contains(panel))
        start_bin_exit(*this, panel);
}

void Main::_build_reveal_overlay() {
    if (reveal_overlay)
        for (Panel* old : reveal_overlay->findChildren<Panel*>(QString(), Qt::FindDirectChildrenOnly)) {
            old->hide();
            old->deleteLater();
        }
    reveal_strips.clear();
    reveal_strips_done = 0;
    if (!reveal_overlay) return;

    const QSizeF screen = screen_size(root_control);
    const qsizetype count = std::max<qsizetype>(1, active_category_ids.size());
    const double h = screen.height() / double(count);
    auto slot = [&](qsizetype i) { return QRectF(0, double(i) * h, screen.width(), h + 2).toRect(); };
    for (qsizetype i = 0; i < count; ++i) {
        const QRect rect = slot(i);
        auto* strip = new RevealStrip(reveal_overlay, i + 1 < count ? slot(i + 1).top() - rect.top() : rect.height());
        strip->set_box_style(_make_style(STRIP_FILL, 0, STRIP_FILL, 0));
        strip->setAttribute(Qt::WA_TransparentForMouseEvents);
        strip->setGeometry(rect);
        strip->show();
        reveal_strips.append(strip);
    }
}

void Main::_reveal_next_strip() {
    if (reveal_strips_done >= reveal_strips.size()) return;
    Panel* strip = reveal_strips[reveal_strips_done];
    reveal_strips_done += 1;
    if (!strip) return;
    auto* group = new QParallelAnimationGroup(strip);
    group->addAnimation(
        animate(strip, "pos", strip->pos() + QPoint(0, strip->height() + 40), 650, QEasingCurve::InOutQuad, group));
    group->addAnimation(animate(Fade::of(strip), "opacity", 0.0, 550, QEasingCurve::Linear, group));
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void Main::_reveal_all_strips() {
    for (Panel* strip : reveal_strips)
        if (strip) strip->hide();
    reveal_strips_done = reveal_strips.size();
}

void Main::_show_sort_pop(const QString& emoji, const QString& category_id, bool sweep) {
    _show_sort_pop(emoji, category_id, sweep, streak_count);
}

void Main::_show_sort_pop(const QString& emoji, const QString& category_id, bool sweep, std::int64_t streak) {
    // Always exactly two draws, a before b, so that the level's later draws do not depend on
    // whether a screen is there to show the pop.
    const double a = rng.randf_range(-60, 60);
    const double b = rng.randf_range(-50, 50);
    if (!fx_layer) return;

    const Color color = _category_def(category_id).color;
    auto* pop = new BoxLabel(fx_layer, QStringLiteral("SortPop"));
    pop->set_box_style(_make_style(POP_FILL, 12, lightened(color, 0.2), 1));
    pop->setAlignment(Qt::AlignCenter);
    set_text_look(pop, sweep ? 24 : 28, lightened(color, 0.35));
    pop->setText(sweep ? QStringLiteral("%1  sweep!").arg(emoji)
                       : QStringLiteral("%1  +%2").arg(emoji).arg(std::max<std::int64_t>(1, streak)));
    const QSizeF screen = screen_size(root_control);
    pop->setGeometry(QRectF(0.32 * screen.width() + a, 0.35 * screen.height() + b, 150, 44).toRect());
    pop->show();

    auto* group = new QParallelAnimationGroup(pop);
    group->addAnimation(animate(pop, "pos", pop->pos() - QPoint(0, 72), 650, QEasingCurve::OutCubic, group));
    group->addAnimation(animate(Fade::of(pop), "opacity", 0.0, 650, QEasingCurve::Linear, group));
    connect(group, &QAbstractAnimation::finished, pop, &QObject::deleteLater);
    group->start();
}

void Main::_build_complete_panel() {
    complete_panel = new Panel(root_control, QStringLiteral("CompletePanel"));
    complete_panel->set_box_style(_make_style(COMPLETE_FILL, 22, GOLDEN_BORDER, 3));
    place_fraction(complete_panel, screen_size(root_control), 0.08, 0.92, 0.30, 0.68);
    swallow_taps(complete_panel);

    auto* list = new QVBoxLayout(complete_panel);
    list->setContentsMargins(20, 16, 20, 16);
    list->setSpacing(12);

    complete_title_label = make_text(complete_panel, QString(), 30);
    complete_title_label->setObjectName(QStringLiteral("CompleteTitle"));
    list->addWidget(complete_title_label);
    // A reader names the panel by its title and reads title, body and buttons in that order.
    complete_panel->access_role = QAccessible::Grouping;
    complete_panel->access_name = [title = complete_title_label] { return title->text(); };

    auto* body = new WrappedText(QString(), complete_panel);
    body->setObjectName(QStringLiteral("CompleteBody"));
    body->setAlignment(Qt::AlignCenter);
    set_text_look(body, 18, TEXT_CREAM);
    complete_body_label = body;
    list->addWidget(body);

    view_image_button = _make_button(QStringLiteral("View Image"), complete_panel);
    _style_action_button(view_image_button, VIEW_BUTTON_FILL, VIEW_BUTTON_BORDER);
    connect(view_image_button, &QPushButton::clicked, this, &Main::_on_view_current_image_pressed);
    list->addWidget(view_image_button);

    save_image_button = _make_button(QStringLiteral("Save Image"), complete_panel);
    _style_action_button(save_image_button, SAVE_BUTTON_FILL, SAVE_BUTTON_BORDER);
    connect(save_image_button, &QPushButton::clicked, this, &Main::_on_save_current_image_pressed);
    list->addWidget(save_image_button);

    QPushButton* next_level = _make_button(QStringLiteral("Next Level"), complete_panel);
    next_level->setObjectName(QStringLiteral("NextLevel"));
    connect(next_level, &QPushButton::clicked, this, &Main::_on_next_pressed);
    list->addWidget(next_level);

    // The entries keep their own heights and stand together in the middle of the panel.
    list->insertStretch(0, 1);
    list->addStretch(1);
    complete_panel->hide();
}

}  // namespace nookery
