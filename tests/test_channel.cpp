// The request channel against the real service over HTTP(S), and against a scripted server for
// the answers the real one never gives.
#include <QDir>
#include <QFileInfo>
#include <QTcpServer>

#include "service/Routes.h"
#include "tests/OnlineFixture.h"

namespace nookery::testing {
namespace {

// Starts games against one of two kinds of server and checks what the request channel leaves
// behind: the status line, the player's message, the sign-in state, the saved account file and
// what the server received. Tests with QuillbayServer count lines in that service's log, while
// tests with a ScriptedServer choose the exact answer and inspect the requests that arrived. A
// request finishes only when events are processed, so tests either go through run() or call
// wait_idle() before they look at a result. GoogleTest builds a new fixture for each test, so
// scripted answers and received requests never carry over.
class ChannelTest : public OnlineFixture {
protected:
    // A game whose start-up health check went to the scripted server and was answered.
    Main& start_scripted() {
        // The answer has to be in place before the game starts, because starting already sends a
        // health check.
        scripted.reply(200, R"({"ok":true})");
        Main& game = start_online(scripted.url("/api"));
        // Dropping the start-up answer leaves the next request to the test's own script. The
        // start-up request itself stays in received(), so a test's first own request has index 1.
        scripted.clear_replies();
        return game;
    }
    ScriptedServer scripted;
};

TEST_F(ChannelTest, StartUpHealthCheckReachesTheRealService) {
    auto server = QuillbayServer::start();
    ASSERT_TRUE(server);
    Main& game = start_online(server->url());
    EXPECT_EQ(game.qb_last_status, "Connected to Quillbay (clean URL)");
    EXPECT_EQ(game.qb_last_http_code, 200);
    EXPECT_EQ(game.qb_last_url, server->url() + "/health");
    EXPECT_EQ(message(game), "Quillbay connected.");
    // A count of exactly one also shows that the clean URL was accepted at once, with no repeat.
    EXPECT_EQ(logged(*server, "GET /health 200"), 1);
    // The level started meanwhile: the channel never held up play.
    EXPECT_FALSE(game.pantry_columns.isEmpty());
}

// Covers two outcomes of a busy channel: a refusal with a message, and a silent skip. Nothing
// between the first call and wait_idle() processes events, so the health check is still pending at
// each attempt.
TEST_F(ChannelTest, ARequestWhileOneRunsIsRefusedAndLost) {
    auto server = QuillbayServer::start();
    ASSERT_TRUE(server);
    Main& game = start_online(server->url());
    game._qb_check_health();
    ASSERT_EQ(game.qb_pending_request, "health");
    game._qb_fetch_packs_catalog();
    EXPECT_EQ(message(game), "Server request already running: health");
    // The refused catalog request must not overwrite the status of the request that is running.
    EXPECT_EQ(game.qb_last_status, "Connecting: health");
    // A refused sign-in keeps its own status and the e-mail it was given.
    game._qb_login("busy@example.com", "pw");
    EXPECT_EQ(message(game), "Server request already running: health");
    EXPECT_EQ(game.qb_last_status, "Signing in...");
    EXPECT_EQ(game.qb_email, "busy@example.com");
    ASSERT_TRUE(wait_idle(game));
    // Gives a request that had been held back the chance to go out, so the zero counts below mean
    // lost and not merely late.
    drain_events();
    EXPECT_EQ(logged(*server, "/packs"), 0);
    EXPECT_EQ(logged(*server, "/auth/login"), 0);
    // A health check or an upload asked for while busy is skipped without a word.
    game._qb_check_health();
    // Puts a known text on screen; a refusal message from the second health check would replace
    // it.
    game._show_message("before", 2);
    game._qb_check_health();
    EXPECT_EQ(message(game), "before");
    // Lets the running check finish while the server still exists, since it is destroyed at the
    // end of the test body.
    ASSERT_TRUE(wait_idle(game));
}

TEST_F(ChannelTest, ABusyChannelRefusesSkipsOrQueuesEachRouteByItsRow) {
    Main& game = start_scripted();
    // Baseline taken after the start-up check; the test ends by proving that no row added a
    // request to it.
    const qsizetype sent = scripted.received().size();
    game.qb_download_queue = {"later"};
    game.qb_pending_request = "save_get";  // as if its answer were still on the way
    game.qb_last_status = "Connecting: save_get";
    const QString refused = QStringLiteral("Server request already running: save_get");
    // The word "refused" in message stands for the full refusal text; other values are compared as
    // they are. The rows share one queue, so their order matters: the first meadow row turns
    // {later} into {meadow, later}, the second finds meadow already there and adds nothing, and
    // the rows after it expect that queue unchanged.
    struct Case {
        const char* pending;
        const char* pack_slug;
        const char* message;
        QStringList queue;
    } cases[] = {
        {"health", "", "before", {"later"}},
        {"login", "", "refused", {"later"}},
        {"register", "", "refused", {"later"}},
        {"logout", "", "refused", {"later"}},
        {"save_get", "", "refused", {"later"}},
        {"save_post", "", "before", {"later"}},
        {"packs", "", "refused", {"later"}},
        // A download waits at the head of the queue, once, and only for a pack it may fetch.
        {"download_pack", "meadow", "before", {"meadow", "later"}},
        {"download_pack", "meadow", "before", {"meadow", "later"}},
        {"download_pack", "../outside", "before", {"meadow", "later"}},
        {"no_such_route", "", "refused", {"meadow", "later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        game._show_message("before", 2);
        // An unknown name has no route, which gives a null pointer, so the request falls back to a
        // made-up target and GET. It must still be refused like a known route.
        const QbRoute* route = qb_route(c.pending);
        game._qb_request(route ? qb_route_target(*route, c.pack_slug) : QStringLiteral("/none"),
                         route ? route->method : HttpMethod::GET, Json::object(), c.pending, c.pack_slug);
        EXPECT_EQ(message(game), QString(c.message) == "refused" ? refused : QString(c.message));
        EXPECT_EQ(game.qb_download_queue, c.queue);
        EXPECT_EQ(game.qb_pending_request, "save_get");
        EXPECT_EQ(game.qb_last_status, "Connecting: save_get");
    }
    // No answer will ever end the pretended request, so its name is cleared by hand before looking
    // for anything sent late.
    game.qb_pending_request.clear();
    drain_events();
    EXPECT_EQ(scripted.received().size(), sent);
}

TEST_F(ChannelTest, EachRouteCutsItsAnswerAtItsOwnBound) {
    Main& game = start_scripted();
    game.qb_token = "t1";
    // One byte over a JSON answer's bound: a health check is cut off, a pack download is not.
    scripted.reply_large(QB_MAX_JSON_BODY + 1, "application/zip", 'x');
    run(game, [&] { game._qb_check_health(); });
    // Cutting a reply off aborts it, and Qt reports an aborted reply as OperationCanceledError.
    EXPECT_EQ(message(game), QStringLiteral("Network error %1").arg(int(QNetworkReply::OperationCanceledError)));
    run(game, [&] { game._qb_queue_pack_download("meadow"); });
    EXPECT_EQ(game.qb_last_http_code, 200);
    // The body is all 'x' and no zip archive, so the failure comes from opening the finished file
    // and not from the channel. The file size below confirms that every byte was written.
    EXPECT_EQ(message(game), "Could not open downloaded pack.");
    EXPECT_EQ(QFileInfo(data_dir() + "/downloads/meadow.zip").size(), QB_MAX_JSON_BODY + 1);
}

// Follows the mode through its whole life: the first health check gets a 404 on the clean URL and
// is repeated as index.php?route=%2Fhealth, the choice is written to the account file, and it
// outlasts both signing out and a restart.
TEST_F(ChannelTest, CleanUrlsFailingSwitchOnceToQueryRoutesForGood) {
    auto server = QuillbayServer::start({"--query-routes-only"});
    ASSERT_TRUE(server);
    Main& game = start_online(server->url());
    EXPECT_TRUE(game.qb_use_query_routes);
    EXPECT_EQ(game.qb_last_status, "Connected to Quillbay (index.php fallback)");
    EXPECT_EQ(game.qb_last_url, server->url() + "/index.php?route=%2Fhealth");
    EXPECT_EQ(logged(*server, "health 404"), 1);
    EXPECT_EQ(logged(*server, "GET /health 200"), 1);
    // The saved flag is what lets the next run begin in query-route mode.
    EXPECT_EQ(data_json(QB_ACCOUNT_PATH).value("use_query_routes", false), true);

    // The switch repeats the same request with the same body: a sign-in goes through.
    run(game, [&] { game._qb_register("", "mode@example.com", "password1", "password1", ""); });
    EXPECT_EQ(logged(*server, "POST /auth/register 200"), 1);
    EXPECT_FALSE(game.qb_token.isEmpty());

    // Sign-out and a new run keep the mode.
    run(game, [&] { game._qb_logout(); });
    EXPECT_TRUE(game.qb_token.isEmpty());
    Main& again = start_online(server->url());
    EXPECT_TRUE(again.qb_use_query_routes);
    EXPECT_EQ(again.qb_last_url, server->url() + "/index.php?route=%2Fhealth");
    // Still the single 404 from the very first check, so the second run did not try the clean URL
    // again.
    EXPECT_EQ(logged(*server, "health 404", 2), 1);
}

TEST_F(ChannelTest, ANotFoundRepeatsTheSameRequestOnceWithItsBody) {
    Main& game = start_scripted();
    // This one scripted answer serves both sign-in attempts, so the repeat fails as well and the
    // test can show that there is no third attempt.
    scripted.reply(404, R"({"error":"no route"})");
    run(game, [&] { game._qb_login("a@example.com", "secret!"); });
    const auto requests = scripted.received();
    // Stops the test here on a wrong count, as the lines below index into the list.
    ASSERT_EQ(requests.size(), 3);  // health, login, login again
    EXPECT_EQ(requests[1].target, "/api/auth/login");
    EXPECT_EQ(requests[2].target, "/api/index.php?route=%2Fauth%2Flogin");
    // The route moves into the query string, but the body must arrive unchanged or the repeated
    // sign-in would lose its credentials.
    EXPECT_EQ(requests[2].body, requests[1].body);
    EXPECT_EQ(requests[2].header("Content-Type"), "application/json");
    // In query-route mode a 404 with a JSON body is a plain failure.
    EXPECT_EQ(game.qb_last_status, "HTTP 404: no route");
    EXPECT_EQ(message(game), "HTTP 404: no route");
}

// Whatever the HTTP code, a body that is not a JSON object first causes the switch to query routes
// and, when the repeat is no better, a bad-response status. Each case has its own server and
// starts again in clean-URL mode.
TEST_F(ChannelTest, AnswersThatAreNoJsonObject) {
    struct Case {
        const char* name;
        ScriptedServer::Behaviour answer;
    } cases[] = {
        {"HTML 500", ScriptedServer::answer(500, "<html><body>Oops</body></html>", "text/html")},
        {"non-JSON 200", ScriptedServer::answer(200, "hello", "text/plain")},
        {"empty 200", ScriptedServer::answer(200, "", "")},
        {"JSON list", ScriptedServer::answer(200, "[1,2]")},
        {"401 without JSON", ScriptedServer::answer(401, "denied", "text/plain")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        server.reply(200, R"({"ok":true})");
        Main& game = start_online(server.url("/api"));
        game.qb_token = "kept";
        server.clear_replies();
        // Gives the same answer for every path, so the clean URL and its query-route repeat both
        // get the bad body.
        server.reply_with_path_router([&](const ScriptedServer::Received&) { return c.answer; });
        run(game, [&] { game._qb_check_health(); });
        // Clean-URL mode switches and asks again; in query-route mode the answer is bad.
        ASSERT_EQ(server.received().size(), 3);
        EXPECT_TRUE(game.qb_use_query_routes);
        EXPECT_TRUE(server.received()[2].target.startsWith("/api/index.php?route=%2Fhealth"));
        EXPECT_TRUE(game.qb_last_status.startsWith(
            QStringLiteral("Bad server response: HTTP %1 — ").arg(game.qb_last_http_code)))
            << game.qb_last_status.toStdString();
        EXPECT_EQ(message(game), "Bad server response. Open Account for details.");
        // A token survives even a 401 here, because only a 401 with a JSON object signs the player
        // out.
        EXPECT_EQ(game.qb_token, "kept");
        // The game has to stop before the server of this pass is destroyed. The account file goes
        // too, since it would carry query-route mode into the next case, which would then send two
        // requests instead of three.
        stop_game();
        QFile::remove(data_dir() + "/" + QB_ACCOUNT_PATH);
    }
}

TEST_F(ChannelTest, UnauthorisedSignsOutForbiddenDoesNot) {
    Main& game = start_scripted();
    game.qb_token = "t1";
    game.qb_email = "p@example.com";
    scripted.reply(403, R"({"ok":false,"error":"Not for you"})");
    run(game, [&] { game._qb_check_health(); });
    EXPECT_EQ(game.qb_last_status, "HTTP 403: Not for you");
    EXPECT_EQ(message(game), "HTTP 403: Not for you");
    EXPECT_EQ(game.qb_token, "t1");
    EXPECT_EQ(scripted.received().last().header("Authorization"), "Bearer t1");

    // Without an error text the status falls back to a fixed wording for the code.
    scripted.reply(403, R"({"ok":false})");
    run(game, [&] { game._qb_check_health(); });
    EXPECT_EQ(game.qb_last_status, "HTTP 403: Authentication required");

    scripted.reply(401, R"({"ok":false,"error":"Expired"})");
    run(game, [&] { game._qb_check_health(); });
    EXPECT_TRUE(game.qb_token.isEmpty());
    EXPECT_TRUE(game.qb_email.isEmpty());
    EXPECT_EQ(game.qb_last_status, "Logged out; local mode");
    EXPECT_EQ(message(game), "Logged out; local mode");
    EXPECT_DOUBLE_EQ(game.message_timer, 2.3);
}

// An error member makes even a 200 a failure unless ok is true, while ok false without an error is
// accepted at 200. A 502 fails by its code alone. All three bodies are JSON objects and none comes
// with a 404, so the channel stays on clean URLs.
TEST_F(ChannelTest, ErrorWithoutTrueOkIsAFailureOkFalseAloneIsNot) {
    Main& game = start_scripted();
    scripted.reply(200, R"({"error":"Maintenance"})");
    run(game, [&] { game._qb_check_health(); });
    EXPECT_EQ(game.qb_last_status, "HTTP 200: Maintenance");
    scripted.reply(200, R"({"ok":false})");
    run(game, [&] { game._qb_check_health(); });
    EXPECT_EQ(game.qb_last_status, "Connected to Quillbay (clean URL)");
    scripted.reply(502, R"({"ok":false})");
    run(game, [&] { game._qb_check_health(); });
    EXPECT_EQ(game.qb_last_status, "HTTP 502: Server error");
    EXPECT_FALSE(game.qb_use_query_routes);
}

TEST_F(ChannelTest, HostileBodiesGiveAReadingOrAFailureNeverACrash) {
    Main& game = start_scripted();
    // 100000 nested lists would exhaust the stack of a parser or printer that recurses once per
    // level.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    // Depth alone does not spoil an answer: as an extra member it is ignored, as the error value
    // it still counts as a failure, and as the whole body it is bad for being a list. The bytes FF
    // and FE never occur in valid UTF-8, and both numbers lie outside the 64-bit integer range.
    struct Case {
        const char* name;
        QByteArray body;
        const char* status;  // how the status line begins
    } cases[] = {
        {"deep member", "{\"ok\":true,\"a\":" + deep + "}", "Connected to Quillbay"},
        {"deep error", "{\"error\":" + deep + "}", "HTTP 200: "},
        {"deep list", deep, "Bad server response: HTTP 200"},
        {"not UTF-8", "{\"ok\":true,\"x\":\"\xff\xfe\"}", "Bad server response: HTTP 200"},
        {"huge numbers", R"({"ok":true,"n":123456789012345678901234567890,"m":-99999999999999999999999})",
         "Connected to Quillbay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game.qb_use_query_routes = true;  // no switch: every body is read
        scripted.reply(200, c.body);
        run(game, [&] { game._qb_check_health(); });
        EXPECT_TRUE(game.qb_last_status.startsWith(c.status)) << game.qb_last_status.toStdString();
        // toUcs4 counts code points, so a character stored as a surrogate pair counts once.
        EXPECT_LE(game.qb_last_response_excerpt.toUcs4().size(), 223);
    }
}

TEST_F(ChannelTest, AnAnswerReachingAControllerWithoutItsClientIsHandled) {
    // Handlers run on what they are given, also before the client was set up.
    Main& game = make_game();
    // The handler takes from this name which request the answer belongs to, so it is set as if a
    // sign-in had been sent.
    game.qb_pending_request = "login";
    game._on_qb_request_completed({}, 200, {}, R"({"ok":true,"token":"t","user":{"email":"e@example.com"}})");
    EXPECT_EQ(game.qb_token, "t");
    EXPECT_EQ(game.qb_email, "e@example.com");
    EXPECT_EQ(message(game), "Quillbay client is not ready.");  // the catalog that follows cannot start
    EXPECT_TRUE(data_json(QB_ACCOUNT_PATH).is_object());
}

TEST_F(ChannelTest, TransportFailuresOnLoopback) {
    Main& game = start_scripted();
    // Shortened so that the body that never ends runs into the timeout quickly.
    game.qb_timeout_ms = 1500;
    struct Case {
        const char* name;
        std::function<void()> script;
        QString wording;
    } cases[] = {
        {"closed without answer", [&] { scripted.reply_close_without_answer(); }, "No response from server"},
        {"never ending body", [&] { scripted.reply_never_ending(); }, "Request timed out"},
        {"body over the bound", [&] { scripted.reply_large(QB_MAX_JSON_BODY + 1); },
         QStringLiteral("Network error %1").arg(int(QNetworkReply::OperationCanceledError))},
        {"redirect to another origin",
         [&] {
             // The expected error is the redirect rule's own and not a failed connection, which
             // shows that the channel turns the target down for its different origin.
             scripted.reply(302, "", "", {{"Location", "http://localhost:1/elsewhere"}});
         },
         QStringLiteral("Network error %1").arg(int(QNetworkReply::InsecureRedirectError))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's script, so that only the new one can answer.
        scripted.clear_replies();
        c.script();
        run(game, [&] { game._qb_check_health(); });
        // The status line adds the full URL to the wording, while the message shown in play has
        // the wording alone.
        EXPECT_EQ(game.qb_last_status, c.wording + ". URL: " + scripted.url("/api/health"));
        EXPECT_EQ(message(game), c.wording);
        // A failed transfer says nothing about which URL style the server supports, so it must not
        // cause the switch.
        EXPECT_FALSE(game.qb_use_query_routes);
    }
}

TEST_F(ChannelTest, UnreachableServicesShowTheirWordingAndPlayOn) {
    // Listening briefly makes the system pick a free port; once closed, nothing listens there and
    // a connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    // The .invalid top-level domain is reserved and never resolves. The last two addresses fail
    // before any connection, one for a scheme that is not supported and one for having none.
    struct Case {
        QString base;
        QString status;
    } cases[] = {
        {QStringLiteral("http://127.0.0.1:%1/api").arg(port), "Cannot connect to server"},
        {QStringLiteral("http://no-such-host.invalid/api"), "DNS lookup failed"},
        {QStringLiteral("ftp://127.0.0.1/api"),
         QStringLiteral("Request failed to start: %1").arg(int(QNetworkReply::ProtocolUnknownError))},
        {QStringLiteral("not a url"),
         QStringLiteral("Request failed to start: %1").arg(int(QNetworkReply::ProtocolUnknownError))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        Main& game = start_online(c.base);
        EXPECT_TRUE(game.qb_last_status.startsWith(c.status)) << game.qb_last_status.toStdString();
        // Whatever the start-up check ran into, the first level must still be loaded and filled.
        EXPECT_EQ(game.current_level, 1);
        EXPECT_FALSE(game.pantry_columns.isEmpty());
    }
}

TEST_F(ChannelTest, HttpsWithTheServiceCertificateNamedInCaFile) {
    // Must outlive both starts, because the directory and the certificate in it are deleted with
    // this object.
    QTemporaryDir certs;
    QString key;
    const QString cert = make_test_certificate(certs.path(), &key);
    ASSERT_FALSE(cert.isEmpty());
    auto server = QuillbayServer::start({"--tls-cert", cert, "--tls-key", key});
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->url().startsWith("https://"));
    // Without the certificate the handshake fails; with it the service answers.
    Main& untrusted = start_online(server->url());
    EXPECT_EQ(untrusted.qb_last_status, "SSL/TLS handshake failed. URL: " + server->url() + "/health");
    // Both runs use the same server and differ only in ca_file, so the changed result is due to
    // that setting.
    Main& trusted = start_online(server->url(), [&](MainSettings& s) { s.ca_file = cert; });
    EXPECT_EQ(trusted.qb_last_status, "Connected to Quillbay (clean URL)");
}

}  // namespace
}  // namespace nookery::testing
