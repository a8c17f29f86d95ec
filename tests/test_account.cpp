// The account session and the cloud save against the real service, with the credential store of
// a real keyring (the test command runs the suite inside a session with an unlocked one).
#include <QDir>
#include <QRegularExpression>

#include "service/Credentials.h"
#include "tests/OnlineFixture.h"

namespace nookery::testing {
namespace {

// Each test gets a running service. From there registered() gives a game that is signed in and
// linked to its account, while stored_token() looks past the game into the keyring.
class AccountTest : public PacklessServiceFixture {
protected:
    // The base set-up has to run first. Starting the server here means that server->url() can be
    // used from the first line of a test.
    void SetUp() override {
        PacklessServiceFixture::SetUp();
        start_server();
    }
    // The token the credential store holds for this fixture's games.
    QString stored_token() {
        // This is a separate store object under the same service name and slug, so it shows what
        // reached the keyring and not what the game holds in memory. The game writes in the
        // background, so callers wait for its store to be idle first.
        CredentialStore store(settings().credential_service, QB_APP_SLUG);
        QString token;
        store.read(&token, 5000);
        return token;
    }
    // The display name is left empty, which makes the service choose one. The check is an EXPECT
    // because a fatal assertion cannot be used in a function that returns a value. The reference
    // is good until the game is stopped or replaced.
    Main& registered(const QString& email = "ann.lee-smith@example.com") {
        Main& game = start_online(server->url());
        run(game, [&] { game._qb_register("", email, "password1", "password1", "2000-01-02"); });
        EXPECT_FALSE(game.qb_token.isEmpty()) << game.qb_last_status.toStdString();
        return game;
    }
};

TEST_F(AccountTest, InputRulesRefuseBeforeAnyRequest) {
    Main& game = start_online(server->url());
    const int before = logged(*server, "/auth/");
    // The inputs sit at the edges of the rules. Two spaces count as no e-mail, "pass123" is one
    // character short of eight, and "password " differs from "password" by its last space, so
    // passwords are compared untrimmed.
    struct Case {
        std::function<void()> press;
        const char* message;
        double seconds;
    } cases[] = {
        {[&] { game._qb_login("  ", "pw"); }, "Enter email and password.", 1.6},
        {[&] { game._qb_login("a@example.com", ""); }, "Enter email and password.", 1.6},
        {[&] { game._qb_register("", " ", "password1", "password1", ""); },
         "Use an email and an 8+ character password.", 2.0},
        {[&] { game._qb_register("", "a@example.com", "pass123", "pass123", ""); },
         "Use an email and an 8+ character password.", 2.0},
        {[&] { game._qb_register("", "a@example.com", "password", "password ", ""); }, "Passwords do not match.", 2.0},
        {[&] { game._qb_download_cloud_save(); }, "Log in first to load cloud save.", 1.8},
    };
    for (const Case& c : cases) {
        c.press();
        EXPECT_EQ(message(game), c.message);
        EXPECT_DOUBLE_EQ(game.message_timer, c.seconds) << c.message;
        EXPECT_TRUE(game.qb_pending_request.isEmpty());
    }
    // None of the refused calls may leave its address behind, although some of them were given a
    // well-formed one.
    EXPECT_TRUE(game.qb_email.isEmpty());
    // Save Now without a token does nothing at all.
    game._qb_save_now();
    EXPECT_TRUE(game.qb_pending_request.isEmpty());
    // Eight characters pass, and the e-mail is kept before any answer.
    game._qb_register("", " b@example.com ", "password", "password", "");
    EXPECT_EQ(game.qb_pending_request, "register");
    EXPECT_EQ(game.qb_email, "b@example.com");
    ASSERT_TRUE(wait_idle(game));
    drain_events();
    // Exactly one request beyond the starting count is the accepted registration, so the six
    // refusals sent nothing.
    EXPECT_EQ(logged(*server, "/auth/", before + 1), before + 1);
}

TEST_F(AccountTest, RegistrationSignsInStoresTheTokenAndLinksTheDevice) {
    Main& game = registered();
    // The part before the @ is "ann.lee-smith", and its dot and hyphen both become underscores.
    EXPECT_EQ(game.qb_display_name, "ann_lee_smith");  // the username, made from the e-mail
    EXPECT_EQ(game.qb_email, "ann.lee-smith@example.com");
    // The catalog follows the sign-in at once.
    EXPECT_EQ(logged(*server, "GET /packs 200"), 1);

    const Json account = data_json(QB_ACCOUNT_PATH);
    ASSERT_TRUE(account.is_object());
    std::vector<std::string> keys;
    for (const auto& [key, value] : account.items()) keys.push_back(key);
    // Comparing the complete list of keys also shows that the file has no token member. The raw
    // search below covers the token turning up inside another value.
    EXPECT_EQ(keys, (std::vector<std::string>{"display_name", "email", "saved_at", "use_query_routes"}));
    EXPECT_EQ(account["email"], "ann.lee-smith@example.com");
    EXPECT_FALSE(data_file(QB_ACCOUNT_PATH).contains(game.qb_token.toUtf8()));
    EXPECT_TRUE(data_file(QB_ACCOUNT_PATH).contains("\n\t\"display_name\": \"ann_lee_smith\""));
    // The token is written to the keyring in the background, and reading before the store is idle
    // could find the old state.
    game.qb_credentials->wait_idle(5000);
    EXPECT_EQ(stored_token(), game.qb_token);
    // The link file holds just the address of the account this device's progress belongs to.
    // Automatic uploads depend on it.
    EXPECT_EQ(data_file(QB_LINK_PATH), "ann.lee-smith@example.com");

    // The excerpt of the sign-in answer never shows the token.
    game.qb_last_response_excerpt.clear();
    game._qb_login("ann.lee-smith@example.com", "password1");
    // Waiting for the catalog request stops at the moment the sign-in answer has been handled.
    // Waiting until idle would let the catalog's answer replace the excerpt that is checked next.
    ASSERT_TRUE(wait_until([&] { return game.qb_pending_request == "packs"; }));
    EXPECT_FALSE(game.qb_last_response_excerpt.contains(game.qb_token));
    EXPECT_TRUE(game.qb_last_response_excerpt.contains(R"("token":"***")"))
        << game.qb_last_response_excerpt.toStdString();
}

TEST_F(AccountTest, TheTokenSurvivesARestartAndTheFirstWriteDoesNotUpload) {
    // The token is copied out because stop_game() ends the game that holds it.
    const QString token = registered().qb_token;
    stop_game();
    // The number of line breaks is also the index of the first new line after a split. With 3
    // complete lines logged, mid(3) starts at the fourth.
    const int lines_before = server->log().count('\n');
    // Start-up with a token asks for the catalog first; the first level's write finds it running.
    MainSettings config = settings();
    config.api_base = server->url();
    // The game is built by hand so that the token can be checked directly after _start_up(),
    // before any events run.
    game_ = std::make_unique<Main>(config);
    Main& game = *game_;
    game._start_up();
    EXPECT_EQ(game.qb_token, token);
    drain_events();
    EXPECT_FALSE(game.pantry_columns.isEmpty());  // the first level started
    ASSERT_TRUE(wait_idle(game));
    // Had the first write uploaded, the catalog would have been refused behind it.
    logged(*server, "GET /packs", 2);
    const QStringList lines = server->log().split('\n').mid(lines_before);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains("GET /packs 200")) << lines.join('\n').toStdString();
    // Idle and linked, the next write uploads.
    game._on_restart_pressed();
    // Restarting the level writes the progress, and on a linked device with no request running
    // that write starts the upload within the same call.
    EXPECT_EQ(game.qb_pending_request, "save_post");
    ASSERT_TRUE(wait_idle(game));
    EXPECT_EQ(game.qb_last_status, "Cloud save updated");
}

TEST_F(AccountTest, AnUnlinkedDeviceUploadsOnlyWhenAsked) {
    registered("second@example.com");
    stop_game();
    // A fresh computer: the same account signs in, but its progress is not the cloud's.
    QFile::remove(data_dir() + "/" + QB_LINK_PATH);
    // Only the two files go, while the keyring entry is not touched. The empty token below
    // therefore shows that a start without the account file is a signed-out one.
    QFile::remove(data_dir() + "/" + QB_ACCOUNT_PATH);
    Main& game = start_online(server->url());
    ASSERT_TRUE(game.qb_token.isEmpty());
    run(game, [&] { game._qb_login("second@example.com", "password1"); });
    ASSERT_FALSE(game.qb_token.isEmpty());
    const int uploads = logged(*server, "POST /save", 0);
    game._on_next_pressed();
    game._on_restart_pressed();
    // Both presses write progress locally. With no link file, neither may start a request even
    // though the game is signed in.
    EXPECT_TRUE(game.qb_pending_request.isEmpty());
    drain_events();
    EXPECT_EQ(logged(*server, "POST /save", uploads + 1), uploads);

    // Saving by hand is the player's consent: it uploads and writes the link file. The restart
    // further down then uploads by itself, which the same press did not do before.
    run(game, [&] { game._qb_save_now(); });
    EXPECT_EQ(game.qb_last_status, "Cloud save updated");
    EXPECT_EQ(data_file(QB_LINK_PATH), "second@example.com");
    game._on_restart_pressed();
    EXPECT_EQ(game.qb_pending_request, "save_post");
    ASSERT_TRUE(wait_idle(game));
}

TEST_F(AccountTest, CloudSaveRoundTripThroughSaveNowAndLoadSave) {
    Main& game = registered();
    // The highest level is set before the level starts, so the progress written by that start
    // already carries 9.
    game.highest_level = 9;
    game._start_level(6);
    // A request that is still running would get in the way of the one Save Now is about to make.
    ASSERT_TRUE(wait_idle(game));  // the level start's own upload
    game.completed_level_ids = {QStringLiteral("1"), QStringLiteral("5")};
    game.saved_gallery_paths = {QStringLiteral("res://image_packs/default/a.png")};
    run(game, [&] { game._qb_save_now(); });
    EXPECT_EQ(game.qb_last_status, "Cloud save updated");
    EXPECT_EQ(message(game), "Cloud save updated");

    // Progress changed in memory only; the cloud copy still says level 6.
    game.completed_level_ids.clear();
    game.saved_gallery_paths.clear();
    // Each value now differs from the cloud copy, so whatever matches afterwards must have come
    // from the download.
    game.current_level = 2;
    game.highest_level = 2;
    game._qb_download_cloud_save();
    EXPECT_EQ(game.qb_pending_request, "save_get");
    // Applying it writes the progress, which uploads at once, then starts the loaded level.
    ASSERT_TRUE(wait_until([&] { return game.qb_pending_request == "save_post"; }));
    // The upload that follows the download is still pending here. The loaded values are in place
    // before it ends.
    EXPECT_EQ(game.current_level, 6);
    EXPECT_EQ(game.highest_level, 9);
    EXPECT_EQ(game.completed_level_ids, (QVariantList{QStringLiteral("1"), QStringLiteral("5")}));
    EXPECT_EQ(game.saved_gallery_paths, QStringList{"res://image_packs/default/a.png"});
    EXPECT_EQ(message(game), "Cloud save loaded.");
    // Level 6 is not among the completed ids 1 and 5, so it opens as a level still to be played.
    EXPECT_FALSE(game.level_completed);
    ASSERT_TRUE(wait_idle(game));
    // The file is read once everything is idle. The ids must still be strings there, just as they
    // were held before the upload.
    const Json file = data_json(SAVE_PATH);
    EXPECT_EQ(file["current_level"], 6);
    EXPECT_EQ(file["highest_level"], 9);
    EXPECT_EQ(file["completed_level_ids"], Json::parse(R"(["1","5"])"));
}

TEST_F(AccountTest, SignOutEndsTheSessionOnTheService) {
    Main& game = registered();
    // Signing out clears the member, so the token is kept here to be tried again afterwards.
    const QString token = game.qb_token;
    run(game, [&] { game._qb_logout(); });
    EXPECT_EQ(message(game), "Logged out.");
    EXPECT_EQ(game.qb_last_status, "Logged out; local mode");
    EXPECT_TRUE(game.qb_token.isEmpty());
    EXPECT_TRUE(game.qb_email.isEmpty());
    game.qb_credentials->wait_idle(5000);
    EXPECT_TRUE(stored_token().isEmpty());
    // The old token is refused with 401 and a JSON body: the account is cleared again.
    game.qb_token = token;
    // Putting the token and address back by hand makes the game believe it is signed in. Only the
    // service's answer can then show that the session has ended.
    game.qb_email = "ann.lee-smith@example.com";
    run(game, [&] { game._qb_download_cloud_save(); });
    EXPECT_EQ(game.qb_last_http_code, 401);
    EXPECT_TRUE(game.qb_token.isEmpty());
    EXPECT_EQ(message(game), "Logged out; local mode");
}

TEST_F(AccountTest, AnOldAccountFileWithItsTokenMovesTheTokenToTheStore) {
    // This older form keeps the token in the file itself. The game has to accept it from there
    // once, then hold it in the credential store instead.
    write_text(data_dir(), QB_ACCOUNT_PATH,
               R"({"display_name":"Old","email":"old@example.com","token":"legacy-token","use_query_routes":false})");
    ScriptedServer scripted;
    scripted.reply(200, R"({"ok":true,"packs":[]})");
    Main& game = start_online(scripted.url("/api"));
    EXPECT_EQ(game.qb_token, "legacy-token");
    EXPECT_EQ(game.qb_display_name, "Old");
    // Having a token makes start-up ask for the catalog, and nothing else is sent. The base
    // address ends in /api, so the target is that path followed by the route and the app's slug.
    ASSERT_EQ(scripted.received().size(), 1);
    EXPECT_EQ(scripted.received()[0].target, "/api/packs?app=nookery");
    EXPECT_EQ(scripted.received()[0].header("Authorization"), "Bearer legacy-token");
    // Saving the account is the step that completes the move: the file is rewritten without its
    // token member and the store receives the token.
    game._save_qb_account();
    EXPECT_FALSE(data_file(QB_ACCOUNT_PATH).contains("legacy-token"));
    EXPECT_FALSE(data_json(QB_ACCOUNT_PATH).contains("token"));
    game.qb_credentials->wait_idle(5000);
    EXPECT_EQ(stored_token(), "legacy-token");
    stop_game();
    // The file no longer has the token, so this start can get it only from the store.
    EXPECT_EQ(start_online(scripted.url("/api")).qb_token, "legacy-token");
}

TEST_F(AccountTest, AStoreThatCouldNotBeReadIsNeverWrittenBlind) {
    {
        // The store is filled from a scope of its own, so this object is gone before the game
        // opens the same entry.
        CredentialStore store(settings().credential_service, QB_APP_SLUG);
        store.claim();
        store.store("precious");
        ASSERT_TRUE(store.wait_idle(5000));
    }
    // The account file has an address but no token, as after a normal save. The token would have
    // to come from the store.
    write_text(data_dir(), QB_ACCOUNT_PATH, R"({"email":"p@example.com"})");
    ScriptedServer scripted;
    scripted.reply(200, R"({"ok":true})");
    // The wait for the store runs out at once: the run plays on signed out.
    Main& game = start_online(scripted.url("/api"), [](MainSettings& s) { s.credential_read_ms = 0; });
    EXPECT_TRUE(game.qb_token.isEmpty());
    scripted.reply(401, R"({"ok":false})");
    // The 401 clears the account in memory. As the game never learned what the store holds, that
    // must not erase the entry.
    run(game, [&] { game._qb_check_health(); });
    EXPECT_EQ(game.qb_last_status, "Logged out; local mode");
    scripted.reply(404, R"({"ok":false})");
    // The 404 switches the route form, which is one of the settings kept with the account. This
    // change must leave the unread token alone too.
    run(game, [&] { game._qb_check_health(); });
    EXPECT_TRUE(game.qb_use_query_routes);
    game.qb_credentials->wait_idle(5000);
    EXPECT_EQ(stored_token(), "precious");
    // A sign-in brings a new token, and that one is stored.
    scripted.reply(200, R"({"ok":true,"token":"fresh","user":{"email":"p@example.com"}})");
    run(game, [&] { game._qb_login("p@example.com", "pw"); });
    game.qb_credentials->wait_idle(5000);
    EXPECT_EQ(stored_token(), "fresh");
}

TEST_F(AccountTest, CloudSavesOfEveryShapeApplyWithoutClamping) {
    ScriptedServer scripted;
    scripted.reply(200, R"({"ok":true})");
    Main& game = start_online(scripted.url("/api"));
    game.qb_token = "t";
    game.qb_email = "c@example.com";
    // One id is held at the start so that the null list in the last case can be seen to empty it.
    game.saved_active_pack_ids = {QStringLiteral("night-kitchen")};
    // In the first row "level" stands in for the missing current level and the highest level
    // follows to 5. In the second, current_level 3 wins over level 8, and a highest level of 2
    // stays although it is lower. In the third, the text "4" is read as a number and the completed
    // ids are those of the second row, so the order of the rows matters.
    struct Case {
        const char* save;
        std::int64_t level, highest;
        QVariantList completed;
    } cases[] = {
        {R"({"level":5})", 5, 5, {}},
        {R"({"current_level":3,"level":8,"highest_level":2,"completed_level_ids":[1,2.0,"2",0]})",
         3,
         2,
         {qlonglong(1), 2.0, QStringLiteral("2"), qlonglong(0)}},
        // Members it lacks stay as they were.
        {R"({"current_level":"4","active_pack_ids":null})",
         4,
         4,
         {qlonglong(1), 2.0, QStringLiteral("2"), qlonglong(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save);
        scripted.reply(200, QByteArray(R"({"ok":true,"save":)") + c.save + "}");
        run(game, [&] { game._qb_download_cloud_save(); });
        EXPECT_EQ(game.current_level, c.level);
        EXPECT_EQ(game.highest_level, c.highest);
        EXPECT_EQ(game.completed_level_ids, c.completed);
    }
    EXPECT_TRUE(game.saved_active_pack_ids.isEmpty());
    // The completed list holds mixed types: 1 as an integer, 2 as a fraction and as text. The
    // lookup has to find a level in these forms.
    EXPECT_TRUE(game._is_level_completed(1));
    EXPECT_TRUE(game._is_level_completed(2));

    // A missing save, a null and an array all count as no save. The level stays at 4 from the last
    // case, and the status keeps the text it got when the request started.
    for (const char* none : {R"({"ok":true})", R"({"ok":true,"save":null})", R"({"ok":true,"save":[1]})"}) {
        scripted.reply(200, none);
        run(game, [&] { game._qb_download_cloud_save(); });
        EXPECT_EQ(message(game), "No cloud save yet.") << none;
        EXPECT_EQ(game.current_level, 4);
        EXPECT_EQ(game.qb_last_status, "Connecting: save_get");
    }
}

TEST_F(AccountTest, TheUploadBodyIsTheCompactCloudFormByteForByte) {
    // Recorded as it goes out: the body of "save_post", compact, keys sorted, the completed
    // entries exactly as held, and the level twice.
    write_picture(resource_dir(), "image_packs/default/a.png");
    // The folder name starter_b turns up as the pack id "starter-b" in the expected body.
    write_picture(resource_dir(), "image_packs/starter_b/b.png");
    ScriptedServer scripted;
    scripted.reply(200, R"({"ok":true})");
    Main& game = start_online(scripted.url("/api"));
    game.qb_token = "t";
    game.qb_email = "c@example.com";
    game.current_level = 6;
    game.highest_level = 9;
    game.level_penalty = 0;
    game.best_streak = 5;
    // The streak and the combo score are given values that must not appear in the body, while
    // level_penalty does appear even at 0.
    game.combo_score = 40;
    // Text, integers, a zero, a fraction and a leading zero must each go out in the form they are
    // held: "1", 2, 0, 2.0 and "07".
    game.completed_level_ids = {QString("1"), qlonglong(2), qlonglong(0), 2.0, QString("07")};
    // This path tests the escaping. The quotes and the backslash are escaped, while the accented
    // letter, the emoji and the slashes go out unchanged as UTF-8.
    game.discovered_image_paths = {QString::fromUtf8("res://caf\u00e9/\"q\" \\ \U0001F34E.png")};
    game.saved_gallery_paths = {"res://g.png", "res://g.png"};
    // The time is taken before and after the upload, because the exact second cannot be known.
    // Stamps of this fixed-width form sort as text in the order of time.
    const QString before = qb_local_timestamp();
    run(game, [&] { game._qb_upload_cloud_save(); });
    const QString after = qb_local_timestamp();
    const ScriptedServer::Received sent = scripted.received().last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/api/save");

    const QRegularExpression stamp(R"re("updated_at":"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")re");
    const QRegularExpressionMatch found = stamp.match(QString::fromUtf8(sent.body));
    ASSERT_TRUE(found.hasMatch()) << sent.body.toStdString();
    const QString updated_at = found.captured(1);
    EXPECT_GE(updated_at, before);
    EXPECT_LE(updated_at, after);
    // The stamp, already checked against its range, is put back into the expected text so that the
    // whole body can be compared. The line with the path is an ordinary literal because a raw one
    // would not read the \x escapes.
    const QByteArray expected =
        R"({"app_slug":"nookery","save":{"active_pack_ids":["default","starter-b"],)"
        R"("completed_level_ids":["1",2,0,2.0,"07"],"current_level":6,)"
        "\"discovered_image_paths\":[\"res://caf\xc3\xa9/\\\"q\\\" \\\\ \xf0\x9f\x8d\x8e.png\"],"
        R"("highest_level":9,"level":6,"level_penalty":0,)"
        R"("saved_gallery_paths":["res://g.png","res://g.png"],"updated_at":")" +
        updated_at.toUtf8() + R"("}})";
    EXPECT_EQ(sent.body, expected);
}

TEST_F(AccountTest, TheUploadAfterClearingALevelHoldsTheNewHighestLevel) {
    // Signed in and linked, clearing a level uploads once the highest level is raised: the cloud
    // copy must open the next level on another device.
    Main& game = registered("clear@example.com");
    // An unlinked device would not upload by itself, so the link is a precondition for the rest of
    // the test.
    ASSERT_EQ(data_file(QB_LINK_PATH), "clear@example.com");
    ASSERT_EQ(game.highest_level, 1);
    const int uploads = logged(*server, "POST /save", 0);
    clear_level(game);
    ASSERT_TRUE(game.level_completed);
    EXPECT_EQ(game.qb_pending_request, "save_post") << "the completion's save uploads";
    ASSERT_TRUE(wait_idle(game));
    EXPECT_EQ(game.qb_last_status, "Cloud save updated");
    EXPECT_EQ(logged(*server, "POST /save", uploads + 1), uploads + 1);

    // What the service keeps is what the next device gets.
    game.highest_level = 1;
    // With the highest level lowered to 1 and the list emptied, the 2 and the completed "1" can
    // come only from the service.
    game.completed_level_ids.clear();
    game._qb_download_cloud_save();
    ASSERT_TRUE(wait_until([&] { return message(game) == "Cloud save loaded."; }));
    EXPECT_EQ(game.highest_level, 2);
    EXPECT_EQ(game.current_level, 1);
    EXPECT_EQ(game.completed_level_ids, QVariantList{QStringLiteral("1")});
    // The loaded save is written locally and uploaded again, so that last request is allowed to
    // finish before the test ends.
    ASSERT_TRUE(wait_idle(game));
}

TEST_F(AccountTest, DeviceIdIsMadeOnceAndReadTrimmed) {
    Main& game = start_online(server->url());
    EXPECT_TRUE(QRegularExpression("^nookery-\\d+-\\d+$").match(game.qb_device_id).hasMatch())
        << game.qb_device_id.toStdString();
    EXPECT_EQ(data_file(QB_DEVICE_PATH), game.qb_device_id.toUtf8());
    // The id is copied because the next start_online() replaces the game it was read from.
    const QString first = game.qb_device_id;
    EXPECT_EQ(start_online(server->url()).qb_device_id, first);
    // The line break at the end must not become part of the id, and an existing id must win over
    // making a new one.
    write_text(data_dir(), QB_DEVICE_PATH, "nookery-1-2\n");
    EXPECT_EQ(start_online(server->url()).qb_device_id, "nookery-1-2");
}

}  // namespace
}  // namespace nookery::testing
