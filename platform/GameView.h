#pragma once
// The window: shows the 720 x 1280 canvas with one exact uniform scale, centred, the rest of the
// window filled with a dark brown.
#include <functional>

#include <QGraphicsView>

namespace nookery {

class GameView : public QGraphicsView {
    Q_OBJECT
public:
    explicit GameView(QGraphicsScene* scene, QWidget* parent = nullptr);
    double canvas_scale() const { return scale_; }
    // The size that fits the canvas into 90% of the available screen height.
    static QSize initial_size(const QSize& available);
    // Runs as the window closes, while it still has its place on the screen.
    std::function<void()> on_close;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fit_canvas();
    double scale_ = 1.0;
};

}  // namespace nookery
