// A start-up to time. Without arguments it is the game's own program (app/main.cpp, built in
// here under another entry name) as a player starts it; `--bare` shows a bare window of the
// default window's size instead. Either prints "painted" once its first paint showing a level
// (or the bare window) is done and flushed, then quits.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

int nookery_program_main(int argc, char** argv);

namespace {

bool bare_window = false;

// Watches every paint; the first one of a shelf tile (or of anything in the bare window) ends
// the run once its event, and with it the flush of the backing store, is done.
class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done_ || event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        if (!bare_window && !watched->property("item_uid").isValid()) return false;
        done_ = true;
        // The platform window shown (a widget inside the game's scene has a window of its own).
        QSize size;
        for (const QWindow* window : QGuiApplication::topLevelWindows())
            if (window->isVisible()) size = size.expandedTo(window->size());
        QTimer::singleShot(0, qApp, [size] {
            std::printf("painted %dx%d\n", size.width(), size.height());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        return false;
    }

private:
    bool done_ = false;
};

void watch_first_paint() { qApp->installEventFilter(new FirstPaint); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watch_first_paint)

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--bare") == 0) {
        bare_window = true;
        QApplication app(argc, argv);
        QWidget window;
        window.resize(972, 1728);
        window.show();
        return app.exec();
    }
    return nookery_program_main(argc, argv);
}
