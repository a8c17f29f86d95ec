// What installing a downloaded pack costs on the main thread, where it runs inside the
// download's completion: an archive refused on what it declares should cost next to nothing, and
// the measure of the disk beside a large library should stay small beside the rescan that follows
// every installation.
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <zip.h>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "scripts/Main.h"

using namespace nookery;

namespace {

// A ZIP archive of these entries, made in memory.
QByteArray archive_of(const QList<QPair<QByteArray, QByteArray>>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) std::abort();
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) std::abort();
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        if (!source || zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) std::abort();
    }
    if (zip_close(archive) != 0 || zip_source_open(buffer) != 0) std::abort();
    QByteArray bytes;
    char piece[65536];
    for (zip_int64_t n; (n = zip_source_read(buffer, piece, sizeof piece)) > 0;) bytes.append(piece, n);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return bytes;
}

QByteArray small_picture() {
    QImage image(6, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return bytes;
}

class DataFolder {
public:
    MainSettings settings() const {
        MainSettings settings;
        settings.dirs.resource_dir = dir_.path() + "/resources";
        settings.dirs.data_dir = dir_.path() + "/data";
        return settings;
    }
    QString data_dir() const { return dir_.path() + "/data"; }

private:
    QTemporaryDir dir_;
};

// The archive installed again and again, each time into an empty data folder.
void install_into_empty_folders(benchmark::State& state, const QByteArray& zip) {
    const DataFolder folder;
    Main game(folder.settings());
    for (auto _ : state) {
        game._qb_install_pack_zip(QStringLiteral("new_pack"), zip);
        state.PauseTiming();
        QDir(folder.data_dir()).removeRecursively();
        state.ResumeTiming();
    }
}

// 1,100 entries of 900 KiB of zeros, each below the size from which one entry's ratio is
// checked: about 1 MB of archive that would unpack to 967 MiB.
void BM_InstallManyMidSizedEntries(benchmark::State& state) {
    const QByteArray zeros(900 << 10, '\0');
    QList<QPair<QByteArray, QByteArray>> entries;
    for (int i = 0; i < 1100; ++i) entries.append({"zeros_" + QByteArray::number(i) + ".png", zeros});
    const QByteArray zip = archive_of(entries);
    install_into_empty_folders(state, zip);
    state.counters["archive_bytes"] = double(zip.size());
}
BENCHMARK(BM_InstallManyMidSizedEntries)->UseRealTime()->Unit(benchmark::kMillisecond);

// As many one-byte entries as an archive may hold.
void BM_InstallManySmallEntries(benchmark::State& state) {
    QList<QPair<QByteArray, QByteArray>> entries;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        entries.append({"set_" + QByteArray::number(i % 100) + "/" + QByteArray::number(i) + ".txt", "x"});
    install_into_empty_folders(state, archive_of(entries));
}
BENCHMARK(BM_InstallManySmallEntries)->Arg(10'000)->Arg(20'000)->UseRealTime()->Unit(benchmark::kMillisecond);

// One small pack installed again and again beside `range` packs of ten pictures each.
void BM_InstallBesideALibrary(benchmark::State& state) {
    const DataFolder folder;
    for (std::int64_t pack = 0; pack < state.range(0); ++pack) {
        const QString dir = folder.data_dir() + QStringLiteral("/server_packs/pack_%1").arg(pack);
        QDir().mkpath(dir);
        for (int picture = 0; picture < 10; ++picture) {
            QFile file(dir + QStringLiteral("/picture_%1.png").arg(picture));
            if (!file.open(QIODevice::WriteOnly)) std::abort();
        }
    }
    const QByteArray zip = archive_of({{"a.png", small_picture()}});
    Main game(folder.settings());
    for (auto _ : state) game._qb_install_pack_zip(QStringLiteral("ocean_views"), zip);
}
BENCHMARK(BM_InstallBesideALibrary)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
