// What a frame costs on the game's own screen, each figure beside a bare Qt window or a direct
// render measured in the same run: glyph sharpness at several window scales, one tap at level 50
// (its handler, then until its pixels are flushed), one frame of each animation, a level start and
// a cold start of the whole program. The closing table (bench_main.cpp) gathers them.
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>
#include <QAbstractAnimation>
#include <QAnimationGroup>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include "bench/FrameHarness.h"
#include "core/Categories.h"
#include "packs/Library.h"
#include "platform/Dirs.h"
#include "platform/GameView.h"
#include "scripts/Main.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::bench;

namespace {

// The default window on a 1768-pixel-high screen: the canvas at 1.35.
constexpr QSize PLAY_WINDOW{972, 1728};

QString resource_dir() { return find_resource_dir(QCoreApplication::applicationDirPath()); }

// A controller on the shipped resources and a data folder of its own, its screen built.
class Game {
public:
    explicit Game(bool pictures) {
        MainSettings settings;
        settings.dirs.resource_dir = resource_dir();
        settings.dirs.data_dir = data_.path();
        main_ = std::make_unique<Main>(settings);
        main_->_build_ui();
        if (pictures) main_->_scan_background_images();
        settle();
    }
    ~Game() {
        // Decodes still running on worker threads must not outlive the controller they report to.
        QThreadPool::globalInstance()->waitForDone();
        settle();
    }
    Main& operator*() { return *main_; }
    Main* operator->() { return main_.get(); }

private:
    QTemporaryDir data_;
    std::unique_ptr<Main> main_;
};

// The game's window at a size, shown and painted once.
std::unique_ptr<GameView> show_window(Main& game, QSize size) {
    auto view = std::make_unique<GameView>(game.scene());
    view->move(0, 0);
    view->resize(size);
    show_exposed(view.get());
    return view;
}

// Where a tap on the front tile of `column` lands in the window, when that tile can be seen.
std::optional<QPointF> front_tile_at(Main& game, const GameView* view, std::int64_t column) {
    const auto item = game._front_item(column);
    if (!item) return std::nullopt;
    for (QWidget* tile : game.pantry_row->findChildren<QWidget*>()) {
        if (tile->property("item_uid").toLongLong() != item->uid) continue;
        if (!tile->isVisible() || tile->testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
        const QPointF centre = canvas_rect(game, tile).center();
        if (!canvas_rect(game, game.pantry_scroll->viewport()).contains(centre)) return std::nullopt;
        return canvas_to_window(centre, QSizeF(view->size()), view->canvas_scale());
    }
    return std::nullopt;
}

// The next column after `from` with a front tile (one in sight, given a window), or -1.
std::int64_t next_tappable(Main& game, const GameView* view, std::int64_t from) {
    const auto columns = std::int64_t(game.pantry_columns.size());
    for (std::int64_t step = 1; step <= columns; ++step) {
        const std::int64_t column = (from + step) % columns;
        if (!game._front_item(column)) continue;
        if (!view || front_tile_at(game, view, column)) return column;
    }
    return -1;
}

// Level 50 anew once it runs low, so that the taps meet a crowded board, not a cleared one.
void keep_level_full(Main& game) {
    if (game.level_completed || game._count_pantry_items() < 40) {
        game._start_level(50, true);
        finish_animations(game);
        settle();
    }
}

// ---- 1. Glyph sharpness ----

// The HUD title's line as the window shows it at `scale`, cropped to the width of `title`.
QImage title_crop(Main& game, double scale, const QString& title) {
    const QSize size(qRound(CANVAS_WIDTH * scale), qRound(CANVAS_HEIGHT * scale));
    auto view = show_window(game, size);
    if (view->size() != size) return {};
    const QImage shown = window_pixels(view.get());
    // The title is centred on its line: the crop is the text's width and a little more.
    QRectF line = canvas_rect(game, game.title_label);
    const double text_width = game.title_label->fontMetrics().horizontalAdvance(title) + 12;
    line.adjust((line.width() - text_width) / 2, 0, -(line.width() - text_width) / 2, 0);
    const QPointF corner = canvas_to_window(line.topLeft(), QSizeF(size), scale);
    return shown.copy(
        QRect(qRound(corner.x()), qRound(corner.y()), qRound(line.width() * scale), qRound(line.height() * scale)));
}

// The HUD and the upper tiles of the first three shelves at level 1, as windows of 720, 972 and
// 1440 pixels across show them (scales 1, 1.35 and 2), saved as hud-<width>.png and
// tiles-<width>.png: the crops the README's sharpness pictures are made of.
void save_screen_crops(const QString& folder) {
    Game game(true);
    game->_start_level(1, true);
    finish_animations(*game);
    settle();
    const QRectF hud = canvas_rect(*game, game->title_label->parentWidget());
    const QRectF first_column = canvas_rect(*game, game->pantry_row->findChild<QWidget*>(QStringLiteral("Column")));
    const QRectF tiles(first_column.topLeft() + QPointF(0, 60), QSizeF(260, 200));
    for (const double scale : {1.0, 1.35, 2.0}) {
        const QSize size(qRound(CANVAS_WIDTH * scale), qRound(CANVAS_HEIGHT * scale));
        auto view = show_window(*game, size);
        const QImage shown = window_pixels(view.get());
        for (const auto& [name, area] : {std::pair{"hud", hud}, std::pair{"tiles", tiles}})
            shown.copy(canvas_to_window(area, QSizeF(size), scale).toRect())
                .save(QStringLiteral("%1/%2-%3.png").arg(folder, QLatin1String(name)).arg(size.width()));
    }
}

void BM_GlyphSharpness(benchmark::State& state) {
    const double scale = double(state.range(0)) / 100.0;
    Game game(false);
    const QString title = game->title_label->text();
    double drawn = 0, scaled = 0;
    for (auto _ : state) {
        // Each crop with its text and with a blank of the same line, so that only the glyphs'
        // edges count, not the grain of the panel behind them.
        QImage crops[2][2];  // [scale 1, scale][text, blank]
        for (int blank = 0; blank < 2; ++blank) {
            game->title_label->setText(blank ? QStringLiteral(" ") : title);
            crops[0][blank] = title_crop(*game, 1.0, title);
            crops[1][blank] = title_crop(*game, scale, title);
        }
        game->title_label->setText(title);
        for (const auto& pair : crops)
            for (const QImage& crop : pair)
                if (crop.isNull()) {
                    state.SkipWithError("the platform would not give the window its size");
                    return;
                }
        // The scale-1 crops resampled bilinearly: what a canvas cached at 1 and scaled shows.
        QImage resampled[2];
        for (int blank = 0; blank < 2; ++blank)
            resampled[blank] =
                crops[0][blank].scaled(crops[1][0].size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        drawn = edge_energy(crops[1][0], crops[1][1]);
        scaled = edge_energy(resampled[0], resampled[1]);
        if (const QString shots = qEnvironmentVariable("NOOKERY_BENCH_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            crops[1][0].save(QStringLiteral("%1/title_%2.png").arg(shots).arg(state.range(0)));
            resampled[0].save(QStringLiteral("%1/title_%2_resampled.png").arg(shots).arg(state.range(0)));
            if (state.range(0) == 150) save_screen_crops(shots);
        }
    }
    const double ratio = scaled > 0 ? drawn / scaled : 0;
    const bool goal = state.range(0) == 150;  // the goal is set at 1.5; 2 and 0.5 are shown beside it
    state.counters["drawn_energy"] = drawn;
    state.counters["resampled_energy"] = scaled;
    state.counters["ratio"] = ratio;
    record({QStringLiteral("title edge energy at %1 (drawn vs scale-1 resampled)").arg(scale),
            QString::number(drawn, 'f', 0), QString::number(scaled, 'f', 0), ratio,
            goal ? QStringLiteral(">= 1.3x") : QStringLiteral("-"), ratio >= 1.3, goal});
}
BENCHMARK(BM_GlyphSharpness)->Arg(150)->Arg(200)->Arg(50)->Iterations(1);

// ---- 2. One tap at level 50: the handler and the rebuild ----

int rebuilt_widgets(const Main& game) {
    int count = 0;
    for (const QWidget* row : {game.pantry_row, game.bins_row, game.basket_row})
        if (row) count += int(row->findChildren<QWidget*>().size());
    return count;
}

// The bare handler: the same number of plain widgets thrown away and made again.
void rebuild_plain(QWidget* container, int count) {
    for (QWidget* old : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    for (int i = 0; i < count; ++i) {
        auto* widget = new QWidget(container);
        widget->setGeometry((i % 24) * 30, (i / 24) * 30, 28, 28);
        widget->show();
    }
}

void BM_TapHandlerLevel50(benchmark::State& state) {
    Game game(true);
    game->_start_level(50, true);
    settle();
    QWidget bare;
    bare.resize(int(CANVAS_WIDTH), int(CANVAS_HEIGHT));
    show_exposed(&bare);
    Samples now, reference;
    std::int64_t column = -1;
    int widgets = 0;
    for (auto _ : state) {
        keep_level_full(*game);
        column = next_tappable(*game, nullptr, column);
        const std::int64_t before = game->_count_pantry_items();
        const double taken = time_ms([&] {
            game->_on_pantry_item_pressed(column);
            settle();
        });
        if (game->_count_pantry_items() >= before) {
            state.SkipWithError("the tap sorted nothing");
            return;
        }
        widgets = rebuilt_widgets(*game);
        now.add(taken);
        reference.add(time_ms([&] {
            rebuild_plain(&bare, widgets);
            settle();
        }));
        state.SetIterationTime(taken / 1000);
        finish_animations(*game);
    }
    state.counters["median_ms"] = now.median();
    state.counters["p99_ms"] = now.p99();
    state.counters["bare_median_ms"] = reference.median();
    state.counters["bare_p99_ms"] = reference.p99();
    state.counters["widgets"] = widgets;
    const QString bare_text = QStringLiteral("bare rebuild of %1 widgets").arg(widgets);
    record({"tap at level 50, handler + rebuild, median", ms(now.median()), ms(reference.median()) + " " + bare_text,
            now.median() / reference.median(), "<= 2 ms", now.median() <= 2});
    record({"tap at level 50, handler + rebuild, p99", ms(now.p99()), ms(reference.p99()), now.p99() / reference.p99(),
            "<= 4 ms", now.p99() <= 4});
}
BENCHMARK(BM_TapHandlerLevel50)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 3. The same tap until its pixels are flushed ----

// A bare window of the play size whose one label changes at every press.
class BareWindow : public QWidget {
public:
    BareWindow() : label_(this) {
        label_.setGeometry(40, 40, 400, 60);
        label_.setText(QStringLiteral("0"));
        resize(PLAY_WINDOW);
        show_exposed(this);
    }

protected:
    void mousePressEvent(QMouseEvent*) override { label_.setText(QString::number(++presses_)); }

private:
    QLabel label_;
    int presses_ = 0;
};

void BM_OffscreenTapToPixelsLevel50(benchmark::State& state) {
    Game game(true);
    game->_start_level(50, true);
    auto view = show_window(*game, PLAY_WINDOW);
    BareWindow bare;
    if (view->size() != PLAY_WINDOW || bare.size() != PLAY_WINDOW) {
        state.SkipWithError("the platform would not give the window its size");
        return;
    }
    Samples now, reference;
    std::int64_t column = -1;
    double paint_events = 0;
    for (auto _ : state) {
        keep_level_full(*game);
        settle_and_paint(view.get());
        column = next_tappable(*game, view.get(), column);
        const auto at = column >= 0 ? front_tile_at(*game, view.get(), column) : std::nullopt;
        if (!at) {
            state.SkipWithError("no front tile in sight");
            return;
        }
        const std::int64_t before = game->_count_pantry_items();
        quint64 paints = 0;
        const double taken = time_ms([&] {
            press_window(view.get(), *at, true);
            paints = settle_and_paint(view.get());
        });
        if (game->_count_pantry_items() >= before || paints == 0) {
            state.SkipWithError(paints ? "the press did not reach the tile" : "nothing was painted");
            return;
        }
        paint_events += double(paints);
        press_window(view.get(), *at, false);
        finish_animations(*game);
        settle_and_paint(view.get());
        now.add(taken);
        reference.add(time_ms([&] {
            press_window(&bare, QPointF(200, 300), true);
            settle_and_paint(&bare);
        }));
        press_window(&bare, QPointF(200, 300), false);
        settle_and_paint(&bare);
        state.SetIterationTime(taken / 1000);
    }
    state.counters["paints_per_tap"] = paint_events / std::max<double>(double(now.size()), 1);
    state.counters["median_ms"] = now.median();
    state.counters["p99_ms"] = now.p99();
    state.counters["bare_median_ms"] = reference.median();
    state.counters["bare_p99_ms"] = reference.p99();
    record({"tap at level 50 until painted offscreen (972x1728), median", ms(now.median()),
            ms(reference.median()) + " bare window, one label", now.median() / reference.median(), "-", true, false});
    record({"tap at level 50 until painted offscreen (972x1728), p99", ms(now.p99()), ms(reference.p99()),
            now.p99() / reference.p99(), "<= 16 ms", now.p99() <= 16});
}
BENCHMARK(BM_OffscreenTapToPixelsLevel50)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- 4. One frame of an animation ----

enum Motion { StripSlide, SortPop, BinExit };
const char* const MOTION_NAMES[] = {"strip slide", "sort pop", "bin exit"};

// Starts one animation of the kind and gives it back, with everything else left still.
QList<QAbstractAnimation*> start_motion(Main& game, Motion motion) {
    const QList<QAbstractAnimation*> before = top_animations(game);
    switch (motion) {
        case StripSlide:
            if (game.reveal_strips_done >= game.reveal_strips.size()) game._build_reveal_overlay();
            game._reveal_next_strip();
            break;
        case SortPop: {
            const QString id = game.active_category_ids.value(0);
            game._show_sort_pop(_category_def(id).emoji, id);
            break;
        }
        case BinExit: {
            if (game.bin_panels.isEmpty()) game._rebuild_bins_ui();
            if (game.bin_panels.isEmpty()) return {};
            // No strip this time: only the bin moves.
            game.reveal_strips_done = game.reveal_strips.size();
            game._on_bin_completed(game.bin_panels.firstKey());
            break;
        }
    }
    QList<QAbstractAnimation*> started;
    for (QAbstractAnimation* animation : top_animations(game))
        if (!before.contains(animation) && animation->state() == QAbstractAnimation::Running) started.append(animation);
    return started;
}

// Halfway through the shortest of its parts, where every part still moves.
int middle_of(const QAbstractAnimation* animation) {
    int shortest = animation->duration();
    if (const auto* group = qobject_cast<const QAnimationGroup*>(animation))
        for (int i = 0; i < group->animationCount(); ++i)
            shortest = std::min(shortest, group->animationAt(i)->duration());
    return shortest / 2;
}

void BM_OffscreenAnimationFrame(benchmark::State& state) {
    const auto motion = Motion(state.range(0));
    Game game(true);
    game->_start_level(50, true);
    auto view = show_window(*game, PLAY_WINDOW);
    // The reference: a bare window of the same size in which one strip-sized piece moves.
    BareWindow bare;
    QWidget piece(&bare);
    piece.setAutoFillBackground(true);
    piece.setGeometry(0, 300, PLAY_WINDOW.width(), PLAY_WINDOW.height() / 8);
    piece.show();
    settle_and_paint(&bare);

    constexpr int FRAMES_PER_START = 50;
    Samples now, reference;
    QList<QPointer<QAbstractAnimation>> running;
    int frame = 0;
    double paint_events = 0;
    for (auto _ : state) {
        if (frame % FRAMES_PER_START == 0) {
            finish_animations(*game);
            if (motion == BinExit) game->_rebuild_bins_ui();
            settle_and_paint(view.get());
            running.clear();
            for (QAbstractAnimation* animation : start_motion(*game, motion)) {
                animation->pause();
                running.append(animation);
            }
            if (running.isEmpty()) {
                state.SkipWithError("no animation started");
                return;
            }
            // The two frames timed below must show the piece in two places.
            QImage shown[2];
            for (int side = 0; side < 2; ++side) {
                for (const auto& animation : running) animation->setCurrentTime(middle_of(animation) + (side ? 8 : -8));
                settle_and_paint(view.get());
                shown[side] = window_pixels(view.get());
            }
            if (shown[0] == shown[1]) {
                state.SkipWithError("the animation's frames look the same");
                return;
            }
        }
        const int offset = frame % 2 ? 8 : -8;  // one 60 Hz frame either side of the middle
        quint64 paints = 0;
        const double taken = time_ms([&] {
            for (const auto& animation : running)
                if (animation) animation->setCurrentTime(middle_of(animation) + offset);
            paints = settle_and_paint(view.get());
        });
        if (paints == 0) {
            state.SkipWithError("a frame painted nothing");
            return;
        }
        paint_events += double(paints);
        now.add(taken);
        reference.add(time_ms([&] {
            piece.move(0, 300 + offset);
            settle_and_paint(&bare);
        }));
        state.SetIterationTime(taken / 1000);
        ++frame;
    }
    finish_animations(*game);
    state.counters["paints_per_frame"] = paint_events / std::max(frame, 1);
    state.counters["median_ms"] = now.median();
    state.counters["p99_ms"] = now.p99();
    state.counters["bare_median_ms"] = reference.median();
    state.counters["bare_p99_ms"] = reference.p99();
    record({QStringLiteral("one frame of a %1 offscreen (972x1728), p99").arg(MOTION_NAMES[motion]),
            QStringLiteral("%1 (median %2)").arg(ms(now.p99()), ms(now.median())),
            ms(reference.p99()) + " bare window, a piece moves", now.p99() / reference.p99(), "<= 8 ms",
            now.p99() <= 8});
}
BENCHMARK(BM_OffscreenAnimationFrame)
    ->ArgName("motion")
    ->Arg(StripSlide)
    ->Arg(SortPop)
    ->Arg(BinExit)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- 5. Level start ----

// The picture decoded directly, on this thread, at the size the canvas shows it (covering).
double direct_decode_ms(const QString& image_path) {
    const QString file =
        image_path.startsWith(RES_PREFIX) ? resource_dir() + '/' + image_path.mid(RES_PREFIX.size()) : image_path;
    return time_ms([&] {
        QImageReader reader(file);
        const QSize own = reader.size();
        if (own.isValid() && !own.isEmpty()) {
            const double factor = std::max(CANVAS_WIDTH / own.width(), CANVAS_HEIGHT / own.height());
            reader.setScaledSize((QSizeF(own) * factor).toSize());
        }
        benchmark::DoNotOptimize(reader.read());
    });
}

// Runs the event loop, timers included, as the player's idle time does.
void run_event_loop_for(int msec) {
    QEventLoop loop;
    QTimer::singleShot(msec, &loop, &QEventLoop::quit);
    loop.exec();
}

// Milliseconds until the background shows a picture (decoded on a worker), or -1 after 5 s.
double until_background_shown(Main& game) {
    QElapsedTimer clock;
    clock.start();
    while (game.bg_texture_rect->image().isNull()) {
        if (clock.elapsed() > 5000) return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// range(0): 0 presses Next at once after level 1 started, 1 after a second on level 1.
void BM_LevelStartNext(benchmark::State& state) {
    const bool waited = state.range(0) == 1;
    Samples now, reference, shown;
    for (auto _ : state) {
        Game game(true);
        // Timed first, while no worker runs: level 2's picture decoded directly.
        const QStringList& paths = game->background_image_paths;
        if (paths.isEmpty()) {
            state.SkipWithError("no shipped scene pictures found");
            return;
        }
        reference.add(direct_decode_ms(paths.value(1 % paths.size())));
        game->highest_level = 2;  // level 2 has been reached before
        game->_start_level(1, true);
        settle();
        if (waited) run_event_loop_for(1000);
        const double taken = time_ms([&] {
            game->_on_next_pressed();
            settle();
        });
        if (game->current_level != 2 || game->current_level_image_path.isEmpty()) {
            state.SkipWithError("Next did not start level 2 with a picture");
            return;
        }
        shown.add(until_background_shown(*game));
        now.add(taken);
        state.SetIterationTime(taken / 1000);
    }
    state.counters["median_ms"] = now.median();
    state.counters["max_ms"] = now.max();
    state.counters["direct_decode_median_ms"] = reference.median();
    state.counters["picture_shown_after_median_ms"] = shown.median();
    const QString when = waited ? QStringLiteral("after 1 s on level 1") : QStringLiteral("at once");
    record({QStringLiteral("Next at level 1 (%1), main thread, median").arg(when), ms(now.median()),
            ms(reference.median()) + " direct decode at 720x1280", now.median() / reference.median(), "<= 16 ms",
            now.median() <= 16});
    record({QStringLiteral("Next at level 1 (%1), main thread, max").arg(when),
            QStringLiteral("%1 (picture shown %2 later, median; not counted)").arg(ms(now.max()), ms(shown.median())),
            ms(reference.max()), now.max() / reference.max(), "<= 16 ms", now.max() <= 16});
}
BENCHMARK(BM_LevelStartNext)
    ->ArgName("after_a_second")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- 6. Cold start ----

// Milliseconds from starting the process until it says its first paint is done, and the size
// of the window it painted.
struct Start {
    double ms = 0;
    QString window;
};
std::optional<Start> painted_after(const QString& mode) {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QString folder = home.path() + '/' + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        environment.insert(name, folder);
    }
    // An offscreen screen 1768 pixels high, on which the game opens its default window, 972 x 1728.
    const QString screen = home.path() + "/screen.json";
    QFile config(screen);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1080, "height": 1768,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return std::nullopt;
    config.close();
    environment.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screen);
    if (!environment.contains("XDG_RUNTIME_DIR")) {
        const QString runtime = home.path() + "/runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", runtime);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    std::optional<Start> painted;
    const auto started = std::chrono::steady_clock::now();
    process.start(QCoreApplication::applicationDirPath() + "/nookery_coldstart",
                  mode.isEmpty() ? QStringList() : QStringList{mode});
    QByteArray said;
    while (!painted && process.waitForReadyRead(20'000)) {
        said += process.readAllStandardOutput();
        if (const auto at = said.indexOf("painted "); at >= 0 && said.indexOf('\n', at) > at) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            painted = Start{ms, QString::fromLatin1(said.mid(at + 8, said.indexOf('\n', at) - at - 8))};
        }
    }
    if (!process.waitForFinished(20'000)) process.kill(), process.waitForFinished();
    return painted;
}

void BM_OffscreenColdStart(benchmark::State& state) {
    Samples game, bare;
    QString window;
    // One of each first, so both find the libraries in the page cache.
    painted_after({});
    painted_after("--bare");
    for (auto _ : state) {
        const auto game_ms = painted_after({});
        const auto bare_ms = painted_after("--bare");
        if (!game_ms || !bare_ms) {
            state.SkipWithError("a start-up process never painted");
            return;
        }
        game.add(game_ms->ms);
        bare.add(bare_ms->ms);
        window = game_ms->window;
        state.SetIterationTime(game_ms->ms / 1000);
    }
    const double ratio = game.median() / bare.median();
    state.counters["game_min_ms"] = game.min();
    state.counters["game_median_ms"] = game.median();
    state.counters["bare_min_ms"] = bare.min();
    state.counters["bare_median_ms"] = bare.median();
    record({QStringLiteral("cold start to first level painted offscreen (%1), median").arg(window),
            QStringLiteral("%1 (min %2)").arg(ms(game.median()), ms(game.min())),
            QStringLiteral("%1 (min %2) bare window").arg(ms(bare.median()), ms(bare.min())), ratio, "<= 1.5x",
            ratio <= 1.5});
}
BENCHMARK(BM_OffscreenColdStart)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
