#pragma once
// A small frame-timing harness: samples with their percentiles, a paint that runs to its flush
// without waiting for the platform's update timer, the canvas mapped into a window, the sharpness
// of a crop, and the closing table that sets every figure beside a reference measured in the
// same run, so that ratios hold on a busy machine.
#include <functional>
#include <vector>

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class QAbstractAnimation;
class QObject;
class QWidget;

namespace nookery {
class Main;
}

namespace nookery::bench {

// Durations in milliseconds, or any other figure.
class Samples {
public:
    void add(double value) { values_.push_back(value); }
    bool empty() const { return values_.empty(); }
    std::size_t size() const { return values_.size(); }
    // Nearest rank: the smallest value that at least the fraction p of the samples do not exceed.
    double percentile(double p) const;
    double median() const { return percentile(0.5); }
    double p99() const { return percentile(0.99); }
    double min() const { return percentile(0.0); }
    double max() const { return percentile(1.0); }

private:
    std::vector<double> values_;
};

// Milliseconds spent in `work`, on the steady clock.
double time_ms(const std::function<void()>& work);

// One line of the closing table; `met` is worked out by the benchmark that measured the row.
struct Row {
    QString what;
    QString now;
    QString reference;
    double ratio = 0;
    QString goal;
    bool met = false;
    bool judged = true;  // false: shown beside the others, with no goal of its own
    double load = 0;     // one-minute load average when the row was measured
};

// Adds a row, or replaces the row of the same `what` (a benchmark run again).
void record(Row row);
void print_table();
double load_average();
QString ms(double value);

// Counts every event that the application delivers, so a settle knows when nothing is left.
void install_event_counter();
quint64 events_delivered();
quint64 paints_delivered();

// Delivers the posted events (deferred deletions included) and then the window's update request
// at once, round after round until a round delivers nothing new: everything a change asked for
// is then painted and the backing store flushed. Timers do not run, so no time is spent idle.
// Returns the number of paint events delivered.
quint64 settle_and_paint(QWidget* window);
// Shows the window and lets the platform expose it (the one place where its events are read),
// then paints it once.
void show_exposed(QWidget* window);
// The same without a window to paint: posted events and deferred deletions only.
void settle();

// Where a canvas point lies in a game window of this size at this scale: letterboxed, centred.
QPointF canvas_to_window(QPointF canvas, QSizeF window, double scale);
QRectF canvas_to_window(const QRectF& canvas, QSizeF window, double scale);
// A widget's rectangle in canvas units (relative to the game's root).
QRectF canvas_rect(const Main& game, const QWidget* widget);

// Sends a press (or release) of the primary button to the window at a point, as the platform
// would: the window finds the widget under it.
void press_window(QWidget* window, QPointF at, bool press);

// What the window shows: the flushed backing store where the platform can give it, else the
// window drawn anew.
QImage window_pixels(QWidget* window);

// Variance of a 3x3 Laplacian over the grey values of an image: the more a crop's edges are
// sharp, the higher. With `under`, of the image's difference from it (the filter is linear, so
// that is the energy of what the image adds: text without the grain of what lies beneath it).
double edge_energy(const QImage& image, const QImage& under = {});

// Every animation of the game that belongs to no group: under its screen, the controller and
// its scene.
QList<QAbstractAnimation*> top_animations(const Main& game);
// Runs every running animation to its end, so that its finish handlers clean up.
void finish_animations(const Main& game);

}  // namespace nookery::bench
