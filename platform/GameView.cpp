#include "platform/GameView.h"

#include <algorithm>

#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include "core/Color.h"
#include "scripts/Main.h"
#include "ui/Palette.h"

namespace nookery {

GameView::GameView(QGraphicsScene* scene, QWidget* parent) : QGraphicsView(scene, parent) {
    setWindowTitle(QB_APP_LABEL);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing, false);
    setRenderHint(QPainter::SmoothPixmapTransform, true);
    setBackgroundBrush(to_qcolor(SCREEN_BACKDROP));
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    fit_canvas();
    // The desktop's Quit key (Ctrl+Q) closes the game as the window's close button does.
    auto* quit = new QShortcut(QKeySequence::Quit, this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

QSize GameView::minimum_size(const QSize& available) { return LEGIBLE_MINIMUM.boundedTo(available); }

QSize GameView::initial_size(const QSize& available) {
    // As tall as the area leaves room for, unless the area is too narrow for that height.
    const int height =
        std::min(available.height() - TITLE_BAR_ROOM, int(available.width() * CANVAS_HEIGHT / CANVAS_WIDTH));
    const QSize fitted(int(height * CANVAS_WIDTH / CANVAS_HEIGHT + 0.5), height);
    return fitted.expandedTo(minimum_size(available));
}

QPoint GameView::initial_position(const QRect& available, const QSize& size) {
    return {available.x() + std::max(0, (available.width() - size.width()) / 2),
            available.y() + std::max(0, (available.height() - size.height() - TITLE_BAR_ROOM) / 2)};
}

void GameView::open_on(const QRect& available) {
    follows_screen_ = true;
    setMinimumSize(minimum_size(available.size()));
    const QSize size = initial_size(available.size());
    resize(size);
    move(initial_position(available, size));
}

void GameView::showEvent(QShowEvent* event) {
    QGraphicsView::showEvent(event);
    QWindow* window = windowHandle();
    if (!follows_screen_ || watching_screens_ || !window) return;
    watching_screens_ = true;
    connect(window, &QWindow::screenChanged, this, &GameView::follow_screen);
    follow_screen(window->screen());
}

void GameView::follow_screen(QScreen* screen) {
    disconnect(screen_area_changed_);
    screen_ = screen;
    if (!screen) return;
    const auto fit = [this] {
        if (screen_) setMinimumSize(minimum_size(screen_->availableGeometry().size()));
    };
    screen_area_changed_ = connect(screen, &QScreen::availableGeometryChanged, this, fit);
    fit();
}

void GameView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    fit_canvas();
}

void GameView::closeEvent(QCloseEvent* event) {
    if (on_close) on_close();
    QGraphicsView::closeEvent(event);
}

void GameView::fit_canvas() {
    const QSize area = viewport()->size();
    scale_ = std::min(area.width() / CANVAS_WIDTH, area.height() / CANVAS_HEIGHT);
    if (scale_ <= 0) scale_ = 1.0;
    // The whole scene is the canvas; the margins around it stay backdrop.
    const double dx = (area.width() - CANVAS_WIDTH * scale_) / 2.0;
    const double dy = (area.height() - CANVAS_HEIGHT * scale_) / 2.0;
    setSceneRect(-dx / scale_, -dy / scale_, area.width() / scale_, area.height() / scale_);
    setTransform(QTransform::fromScale(scale_, scale_));
    centerOn(CANVAS_WIDTH / 2.0, CANVAS_HEIGHT / 2.0);
}

}  // namespace nookery
