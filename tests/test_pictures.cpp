// Level pictures decoded on worker threads at the size shown: the fallback colour until one is
// in, late pictures of a level left behind, the neighbours decoded ahead and the cache's keys.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include "packs/Pictures.h"
#include "platform/GameView.h"
#include "tests/TestSupport.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

const QSize CANVAS(720, 1280);

// A vector picture of one colour: these always go to a worker, being drawn at the size asked.
void write_svg(const QString& root, const QString& relative, QColor color, QSize size = {90, 160}) {
    write_text(root, relative,
               QStringLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%2">)"
                              R"(<rect width="%1" height="%2" fill="%3"/></svg>)")
                   .arg(size.width())
                   .arg(size.height())
                   .arg(color.name())
                   .toUtf8());
}

// A decoder that holds every vector decode while closed, so a test knows a worker has started
// one; rasters small enough to decode on the spot pass.
class GatedDecoder {
public:
    QImage operator()(const QString& file, QSize size) {
        if (!file.endsWith(".svg")) return decode_picture_covering(file, size);
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        return decode_picture_covering(file, size);
    }
    // False when no worker got that far within ten seconds.
    bool wait_for_start(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return started_ >= count; });
    }
    void set_open(bool open) {
        std::lock_guard lock(mutex_);
        open_ = open;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0;
    bool open_ = false;
};

class LevelPictures : public GameFixture {
protected:
    QString file(const QString& relative) const { return resource_dir() + "/image_packs/default/" + relative; }
    static QString res(const QString& relative) { return "res://image_packs/default/" + relative; }
    static QColor centre(const PictureView* view) {
        const QImage& image = view->image();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    static void wait(Main& game) {
        if (game.background_pictures) game.background_pictures->wait_until_idle();
    }
};

TEST_F(LevelPictures, ShownOnceDecodedWithTheFallbackColourUntilThen) {
    write_svg(resource_dir(), "image_packs/default/1_scene.svg", Qt::blue);
    write_picture(resource_dir(), "image_packs/default/2_photo.png", {1440, 2560}, Qt::blue);
    write_text(resource_dir(), "image_packs/default/3_broken.svg", "<svg this is not");
    write_picture(resource_dir(), "image_packs/default/4_small.png", {9, 16}, Qt::blue);
    Main& game = make_game();
    game._scan_background_images();
    struct Case {
        std::int64_t level;
        const char* name;
        bool at_once;
        QSize decoded;
    };
    const Case cases[] = {
        {1, "1_scene.svg", false, CANVAS},   // drawn at the size shown, not its own
        {2, "2_photo.png", false, CANVAS},   // a large raster read scaled down
        {3, "3_broken.svg", false, {0, 0}},  // fails on the worker: the colour stays
        {4, "4_small.png", true, {9, 16}},   // a tiny raster costs less than the round trip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (game.background_pictures) game.background_pictures->forget_memory();  // nothing decoded ahead
        game._apply_level_background(c.level);
        const QColor fallback = to_qcolor(_fallback_background_color(c.level));
        EXPECT_EQ(game.current_level_image_path, res(c.name));  // at once, before the picture
        EXPECT_EQ(game.bg_texture_rect->image().isNull(), !c.at_once);
        if (!c.at_once) {
            EXPECT_EQ(game.bg_texture_rect->fill(), fallback);
        }
        wait(game);
        EXPECT_EQ(game.bg_texture_rect->image().size(), c.decoded);
        if (c.decoded.isEmpty()) {
            EXPECT_EQ(game.bg_texture_rect->fill(), fallback);
        } else {
            EXPECT_EQ(centre(game.bg_texture_rect), QColor(Qt::blue));
            EXPECT_EQ(game.bg_texture_rect->fill(), QColor(Qt::transparent));
        }
    }
}

TEST_F(LevelPictures, ALatePictureOfALevelLeftIsKeptButNotShown) {
    write_svg(resource_dir(), "image_packs/default/1_slow.svg", Qt::red);
    write_picture(resource_dir(), "image_packs/default/2_small.png", {9, 16}, Qt::green);
    Main& game = make_game();
    game._scan_background_images();
    GatedDecoder gate;
    game.background_pictures =
        new PictureLoader([&gate](const QString& f, QSize s) { return gate(f, s); }, 64 << 20, &game);

    game._apply_level_background(1);
    ASSERT_TRUE(gate.wait_for_start(1));  // a worker is on level 1's picture
    game._apply_level_background(2);
    EXPECT_EQ(centre(game.bg_texture_rect), QColor(Qt::green));
    gate.set_open(true);
    wait(game);
    EXPECT_EQ(centre(game.bg_texture_rect), QColor(Qt::green));
    EXPECT_EQ(game.current_level_image_path, res("2_small.png"));

    // Back to level 1: the picture that came too late is there at once.
    EXPECT_TRUE(game.background_pictures->holds(file("1_slow.svg"), CANVAS));
    game._apply_level_background(1);
    EXPECT_EQ(centre(game.bg_texture_rect), QColor(Qt::red));
}

TEST_F(LevelPictures, NeighboursAreDecodedAheadSoPrevAndNextFindTheirs) {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (int i = 0; i < 5; ++i)
        write_svg(resource_dir(), QStringLiteral("image_packs/default/%1.svg").arg(i + 1), colours[i]);
    Main& game = make_game();
    game.background_memory_bytes = qint64(64) << 20;  // room for four pictures of the canvas's size
    game._scan_background_images();
    game.highest_level = 4;
    game._start_level(1);
    wait(game);
    const PictureLoader& pictures = *game.background_pictures;
    EXPECT_EQ(pictures.pictures_decoded(), 2);  // level 1, and level 2 ahead; level 1 has no level before
    EXPECT_TRUE(pictures.holds(file("2.svg"), CANVAS));

    struct Step {
        const char* press;
        std::int64_t level;
        int decoded_after;
    };
    const Step steps[] = {
        {"next", 2, 3},      // level 3 ahead; level 1 is held
        {"next", 3, 4},      // level 4 ahead
        {"previous", 2, 4},  // nothing new: levels 1 and 3 are held
        {"previous", 1, 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.level);
        if (QByteArray(step.press) == "next")
            game._on_next_pressed();
        else
            game._on_previous_pressed();
        ASSERT_EQ(game.current_level, step.level);
        // On show before any event is handled, so before a worker could have delivered it.
        ASSERT_FALSE(game.bg_texture_rect->image().isNull());
        EXPECT_EQ(centre(game.bg_texture_rect), colours[step.level - 1]);
        wait(game);
        EXPECT_EQ(pictures.pictures_decoded(), step.decoded_after);
    }

    // A cleared level reopened has no strips to hide behind: its picture is already there.
    game._mark_level_completed(2);
    game._on_next_pressed();
    ASSERT_TRUE(game.level_completed);
    EXPECT_EQ(centre(game.bg_texture_rect), colours[1]);
}

TEST_F(LevelPictures, AWindowGrownPastThePictureGetsItAgainAtItsSize) {
    write_svg(resource_dir(), "image_packs/default/1.svg", Qt::blue);
    write_svg(resource_dir(), "image_packs/default/2.svg", Qt::green);
    Main& game = make_game();
    game.background_memory_bytes = qint64(64) << 20;  // the neighbour fits beside the picture
    game._scan_background_images();
    GatedDecoder gate;
    gate.set_open(true);
    game.background_pictures =
        new PictureLoader([&gate](const QString& f, QSize s) { return gate(f, s); }, 64 << 20, &game);
    GameView view(game.scene());
    view.resize(CANVAS);
    view.show();
    game._apply_level_background(1);
    wait(game);
    EXPECT_EQ(game.bg_texture_rect->image().size(), CANVAS);

    gate.set_open(false);
    const QSize window(972, 1728);  // the default window: the canvas at 1.35
    view.resize(window);
    drain_events();
    ASSERT_TRUE(gate.wait_for_start(3));  // level 1 and level 2 ahead, then level 1 again
    // The smaller picture stays on show until the sharper one is in.
    EXPECT_EQ(game.bg_texture_rect->image().size(), CANVAS);
    gate.set_open(true);
    wait(game);
    // Decoded at the pixels it covers, so that drawing it only copies them.
    EXPECT_EQ(game.bg_texture_rect->image().size(), window);
    EXPECT_TRUE(game.background_pictures->holds(file("2.svg"), window));  // the neighbour too
}

// The pictures held stay within the game's budget: at the canvas's size both neighbours fit beside
// the picture on show; at the default window of a 1080p screen none does, and walking through the
// levels holds no more than the picture on show.
TEST_F(LevelPictures, NeighboursAreDecodedAheadOnlyAsFarAsTheBudgetAllows) {
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (int i = 0; i < 5; ++i)
        write_svg(resource_dir(), QStringLiteral("image_packs/default/%1.svg").arg(i + 1), colours[i]);
    struct Case {
        QSize window;
        int ahead_at_level_2;  // neighbours decoded ahead at level 2
    };
    for (const Case c : {Case{CANVAS, 2}, Case{{972, 1728}, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.window.width() << "x" << c.window.height());
        game_.reset();
        Main& game = make_game();
        game._scan_background_images();
        game.highest_level = 5;
        GameView view(game.scene());
        view.resize(c.window);
        view.show();
        drain_events();
        game._start_level(2);
        wait(game);
        const PictureLoader& pictures = *game.background_pictures;
        EXPECT_EQ(pictures.pictures_decoded(), 1 + c.ahead_at_level_2);
        EXPECT_EQ(pictures.holds(file("3.svg"), game.background_picture_size), c.ahead_at_level_2 > 0);
        EXPECT_EQ(pictures.holds(file("1.svg"), game.background_picture_size), c.ahead_at_level_2 > 1);
        for (int press = 0; press < 3; ++press) {
            game._on_next_pressed();
            wait(game);
            qint64 held = 0;
            for (int level = 1; level <= 5; ++level)
                if (pictures.holds(file(QStringLiteral("%1.svg").arg(level)), game.background_picture_size))
                    held += 4 * qint64(game.background_picture_size.width()) * game.background_picture_size.height();
            EXPECT_LE(held, std::max(game.background_memory_bytes, 4 * qint64(game.background_picture_size.width()) *
                                                                       game.background_picture_size.height()));
            EXPECT_FALSE(game.bg_texture_rect->image().isNull()) << "the level's own picture is shown";
        }
    }
}

// ---- The loader and its decoder on their own ----

class Loader : public GameFixture {
protected:
    std::atomic<int> decodes{0};
    PictureLoader loader{[this](const QString& f, QSize s) {
                             ++decodes;
                             return decode_picture_covering(f, s);
                         },
                         64 << 20};

    // The size delivered, and whether it came before request returned.
    std::pair<QSize, bool> fetch(const QString& file, QSize size) {
        QSize got(-1, -1);
        const bool at_once = loader.request(file, size, &loader, [&got](const QImage& image) { got = image.size(); });
        loader.wait_until_idle();
        return {got, at_once};
    }
};

TEST_F(Loader, PicturesAreKeptByFileAndSize) {
    write_svg(resource_dir(), "a.svg", Qt::red);
    write_svg(resource_dir(), "b.svg", Qt::red);
    const QString a = resource_dir() + "/a.svg";
    const QString b = resource_dir() + "/b.svg";
    struct Case {
        QString file;
        QSize size;
        bool at_once;
        int decodes;
    };
    const Case cases[] = {
        {a, {90, 160}, false, 1},  {a, {90, 160}, true, 1},  // held
        {a, {180, 320}, false, 2}, {a, {90, 160}, true, 2},  // another size is another picture
        {b, {90, 160}, false, 3},  {b, {90, 160}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QFileInfo(c.file).fileName().toStdString() + " " + std::to_string(c.size.width()));
        const auto [got, at_once] = fetch(c.file, c.size);
        EXPECT_EQ(got, c.size);
        EXPECT_EQ(at_once, c.at_once);
        EXPECT_EQ(decodes, c.decodes);
    }
    // A file rewritten in place (a pack downloaded again) is read again.
    write_svg(resource_dir(), "a.svg", Qt::blue, {900, 1600});
    EXPECT_FALSE(fetch(a, {90, 160}).second);
    EXPECT_EQ(decodes, 4);

    // Two asking for one picture at once share its one decode.
    int delivered = 0;
    for (int i = 0; i < 2; ++i) loader.request(b, {45, 80}, &loader, [&delivered](const QImage&) { ++delivered; });
    loader.wait_until_idle();
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(decodes, 5);
}

TEST_F(Loader, HeldPicturesStayWithinTheirBytesTheLeastRecentlyUsedGoingFirst) {
    for (const char* name : {"a.svg", "b.svg", "c.svg"}) write_svg(resource_dir(), name, Qt::red);
    const QSize size(90, 160);
    loader.set_memory_bytes(2 * 4 * size.width() * size.height() + 1024);  // two pictures
    for (const char* name : {"a.svg", "b.svg", "a.svg", "c.svg"}) fetch(resource_dir() + '/' + name, size);
    EXPECT_EQ(decodes, 3);
    EXPECT_TRUE(loader.holds(resource_dir() + "/a.svg", size));  // used again after b
    EXPECT_FALSE(loader.holds(resource_dir() + "/b.svg", size));
    EXPECT_TRUE(loader.holds(resource_dir() + "/c.svg", size));
}

TEST_F(Loader, WithdrawnDecodesThatNobodyWantsAreDropped) {
    for (const char* name : {"a.svg", "b.svg", "c.svg"}) write_svg(resource_dir(), name, Qt::red);
    GatedDecoder gate;
    PictureLoader gated([&gate](const QString& f, QSize s) { return gate(f, s); }, 64 << 20);
    gated.set_max_threads(1);
    int delivered = 0;
    QObject receiver;
    gated.request(resource_dir() + "/a.svg", {9, 16}, &receiver, [&delivered](const QImage&) { ++delivered; });
    ASSERT_TRUE(gate.wait_for_start(1));  // the one thread is busy with a.svg; the others queue
    gated.prefetch(resource_dir() + "/b.svg", {9, 16});
    gated.prefetch(resource_dir() + "/c.svg", {9, 16});
    gated.withdraw(&receiver);
    gated.prefetch(resource_dir() + "/c.svg", {9, 16});  // wanted again
    gate.set_open(true);
    gated.wait_until_idle();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(gated.pictures_decoded(), 2);
    EXPECT_TRUE(gated.holds(resource_dir() + "/a.svg", {9, 16}));  // it had started: kept
    EXPECT_FALSE(gated.holds(resource_dir() + "/b.svg", {9, 16}));
    EXPECT_TRUE(gated.holds(resource_dir() + "/c.svg", {9, 16}));
}

// Three bands across: the covering part of a wide picture is its middle band.
QImage bands(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    const int third = size.width() / 3;
    painter.fillRect(0, 0, third, size.height(), Qt::red);
    painter.fillRect(third, 0, size.width() - 2 * third, size.height(), Qt::green);
    painter.fillRect(size.width() - third, 0, third, size.height(), Qt::blue);
    return image;
}

TEST_F(Loader, DecodedToCoverTheViewAndCutToItsVisiblePart) {
    ASSERT_TRUE(bands({3000, 1000}).save(resource_dir() + "/wide.png"));
    ASSERT_TRUE(bands({300, 100}).save(resource_dir() + "/small_wide.png"));
    write_text(
        resource_dir(), "wide.svg",
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="100">)"
        R"(<rect width="100" height="100" fill="#ff0000"/><rect x="100" width="100" height="100" fill="#00ff00"/>)"
        R"(<rect x="200" width="100" height="100" fill="#0000ff"/></svg>)");
    struct Case {
        const char* name;
        QSize cover;
        QSize expected;
    };
    const Case cases[] = {
        {"wide.png", {90, 160}, {90, 160}},        // read at a tenth of its height, the sides cut
        {"small_wide.png", {90, 160}, {56, 100}},  // never enlarged: the visible part at its own scale
        {"wide.svg", {90, 160}, {90, 160}},        // drawn larger than its own size
        {"wide.svg", {900, 1600}, {900, 1600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = decode_picture_covering(resource_dir() + '/' + c.name, c.cover);
        ASSERT_EQ(picture.size(), c.expected);
        for (const QPoint corner : {QPoint(0, 0), QPoint(picture.width() - 1, picture.height() - 1)})
            EXPECT_EQ(picture.pixelColor(corner), QColor(Qt::green)) << corner.x();
    }
    EXPECT_TRUE(decode_picture_covering(resource_dir() + "/missing.png", {90, 160}).isNull());
    EXPECT_TRUE(decode_picture_covering(resource_dir(), {90, 160}).isNull());  // a folder
}

}  // namespace
