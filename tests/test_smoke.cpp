#include "tests/TestSupport.h"
using namespace nookery::testing;
TEST_F(GameFixture, StartsLevelOne) {
    auto& game = start_game();
    EXPECT_EQ(game.current_level, 1);
    EXPECT_EQ(game._count_pantry_items(), 24);
}
