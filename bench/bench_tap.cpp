// What one tap costs at level 50 (115 items, 8 bins): the sort handler with the whole rebuild of
// shelves, bins, basket and HUD, in a shown window, as a player's tap runs it. Each iteration is
// one tap; the counters give the median and the 99th percentile of the handler alone and of the
// handler followed by the work it posts (polish, layout, deletion of the old build), and the
// handler's CPU time, which a loaded machine disturbs less than the time on the clock.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/GameView.h"
#include "scripts/Main.h"

using namespace nookery;

namespace {

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
    return values[index];
}

// The next column with a front item, going round the shelf from the last one tapped.
std::int64_t next_column(const Main& game, std::int64_t after) {
    const auto count = std::int64_t(game.pantry_columns.size());
    for (std::int64_t step = 1; step <= count; ++step) {
        const std::int64_t c = (after + step) % count;
        if (!game.pantry_columns[c].isEmpty()) return c;
    }
    return -1;
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void settle() {
    for (const QEvent::Type type : {QEvent::PolishRequest, QEvent::LayoutRequest, QEvent::DeferredDelete})
        QCoreApplication::sendPostedEvents(nullptr, type);
}

void BM_TapLevel50(benchmark::State& state) {
    QTemporaryDir data;
    MainSettings settings;
    settings.dirs.resource_dir = QStringLiteral(NOOKERY_SOURCE_DIR);
    settings.dirs.data_dir = data.path();
    Main game(settings);
    game._build_ui();
    GameView view(game.scene());
    view.resize(972, 1728);
    view.show();
    game._start_level(50, true);
    QCoreApplication::processEvents();

    std::vector<double> handler_ms, settled_ms, cpu_ms;
    std::int64_t column = -1;
    for (auto _ : state) {
        column = next_column(game, column);
        if (column < 0 || game.level_completed) {
            game._start_level(50, true);
            QCoreApplication::processEvents();
            column = next_column(game, -1);
        }
        const double cpu_start = thread_cpu_ms();
        const auto start = std::chrono::steady_clock::now();
        game._on_pantry_item_pressed(column);
        const auto handled = std::chrono::steady_clock::now();
        cpu_ms.push_back(thread_cpu_ms() - cpu_start);
        settle();
        const auto settled = std::chrono::steady_clock::now();
        const double handler = std::chrono::duration<double, std::milli>(handled - start).count();
        handler_ms.push_back(handler);
        settled_ms.push_back(std::chrono::duration<double, std::milli>(settled - start).count());
        state.SetIterationTime(handler / 1000.0);
        // The frame that shows it, untimed, as between a player's taps.
        QCoreApplication::processEvents();
    }
    state.counters["handler_median_ms"] = percentile(handler_ms, 0.5);
    state.counters["handler_p99_ms"] = percentile(handler_ms, 0.99);
    state.counters["settled_median_ms"] = percentile(settled_ms, 0.5);
    state.counters["settled_p99_ms"] = percentile(settled_ms, 0.99);
    state.counters["handler_cpu_median_ms"] = percentile(cpu_ms, 0.5);
}
BENCHMARK(BM_TapLevel50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);

}  // namespace
