#pragma once
// The screen in a real window, for tests of taps, drags and wheel turns.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScroller>
#include <QWheelEvent>

#include "platform/GameView.h"
#include "tests/TestSupport.h"

namespace nookery::testing {

// The screen in a real window, so that taps, drags and wheel turns take the way a player's do:
// view, scene, proxy, widgets. The offscreen screen is small, so the canvas is shown scaled.
class ScreenView {
public:
    explicit ScreenView(Main& game) : game_(game), view_(game.scene()) {
        view_.move(0, 0);
        view_.resize(330, 580);
        view_.show();
        QApplication::setActiveWindow(&view_);
        view_.setFocus();
        drain_events();
    }

    QPoint at(QPointF canvas) const { return view_.mapFromScene(canvas); }
    static QPointF centre_of(const QWidget* widget, const QWidget* root) {
        return QPointF(widget->mapTo(root, widget->rect().center()));
    }
    QPointF centre(const QWidget* widget) const { return centre_of(widget, game_.root_control); }

    void mouse(QEvent::Type type, QPointF canvas, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QWidget* viewport = view_.viewport();
        const QPoint local = at(canvas);
        QMouseEvent event(type, QPointF(local), QPointF(viewport->mapToGlobal(local)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    void tap(QPointF canvas) {
        mouse(QEvent::MouseButtonPress, canvas, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, canvas, Qt::LeftButton, Qt::NoButton);
        drain_events();
    }
    // A drag the way a hand makes one: moves spread over a quarter of a second, then the list
    // is left to come to rest.
    void drag(QPointF from, QPointF to, int steps = 12) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i) {
            wait_ms(20);
            mouse(QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, Qt::LeftButton);
        }
        wait_ms(20);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        QElapsedTimer waited;
        waited.start();
        while (!QScroller::activeScrollers().isEmpty() && waited.elapsed() < 5000) wait_ms(20);
        drain_events();
    }
    static void wait_ms(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void wheel(QPointF canvas, int angle_y) {
        QWidget* viewport = view_.viewport();
        const QPoint local = at(canvas);
        QWheelEvent event(QPointF(local), QPointF(viewport->mapToGlobal(local)), QPoint(), QPoint(0, angle_y),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        drain_events();
    }

private:
    Main& game_;
    GameView view_;
};

}  // namespace nookery::testing
