// SIGTERM ends the game: through its event loop, closing the window as the player would, and when
// the main thread is held up and cannot answer, all the same within a bound. Each case runs a real
// game in a process of its own: this binary again, as the child test below.
#include <csignal>
#include <thread>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/QuitSignals.h"
#include "tests/TestSupport.h"

namespace nookery::testing {
namespace {

const char* const CHILD_MODE = "NOOKERY_QUIT_TEST_MODE";
const char* const CHILD_DATA = "NOOKERY_QUIT_TEST_DATA";

// The game of one case: installs the handlers as the program does, starts, says so, then either
// runs its event loop or holds its main thread for good.
TEST(QuitSignalsChild, Game) {
    const QByteArray mode = qgetenv(CHILD_MODE);
    if (mode.isEmpty()) GTEST_SKIP() << "runs only as the child of the cases below";
    end_on_termination_signals();
    close_windows_on_termination_signals();
    MainSettings settings;
    settings.dirs.data_dir = QString::fromLocal8Bit(qgetenv(CHILD_DATA));
    settings.dirs.resource_dir = settings.dirs.data_dir;
    Main game(settings);
    game._load_progress();
    game._build_ui();
    game._finish_startup();
    std::printf("game ready\n");
    std::fflush(stdout);
    if (mode == "stuck") {
        // As a main thread stuck in a layout or a blocking read: it never returns to the loop.
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    QCoreApplication::exec();
    std::printf("loop ended\n");
    std::fflush(stdout);
}

struct QuitCase {
    const char* name;
    const char* mode;
    // How the process ends: by the signal itself, or through its loop with exit code 0.
    bool killed_by_signal;
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class QuitSignalsTest : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitSignalsTest, SigtermEndsTheGame) {
    const QuitCase& c = GetParam();
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(CHILD_MODE, c.mode);
    environment.insert(CHILD_DATA, data.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=QuitSignalsChild.Game"});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray output;
    while (!output.contains("game ready\n") && child.waitForReadyRead(60000)) output += child.readAllStandardOutput();
    ASSERT_TRUE(output.contains("game ready\n")) << output.toStdString() << child.readAllStandardError().toStdString();

    ::kill(pid_t(child.processId()), SIGTERM);
    // A bound far above the grace the game gives its loop; only a game that never ends reaches it.
    const int bound_ms = int(QUIT_GRACE_SECONDS) * 1000 + 30000;
    const bool ended = child.waitForFinished(bound_ms);
    if (!ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the game was still running " << bound_ms << " ms after SIGTERM";
    output += child.readAllStandardOutput();
    if (c.killed_by_signal) {
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(child.exitCode(), SIGTERM) << "ended by another signal";
    } else {
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
    EXPECT_EQ(output.contains("loop ended\n"), !c.killed_by_signal) << output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Games, QuitSignalsTest,
                         ::testing::Values(QuitCase{"LoopAnswers", "loop", false},
                                           QuitCase{"MainThreadStuck", "stuck", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nookery::testing
