#pragma once
// The window: shows the 720 x 1280 canvas with one exact uniform scale, centred, the rest of the
// window filled with a dark brown.
#include <functional>

#include <QGraphicsView>
#include <QPointer>

class QScreen;

namespace nookery {

class GameView : public QGraphicsView {
    Q_OBJECT
public:
    explicit GameView(QGraphicsScene* scene, QWidget* parent = nullptr);
    double canvas_scale() const { return scale_; }

    // The smallest window where the screen allows it: the canvas at half its size, where the HUD's
    // level and items lines and the messages are 8 to 8.5 px tall.
    static constexpr QSize LEGIBLE_MINIMUM{360, 640};
    // Room above the window for a title bar, which the window's own size leaves out.
    static constexpr int TITLE_BAR_ROOM = 40;
    // The smallest window on a screen of that available area: LEGIBLE_MINIMUM, or the area where
    // that is smaller, so that the window always fits on its screen.
    static QSize minimum_size(const QSize& available);
    // The first-run size: the canvas's shape as large as the area holds with room for the title
    // bar (585 x 1040 on a 1080-line screen, tile labels 8.1 px), never below the minimum.
    static QSize initial_size(const QSize& available);
    // Where a window of that size first stands: centred on the area, title bar included, and
    // never above or left of it.
    static QPoint initial_position(const QRect& available, const QSize& size);
    // The minimum, the first-run size and place for a screen of that available area. Call before
    // the window is shown; once shown, the minimum follows the screen the window is on.
    void open_on(const QRect& available);
    // Runs as the window closes, while it still has its place on the screen.
    std::function<void()> on_close;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit_canvas();
    void follow_screen(QScreen* screen);
    double scale_ = 1.0;
    bool follows_screen_ = false;  // from open_on: the program's window, not a test's or a benchmark's
    bool watching_screens_ = false;
    QPointer<QScreen> screen_;
    QMetaObject::Connection screen_area_changed_;
};

}  // namespace nookery
