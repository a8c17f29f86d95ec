// What a level start costs the main thread: Next at level 1 in the default window (972 x 1728),
// with the shipped scene pictures. Only the handler is timed; a picture decoded on a worker
// afterwards is not, and the time until it is on show is reported beside it (shown_ms).
#include <algorithm>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include "packs/Pictures.h"
#include "platform/GameView.h"
#include "scripts/Main.h"
#include "ui/Widgets.h"

using namespace nookery;

namespace {

class LevelStart {
public:
    LevelStart() {
        MainSettings settings;
        settings.dirs.resource_dir = QStringLiteral(NOOKERY_SOURCE_DIR);
        settings.dirs.data_dir = data_.path();
        game_ = std::make_unique<Main>(settings);
        game_->_build_ui();
        view_ = std::make_unique<GameView>(game_->scene());
        view_->resize(972, 1728);
        view_->show();
        game_->_scan_background_images();
        settle();
    }
    Main& game() { return *game_; }

    // Level 1 on show, with every decode it asked for done: a player who looked at it a while.
    void at_level_one() {
        game_->_start_level(1);
        game_->highest_level = 2;
        settle();
    }
    void settle() {
        if (game_->background_pictures) game_->background_pictures->wait_until_idle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // Milliseconds until the background view shows a picture, waiting on the decodes.
    double until_shown(const QElapsedTimer& since) {
        while (game_->bg_texture_rect->image().isNull()) {
            QCoreApplication::processEvents();
            if (since.elapsed() > 5000) break;
            QThread::usleep(200);
        }
        return double(since.nsecsElapsed()) / 1e6;
    }

private:
    QTemporaryDir data_;
    std::unique_ptr<Main> game_;
    std::unique_ptr<GameView> view_;
};

// min and median of the handler's own times, and of the time until the picture showed.
void report(benchmark::State& state, std::vector<double> handler_ms, std::vector<double> shown_ms) {
    auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["min_ms"] = *std::min_element(handler_ms.begin(), handler_ms.end());
    state.counters["median_ms"] = median(handler_ms);
    state.counters["max_ms"] = *std::max_element(handler_ms.begin(), handler_ms.end());
    state.counters["shown_median_ms"] = median(shown_ms);
}

// mode 0: Next after a while at level 1 (its neighbour decoded ahead); 1: Next at once after level 1
// started with nothing held, while level 2 waits to be decoded ahead; 2: Next with no picture held
// and none on the way.
void BM_NextAtLevelOne(benchmark::State& state) {
    LevelStart start;
    std::vector<double> handler_ms;
    std::vector<double> shown_ms;
    for (auto _ : state) {
        start.at_level_one();
        if (state.range(0) > 0) start.game().background_pictures->forget_memory();
        if (state.range(0) == 1) start.game()._start_level(1);
        QElapsedTimer timer;
        timer.start();
        start.game()._on_next_pressed();
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(elapsed / 1e3);
        handler_ms.push_back(elapsed);
        shown_ms.push_back(start.until_shown(timer));
    }
    report(state, handler_ms, shown_ms);
}
BENCHMARK(BM_NextAtLevelOne)->Arg(0)->Arg(1)->Arg(2)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
