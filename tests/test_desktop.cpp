// The game on the desktop: the remembered window, and one copy per save.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/stat.h>

#include "platform/Desktop.h"
#include "platform/GameView.h"
#include "platform/InstanceLock.h"
#include "platform/WindowState.h"
#include "tests/TestSupport.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// Exercises how the game remembers its window between runs, how it sizes and places a first
// window, and how one folder admits one running copy. The window tests write a state file, read it
// back and hand it to restore_window() on a GameView that has not been shown; the lock tests build
// InstanceLock objects on the same folder and compare the states they report. The fixture gives
// each test its own temporary folder, reached through path(). A lock test needs AppNamedAsBinary
// in place before its first lock and until its last one, because a lock's owner is recognised by
// name.
class DesktopTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the test framework skip the test's body, so no test goes on
    // to write files without its folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // The framework builds a new fixture object for each test, and this member deletes its folder
    // when that object goes, so no state file or lock passes from one test to the next.
    QTemporaryDir dir_;
};

// QLockFile asks whether the lock's process still runs under the application's name; the game's
// name is its binary's, so the tests take their binary's name for the time of a test.
class AppNamedAsBinary {
public:
    // The old name is copied in the initializer list, before the body replaces it; the destructor
    // puts that copy back even when an ASSERT leaves the test early.
    AppNamedAsBinary() : saved_(QCoreApplication::applicationName()) {
        QCoreApplication::setApplicationName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }
    ~AppNamedAsBinary() { QCoreApplication::setApplicationName(saved_); }

private:
    QString saved_;
};

// The pid of a process that has ended.
qint64 ended_pid() {
    QProcess process;
    process.start(QStringLiteral("true"));
    process.waitForStarted();
    // The pid has to be read while QProcess still counts the process as started: after
    // waitForFinished() it reports 0. A process that did not start gives 0 as well, which the
    // caller refuses with its check that the pid is above 0.
    const qint64 pid = process.processId();
    // Waiting here makes sure the process has ended before its pid is handed out as that of a dead
    // one.
    process.waitForFinished();
    return pid;
}

}  // namespace

TEST_F(DesktopTest, WindowStateRoundTripsAndLeavesTheSettingsFileAlone) {
    // Neither "state" nor "nookery" exists yet in the temporary folder, so the first write also
    // has to create the folders on the way.
    const QString file = path("state/nookery/window.ini");
    // The negative x is deliberate: a window may stand partly left of the origin, and the reader
    // must accept that. The second state differs in each field, so a value left over from the
    // first write would show.
    const WindowState state{QRect(-40, 25, 400, 700), true};
    ASSERT_TRUE(write_window_state(file, state));
    EXPECT_EQ(read_window_state(file), state);
    const WindowState moved{QRect(10, 20, 300, 500), false};
    ASSERT_TRUE(write_window_state(file, moved));
    EXPECT_EQ(read_window_state(file), moved);
    // Two writes must leave exactly one file behind, with no temporary or lock file beside it.
    EXPECT_EQ(QDir(path("state/nookery")).entryList(QDir::Files), QStringList{"window.ini"});
}

TEST_F(DesktopTest, StatePathFollowsXdgStateHomeAndIgnoresARelativeOne) {
    // Kept for the last line of the test. If the variable was not set, this is null and the
    // variable stays unset, as the third case leaves it.
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", "/somewhere/state");
    EXPECT_EQ(window_state_path(), "/somewhere/state/nookery/window.ini");
    // A relative value is treated like a missing one: both lead to .local/state under the home
    // folder, not to a path that depends on the working directory.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(window_state_path(), QDir::homePath() + "/.local/state/nookery/window.ini");
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(window_state_path(), QDir::homePath() + "/.local/state/nookery/window.ini");
    if (!saved.isNull()) qputenv("XDG_STATE_HOME", saved);
}

TEST_F(DesktopTest, HostileStateFilesGiveNoState) {
    struct Case {
        const char* what;
        QByteArray content;
    };
    // Most of the INI cases spoil one thing in a state that is otherwise complete: x=1, y=2, 300 x
    // 500, not full screen. The two large x values fail for different reasons:
    // 99999999999999999999 does not fit in 64 bits, while 2000000 is an ordinary int and is
    // refused only because its value is out of range.
    const Case cases[] = {
        {"empty", ""},
        {"not an INI file", "\x89PNG\r\n\x1a\n\0\0\0garbage"},
        {"a key missing", "[window]\nx=1\ny=2\nwidth=300\nfull_screen=false\n"},
        {"words for numbers", "[window]\nx=left\ny=2\nwidth=300\nheight=500\nfull_screen=false\n"},
        {"a fraction", "[window]\nx=1.5\ny=2\nwidth=300\nheight=500\nfull_screen=false\n"},
        {"a zero width", "[window]\nx=1\ny=2\nwidth=0\nheight=500\nfull_screen=false\n"},
        {"a negative height", "[window]\nx=1\ny=2\nwidth=300\nheight=-500\nfull_screen=false\n"},
        {"a huge number", "[window]\nx=99999999999999999999\ny=2\nwidth=300\nheight=500\nfull_screen=false\n"},
        {"far off any screen", "[window]\nx=2000000\ny=2\nwidth=300\nheight=500\nfull_screen=false\n"},
        {"full screen neither true nor false", "[window]\nx=1\ny=2\nwidth=300\nheight=500\nfull_screen=2\n"},
        {"another group", "[other]\nx=1\ny=2\nwidth=300\nheight=500\nfull_screen=false\n"},
    };
    for (const Case& c : cases) {
        write_text(dir_.path(), "window.ini", c.content);
        EXPECT_EQ(read_window_state(path("window.ini")), std::nullopt) << c.what;
    }
    // The file begins with a complete state and is then padded with 100 * 1024 = 102400 bytes, so
    // its size is what sets it apart from a good file.
    write_text(dir_.path(), "big.ini",
               "[window]\nx=1\ny=2\nwidth=300\nheight=500\nfull_screen=false\n" + QByteArray(100 * 1024, '#'));
    EXPECT_EQ(read_window_state(path("big.ini")), std::nullopt) << "oversized";
    EXPECT_EQ(read_window_state(path("missing.ini")), std::nullopt);
    // A folder under the state file's name must read as no state too.
    QDir().mkpath(path("folder.ini"));
    EXPECT_EQ(read_window_state(path("folder.ini")), std::nullopt);
    // This has to be an ASSERT: without the pipe the next check would look at a missing file,
    // which also gives no state, and would pass without testing anything.
    ASSERT_EQ(mkfifo(path("fifo.ini").toLocal8Bit().constData(), 0600), 0);
    EXPECT_EQ(read_window_state(path("fifo.ini")), std::nullopt) << "a pipe, which would block a reader";
    // Written over a pipe, the state replaces it instead of waiting for a reader.
    EXPECT_TRUE(write_window_state(path("fifo.ini"), WindowState{QRect(0, 0, 300, 500), false}));
    // Reading a state back shows that the pipe has given way to an ordinary file.
    EXPECT_TRUE(read_window_state(path("fifo.ini")));
}

TEST_F(DesktopTest, AWindowFitsOnlyWhollyOnOneScreenAndNotBelowItsMinimum) {
    // The second screen begins at x = 1920, where the first ends, and the third covers x = 3200 to
    // 3399. The third is only 300 high, lower than the minimum height of 320, which brings in the
    // special rule for small screens.
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024), QRect(3200, 0, 200, 300)};
    const QSize minimum(180, 320);
    struct Case {
        const char* what;
        QRect geometry;
        bool fits;
    };
    // Worked through: 1700 + 540 = 2240 passes the first screen's edge at 1920, so that window
    // straddles two screens; 1030 is more than the second screen's 1024 lines; x = 3500 lies right
    // of all three. On the 200 x 300 screen the minimum shrinks to what the screen can hold, 180 x
    // 300, so a width of 200 fits and 150 does not.
    const Case cases[] = {
        {"on the first screen", QRect(100, 50, 540, 960), true},
        {"filling the second screen", QRect(1920, 0, 1280, 1024), true},
        {"across both screens", QRect(1700, 50, 540, 960), false},
        {"taller than the second screen", QRect(2000, 0, 540, 1030), false},
        {"on a screen that is gone", QRect(3500, 50, 540, 960), false},
        {"smaller than the window may be", QRect(100, 50, 100, 200), false},
        {"the smallest window", QRect(100, 50, 180, 320), true},
        {"filling a screen lower than the minimum", QRect(3200, 0, 200, 300), true},
        {"narrower than the minimum on that low screen", QRect(3200, 0, 150, 300), false},
    };
    for (const Case& c : cases) EXPECT_EQ(window_fits(c.geometry, screens, minimum), c.fits) << c.what;
    EXPECT_FALSE(window_fits(QRect(0, 0, 300, 500), {}, minimum)) << "no screen";
}

TEST_F(DesktopTest, RestoringGivesTheWindowItsPlaceWhenItFitsElseTheFirstRunSize) {
    // Positions are taken relative to the real available area, so the test holds on whatever
    // screen it runs, panels included.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QString file = path("window.ini");
    const QRect kept(area.x() + 10, area.y() + 20, 200, 340);

    ASSERT_TRUE(write_window_state(file, WindowState{kept, false}));
    const QSize minimum(180, 320);
    GameView fits(nullptr);
    // This stands for the first-run size. It differs from the kept 200 x 340, so it shows whether
    // restore_window() changed the window or left it as it was.
    fits.resize(250, 400);
    restore_window(fits, file, minimum);
    EXPECT_EQ(fits.geometry(), kept);
    EXPECT_FALSE(fits.windowState() & Qt::WindowFullScreen);

    ASSERT_TRUE(write_window_state(file, WindowState{kept, true}));
    GameView full(nullptr);
    restore_window(full, file, minimum);
    EXPECT_TRUE(full.windowState() & Qt::WindowFullScreen);

    // right() is the last column inside the area, so a window 200 wide that starts 50 columns
    // before it ends 149 columns outside. The state is refused as a whole: its full-screen flag is
    // dropped along with its place.
    ASSERT_TRUE(write_window_state(file, WindowState{QRect(area.right() - 50, area.y(), 200, 340), true}));
    GameView off_screen(nullptr);
    off_screen.resize(250, 400);
    restore_window(off_screen, file, minimum);
    EXPECT_EQ(off_screen.size(), QSize(250, 400));
    EXPECT_FALSE(off_screen.windowState() & Qt::WindowFullScreen);

    // Closing the window keeps where it stood, and its normal size while full screen.
    GameView shown(nullptr);
    shown.setGeometry(kept);
    shown.show();
    remember_window(shown, file);
    // Compared with the window's own geometry and not with kept, since the window system may have
    // placed the shown window somewhere else.
    EXPECT_EQ(read_window_state(file), (WindowState{shown.geometry(), false}));
    shown.showFullScreen();
    // The switch to full screen arrives through events, so they have to run before the window is
    // remembered.
    drain_events();
    remember_window(shown, file);
    const auto state = read_window_state(file);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->full_screen);
    // Only the size is compared. It must be the normal 200 x 340 and not the screen's size, so
    // that leaving full screen in a later run has a size to return to.
    EXPECT_EQ(state->geometry.size(), kept.size());
}

TEST_F(DesktopTest, TheWindowsSizeHintsFollowTheScreensAvailableArea) {
    struct Case {
        const char* what;
        QRect available;
        QSize minimum, first_size;
        QPoint first_place;
    };
    // The expected numbers follow from the available height less 40, with a width of 9/16 of that.
    // For 1920 x 1080 this is 1040 high, 1040 * 9 / 16 = 585 wide, and x = (1920 - 585) / 2 = 667,
    // rounded down. At 500 x 1400 that width would be 765, so the width is held to 500, the height
    // becomes 888 and y = (1400 - 40 - 888) / 2 = 236. At 360 x 640 the minimum wins over the
    // smaller result.
    const Case cases[] = {
        {"a 200 x 300 screen: the window fills it", {0, 0, 200, 300}, {200, 300}, {200, 300}, {0, 0}},
        {"a screen of the legible minimum", {0, 0, 360, 640}, {360, 640}, {360, 640}, {0, 0}},
        {"1920 x 1080 with no panel", {0, 0, 1920, 1080}, {360, 640}, {585, 1040}, {667, 0}},
        {"1920 x 1080 below a 32 px top bar", {0, 32, 1920, 1048}, {360, 640}, {567, 1008}, {676, 32}},
        {"1920 x 1000", {0, 0, 1920, 1000}, {360, 640}, {540, 960}, {690, 0}},
        {"a 1366 x 768 laptop with a panel", {0, 0, 1366, 740}, {360, 640}, {394, 700}, {486, 0}},
        {"a 1440-line screen right of another", {1920, 0, 2560, 1440}, {360, 640}, {788, 1400}, {2806, 0}},
        {"800 x 1440, narrow for its height", {0, 0, 800, 1440}, {360, 640}, {788, 1400}, {6, 0}},
        {"500 x 1400: the width decides", {0, 0, 500, 1400}, {360, 640}, {500, 888}, {0, 236}},
        {"a portrait 1080 x 1920", {0, 0, 1080, 1920}, {360, 640}, {1058, 1880}, {11, 0}},
        {"a 4K screen", {0, 0, 3840, 2160}, {360, 640}, {1193, 2120}, {1323, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GameView::minimum_size(c.available.size()), c.minimum);
        EXPECT_EQ(GameView::initial_size(c.available.size()), c.first_size);
        EXPECT_EQ(GameView::initial_position(c.available, c.first_size), c.first_place);
        // Whatever the screen: the first window lies wholly on it and is no smaller than allowed.
        const QRect first(c.first_place, c.first_size);
        EXPECT_TRUE(c.available.contains(first));
        // The full legible minimum can be passed even for the 200 x 300 screen, because
        // window_fits() lowers it to the size of the screen.
        EXPECT_TRUE(window_fits(first, {c.available}, GameView::LEGIBLE_MINIMUM));

        GameView view(nullptr);
        view.open_on(c.available);
        EXPECT_EQ(view.minimumSize(), c.minimum);
        EXPECT_EQ(view.size(), c.first_size);
        EXPECT_EQ(view.pos(), c.first_place);
    }

    // Shown, the window takes the minimum of the screen it is on.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    GameView shown(nullptr);
    // The window is opened as though its screen had only 200 x 300 pixels, so the minimum it
    // starts with is too small for a larger real screen and has to be worked out again once it is
    // shown.
    shown.open_on(QRect(area.topLeft(), QSize(200, 300)));
    ASSERT_EQ(shown.minimumSize(), QSize(200, 300));
    shown.show();
    drain_events();
    EXPECT_EQ(shown.minimumSize(), GameView::LEGIBLE_MINIMUM.boundedTo(area.size()));
}

TEST_F(DesktopTest, ASecondCopyIsRefusedWhileTheFirstHoldsTheLock) {
    AppNamedAsBinary name;
    // Held by pointer so that reset() can release the lock in the middle of the test, as the end
    // of the first copy would.
    auto first = std::make_unique<InstanceLock>(dir_.path());
    ASSERT_EQ(first->state(), InstanceLock::State::Held);
    EXPECT_TRUE(QFileInfo(path(INSTANCE_LOCK_NAME)).isFile());
    {
        // The inner scope ends this object before the file is looked at again, so the check after
        // it covers the destructor of a refused copy as well as its constructor.
        const InstanceLock second(dir_.path());
        EXPECT_EQ(second.state(), InstanceLock::State::HeldElsewhere);
    }
    EXPECT_TRUE(QFileInfo(path(INSTANCE_LOCK_NAME)).isFile()) << "the refused copy leaves the lock alone";
    first.reset();
    EXPECT_FALSE(QFileInfo(path(INSTANCE_LOCK_NAME)).exists());
    const InstanceLock after(dir_.path());
    EXPECT_EQ(after.state(), InstanceLock::State::Held);
}

TEST_F(DesktopTest, AStaleLockOfACrashedRunIsTakenOver) {
    AppNamedAsBinary name;
    // A lock as a run leaves it when it crashes: in the lock file's own format, naming a
    // process that has ended.
    QByteArray content;
    {
        // A real lock is taken under another name just to copy its text. The file must be read
        // inside this scope, since releasing the lock removes it.
        QLockFile probe(path("probe.lock"));
        ASSERT_TRUE(probe.tryLock(0));
        QFile file(path("probe.lock"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        content = file.readAll();
    }
    const qint64 dead = ended_pid();
    ASSERT_GT(dead, 0);
    const QByteArray own = QByteArray::number(QCoreApplication::applicationPid());
    // The next step swaps only the leading pid, so the test first makes sure that the file does
    // begin with this process's pid and a line break.
    ASSERT_TRUE(content.startsWith(own + '\n'));
    // If this process were 4242 and the ended one 4250, "4242\n..." would become "4250\n...". The
    // remaining lines still match this run, which leaves the dead pid as the reason to call the
    // lock stale.
    write_text(dir_.path(), INSTANCE_LOCK_NAME, QByteArray::number(dead) + content.mid(own.size()));

    const InstanceLock lock(dir_.path());
    EXPECT_EQ(lock.state(), InstanceLock::State::Held);
    QFile taken(path(INSTANCE_LOCK_NAME));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    // The file must name this process now: the old lock was replaced, not merely ignored.
    EXPECT_TRUE(taken.readAll().startsWith(own + '\n'));
}

TEST_F(DesktopTest, AnUnreadableLockIsTakenOverOnceNoRunCanStillBeWritingIt) {
    AppNamedAsBinary name;
    write_text(dir_.path(), INSTANCE_LOCK_NAME, "not a lock");
    // The temporary lock object is gone at the end of the statement, and being refused it leaves
    // the unreadable file in place for the second half of the test.
    EXPECT_EQ(InstanceLock(dir_.path()).state(), InstanceLock::State::HeldElsewhere) << "fresh: maybe being written";
    QFile file(path(INSTANCE_LOCK_NAME));
    // ReadWrite keeps the content, where WriteOnly would empty the file. Only the age is meant to
    // change: 60 seconds back is old enough to count as abandoned.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(InstanceLock(dir_.path()).state(), InstanceLock::State::Held);
}

TEST_F(DesktopTest, ALockThatCannotBeMadeLetsTheGamePlay) {
    AppNamedAsBinary name;
    // The folder does not exist, so no lock file can be created. That is reported as its own state
    // and not as HeldElsewhere, so it cannot be mistaken for a second copy.
    EXPECT_EQ(InstanceLock(path("no/such/folder")).state(), InstanceLock::State::Unprotected);
}

// The window icon comes from the drawn PNG files: those beside an installed binary first, else the
// source tree's, every size the desktop asks for and no scalable rendering.
TEST_F(DesktopTest, TheWindowIconIsMadeOfTheDrawnPngFiles) {
    // The binary's folder is usr/games while the icons lie in usr/share, so the lookup has to go
    // from the binary's folder to its sibling.
    const QString installed = path("usr/games");
    ASSERT_TRUE(QDir().mkpath(installed));
    for (const int size : {16, 48}) {
        const QString folder = path(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps").arg(size));
        ASSERT_TRUE(QDir().mkpath(folder));
        QImage image(size, size, QImage::Format_ARGB32);
        // A plain red square cannot be confused with the drawn icon, so one pixel is enough to
        // tell which file was loaded.
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(folder + '/' + APP_ID + ".png"));
    }
    const QIcon beside = app_icon(installed);
    EXPECT_EQ(beside.availableSizes(), (QList<QSize>{{16, 16}, {48, 48}}));
    EXPECT_EQ(beside.pixmap(48, 48).toImage().pixelColor(10, 10), QColor(Qt::red)) << "not the installed file";

    // This folder was never created and has no icons near it, which forces the fallback to the
    // source tree; there the list of sizes must match APP_ICON_SIZES in order, with nothing added.
    const QIcon source = app_icon(path("nowhere"));
    QList<QSize> sizes;
    for (const int size : APP_ICON_SIZES) sizes.append({size, size});
    EXPECT_EQ(source.availableSizes(), sizes);
}
