// Hostile visitors against the real quillbay-server: each attack small and
// quick (short deadlines injected on the command line), and after each the
// service still answers everyone else.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "test_support.h"

namespace qbtest {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "correct horse 42";

class AttackTest : public ::testing::Test {
protected:
    void start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{
            "--port", "0", "--data", (dir_.path() / "data").string(), "--packs", sample_packs().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        server_ = ServerProcess::start(args, dir_.path(), error);
        ASSERT_TRUE(server_) << error;
    }

    void TearDown() override {
        if (server_) {
            EXPECT_EQ(server_->stop(SIGTERM), 0) << "log:\n" << server_->log();
        }
    }

    Api api() const { return Api(server_->url(), UrlForm::Clean); }
    std::string path(const std::string& route) const { return server_->base_path() + route; }

    // One request on a fresh connection, answered or not.
    Answer raw(const std::string& bytes, int timeout_ms = 10000) const {
        RawConnection connection(server_->url());
        connection.send(bytes);
        return connection.read_answer(timeout_ms);
    }

    void expect_still_serving() const {
        const Answer health = api().get("/health");
        EXPECT_EQ(health.status, 200) << "the service no longer answers; log:\n" << server_->log();
    }

    TempDir dir_;
    std::unique_ptr<ServerProcess> server_;
};

void expect_json_refusal(const Answer& answer, int status) {
    ASSERT_TRUE(answer.transport_ok) << "no answer at all";
    EXPECT_EQ(answer.status, status) << answer.body;
    ASSERT_TRUE(answer.json.is_object()) << "not a JSON object: " << answer.body;
    EXPECT_EQ(answer.json.value("ok", true), false);
    EXPECT_TRUE(answer.json.contains("error") && answer.json["error"].is_string()) << answer.body;
}

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string chunked(const std::string& body, std::size_t chunk) {
    std::string out;
    char size[32];
    for (std::size_t at = 0; at < body.size(); at += chunk) {
        const std::string piece = body.substr(at, chunk);
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// ---- Bodies ----------------------------------------------------------------

TEST_F(AttackTest, DeeplyNestedBodiesAreRefusedAndHarmNothing) {
    start();
    const std::string token = api().register_account("deep@example.com", kPassword, "");
    const std::string deep_save = R"({"app_slug":"nookery","save":{"x":)" + nested(70000) + "}}";
    expect_json_refusal(api().send("POST", "/save", deep_save, token), 400);
    expect_json_refusal(api().send("POST", "/auth/login", "{\"email\":" + nested(5000) + "}", ""), 400);
    // Just inside the bound is taken; the game's own saves are two levels deep.
    const std::string fine = R"({"app_slug":"nookery","save":{"x":)" + nested(20) + "}}";
    EXPECT_EQ(api().send("POST", "/save", fine, token).status, 200);
    EXPECT_EQ(api().get("/save?app_slug=nookery", token).json["save"]["x"], json::parse(nested(20)));
    expect_still_serving();
}

struct ChunkedCase {
    const char* why;
    const char* route;
    std::size_t size;
    int status;
};

TEST_F(AttackTest, ChunkedBodiesMeetTheirRoutesLimit) {
    start();
    const std::string token = api().register_account("chunks@example.com", kPassword, "");
    const std::vector<ChunkedCase> cases = {
        {"a save within 16 MiB", "/save", 2 * 1024 * 1024, 200},
        {"a save of 20 MB", "/save", 20 * 1000 * 1000, 413},
        {"a sign-in of 200 KB", "/auth/login", 200 * 1000, 413},
        {"a sign-in just over 16 KiB", "/auth/login", 16 * 1024 + 1, 413},
    };
    std::size_t kept_blob = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string prefix = std::string(c.route) == "/save" ? R"({"app_slug":"nookery","save":{"blob":")"
                                                                   : R"({"email":"chunks@example.com","password":")";
        const std::string body = prefix + std::string(c.size - prefix.size() - 3, 'x') + "\"}}";
        if (c.status == 200) kept_blob = c.size - prefix.size() - 3;
        const std::string request = raw_request(
            "POST", path(c.route),
            "Authorization: Bearer " + token + "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n",
            chunked(body, 64 * 1024));
        const Answer answer = raw(request);
        if (c.status == 200) {
            EXPECT_EQ(answer.status, 200) << answer.body;
        } else {
            expect_json_refusal(answer, c.status);
        }
    }
    EXPECT_EQ(api().get("/save?app_slug=nookery", token).json["save"]["blob"].get<std::string>().size(), kept_blob);
    expect_still_serving();
}

TEST_F(AttackTest, FramingTricksAreRefused) {
    start();
    const std::string body = R"({"email":"a@example.com","password":"x"})";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    struct Case {
        const char* why;
        std::string headers;
        int status;
    };
    const std::vector<Case> cases = {
        {"two equal lengths", "Content-Type: application/json\r\n" + length + length, 400},
        {"a listed length",
         "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + ", " +
             std::to_string(body.size()) + "\r\n",
         400},
        {"length and chunked", "Content-Type: application/json\r\n" + length + "Transfer-Encoding: chunked\r\n", 400},
        {"a body as text/plain", "Content-Type: text/plain\r\n" + length, 415},
        {"a body as a form", "Content-Type: application/x-www-form-urlencoded\r\n" + length, 415},
        {"a body without a type", length, 415},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        expect_json_refusal(raw(raw_request("POST", path("/auth/login"), c.headers, body)), c.status);
    }
    // The JSON type with a charset is the game's own.
    const Answer typed = raw(
        raw_request("POST", path("/auth/login"), "Content-Type: application/json; charset=utf-8\r\n" + length, body));
    expect_json_refusal(typed, 401);
    expect_json_refusal(raw("GARBAGE\r\n\r\n"), 400);
    expect_json_refusal(raw("GET /x HTTP/1.1\r\nHost: a\r\nBad Header Line\r\n\r\n"), 400);
    expect_still_serving();
}

TEST_F(AttackTest, RangeNeverCutsAJsonAnswer) {
    start();
    const Answer whole = api().get("/packs?app=nookery");
    ASSERT_EQ(whole.status, 200);
    const Answer ranged = raw(raw_request("GET", path("/packs?app=nookery"), "Range: bytes=0-9\r\n"));
    EXPECT_EQ(ranged.status, 200);
    EXPECT_EQ(ranged.body, whole.body);
}

// ---- Bodies before they are read ---------------------------------------------

// The header block of a POST whose body is still to come.
std::string body_head(const std::string& path, const std::string& token, std::size_t length) {
    std::string headers = "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) + "\r\n";
    if (!token.empty()) headers += "Authorization: Bearer " + token + "\r\n";
    return raw_request("POST", path, headers);
}

std::string save_body(std::size_t length) {
    const std::string prefix = R"({"app_slug":"nookery","save":{"blob":")";
    return prefix + std::string(length - prefix.size() - 3, 'x') + "\"}}";
}

TEST_F(AttackTest, ATokenThatDoesNotCheckIs401BeforeAnyOfTheBody) {
    start();
    const std::string ended = api().register_account("ended@example.com", kPassword, "");
    ASSERT_EQ(api().send("POST", "/auth/logout", "{}", ended).status, 200);
    struct Case {
        const char* why;
        const char* route;
        std::string token;
        std::size_t length;
    };
    const std::vector<Case> cases = {
        {"no token, a save of nearly 16 MiB", "/save", "", 16 * 1024 * 1024 - 1024},
        {"a token never issued", "/save", std::string(64, 'a'), 8 * 1024 * 1024},
        {"not a token's shape", "/save", "x", 8 * 1024 * 1024},
        {"a session that ended", "/save", ended, 8 * 1024 * 1024},
        {"signing out of a session that ended", "/auth/logout", ended, 16 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        RawConnection connection(server_->url());
        ASSERT_TRUE(connection.send(body_head(path(c.route), c.token, c.length)));
        // Not a byte of the body yet, and the answer is here.
        const Answer answer = connection.read_answer(3000);
        expect_json_refusal(answer, 401);
        EXPECT_NE(answer.content_type.find("Connection: close"), std::string::npos) << answer.content_type;
    }
    // A session that checks waits for its body, as ever.
    const std::string token = api().register_account("kept@example.com", kPassword, "");
    RawConnection kept(server_->url());
    const std::string body = save_body(2 * 1024 * 1024);
    ASSERT_TRUE(kept.send(body_head(path("/save"), token, body.size())));
    EXPECT_EQ(kept.read_answer(300).status, 0) << "answered before its body came";
    ASSERT_TRUE(kept.send(body));
    EXPECT_EQ(kept.read_answer().status, 200);
    expect_still_serving();
}

TEST_F(AttackTest, ABodyRefusedBeforeItCameIsReadAwayWithinBoundsThenTheConnectionCloses) {
    start();
    struct Case {
        const char* why;
        std::size_t sent_after;  // bytes the stranger sends after the answer came
        bool all_taken;          // the service reads all of them before it closes
    };
    const std::vector<Case> cases = {
        {"sends the rest of its body", 16 * 1024 * 1024 - 1024, true},
        {"sends nothing more", 0, true},
        {"sends without end", 200 * 1024 * 1024, false},
    };
    const std::string chunk(1024 * 1024, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        RawConnection connection(server_->url());
        ASSERT_TRUE(connection.send(body_head(path("/save"), "", 16 * 1024 * 1024 - 1024)));
        expect_json_refusal(connection.read_answer(3000), 401);
        std::size_t sent = 0;
        while (sent < c.sent_after && connection.send(chunk.substr(0, std::min(chunk.size(), c.sent_after - sent))))
            sent += std::min(chunk.size(), c.sent_after - sent);
        EXPECT_EQ(sent == c.sent_after, c.all_taken) << sent << " bytes were taken";
        EXPECT_TRUE(connection.closed_within(6000)) << "the connection was kept";
    }
    expect_still_serving();
}

TEST_F(AttackTest, BodiesBeyondTheBudgetWaitForRoomAndOtherwiseAnswer503) {
    // 1 MiB at eight times each body's size: 128 KiB of bodies at once.
    start({"--body-budget-mib", "1", "--read-timeout-ms", "1000"});
    const std::string token = api().register_account("budget@example.com", kPassword, "");
    const std::string held_body = save_body(10 * 1000);
    const std::string large_body = save_body(130 * 1000);  // room for it only when nothing else is in flight
    struct Case {
        const char* why;
        bool holders_keep_coming;  // else the one in flight comes whole while the other waits
        int status;
    };
    const std::vector<Case> cases = {
        {"room comes while it waits", false, 200},
        {"no room in time", true, 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Saves whose bodies stop short: each holds some room until its time is up.
        std::vector<std::unique_ptr<RawConnection>> holders;
        const auto hold = [&] {
            holders.push_back(std::make_unique<RawConnection>(server_->url()));
            holders.back()->send(body_head(path("/save"), token, held_body.size()) + held_body.substr(0, 1000));
        };
        hold();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        RawConnection waiting(server_->url());
        ASSERT_TRUE(waiting.send(body_head(path("/save"), token, large_body.size()) + large_body));
        // Small bodies and requests without one go on meanwhile.
        const Answer small = api().post("/auth/login", {{"email", "budget@example.com"}, {"password", "wrong!"}});
        EXPECT_EQ(small.status, 401) << small.body;
        expect_still_serving();
        if (c.holders_keep_coming) {
            for (int i = 0; i < 8; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                hold();
            }
        } else {
            ASSERT_TRUE(holders.front()->send(held_body.substr(1000)));
            EXPECT_EQ(holders.front()->read_answer().status, 200);
        }
        const Answer answer = waiting.read_answer(5000);
        if (c.status == 200) {
            EXPECT_EQ(answer.status, 200) << answer.body;
        } else {
            expect_json_refusal(answer, 503);
            EXPECT_NE(answer.content_type.find("Retry-After: "), std::string::npos) << answer.content_type;
            EXPECT_TRUE(waiting.closed_within(6000));
        }
    }
    expect_still_serving();
}

TEST_F(AttackTest, AtTheConnectionCapTheConnectionWaitingLongestForAHeaderMakesRoom) {
    start({"--max-connections", "4"});
    const std::string token = api().register_account("cap@example.com", kPassword, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // its connection is gone
    const std::string body = save_body(1000);
    const auto open = [this](const std::string& bytes) {
        auto connection = std::make_unique<RawConnection>(server_->url());
        EXPECT_TRUE(connection->send(bytes));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return connection;
    };
    auto oldest = open("GET " + path("/health") + " HTTP/1.1\r\n");
    // Older than the next ones, but its header is in: it is sending a body.
    auto sending = open(body_head(path("/save"), token, body.size()) + body.substr(0, 100));
    auto second = open("GET " + path("/health") + " HTTP/1.1\r\nX-Slow: ");
    auto silent = open("");
    std::unique_ptr<RawConnection> filler;
    struct Step {
        const char* why;
        RawConnection* dropped;
    };
    const std::vector<Step> steps = {
        {"the oldest of those without a header goes first", oldest.get()},
        {"then the next oldest", second.get()},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        RawConnection newcomer(server_->url());
        ASSERT_TRUE(newcomer.send(raw_request("GET", path("/health"), "Connection: close\r\n")));
        EXPECT_EQ(newcomer.read_answer().status, 200);
        EXPECT_TRUE(step.dropped->closed_within(3000));
        EXPECT_TRUE(newcomer.closed_within(3000));
        // At the cap again, with the newest connection yet to send anything.
        if (!filler) filler = open("");
    }
    EXPECT_FALSE(silent->closed_within(200)) << "a newer connection was dropped";
    EXPECT_FALSE(filler->closed_within(200)) << "the newest connection was dropped";
    ASSERT_TRUE(sending->send(body.substr(100)));
    EXPECT_EQ(sending->read_answer().status, 200) << "a connection past its header was dropped";
}

TEST_F(AttackTest, TheMemoryABurstOfBodiesTookGoesBackOnceItIsOver) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory by design";
#endif
    start();
    constexpr int kPlayers = 6;
    std::vector<std::string> tokens;
    for (int i = 0; i < kPlayers; ++i)
        tokens.push_back(api().register_account("burst" + std::to_string(i) + "@example.com", kPassword, ""));
    const auto resident_kib = [this](const char* field) {
        std::ifstream status("/proc/" + std::to_string(server_->pid()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
        }
        return -1L;
    };
    const long before = resident_kib("VmRSS:");
    const std::string body = save_body(8 * 1024 * 1024);
    std::vector<std::thread> players;
    std::atomic<int> saved{0};
    for (const auto& token : tokens) {
        players.emplace_back([&, token] {
            RawConnection connection(server_->url());
            connection.send(body_head(path("/save"), token, body.size()) + body);
            if (connection.read_answer(30000).status == 200) ++saved;
        });
    }
    for (auto& player : players) player.join();
    EXPECT_EQ(saved, kPlayers);
    const long peak = resident_kib("VmHWM:");
    ASSERT_GT(peak - before, 8L * 1024 * kPlayers) << "the burst took less memory than its bodies";
    // Back to within a quarter of what the burst added, soon after it ended.
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    while (resident_kib("VmRSS:") > before + (peak - before) / 4 && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(resident_kib("VmRSS:"), before + (peak - before) / 4)
        << "before " << before << " KiB, peak " << peak << " KiB";
    expect_still_serving();
}

// ---- Headers and slow senders ----------------------------------------------

TEST_F(AttackTest, OversizedHeadersAre431) {
    start();
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "X-Filler-" + std::to_string(i) + ": " + std::string(40, 'y') + "\r\n";
    expect_json_refusal(raw(raw_request("GET", path("/health"), many)), 431);
    expect_json_refusal(raw(raw_request("GET", path("/health"), "X-Long: " + std::string(20000, 'z') + "\r\n")), 431);
    // Within the bound all is well.
    EXPECT_EQ(raw(raw_request("GET", path("/health"), "X-Long: " + std::string(8000, 'z') + "\r\n")).status, 200);
    expect_still_serving();
}

TEST_F(AttackTest, SlowSendersAreCutOffAndOthersAreServedMeanwhile) {
    start({"--read-timeout-ms", "600"});
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 6; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server_->url()));
        ASSERT_TRUE(slow.back()->send("GET " + path("/health") + " HTTP/1.1\r\n"));
    }
    std::atomic<bool> dripping{true};
    std::thread drip([&] {
        // One header byte per connection every 100 ms: never a whole request.
        while (dripping) {
            for (auto& connection : slow) connection->send("X");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    for (int i = 0; i < 5; ++i) expect_still_serving();
    for (auto& connection : slow) EXPECT_TRUE(connection->closed_within(3000)) << "a slow sender was kept";
    dripping = false;
    drip.join();
    expect_still_serving();
}

TEST_F(AttackTest, IdleKeptAliveConnectionsLapse) {
    start({"--idle-timeout-ms", "300"});
    RawConnection connection(server_->url());
    ASSERT_TRUE(connection.send(raw_request("GET", path("/health"), "")));
    EXPECT_EQ(connection.read_answer().status, 200);
    EXPECT_TRUE(connection.closed_within(3000));
}

TEST_F(AttackTest, ConnectionsPerAddressAreCapped) {
    start({"--max-connections-per-address", "3"});
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(server_->url(), "127.0.0.1"));
        ASSERT_TRUE(held.back()->send(raw_request("GET", path("/health"), "")));
        ASSERT_EQ(held.back()->read_answer().status, 200);  // answered and kept alive
    }
    RawConnection over(server_->url(), "127.0.0.1");
    over.send(raw_request("GET", path("/health"), ""));
    const Answer refused = over.read_answer();
    expect_json_refusal(refused, 503);
    EXPECT_NE(refused.content_type.find("Retry-After:"), std::string::npos) << refused.content_type;
    // Another address is not held back by the first one's connections.
    RawConnection other(server_->url(), "127.0.0.2");
    other.send(raw_request("GET", path("/health"), ""));
    EXPECT_EQ(other.read_answer().status, 200);
    held.clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    expect_still_serving();
}

// ---- Stopping ---------------------------------------------------------------

TEST_F(AttackTest, StopsWithinFiveSecondsWhileSlowClientsHangOn) {
    start();
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server_->url()));
        slow.back()->send("GET " + path("/health") + " HTTP/1.1\r\nX-Slow: ");
    }
    // A sign-in already read is answered before the service ends.
    RawConnection signing_in(server_->url());
    const std::string body = R"({"email":"late@example.com","password":"not the password"})";
    signing_in.send(
        raw_request("POST", path("/auth/login"),
                    "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n", body));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto begin = Clock::now();
    EXPECT_EQ(server_->stop(SIGTERM, 5000), 0) << server_->log();
    EXPECT_LT(Clock::now() - begin, std::chrono::seconds(5));
    expect_json_refusal(signing_in.read_answer(1000), 401);
    server_.reset();
}

// ---- Sign-in load -----------------------------------------------------------

TEST_F(AttackTest, AFullHashingPoolAnswers503WithRetryAfter) {
    start({"--hash-threads", "1", "--hash-queue", "1", "--signin-limit", "1000"});
    constexpr int kClients = 12;
    std::vector<Answer> answers(kClients);
    std::vector<std::unique_ptr<RawConnection>> connections;
    const std::string body = R"({"email":"crowd@example.com","password":"wrong password"})";
    const std::string request =
        raw_request("POST", path("/auth/login"),
                    "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n", body);
    for (int i = 0; i < kClients; ++i) connections.push_back(std::make_unique<RawConnection>(server_->url()));
    for (auto& connection : connections) connection->send(request);  // all at once
    int busy = 0;
    for (int i = 0; i < kClients; ++i) {
        answers[i] = connections[i]->read_answer();
        ASSERT_TRUE(answers[i].status == 401 || answers[i].status == 503) << answers[i].body;
        expect_json_refusal(answers[i], answers[i].status);
        if (answers[i].status == 503) {
            ++busy;
            EXPECT_NE(answers[i].content_type.find("Retry-After: "), std::string::npos);
        }
    }
    EXPECT_GT(busy, 0) << "twelve hashes at once fitted one thread and a queue of one";
    EXPECT_LT(busy, kClients);
    expect_still_serving();
}

TEST_F(AttackTest, RefusalsForAFullHashingPoolUseUpNoSignInsOfTheAddress) {
    // A queue of none: every attempt finds the pool full.
    start({"--hash-threads", "1", "--hash-queue", "0", "--signin-limit", "3"});
    const Api client = api();
    for (int i = 0; i < 6; ++i) {
        const Answer busy = client.post("/auth/login", {{"email", "x@example.com"}, {"password", "wrong password"}});
        expect_json_refusal(busy, 503);
    }
}

TEST_F(AttackTest, SignInsAreThrottledPerAccountAndPerAddress) {
    start({"--signin-limit", "100"});
    const Api client = api();
    client.register_account("target@example.com", kPassword, "");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(
            client.post("/auth/login", {{"email", "target@example.com"}, {"password", "guess " + std::to_string(i)}})
                .status,
            401);
    }
    // Ten wrong passwords: the account takes no more tries for a while, not even the right one.
    const Answer locked = client.post("/auth/login", {{"email", "Target@Example.com"}, {"password", kPassword}});
    expect_json_refusal(locked, 429);
    // Other accounts are not held back.
    EXPECT_EQ(client.post("/auth/login", {{"email", "other@example.com"}, {"password", kPassword}}).status, 401);
}

TEST_F(AttackTest, SignInsPerAddressFollowATrustedProxysForwardedAddress) {
    start({"--signin-limit", "3", "--trusted-proxy", "127.0.0.1"});
    const Api client = api();
    auto attempt = [&](const std::string& forwarded) {
        return client
            .send("POST", "/auth/login", R"({"email":"x@example.com","password":"wrong password"})", "",
                  {{"X-Forwarded-For", forwarded}})
            .status;
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(attempt("10.0.0.1"), 401);
    EXPECT_EQ(attempt("10.0.0.1"), 429);
    EXPECT_EQ(attempt("203.0.113.9, 10.0.0.1"), 429) << "the right-most address is the one the proxy saw";
    EXPECT_EQ(attempt("10.0.0.2"), 401) << "another player behind the same proxy";
}

TEST_F(AttackTest, ForwardedAddressesFromAnyoneElseAreIgnored) {
    start({"--signin-limit", "3"});
    const Api client = api();
    for (int i = 0; i < 3; ++i) {
        client.send("POST", "/auth/login", R"({"email":"x@example.com","password":"wrong password"})", "",
                    {{"X-Forwarded-For", "10.0.0." + std::to_string(i)}});
    }
    const Answer fourth = client.send("POST", "/auth/login", R"({"email":"x@example.com","password":"wrong"})", "",
                                      {{"X-Forwarded-For", "10.9.9.9"}});
    expect_json_refusal(fourth, 429);
}

}  // namespace
}  // namespace qbtest
