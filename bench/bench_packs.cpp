// What a large library costs at start-up: the scan of many pack folders and the cleaning of a
// long list of saved pack ids. Both once grew with the square of their size; twice the input
// should now take about twice the time.
#include <cstdio>

#include <benchmark/benchmark.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "packs/Library.h"
#include "scripts/Main.h"

using namespace nookery;

namespace {

// Shipped packs of `count` pictures in all, spread over three folders, as empty picture files:
// the scan lists names, it decodes nothing.
class Library {
public:
    explicit Library(std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i) {
            const QString folder = dir_.path() + QStringLiteral("/image_packs/pack_%1/set_%2").arg(i % 3).arg(i % 50);
            if (i < 150) QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/picture_%1.png").arg(i, 6, 10, QChar('0')));
            if (!file.open(QIODevice::WriteOnly)) std::abort();
        }
    }
    MainSettings settings() const {
        MainSettings settings;
        settings.dirs.resource_dir = dir_.path();
        settings.dirs.data_dir = dir_.path() + "/data";
        return settings;
    }

private:
    QTemporaryDir dir_;
};

void BM_ScanPacks(benchmark::State& state) {
    const Library library(state.range(0));
    Main game(library.settings());
    for (auto _ : state) {
        game._scan_background_images();
        benchmark::DoNotOptimize(game.background_image_paths.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanPacks)->Arg(10'000)->Arg(20'000)->UseRealTime()->Unit(benchmark::kMillisecond);

// The yardstick for the scan: the system's own listing of the same tree, sorted, as a shell
// would run it. The scan should stay within a small multiple of it.
void BM_FindAndSortReference(benchmark::State& state) {
    const Library library(state.range(0));
    const QString root = library.settings().dirs.resource_dir + "/image_packs";
    const std::string command = "find '" + root.toStdString() + "' -name '*.png' | LC_ALL=C sort | wc -l";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) std::abort();
        long listed = 0;
        if (std::fscanf(pipe, "%ld", &listed) != 1 || pclose(pipe) != 0 || listed != state.range(0)) std::abort();
        benchmark::DoNotOptimize(listed);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FindAndSortReference)->Arg(10'000)->Arg(20'000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Saved ids in differing spellings, most of them repeats, as an old cloud save may bring them.
void BM_NormalizePackIds(benchmark::State& state) {
    QVariantList ids;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        ids.append(i % 2 ? QStringLiteral(" Pack %1 ").arg(i % 1000) : QStringLiteral("pack_%1").arg(i));
    for (auto _ : state) benchmark::DoNotOptimize(_normalize_pack_id_list(ids).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NormalizePackIds)->Arg(30'000)->Arg(60'000)->Unit(benchmark::kMillisecond);

}  // namespace
