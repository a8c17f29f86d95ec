// The reference beside the game in the real-window benchmarks: a bare Qt window of the game's size
// that paints a tile-coloured label on its first frame and changes the label's text at each press.
//   nookery-bare-window WIDTH HEIGHT
//   nookery-bare-window --photo FILE SEED     writes a 12-megapixel camera-like JPEG for the gallery rows
#include <cstring>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include "bench/Photos.h"

namespace {

class BareWindow : public QWidget {
public:
    BareWindow() {
        setWindowTitle(QStringLiteral("bare"));
        QPalette backdrop = palette();
        backdrop.setColor(QPalette::Window, QColor(0x2a, 0x1a, 0x0e));
        setPalette(backdrop);
        setAutoFillBackground(true);
        label_ = new QLabel(QStringLiteral("0"), this);
        QPalette tile = label_->palette();
        // The colour of the game's front tiles, which the probe looks for on the first frame.
        tile.setColor(QPalette::Window, QColor(0xf5, 0xe6, 0xc7));
        tile.setColor(QPalette::WindowText, QColor(0x3b, 0x24, 0x14));
        label_->setPalette(tile);
        label_->setAutoFillBackground(true);
        label_->setAlignment(Qt::AlignCenter);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Where the game's shelves stand in a window of this size.
        label_->setGeometry(width() / 20, height() * 3 / 10, width() * 9 / 10, height() / 8);
    }
    void mousePressEvent(QMouseEvent*) override { label_->setText(QString::number(++presses_)); }

private:
    QLabel* label_ = nullptr;
    int presses_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--photo") == 0)
        return nookery::bench::photo({4000, 3000}, atoi(argv[3])).save(QString::fromLocal8Bit(argv[2]), "JPG", 90) ? 0
                                                                                                                   : 1;
    QApplication app(argc, argv);
    BareWindow window;
    window.resize(argc > 2 ? QSize(atoi(argv[1]), atoi(argv[2])) : QSize(972, 1728));
    window.show();
    return app.exec();
}
