// The soak of play in the suite: a seeded monkey over levels 1 to 200, checked after every action,
// without views for the long run and with them for a shorter one; one seed gives one run.
#include <QCryptographicHash>
#include <QFile>

#include "soak/Monkey.h"
#include "soak/Soak.h"
#include "tests/TestSupport.h"

namespace nookery::soak {
namespace {

struct Run {
    std::int64_t actions;
    bool views;
    std::uint64_t seed;
};

// Runs the monkey; fails the test at the first broken rule. A digest of every action and of the
// board after it, for comparing runs.
QByteArray run_monkey(const Run& run) {
    auto soak = start_soak_game(run.seed, run.views);
    EXPECT_TRUE(soak) << "no data folder";
    if (!soak) return {};
    Monkey monkey(*soak->game, run.seed);
    if (const auto broken = monkey.check()) ADD_FAILURE() << "before the first action: " << broken->toStdString();
    QCryptographicHash trace(QCryptographicHash::Sha256);
    for (std::int64_t i = 0; i < run.actions; ++i) {
        if (const auto broken = monkey.step()) {
            ADD_FAILURE() << "seed " << run.seed << ": " << broken->toStdString();
            return {};
        }
        const Main& game = *soak->game;
        trace.addData(monkey.last_action().toUtf8());
        trace.addData(QByteArray::number(game.current_level) + ' ' + QByteArray::number(game.items_remaining) + ' ' +
                      QByteArray::number(game.combo_score) + ' ' + QByteArray::number(game.next_item_uid));
        for (const Column& column : game.pantry_columns)
            for (const PantryItem& item : column) trace.addData(QByteArray::number(item.uid) + ',');
        if (run.views && i % 50 == 0) testing::drain_events();
    }
    // The run must have played, not only pressed buttons that do nothing.
    EXPECT_GT(monkey.levels_completed(), run.actions / 2000) << "too few levels completed";
    QFile save(soak->game->settings.dirs.data_dir + "/" + SAVE_PATH);
    EXPECT_TRUE(save.open(QIODevice::ReadOnly));
    trace.addData(save.readAll());
    return trace.result();
}

void PrintTo(const Run& run, std::ostream* out) {
    *out << run.actions << " actions, seed " << run.seed << (run.views ? ", with views" : "");
}

class SoakRun : public ::testing::TestWithParam<Run> {};

TEST_P(SoakRun, NoActionBreaksARule) {
    const QByteArray digest = run_monkey(GetParam());
    EXPECT_FALSE(digest.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Soak, SoakRun,
                         ::testing::Values(Run{20000, false, 1}, Run{20000, false, 0x5eed}, Run{2000, true, 7}),
                         [](const auto& info) {
                             return std::string(info.param.views ? "WithViews" : "WithoutViews") + "_seed" +
                                    std::to_string(info.param.seed);
                         });

TEST(SoakSeed, OneSeedGivesOneRun) {
    const QByteArray first = run_monkey({3000, false, 42});
    const QByteArray again = run_monkey({3000, false, 42});
    const QByteArray other = run_monkey({3000, false, 43});
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.toHex(), again.toHex());
    EXPECT_NE(first.toHex(), other.toHex());
}

}  // namespace
}  // namespace nookery::soak
