// What a long-time player's progress costs: reading a file of tens of thousands of completed
// levels, looking levels up in it, and the save at every level start with its folder sync.
// The progress file's folder is a temporary one, or NOOKERY_BENCH_DIR to measure another disk.
#include <memory>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "persistence/Files.h"
#include "persistence/Progress.h"
#include "scripts/Main.h"

using namespace nookery;

namespace {

// A progress file listing `count` completed levels, newest first, as the game writes it.
QByteArray progress_text(std::int64_t count) {
    ProgressRecord record;
    record.current_level = record.highest_level = count + 1;
    for (std::int64_t level = count; level >= 1; --level) record.completed_level_ids.append(QString::number(level));
    return progress_file_text(record);
}

class DataDir {
public:
    DataDir() : temporary_(qEnvironmentVariable("NOOKERY_BENCH_DIR", QDir::tempPath()) + "/nookery-bench-XXXXXX") {}
    QString path() const { return temporary_.path(); }
    MainSettings settings() const {
        MainSettings settings;
        settings.dirs.resource_dir = path();
        settings.dirs.data_dir = path();
        return settings;
    }
    void write_save(const QByteArray& text) const {
        QFile file(path() + "/" + SAVE_PATH);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) std::abort();
    }

private:
    QTemporaryDir temporary_;
};

// The reading rules alone, without widgets: parse, then the members with the repeat checks.
void BM_ReadProgressText(benchmark::State& state) {
    const QByteArray text = progress_text(state.range(0));
    for (auto _ : state) {
        ProgressRecord record = read_progress_file(parse_json(text));
        benchmark::DoNotOptimize(record.completed_level_ids.size());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReadProgressText)->Arg(1'000)->Arg(60'000)->Unit(benchmark::kMillisecond);

// `_load_progress` as start-up runs it, from the file on disk.
void BM_LoadProgress(benchmark::State& state) {
    DataDir dir;
    dir.write_save(progress_text(state.range(0)));
    for (auto _ : state) {
        Main game(dir.settings());
        game._load_progress();
        benchmark::DoNotOptimize(game.completed_level_ids.size());
    }
}
BENCHMARK(BM_LoadProgress)->Arg(1'000)->Arg(60'000)->Unit(benchmark::kMillisecond);

// The completed test of every level start, once the list is loaded.
void BM_IsLevelCompleted(benchmark::State& state) {
    DataDir dir;
    dir.write_save(progress_text(state.range(0)));
    Main game(dir.settings());
    game._load_progress();
    std::int64_t level = 0;
    for (auto _ : state) benchmark::DoNotOptimize(game._is_level_completed(++level % (state.range(0) * 2)));
}
BENCHMARK(BM_IsLevelCompleted)->Arg(60'000);

// Syncing the progress file's folder, as every save now does after its rename.
void BM_SyncDirectory(benchmark::State& state) {
    DataDir dir;
    dir.write_save(progress_text(10));
    for (auto _ : state) benchmark::DoNotOptimize(sync_directory(dir.path()));
}
BENCHMARK(BM_SyncDirectory)->Unit(benchmark::kMicrosecond);

// A whole save (the temporary file's write and sync, the rename, then the folder sync).
void BM_SaveProgress(benchmark::State& state) {
    DataDir dir;
    Main game(dir.settings());
    for (auto _ : state) game._save_progress();
}
BENCHMARK(BM_SaveProgress)->Unit(benchmark::kMicrosecond);

// A level start as Restart makes it: the board generated and drawn, then the save.
void BM_StartLevel(benchmark::State& state) {
    DataDir dir;
    Main game(dir.settings());
    game._build_ui();
    for (auto _ : state) {
        game._start_level(state.range(0), true);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(BM_StartLevel)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
