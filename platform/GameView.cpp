#include "platform/GameView.h"

#include <algorithm>

#include <QResizeEvent>
#include <QShortcut>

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
    setMinimumSize(180, 320);
    fit_canvas();
    // The desktop's Quit key (Ctrl+Q) closes the game as the window's close button does.
    auto* quit = new QShortcut(QKeySequence::Quit, this);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
}

QSize GameView::initial_size(const QSize& available) {
    const int height = std::max(320, int(available.height() * 0.9));
    return {int(height * CANVAS_WIDTH / CANVAS_HEIGHT + 0.5), height};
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
