// make soak: a long seeded run of play without views; prints its speed, and the first broken
// rule with the action that broke it.
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QCommandLineParser>

#include "soak/Monkey.h"
#include "soak/Soak.h"

using namespace nookery;

// Returns 0 after a full run, 1 when the game cannot be set up or a rule breaks, and 2 for
// rejected numbers.
int main(int argc, char** argv) {
    // A platform chosen by the caller is kept; the default must be set before QApplication, which
    // reads it while being constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.addHelpOption();
    options.addOption({QStringLiteral("actions"), QStringLiteral("How many actions."), QStringLiteral("n"),
                       QStringLiteral("1000000")});
    options.addOption(
        {QStringLiteral("seed"), QStringLiteral("The run's seed."), QStringLiteral("seed"), QStringLiteral("1")});
    options.addOption({QStringLiteral("views"), QStringLiteral("Build the views too.")});
    // Ends the program itself on --help or an unknown option.
    options.process(app);
    bool ok = false;
    const qint64 actions = options.value(QStringLiteral("actions")).toLongLong(&ok);
    const quint64 seed = options.value(QStringLiteral("seed")).toULongLong(&ok);
    if (!ok || actions < 0) {
        std::fprintf(stderr, "nookery-soak: --actions and --seed take numbers\n");
        return 2;
    }

    auto soak = soak::start_soak_game(seed, options.isSet(QStringLiteral("views")));
    if (!soak) {
        std::fprintf(stderr, "nookery-soak: no data folder\n");
        return 1;
    }
    // The monkey keeps a reference to the game, so soak must outlive it. Its own generator takes
    // the same seed as the process-wide one.
    soak::Monkey monkey(*soak->game, seed);
    // Start-up is left out of the measured time.
    const auto started = std::chrono::steady_clock::now();
    for (qint64 i = 0; i < actions; ++i) {
        if (const auto broken = monkey.step()) {
            std::fprintf(stderr, "nookery-soak: seed %llu: %s\n", static_cast<unsigned long long>(seed),
                         broken->toUtf8().constData());
            return 1;
        }
        // No event loop runs here, so objects given to deleteLater would pile up over a long run;
        // they are freed after actions 0, 64, 128 and so on.
        if (i % 64 == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A run too short for the clock to measure reports a rate of 0 rather than dividing by zero.
    std::printf("%lld actions, seed %llu: %.1f s, %.0f actions per second, %lld levels completed, no broken rule\n",
                static_cast<long long>(actions), static_cast<unsigned long long>(seed), seconds,
                seconds > 0 ? actions / seconds : 0.0, static_cast<long long>(monkey.levels_completed()));
    return 0;
}
