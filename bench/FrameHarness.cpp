/*
 * Measures what the game's frames cost and what its window shows, for benchmarks that time work
 * with one steady clock. Painting is driven by hand: events are posted, settled and followed by an
 * update request, and an event filter on the application tells when a round brought nothing new.
 * Other helpers turn canvas positions into window positions, send presses there, read pixels back
 * and wind animations forward. Results go into one shared table, in which a repeated measurement
 * replaces its earlier row, and which is printed at the end. The event counter and the table are
 * plain shared state without locks, so use them from the main thread.
 */
#include "bench/FrameHarness.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include "scripts/Main.h"

namespace nookery::bench {

// Sorts a copy, so the samples keep their order. The rank counts from 1: 9 samples at p = 0.5 give
// ceil(4.5) = 5, index 4, the middle one. With 20 samples the median is the tenth, not an average
// of two. The clamp lets p = 0 mean the smallest.
double Samples::percentile(double p) const {
    if (values_.empty()) return 0;
    std::vector<double> sorted = values_;
    std::sort(sorted.begin(), sorted.end());
    const auto rank = std::size_t(std::ceil(p * double(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

double time_ms(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

namespace {

std::vector<Row>& rows() {
    static std::vector<Row> table;
    return table;
}

// Installed on the application, it sees events before their receivers do; returning false lets
// them travel on unchanged.
class EventCounter : public QObject {
public:
    quint64 events = 0;
    quint64 paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        ++events;
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

EventCounter* counter = nullptr;

}  // namespace

// The load is stamped here, overwriting whatever the caller set. A replaced row keeps its place in
// the table.
void record(Row row) {
    row.load = load_average();
    for (Row& old : rows())
        if (old.what == row.what) {
            old = row;
            return;
        }
    rows().push_back(row);
}

// Gives -1 when the system has no average to offer.
double load_average() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Two decimals below 10 and one from there on: 9.5 becomes "9.50 ms", 12.34 becomes "12.3 ms".
QString ms(double value) { return QStringLiteral("%1 ms").arg(value, 0, 'f', value < 10 ? 2 : 1); }

void print_table() {
    if (rows().empty()) return;
    const QStringList head = {"what", "now", "reference", "ratio", "goal", "met?", "load"};
    std::vector<QStringList> lines = {head};
    for (const Row& row : rows())
        lines.push_back({row.what, row.now, row.reference, QStringLiteral("%1x").arg(row.ratio, 0, 'f', 2), row.goal,
                         !row.judged ? "-"
                         : row.met   ? "yes"
                                     : "NO",
                         QString::number(row.load, 'f', 2)});
    std::vector<int> widths(head.size(), 0);
    for (const QStringList& line : lines)
        for (int i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], int(line[i].size()));
    std::printf("\nFrame timing, %d cores, load now %.2f (each row: load when measured)\n", QThread::idealThreadCount(),
                load_average());
    for (std::size_t n = 0; n < lines.size(); ++n) {
        QString text;
        for (int i = 0; i < lines[n].size(); ++i) text += (i ? " | " : "") + lines[n][i].leftJustified(widths[i]);
        std::printf("%s\n", qPrintable(text));
        if (n == 0) {
            QString rule;
            // "-|-" is as wide as " | ", which keeps the bars in line.
            for (int i = 0; i < int(widths.size()); ++i) rule += (i ? "-|-" : "") + QString(widths[i], '-');
            std::printf("%s\n", qPrintable(rule));
        }
    }
    std::fflush(stdout);
}

void install_event_counter() {
    // A second call changes nothing, so the counts never restart; callers compare two readings.
    if (counter) return;
    counter = new EventCounter;
    qApp->installEventFilter(counter);
}

quint64 events_delivered() { return counter ? counter->events : 0; }
quint64 paints_delivered() { return counter ? counter->paints : 0; }

void settle() {
    QCoreApplication::sendPostedEvents();
    // Deletions posted outside an event loop are only sent when asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Destructors may have posted events of their own, which this last pass delivers.
    QCoreApplication::sendPostedEvents();
}

quint64 settle_and_paint(QWidget* window) {
    // Without the counter both readings would stay 0 and the loop's early exit could not be
    // reached.
    install_event_counter();
    const quint64 paints = paints_delivered();
    // The limit ends the loop for a window that asks for another update whenever it paints.
    for (int round = 0; round < 100; ++round) {
        const quint64 before = events_delivered();
        settle();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window, &request);
        // Only the request itself: nothing was left to do.
        if (events_delivered() == before + 1) break;
    }
    return paints_delivered() - paints;
}

void show_exposed(QWidget* window) {
    window->show();
    QElapsedTimer waited;
    waited.start();
    // The native handle may not exist at first. After five seconds the wait is given up and
    // painting is tried regardless.
    while ((!window->windowHandle() || !window->windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle_and_paint(window);
}

QPointF canvas_to_window(QPointF canvas, QSizeF window, double scale) {
    // Half the space left over on each axis: a window 1000 wide at scale 1 leaves 280 beside the
    // 720 canvas, so canvas x = 10 lands at 150. The offset is negative when the scaled canvas is
    // larger than the window.
    const QPointF offset((window.width() - CANVAS_WIDTH * scale) / 2.0,
                         (window.height() - CANVAS_HEIGHT * scale) / 2.0);
    return offset + canvas * scale;
}

QRectF canvas_to_window(const QRectF& canvas, QSizeF window, double scale) {
    return {canvas_to_window(canvas.topLeft(), window, scale), canvas.size() * scale};
}

QRectF canvas_rect(const Main& game, const QWidget* widget) {
    // The widget must be a descendant of the root control, as mapTo requires.
    return {QPointF(widget->mapTo(game.root_control, QPoint(0, 0))), QSizeF(widget->size())};
}

void press_window(QWidget* window, QPointF at, bool press) {
    QWindow* handle = window->windowHandle();
    // The mapping takes whole pixels, so the fraction lost in rounding is added back.
    const QPointF global = QPointF(window->mapToGlobal(at.toPoint())) + (at - at.toPoint());
    // The held buttons are those after the event, hence none on a release.
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton,
                      press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    if (handle)
        QCoreApplication::sendEvent(handle, &event);
    else
        QCoreApplication::sendEvent(window, &event);
}

QImage window_pixels(QWidget* window) {
    if (QScreen* screen = window->screen()) {
        const QPixmap shot = screen->grabWindow(window->winId());
        if (!shot.isNull() && shot.size() == window->size()) return shot.toImage();
    }
    return window->grab().toImage();
}

double edge_energy(const QImage& image, const QImage& under) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    const QImage base = under.isNull() ? QImage() : under.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width(), h = grey.height();
    // Below 3x3 no pixel has all four neighbours, and images of unequal size cannot be subtracted;
    // both give 0.
    if (w < 3 || h < 3 || (!base.isNull() && base.size() != grey.size())) return 0;
    auto at = [&](int x, int y) {
        return double(grey.constScanLine(y)[x]) - (base.isNull() ? 0.0 : double(base.constScanLine(y)[x]));
    };
    double sum = 0, sum_sq = 0;
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            // Flat areas and even gradients give 0. One pixel 10 levels above a flat surround
            // gives -40 at itself and +10 at each of its four neighbours.
            const double value = at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y) - 4.0 * at(x, y);
            sum += value;
            sum_sq += value * value;
        }
    }
    const double n = double(w - 2) * (h - 2);
    const double mean = sum / n;
    return sum_sq / n - mean * mean;
}

QList<QAbstractAnimation*> top_animations(const Main& game) {
    QList<QAbstractAnimation*> found;
    auto take = [&found](const QObject* owner) {
        if (!owner) return;
        // The search is recursive, so an animation reachable from two of the owners is found
        // twice; the check keeps it once. Grouped ones are left to their group, which sets their
        // time.
        for (QAbstractAnimation* animation : owner->findChildren<QAbstractAnimation*>())
            if (!animation->group() && !found.contains(animation)) found.append(animation);
    };
    take(game.root_control);
    take(&game);
    take(game.scene());
    return found;
}

void finish_animations(const Main& game) {
    // Finish handlers may start further animations, so the search is repeated, four times at most.
    for (int round = 0; round < 4; ++round) {
        bool any = false;
        for (const QPointer<QAbstractAnimation> animation : top_animations(game)) {
            if (!animation || animation->state() == QAbstractAnimation::Stopped) continue;
            if (animation->totalDuration() < 0) continue;  // loops for ever: not ours to end
            any = true;
            animation->setCurrentTime(animation->totalDuration());
        }
        settle();
        if (!any) break;
    }
}

}  // namespace nookery::bench
