// The frame loop runs only while the game has timed work, and time spent stopped belongs to no
// frame: a message shown after a long idle spell lasts its whole time.
#include <QElapsedTimer>

#include "platform/FrameLoop.h"
#include "tests/TestSupport.h"
#include "ui/Widgets.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

constexpr qint64 MS = 1000 * 1000;

// A clock the test moves by hand, and a wait for the loop's next tick on the real event loop.
class FramesTest : public GameFixture {
protected:
    qint64 now_ns = 0;
    std::function<qint64()> clock() {
        return [this] { return now_ns; };
    }
    // Moves the clock by ms and lets one tick run; false when none came within a second.
    static bool next_tick(FrameLoop& loop, int& ticks, qint64& clock_ns, qint64 ms) {
        clock_ns += ms * MS;
        const int before = ticks;
        QElapsedTimer waited;
        waited.start();
        while (ticks == before && loop.running() && waited.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return ticks > before;
    }
};

}  // namespace

TEST_F(FramesTest, TheLoopStopsWhenTheTickWantsNoMoreAndCountsFromItsRestart) {
    QList<double> deltas;
    int ticks = 0;
    bool more = true;
    FrameLoop loop(
        [&](double delta) {
            deltas.append(delta);
            ++ticks;
            return more;
        },
        clock());
    loop.start();
    ASSERT_TRUE(next_tick(loop, ticks, now_ns, 16));
    EXPECT_NEAR(deltas.last(), 0.016, 1e-9);
    more = false;
    ASSERT_TRUE(next_tick(loop, ticks, now_ns, 20));
    EXPECT_FALSE(loop.running());
    EXPECT_FALSE(next_tick(loop, ticks, now_ns, 16)) << "a stopped loop ticked";

    now_ns += 10'000 * MS;  // ten seconds with nothing to do
    more = true;
    loop.start();
    loop.start();  // starting a running loop changes nothing
    ASSERT_TRUE(next_tick(loop, ticks, now_ns, 16));
    EXPECT_NEAR(deltas.last(), 0.016, 1e-9) << "the idle spell was counted as one frame";
}

TEST_F(FramesTest, AMessageAfterALongIdleSpellLastsItsFullTime) {
    Main& game = make_game();
    int ticks = 0;
    FrameLoop frames(
        [&](double delta) {
            ++ticks;
            game._tick(delta);
            return game._wants_frames();
        },
        clock());
    game.frames_wanted = [&] { frames.start(); };

    game._show_message("first", 0.5);
    ASSERT_TRUE(frames.running());
    for (int i = 0; i < 40 && frames.running(); ++i) next_tick(frames, ticks, now_ns, 16);
    EXPECT_TRUE(game.message_label->isHidden());
    EXPECT_FALSE(frames.running()) << "the loop kept running with nothing timed";

    now_ns += 10'000 * MS;
    game._show_message("after a while", 1.0);
    ASSERT_TRUE(frames.running());
    double shown = 0;
    while (frames.running() && shown < 2.0) {
        ASSERT_TRUE(next_tick(frames, ticks, now_ns, 16));
        if (!game.message_label->isHidden()) shown += 0.016;
    }
    EXPECT_NEAR(shown, 1.0, 0.05) << "the message did not last its time";

    game._show_message("stays", 0);  // an untimed message needs no frames
    EXPECT_FALSE(frames.running());
}
