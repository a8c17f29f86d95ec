// Without a credential store the token lives in memory for the run only.
#include "tests/OnlineFixture.h"

namespace nookery::testing {
namespace {

// Before the application starts: this process has no session bus, so no Secret Service.
const bool no_session_bus = [] {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    return true;
}();

class NoStoreTest : public OnlineFixture {};

TEST_F(NoStoreTest, SignedInForTheRunOnlyAndNeverHung) {
    ASSERT_TRUE(no_session_bus);
    ScriptedServer scripted;
    scripted.reply(200, R"({"ok":true})");
    Main& game = start_online(scripted.url("/api"));
    scripted.reply(200, R"({"ok":true,"token":"memory-only","user":{"email":"m@example.com","display_name":"M"}})");
    run(game, [&] { game._qb_login("m@example.com", "pw"); });
    EXPECT_EQ(game.qb_token, "memory-only");
    EXPECT_EQ(game.qb_last_status, "Connecting: packs");
    EXPECT_FALSE(data_file(QB_ACCOUNT_PATH).contains("memory-only"));
    stop_game();
    scripted.reply(200, R"({"ok":true})");
    Main& again = start_online(scripted.url("/api"));
    EXPECT_TRUE(again.qb_token.isEmpty());
    EXPECT_EQ(again.qb_email, "m@example.com");
    EXPECT_EQ(again.qb_last_status, "Connected to Quillbay (clean URL)");
}

}  // namespace
}  // namespace nookery::testing
