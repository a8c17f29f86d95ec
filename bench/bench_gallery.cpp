// What a large gallery costs: opening it with thousands of small pictures or with hundreds of
// large photos, a scroll frame, a removal, and the preview of a large photo.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench/Photos.h"
#include "packs/Thumbnails.h"
#include "scripts/Main.h"
#include "ui/Widgets.h"

using namespace nookery;

namespace {

// A small picture with grain, for galleries of thousands.
QImage grainy(QSize size, int seed) {
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grain = int(random.bounded(48)) - 24;
            line[x] = qRgb(qBound(0, x * 255 / size.width() + grain, 255),
                           qBound(0, y * 255 / size.height() + grain, 255), qBound(0, 128 + seed * 20 + grain, 255));
        }
    }
    return image;
}

// A game whose gallery holds `count` pictures under the resource directory. Large ones are a
// few 12-megapixel JPEGs behind many links, so that each entry is its own path.
class Gallery {
public:
    Gallery(int count, bool large) {
        qputenv("XDG_CACHE_HOME", (dir_.path() + "/cache").toUtf8());
        const QString folder = dir_.path() + "/image_packs/default";
        QDir().mkpath(folder);
        if (large)
            for (int i = 0; i < 4; ++i)
                if (!bench::photo({4000, 3000}, i)
                         .save(QStringLiteral("%1/photo_%2.jpg").arg(folder).arg(i), "JPG", 90))
                    std::abort();
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("picture_%1.%2").arg(i, 5, 10, QChar('0')).arg(large ? "jpg" : "png");
            if (large) {
                if (!QFile::link(QStringLiteral("%1/photo_%2.jpg").arg(folder).arg(i % 4), folder + '/' + name))
                    std::abort();
            } else if (!grainy({24, 36}, i % 7).save(folder + '/' + name, "PNG")) {
                std::abort();
            }
            paths_.append("res://image_packs/default/" + name);
        }
    }
    std::unique_ptr<Main> game() const {
        MainSettings settings;
        settings.dirs.resource_dir = dir_.path();
        settings.dirs.data_dir = dir_.path() + "/data";
        auto game = std::make_unique<Main>(settings);
        game->_build_ui();
        game->saved_gallery_paths = paths_;
        return game;
    }
    // The same, its gallery's thumbnails decoded on `threads` threads from the first row on. The
    // game makes its loader with the first gallery row; a row of a missing picture, shown once
    // before, makes it without decoding anything.
    std::unique_ptr<Main> game_decoding_on(int threads) const {
        auto made = game();
        made->saved_gallery_paths = {QStringLiteral("res://image_packs/default/missing.png")};
        made->_show_gallery_menu();
        made->gallery_thumbnails->set_max_threads(threads);
        made->saved_gallery_paths = paths_;
        return made;
    }
    void forget_cache() const { QDir(dir_.path() + "/cache").removeRecursively(); }
    QString file(const QString& path) const { return dir_.path() + '/' + path.mid(QStringLiteral("res://").size()); }
    const QStringList& paths() const { return paths_; }

private:
    QTemporaryDir dir_;
    QStringList paths_;
};

// Until every event the change posted is handled (polish, layout, deletion of the old rows) and
// the visible part is drawn, as the player would wait for it.
void settle_and_draw(Main& game) {
    QCoreApplication::sendPostedEvents();
    // Deletions posted outside an event loop are only sent when asked for by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(game.content_menu_scroll->viewport()->grab());
}

void BM_GalleryOpenSmallPictures(benchmark::State& state) {
    const Gallery gallery(int(state.range(0)), false);
    auto game = gallery.game();
    for (auto _ : state) {
        game->_show_gallery_menu();
        settle_and_draw(*game);
    }
    state.counters["entries"] = double(state.range(0));
}
BENCHMARK(BM_GalleryOpenSmallPictures)->Arg(1'000)->Arg(9'999)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of scrolling down a full gallery: a page further (the rows coming into view make
// their pieces, those far behind let go of theirs), the events that posted, then the drawing.
void BM_GalleryScrollFrame(benchmark::State& state) {
    const Gallery gallery(9'999, false);
    auto game = gallery.game();
    game->_show_gallery_menu();
    settle_and_draw(*game);
    QScrollBar* bar = game->content_menu_scroll->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() + bar->pageStep() > bar->maximum() ? 0 : bar->value() + bar->pageStep());
        settle_and_draw(*game);
    }
}
BENCHMARK(BM_GalleryScrollFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// 200 large photos with nothing cached, on `threads` decoding threads: how long the menu takes
// to show, and how long until the thumbnails of the rows it built (those in view and a screenful
// on either side) are in.
void BM_GalleryOpenLargePhotos(benchmark::State& state) {
    const Gallery gallery(200, true);
    double menu_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        gallery.forget_cache();
        auto game = gallery.game_decoding_on(int(state.range(0)));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        game->_show_gallery_menu();
        settle_and_draw(*game);
        menu_ms = double(timer.nsecsElapsed()) / 1e6;
        game->gallery_thumbnails->wait_until_idle();
        state.counters["rows_built"] = double(game->gallery_thumbnails->pictures_decoded());
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["menu_ms"] = menu_ms;
}
BENCHMARK(BM_GalleryOpenLargePhotos)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// 200 large photos with nothing cached, the gallery open and its first thumbnails in: the player
// jumps to the end of the list. How long until the rows now in view show their thumbnails.
void BM_GalleryJumpToEndLargePhotos(benchmark::State& state) {
    const Gallery gallery(200, true);
    for (auto _ : state) {
        state.PauseTiming();
        gallery.forget_cache();
        auto game = gallery.game_decoding_on(int(state.range(0)));
        game->_show_gallery_menu();
        settle_and_draw(*game);
        game->gallery_thumbnails->wait_until_idle();
        const int decoded_before = game->gallery_thumbnails->pictures_decoded();
        QScrollBar* bar = game->content_menu_scroll->verticalScrollBar();
        state.ResumeTiming();
        bar->setValue(bar->maximum());
        settle_and_draw(*game);
        game->gallery_thumbnails->wait_until_idle();
        state.PauseTiming();
        state.counters["decoded_at_the_end"] = double(game->gallery_thumbnails->pictures_decoded() - decoded_before);
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GalleryJumpToEndLargePhotos)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Asks for the thumbnail of every picture of the gallery, at the frame's size, and waits until
// each is delivered; gives how many came.
qsizetype ask_for_every_thumbnail(const Gallery& gallery, ThumbnailLoader& loader) {
    QObject receiver;
    qsizetype delivered = 0;
    for (const QString& path : gallery.paths())
        loader.request(gallery.file(path), {76, 124}, &receiver,
                       [&](const QImage& image) { delivered += !image.isNull(); });
    loader.wait_until_idle();
    return delivered;
}

// Every thumbnail of the 200 photos with nothing cached, on `threads` decoding threads, as when
// the player scrolls the whole gallery: the decoding and the cache writes.
void BM_EveryThumbnailOfLargePhotos(benchmark::State& state) {
    const Gallery gallery(200, true);
    const QString cache = QDir::tempPath() + "/nookery-bench-thumbnails";
    for (auto _ : state) {
        state.PauseTiming();
        QDir(cache).removeRecursively();
        ThumbnailLoader loader(cache);
        loader.set_max_threads(int(state.range(0)));
        state.ResumeTiming();
        if (ask_for_every_thumbnail(gallery, loader) != gallery.paths().size())
            state.SkipWithError("a thumbnail is missing");
    }
    QDir(cache).removeRecursively();
    state.counters["photo_bytes"] = double(QFileInfo(gallery.file(gallery.paths().first())).size());
}
BENCHMARK(BM_EveryThumbnailOfLargePhotos)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The player's way to a gallery of 200 photos: each saved with Save Image on its cleared level,
// which has a worker make its thumbnail then. A later run asks for every thumbnail, as when the
// player scrolls the whole gallery: each is read from the cache folder.
void BM_EveryThumbnailOfSavedLargePhotos(benchmark::State& state) {
    const Gallery gallery(200, true);
    {
        auto game = gallery.game();
        game->saved_gallery_paths.clear();
        for (const QString& path : gallery.paths()) {
            game->current_level_image_path = path;
            game->_on_save_current_image_pressed();
        }
        game->gallery_thumbnails->wait_until_idle();
        if (game->saved_gallery_paths.size() != gallery.paths().size()) state.SkipWithError("a picture was not saved");
    }
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/thumbnails";
    for (auto _ : state) {
        state.PauseTiming();
        ThumbnailLoader loader(cache);
        loader.set_max_threads(int(state.range(0)));
        state.ResumeTiming();
        if (ask_for_every_thumbnail(gallery, loader) != gallery.paths().size())
            state.SkipWithError("a thumbnail is missing");
        if (loader.pictures_decoded() != 0) state.SkipWithError("a picture was decoded again");
    }
}
BENCHMARK(BM_EveryThumbnailOfSavedLargePhotos)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// What one Save Image press on a large photo's level costs the main thread, the progress write
// included; the thumbnail is made on a worker.
void BM_SaveImageOfLargePhoto(benchmark::State& state) {
    const Gallery gallery(200, true);
    auto game = gallery.game();
    game->saved_gallery_paths.clear();
    int next = 0;
    for (auto _ : state) {
        game->current_level_image_path = gallery.paths()[next++ % gallery.paths().size()];
        game->_on_save_current_image_pressed();
        state.PauseTiming();
        game->gallery_thumbnails->wait_until_idle();
        if (next % gallery.paths().size() == 0) game->saved_gallery_paths.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveImageOfLargePhoto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

// The same gallery opened again in a new run: every thumbnail from the cache folder.
void BM_GalleryReopenLargePhotosFromCache(benchmark::State& state) {
    const Gallery gallery(200, true);
    gallery.game()->_show_gallery_menu();
    {
        auto warm = gallery.game();
        warm->_show_gallery_menu();
        warm->gallery_thumbnails->wait_until_idle();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto game = gallery.game();
        state.ResumeTiming();
        game->_show_gallery_menu();
        settle_and_draw(*game);
        game->gallery_thumbnails->wait_until_idle();
        if (game->gallery_thumbnails->pictures_decoded() != 0) state.SkipWithError("decoded a picture again");
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GalleryReopenLargePhotosFromCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Removing one picture from a gallery of 200 large photos whose thumbnails are in.
void BM_GalleryRemoval(benchmark::State& state) {
    const Gallery gallery(200, true);
    auto game = gallery.game();
    game->_show_gallery_menu();
    game->gallery_thumbnails->wait_until_idle();
    settle_and_draw(*game);
    for (auto _ : state) {
        const QString removed = game->saved_gallery_paths.first();
        game->_on_remove_gallery_image(removed);
        settle_and_draw(*game);
        state.PauseTiming();
        game->saved_gallery_paths.append(removed);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GalleryRemoval)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preview of one 12-megapixel photo: time, and the decoded picture's bytes per pixel of the
// window (the canvas here).
void BM_PreviewLargePhoto(benchmark::State& state) {
    const Gallery gallery(1, true);
    auto game = gallery.game();
    for (auto _ : state) {
        game->_show_image_preview(gallery.paths().first());
        benchmark::DoNotOptimize(game->image_preview_texture->image().constBits());
    }
    state.counters["bytes_per_window_px"] =
        double(game->image_preview_texture->image().sizeInBytes()) / (CANVAS_WIDTH * CANVAS_HEIGHT);
}
BENCHMARK(BM_PreviewLargePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
