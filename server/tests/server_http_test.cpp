// End-to-end tests: the real quillbay-server binary on a free loopback port,
// spoken to over HTTP (and HTTPS) in both URL forms.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "database.h"
#include "postgres_cluster.h"
#include "store.h"
#include "test_support.h"
#include "text_util.h"

namespace qbtest {
namespace {

using nlohmann::json;

constexpr const char* kPassword = "correct horse 42";

enum class Storage { Sqlite, Postgres };

std::string storage_name(Storage storage) { return storage == Storage::Sqlite ? "Sqlite" : "Postgres"; }

void PrintTo(Storage storage, std::ostream* os) { *os << storage_name(storage); }

// One server per test, in its own temp dir, with its own port; its accounts
// and saves in an SQLite file there or in a fresh database of this process's
// throwaway PostgreSQL server.
class ServerTest : public ::testing::Test {
protected:
    virtual Storage storage() const { return Storage::Sqlite; }

    void SetUp() override {
        if (storage() != Storage::Postgres) return;
        std::string why;
        bool skip = false;
        cluster_ = PostgresCluster::shared(why, skip);
        if (!cluster_ && skip) GTEST_SKIP() << why;
        ASSERT_TRUE(cluster_) << why;
        database_ = cluster_->create_database(why);
        ASSERT_FALSE(database_.empty()) << why;
    }

    // The options that pick this test's storage.
    std::vector<std::string> storage_args() const {
        std::vector<std::string> args{"--data", (dir_.path() / "data").string()};
        if (!database_.empty()) args.insert(args.end(), {"--database", database_});
        return args;
    }

    void start(std::vector<std::string> extra = {}, const fs::path& packs = sample_packs()) {
        std::vector<std::string> args{"--port", "0", "--packs", packs.string()};
        const auto storage = storage_args();
        args.insert(args.end(), storage.begin(), storage.end());
        args.insert(args.end(), extra.begin(), extra.end());
        std::string error;
        server_ = ServerProcess::start(args, dir_.path(), error);
        ASSERT_TRUE(server_) << error;
    }

    void TearDown() override {
        if (server_) {
            EXPECT_EQ(server_->stop(SIGTERM), 0) << "the server did not stop cleanly; log:\n" << server_->log();
        }
    }

    Api api(UrlForm form = UrlForm::Clean) const { return Api(server_->url(), form, ca_cert_); }

    // A connection of our own to this test's database (made when missing).
    std::unique_ptr<quillbay::Database> open_database() const {
        if (!database_.empty()) return quillbay::open_postgres(database_, 1);
        fs::create_directories(dir_.path() / "data");
        return quillbay::open_sqlite((dir_.path() / "data" / "quillbay.sqlite3").string(), 1);
    }

    // The first value of a query on the service's database, as text.
    std::string query_one(const std::string& sql) const {
        std::string value;
        auto db = open_database();
        db->read([&](quillbay::Connection& c) {
            const auto result = c.run(sql);
            if (!result.rows.empty()) value = result.text(0, 0);
        });
        return value;
    }

    // Raw bytes of the files that hold the service's database.
    std::string database_bytes() const {
        if (database_.empty()) {
            const fs::path db = dir_.path() / "data" / "quillbay.sqlite3";
            return read_file(db) + read_file(db.string() + "-wal");
        }
        query_one("CHECKPOINT");
        const std::string oid = query_one("SELECT oid FROM pg_database WHERE datname = current_database()");
        std::string bytes;
        for (const fs::path& folder :
             {cluster_->folder() / "data" / "base" / oid, cluster_->folder() / "data" / "pg_wal"}) {
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                if (entry.is_regular_file()) bytes += read_file(entry.path());
            }
        }
        return bytes;
    }

    TempDir dir_;
    std::unique_ptr<ServerProcess> server_;
    std::string ca_cert_;
    PostgresCluster* cluster_ = nullptr;
    std::string database_;  // a libpq URI when the test runs on PostgreSQL
};

// The same tests on each storage.
template <class Base>
class OnEachStorage : public Base, public ::testing::WithParamInterface<Storage> {
protected:
    Storage storage() const override { return GetParam(); }
};

const auto kStorages = ::testing::Values(Storage::Sqlite, Storage::Postgres);
const auto kStorageName = [](const ::testing::TestParamInfo<Storage>& info) { return storage_name(info.param); };

void expect_failure(const Answer& answer, int status) {
    ASSERT_TRUE(answer.transport_ok);
    EXPECT_EQ(answer.status, status) << answer.body;
    ASSERT_TRUE(answer.json.is_object()) << answer.body;
    EXPECT_EQ(answer.json.value("ok", true), false) << answer.body;
    ASSERT_TRUE(answer.json.contains("error") && answer.json["error"].is_string()) << answer.body;
    EXPECT_FALSE(answer.json["error"].get<std::string>().empty());
}

// ---- Every route in both URL forms, over HTTP and HTTPS --------------------

struct Transport {
    const char* name;
    UrlForm form;
    bool tls;
    Storage storage;
};

void PrintTo(const Transport& transport, std::ostream* os) { *os << transport.name; }

class RouteFlowTest : public ServerTest, public ::testing::WithParamInterface<Transport> {
protected:
    Storage storage() const override { return GetParam().storage; }
};

TEST_P(RouteFlowTest, EveryRouteAnswersInThisUrlForm) {
    const Transport transport = GetParam();
    std::vector<std::string> extra;
    if (transport.tls) {
        fs::path cert, key;
        ASSERT_TRUE(make_certificate(dir_.path(), cert, key)) << "openssl could not make a certificate";
        extra = {"--tls-cert", cert.string(), "--tls-key", key.string()};
        ca_cert_ = cert.string();
    }
    start(extra);
    EXPECT_EQ(server_->url().rfind(transport.tls ? "https://127.0.0.1:" : "http://127.0.0.1:", 0), 0u)
        << server_->url();
    const Api client = api(transport.form);

    const Answer health = client.get("/health");
    ASSERT_TRUE(health.transport_ok) << "no answer from " << server_->url();
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.json.value("ok", false), true) << health.body;
    EXPECT_EQ(health.content_type.rfind("application/json", 0), 0u);
    EXPECT_EQ(health.body, health.json.dump()) << "answers are written compactly";

    const Answer registered = client.post("/auth/register", {{"email", "flow@example.com"},
                                                             {"username", "flow"},
                                                             {"display_name", "Flow Tester"},
                                                             {"birthdate", "1990-04-01"},
                                                             {"password", kPassword},
                                                             {"device_id", "nookery-1-2"},
                                                             {"device_name", "Linux"}});
    ASSERT_EQ(registered.status, 200) << registered.body;
    EXPECT_EQ(registered.json["user"],
              (json{{"email", "flow@example.com"}, {"display_name", "Flow Tester"}, {"username", "flow"}}));

    const Answer login = client.post("/auth/login", {{"email", "flow@example.com"},
                                                     {"password", kPassword},
                                                     {"device_id", "nookery-1-3"},
                                                     {"device_name", "Linux"}});
    ASSERT_EQ(login.status, 200) << login.body;
    const std::string token = login.json.value("token", "");
    ASSERT_EQ(token.size(), 64u) << "a 256-bit token in hex";
    EXPECT_NE(token, registered.json.value("token", ""));

    const Answer empty_save = client.get("/save?app_slug=nookery", token);
    ASSERT_EQ(empty_save.status, 200) << empty_save.body;
    EXPECT_TRUE(empty_save.json.contains("save") && empty_save.json["save"].is_null()) << empty_save.body;

    const json save = {{"current_level", 7}, {"level", 7}, {"active_pack_ids", {"default", "ocean_views"}}};
    const Answer posted = client.post("/save", {{"app_slug", "nookery"}, {"save", save}}, token);
    ASSERT_EQ(posted.status, 200) << posted.body;
    const Answer read_back = client.get("/save?app_slug=nookery", token);
    ASSERT_EQ(read_back.status, 200);
    EXPECT_EQ(read_back.json["save"], save);

    const Answer packs = client.get("/packs?app=nookery", token);
    ASSERT_EQ(packs.status, 200) << packs.body;
    ASSERT_TRUE(packs.json["packs"].is_array());
    EXPECT_EQ(packs.json["packs"].size(), 4u);

    for (const std::string slug : {"ocean_views", "Ocean%20Views"}) {
        const Answer download = client.get("/download/pack?slug=" + slug, token);
        ASSERT_EQ(download.status, 200) << slug << ": " << download.body.substr(0, 200);
        EXPECT_EQ(download.content_type, "application/zip");
        const auto entries = unzip(download.body);
        ASSERT_TRUE(entries) << "not a ZIP archive";
        EXPECT_EQ(*entries, pictures_on_disk(sample_packs() / "nookery" / "Ocean Views"));
    }

    const Answer logout = client.post("/auth/logout", json::object(), token);
    ASSERT_EQ(logout.status, 200) << logout.body;
    EXPECT_EQ(logout.json.value("ok", false), true);
    expect_failure(client.get("/save?app_slug=nookery", token), 401);
    expect_failure(client.post("/auth/logout", json::object(), token), 401);
}

INSTANTIATE_TEST_SUITE_P(Forms, RouteFlowTest,
                         ::testing::Values(Transport{"CleanHttp", UrlForm::Clean, false, Storage::Sqlite},
                                           Transport{"QueryHttp", UrlForm::Query, false, Storage::Sqlite},
                                           Transport{"CleanHttps", UrlForm::Clean, true, Storage::Sqlite},
                                           Transport{"QueryHttps", UrlForm::Query, true, Storage::Sqlite},
                                           Transport{"CleanHttpPostgres", UrlForm::Clean, false, Storage::Postgres},
                                           Transport{"QueryHttpsPostgres", UrlForm::Query, true, Storage::Postgres}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Accounts ---------------------------------------------------------------

class AccountTest : public OnEachStorage<ServerTest> {
protected:
    void SetUp() override {
        OnEachStorage::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) start();
    }
};

struct BadRegistration {
    const char* why;
    json body;
    int status;
};

TEST_P(AccountTest, RegistrationRefusesBadInputWithAReason) {
    const std::vector<BadRegistration> cases = {
        {"no e-mail", {{"password", kPassword}}, 400},
        {"e-mail without at sign", {{"email", "someone.example.com"}, {"password", kPassword}}, 400},
        {"e-mail without domain dot", {{"email", "a@b"}, {"password", kPassword}}, 400},
        {"e-mail with blank", {{"email", "a b@example.com"}, {"password", kPassword}}, 400},
        {"e-mail with two at signs", {{"email", "a@b@example.com"}, {"password", kPassword}}, 400},
        {"e-mail not text", {{"email", 12}, {"password", kPassword}}, 400},
        {"password of 7", {{"email", "seven@example.com"}, {"password", "1234567"}}, 400},
        {"7 characters in 14 bytes", {{"email", "wide@example.com"}, {"password", "ééééééé"}}, 400},
        {"no password", {{"email", "nopass@example.com"}}, 400},
        {"birthdate not a date",
         {{"email", "b1@example.com"}, {"password", kPassword}, {"birthdate", "1990-02-30"}},
         400},
        {"birthdate other form",
         {{"email", "b2@example.com"}, {"password", kPassword}, {"birthdate", "01/02/1990"}},
         400},
        {"birthdate in the future",
         {{"email", "b3@example.com"}, {"password", kPassword}, {"birthdate", date_years_ago(-1)}},
         400},
        {"display name turning the text around",
         {{"email", "n1@example.com"}, {"password", kPassword}, {"display_name", "Ann\u202Egnp.exe"}},
         400},
        {"display name with a direction isolate",
         {{"email", "n2@example.com"}, {"password", kPassword}, {"display_name", "Ann\u2067x"}},
         400},
        {"display name with a control character",
         {{"email", "n3@example.com"}, {"password", kPassword}, {"display_name", "Ann\u0007"}},
         400},
        {"username with a control character",
         {{"email", "n4@example.com"}, {"password", kPassword}, {"username", "a\u009Bb"}},
         400},
    };
    const Api client = api();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        expect_failure(client.post("/auth/register", c.body), c.status);
    }
    expect_failure(client.send("POST", "/auth/register", "not json", ""), 400);
    expect_failure(client.send("POST", "/auth/register", "[1,2]", ""), 400);
    // None of the refused ones left an account behind.
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM accounts"), "0");
}

TEST_P(AccountTest, RegistrationAcceptsEightCharactersAndFillsNames) {
    const Api client = api();
    const Answer answer =
        client.post("/auth/register", {{"email", "ann.lee-smith@example.com"}, {"password", "12345678"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json["user"], (json{{"email", "ann.lee-smith@example.com"},
                                         {"display_name", "ann_lee_smith"},
                                         {"username", "ann_lee_smith"}}));
    // Characters, not bytes, count: eight accented letters are enough.
    EXPECT_EQ(client.post("/auth/register", {{"email", "wide@example.com"}, {"password", "éééééééé"}}).status, 200);
}

TEST_P(AccountTest, DuplicateEmailIsRefusedWhateverItsCase) {
    const Api client = api();
    client.register_account("dup@example.com", kPassword, "");
    expect_failure(client.post("/auth/register", {{"email", "dup@example.com"}, {"password", "another password"}}),
                   409);
    expect_failure(client.post("/auth/register", {{"email", "DUP@Example.com"}, {"password", "another password"}}),
                   409);
    // The first password still holds.
    EXPECT_EQ(client.post("/auth/login", {{"email", "dup@example.com"}, {"password", kPassword}}).status, 200);
}

TEST_P(AccountTest, TwoRegistrationsRacingForOneEmailMakeOneAccount) {
    const Api client = api();
    std::atomic<int> created{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&] {
            const int status =
                client.post("/auth/register", {{"email", "race@example.com"}, {"password", kPassword}}).status;
            if (status == 200) ++created;
            if (status == 409) ++refused;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(created.load(), 1);
    EXPECT_EQ(refused.load(), 5);
}

TEST_P(AccountTest, LoginTellsWrongPasswordFromGood) {
    const Api client = api();
    client.register_account("login@example.com", kPassword, "1980-01-01");
    expect_failure(client.post("/auth/login", {{"email", "login@example.com"}, {"password", "wrong password"}}), 401);
    expect_failure(client.post("/auth/login", {{"email", "nobody@example.com"}, {"password", kPassword}}), 401);
    // One trailing blank makes another password: passwords are not trimmed.
    expect_failure(
        client.post("/auth/login", {{"email", "login@example.com"}, {"password", std::string(kPassword) + " "}}), 401);
    expect_failure(client.post("/auth/login", {{"email", "login@example.com"}}), 400);

    const Answer good = client.post("/auth/login", {{"email", " Login@Example.com "},
                                                    {"password", kPassword},
                                                    {"device_id", "nookery-99-7"},
                                                    {"device_name", "Linux"}});
    ASSERT_EQ(good.status, 200) << good.body;
    EXPECT_EQ(good.json["user"]["email"], "login@example.com");
    EXPECT_EQ(good.json["user"]["display_name"], "login");
    EXPECT_EQ(query_one("SELECT device_id || '|' || device_name FROM sessions WHERE device_id = 'nookery-99-7'"),
              "nookery-99-7|Linux");
}

TEST_P(AccountTest, SigningInAgainFromOneDeviceEndsThatDevicesEarlierSession) {
    const Api client = api();
    auto sign_in = [&](const std::string& device) {
        return client
            .post("/auth/login", {{"email", "devices@example.com"},
                                  {"password", kPassword},
                                  {"device_id", device},
                                  {"device_name", "Linux"}})
            .json.value("token", "");
    };
    const Answer registered = client.post(
        "/auth/register", {{"email", "devices@example.com"}, {"password", kPassword}, {"device_id", "desk"}});
    ASSERT_EQ(registered.status, 200);
    const std::string first_desk = registered.json["token"];
    const std::string laptop = sign_in("laptop");
    const std::string second_desk = sign_in("desk");
    expect_failure(client.get("/save?app_slug=nookery", first_desk), 401);
    EXPECT_EQ(client.get("/save?app_slug=nookery", second_desk).status, 200);
    EXPECT_EQ(client.get("/save?app_slug=nookery", laptop).status, 200);
}

TEST_P(AccountTest, SessionsPerAccountAreCappedOldestFirst) {
    const Api client = api();
    const std::string first = client.register_account("many@example.com", kPassword, "");
    std::vector<std::string> tokens;
    for (int i = 0; i < 20; ++i) {
        tokens.push_back(client
                             .post("/auth/login", {{"email", "many@example.com"},
                                                   {"password", kPassword},
                                                   {"device_id", "device-" + std::to_string(i)}})
                             .json.value("token", ""));
    }
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM sessions"), "20");
    expect_failure(client.get("/save?app_slug=nookery", first), 401);
    EXPECT_EQ(client.get("/save?app_slug=nookery", tokens.front()).status, 200);
    EXPECT_EQ(client.get("/save?app_slug=nookery", tokens.back()).status, 200);
}

TEST_P(AccountTest, EmailThatLooksLikeSqlIsStoredAsText) {
    const Api client = api();
    const std::string email = "x');DROP_TABLE_accounts;--@example.com";
    client.register_account("other@example.com", kPassword, "");
    client.register_account(email, kPassword, "");
    EXPECT_EQ(client.post("/auth/login", {{"email", email}, {"password", kPassword}}).status, 200);
    EXPECT_EQ(client.post("/auth/login", {{"email", "other@example.com"}, {"password", kPassword}}).status, 200);
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM accounts"), "2");
}

TEST_P(AccountTest, DatabaseHoldsNeitherTokenNorPassword) {
    const Api client = api();
    const std::string token = client.register_account("vault@example.com", kPassword, "");
    ASSERT_FALSE(token.empty());
    const std::string bytes = database_bytes();
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.find("vault@example.com"), std::string::npos) << "the check reads the right file";
    EXPECT_EQ(bytes.find(token), std::string::npos);
    EXPECT_EQ(bytes.find(kPassword), std::string::npos);
    EXPECT_EQ(query_one("SELECT substr(password_hash, 1, 10) FROM accounts"), "$argon2id$");
    // A session expires.
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM sessions WHERE expires_at > created_at"), "1");
}

TEST_P(AccountTest, ProtectedRoutesAnswer401WithoutAValidToken) {
    const Api client = api();
    const std::string token = client.register_account("guard@example.com", kPassword, "1970-01-01");
    struct Route {
        const char* method;
        const char* route;
        const char* body;
    };
    const std::vector<Route> routes = {
        {"GET", "/save?app_slug=nookery", ""},
        {"POST", "/save", R"({"app_slug":"nookery","save":{}})"},
        {"POST", "/auth/logout", "{}"},
        {"GET", "/download/pack?slug=ocean_views", ""},
    };
    const std::string unknown(64, 'a');
    for (const auto& r : routes) {
        SCOPED_TRACE(std::string(r.method) + " " + r.route);
        expect_failure(client.send(r.method, r.route, r.body, ""), 401);
        expect_failure(client.send(r.method, r.route, r.body, unknown), 401);
        expect_failure(client.send(r.method, r.route, r.body, token.substr(0, 63)), 401);
        expect_failure(client.send(r.method, r.route, r.body, "", {{"Authorization", "Basic " + token}}), 401);
    }
    // The token itself still works after all those refusals.
    EXPECT_EQ(client.get("/save?app_slug=nookery", token).status, 200);
}

// Wrong passwords count per account and address. Past the limit of all
// addresses together, only devices and addresses that signed in before may
// try; so strangers guessing never lock the owner out.
TEST_F(ServerTest, StrangersGuessingNeverLockTheOwnerOut) {
    start({"--trusted-proxy", "127.0.0.1", "--signin-limit", "1000"});
    const Api client = api();
    auto sign_in = [&](const std::string& address, const std::string& password, const std::string& device) {
        const json body = {{"email", "owner@example.com"}, {"password", password}, {"device_id", device}};
        return client.send("POST", "/auth/login", body.dump(), "", {{"X-Forwarded-For", address}}).status;
    };
    const Answer registered =
        client.send("POST", "/auth/register",
                    json{{"email", "owner@example.com"}, {"password", kPassword}, {"device_id", "desk"}}.dump(), "",
                    {{"X-Forwarded-For", "10.0.0.1"}});
    ASSERT_EQ(registered.status, 200) << registered.body;
    ASSERT_EQ(sign_in("10.0.0.2", kPassword, "laptop"), 200);

    // Ten addresses guess ten times each: a hundred wrong passwords in all.
    std::vector<std::thread> guessers;
    std::atomic<int> wrong{0};
    for (int g = 0; g < 10; ++g) {
        guessers.emplace_back([&, g] {
            for (int i = 0; i < 10; ++i) {
                if (sign_in("10.1.0." + std::to_string(g), "guess " + std::to_string(i), "") == 401) ++wrong;
            }
        });
    }
    for (auto& t : guessers) t.join();
    ASSERT_EQ(wrong.load(), 100);

    struct Case {
        const char* who;
        const char* address;
        const char* device;
        int status;
    };
    const std::vector<Case> cases = {
        {"a guesser, now with the right password", "10.1.0.3", "", 429},
        {"a stranger from a new address", "10.2.0.1", "", 429},
        {"a stranger naming a device that never signed in", "10.2.0.2", "phone", 429},
        {"the owner at the address it registered from", "10.0.0.1", "", 200},
        {"the owner's laptop from a new address", "10.3.0.1", "laptop", 200},
        {"the owner's desk from another new address", "10.3.0.2", "desk", 200},
        {"the owner at the address it signed in from", "10.0.0.2", "", 200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign_in(c.address, kPassword, c.device), c.status) << c.who;
    }
    // The owner at a known address still has only ten tries of its own.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(sign_in("10.0.0.1", "typo", ""), 401);
    EXPECT_EQ(sign_in("10.0.0.1", kPassword, ""), 429);
    EXPECT_EQ(sign_in("10.3.0.1", kPassword, "laptop"), 200);
}

class StorageTest : public OnEachStorage<ServerTest> {};

// Each pair is one address to a person: the second spelling finds the account
// the first made, and cannot make another. Full-width letters are not ASCII.
TEST_P(StorageTest, EmailSpellingsOfOneAddressFindOneAccount) {
    start({"--signin-limit", "1000"});  // three sign-ins and registrations a pair
    const Api client = api();
    for (const auto& pair : email_spellings()) {
        SCOPED_TRACE(std::string(pair.first) + " / " + pair.second);
        client.register_account(pair.first, kPassword, "");
        const Answer login = client.post("/auth/login", {{"email", pair.second}, {"password", kPassword}});
        if (pair.same) {
            ASSERT_EQ(login.status, 200) << login.body;
            EXPECT_EQ(login.json["user"]["email"], pair.first) << "the address as registered";
            expect_failure(client.post("/auth/register", {{"email", pair.second}, {"password", kPassword}}), 409);
        } else {
            expect_failure(login, 401);
            EXPECT_EQ(client.post("/auth/register", {{"email", pair.second}, {"password", kPassword}}).status, 200);
        }
    }
}

TEST_P(StorageTest, ExpiredSessionAnswers401) {
    // Long enough that a loaded machine still asks within it, right after the sign-up.
    start({"--session-ttl", "3"});
    const Api client = api();
    const std::string token = client.register_account("brief@example.com", kPassword, "1970-01-01");
    EXPECT_EQ(client.get("/save?app_slug=nookery", token).status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(4200));
    expect_failure(client.get("/save?app_slug=nookery", token), 401);
    // On the catalog an expired token only means unknown age.
    const Answer packs = client.get("/packs?app=nookery", token);
    ASSERT_EQ(packs.status, 200);
    EXPECT_EQ(packs.json["packs"][3]["age_allowed"], false);
}

// ---- Cloud save -------------------------------------------------------------

class SaveTest : public OnEachStorage<ServerTest> {
protected:
    void SetUp() override {
        OnEachStorage::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) start();
    }
};

TEST_P(SaveTest, SaveComesBackExactlyAsPosted) {
    const Api client = api();
    const std::string token = client.register_account("saver@example.com", kPassword, "");
    // Members out of order, big and negative integers, fractions, unicode,
    // nesting, nulls and members the service knows nothing about.
    const std::string save_text =
        R"({"zeta":1,"current_level":12,"highest_level":40,"completed_level_ids":["1","2",3,0,3],)"
        R"("level_penalty":-2,"big":9007199254740993,"huge":18446744073709551615,"ratio":0.1,)"
        R"("tiny":1.5e-300,"name":"Crème brûlée 🍞","nested":{"b":[true,false,null],"a":{}},"nothing":null})";
    const std::string body = R"({"app_slug":"nookery","save":)" + save_text + "}";
    ASSERT_EQ(client.send("POST", "/save", body, token).status, 200);

    const Answer answer = client.get("/save?app_slug=nookery", token);
    ASSERT_EQ(answer.status, 200);
    const auto back = nlohmann::ordered_json::parse(answer.body)["save"];
    EXPECT_EQ(back.dump(), nlohmann::ordered_json::parse(save_text).dump());
    EXPECT_NE(answer.body.find(R"("big":9007199254740993)"), std::string::npos) << "integers are not rounded";
    EXPECT_NE(answer.body.find(R"({"zeta":1,"current_level":12)"), std::string::npos) << "member order kept";

    // A second post replaces the first.
    ASSERT_EQ(client.post("/save", {{"app_slug", "nookery"}, {"save", {{"level", 3}}}}, token).status, 200);
    EXPECT_EQ(client.get("/save?app_slug=nookery", token).json["save"], (json{{"level", 3}}));
}

// The saves as they come out, byte for byte: numbers no double holds, number
// forms, repeated members, member order, blanks and escapes.
TEST_P(SaveTest, SavesComeBackByteForByte) {
    const Api client = api();
    const std::string token = client.register_account("bytes@example.com", kPassword, "");
    const std::vector<std::string> saves = {
        R"({"a":1e5,"b":1E+2,"c":-0.0,"d":1.0,"e":100000.0})",
        R"({"two_to_the_64":18446744073709551616,"more":123456789012345678901234567890,"neg":-9223372036854775809})",
        R"({"current_level":3,"current_level":7,"level":7})",
        R"({"z":1,"a":2,"m":{"y":[],"b":{}}})",
        "{ \"spaced\" :\t[ 1 , 2 ]\r\n, \"x\" : null }",
        R"({"escaped":"\u00e9\ud83c\udf5e\/\"","plain":"é🍞"})",
        R"({"doubles":[0.1,0.30000000000000004,2.2250738585072014e-308,1.7976931348623157e308,5e-324,0.1e1]})",
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save);
        ASSERT_EQ(client.send("POST", "/save", R"({"app_slug":"nookery","save":)" + save + "}", token).status, 200);
        const Answer answer = client.get("/save?app_slug=nookery", token);
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body.rfind(R"({"ok":true,"app_slug":"nookery","save":)" + save + R"(,"updated_at":")", 0), 0u)
            << answer.body;
        EXPECT_TRUE(answer.json.is_object()) << "the answer stays one JSON object";
    }
    // Of two "save" members the parser keeps the last, and so does the store;
    // a key with escapes is the same key.
    for (const std::string& body : {std::string(R"({"save":{"first":1},"app_slug":"nookery","save":{"last":2}})"),
                                    std::string(R"({"app_slug":"nookery","s\u0061ve":{"last":2}})")}) {
        ASSERT_EQ(client.send("POST", "/save", body, token).status, 200) << body;
        EXPECT_NE(client.get("/save?app_slug=nookery", token).body.find(R"("save":{"last":2},)"), std::string::npos);
    }
}

class HistoryTest : public OnEachStorage<ServerTest> {};

// Newest first, a save stays while it is among the last ten and it and the
// newer ones fit the budget; the latest stays whatever its size.
TEST_P(HistoryTest, OldestSavesGoFirstToFitTheBudget) {
    constexpr std::int64_t kBudget = 1000;
    quillbay::Store store(open_database(), kBudget);
    struct Case {
        const char* why;
        std::vector<std::size_t> posted;  // sizes, oldest first
        std::vector<std::size_t> kept;    // sizes, newest first
    };
    const std::vector<Case> cases = {
        {"four of 300: the oldest goes", {300, 300, 300, 300}, {300, 300, 300}},
        {"exactly the budget", {900, 50, 50}, {50, 50, 900}},
        {"a large one pushes out all before it", {100, 200, 900}, {900}},
        {"a small one after a large one", {900, 200}, {200}},
        {"one over the budget alone stays", {1500}, {1500}},
        {"twelve small ones: ten stay", std::vector<std::size_t>(12, 20), std::vector<std::size_t>(10, 20)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string email = "history" + std::to_string(n++) + "@example.com";
        const auto id = store.create_account({email, email, "h", "h", "", "$argon2id$x"}, 0);
        ASSERT_TRUE(id);
        for (std::size_t size : c.posted) {
            store.store_save(*id, "nookery", R"({"f":")" + std::string(size - 8, 'x') + R"("})", 1);
        }
        std::vector<std::size_t> kept;
        for (const auto& save : store.list_saves(*id, "nookery")) kept.push_back(save.json.size());
        EXPECT_EQ(kept, c.kept);
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, HistoryTest, kStorages, kStorageName);

// The kept saves of a player fit four of the largest saves; the oldest go.
TEST_P(SaveTest, HistoryFitsItsBudgetOfBytes) {
    const Api client = api();
    const std::string token = client.register_account("hoard@example.com", kPassword, "");
    const std::string big(15 * 1024 * 1024, 'x');
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(client.post("/save", {{"app_slug", "nookery"}, {"save", {{"n", i}, {"blob", big}}}}, token).status,
                  200);
    }
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM save_versions"), "4");
    EXPECT_LE(std::stoll(query_one("SELECT SUM(bytes) FROM save_versions")), quillbay::Store::kHistoryBytes);
    EXPECT_EQ(client.get("/save?app_slug=nookery", token).json["save"]["n"], 4) << "the latest is served";
    // A small save finds room beside them.
    ASSERT_EQ(client.post("/save", {{"app_slug", "nookery"}, {"save", {{"n", 5}}}}, token).status, 200);
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM save_versions"), "5");
}

TEST_P(SaveTest, SavesBelongToOneAccountAndOneApp) {
    const Api client = api();
    const std::string first = client.register_account("first@example.com", kPassword, "");
    const std::string second = client.register_account("second@example.com", kPassword, "");
    ASSERT_EQ(client.post("/save", {{"app_slug", "nookery"}, {"save", {{"level", 9}}}}, first).status, 200);
    EXPECT_TRUE(client.get("/save?app_slug=nookery", second).json["save"].is_null());
    EXPECT_EQ(client.get("/save?app_slug=nookery", first).json["save"], (json{{"level", 9}}));
    // Only the games of the packs folder keep saves, so invented names cannot fill the disk.
    expect_failure(client.get("/save?app_slug=other-game", first), 404);
    expect_failure(client.post("/save", {{"app_slug", "other-game"}, {"save", {{"level", 1}}}}, first), 404);
}

TEST_P(SaveTest, MalformedSavesAreRefused) {
    const Api client = api();
    const std::string token = client.register_account("bad@example.com", kPassword, "");
    expect_failure(client.post("/save", {{"app_slug", "nookery"}, {"save", json::array({1, 2})}}, token), 400);
    expect_failure(client.post("/save", {{"app_slug", "nookery"}, {"save", "text"}}, token), 400);
    expect_failure(client.post("/save", {{"app_slug", "nookery"}}, token), 400);
    expect_failure(client.post("/save", {{"save", json::object()}}, token), 400);
    expect_failure(client.post("/save", {{"app_slug", "../x"}, {"save", json::object()}}, token), 400);
    expect_failure(client.get("/save", token), 400);
    EXPECT_TRUE(client.get("/save?app_slug=nookery", token).json["save"].is_null());
}

TEST_P(SaveTest, BodiesOverTheirRoutesLimitAre413) {
    const Api client = api();
    const std::string token = client.register_account("large@example.com", kPassword, "");
    // A long-time player's save is about 1.5 MiB; saves take up to 16 MiB, the account routes 16 KiB.
    const std::string filler_near(16 * 1024 * 1024 - 1024, 'x');
    EXPECT_EQ(client.post("/save", {{"app_slug", "nookery"}, {"save", {{"blob", filler_near}}}}, token).status, 200);
    const std::string filler_over(16 * 1024 * 1024 + 1, 'x');
    expect_failure(client.post("/save", {{"app_slug", "nookery"}, {"save", {{"blob", filler_over}}}}, token), 413);
    const std::string password_over(16 * 1024, 'x');
    expect_failure(client.post("/auth/login", {{"email", "large@example.com"}, {"password", password_over}}), 413);
    expect_failure(client.post("/auth/register", {{"email", "larger@example.com"}, {"password", password_over}}), 413);
    EXPECT_EQ(client.get("/save?app_slug=nookery", token).json["save"]["blob"], filler_near);
}

// ---- Kept saves, the operator's commands, old databases, sudden death --------

// `quillbay-server saves ...` on this test's storage: its exit status and output.
struct SavesRun {
    int code = -1;
    std::string out;
    std::string err;
    // The data lines of `saves list`, each split at tabs.
    std::vector<std::vector<std::string>> rows() const {
        std::vector<std::vector<std::string>> table;
        std::istringstream lines(out);
        std::string line;
        std::getline(lines, line);  // the heading
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::istringstream fields(line);
            for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
            table.push_back(cells);
        }
        return table;
    }
};

class SavesCommandTest : public SaveTest {
protected:
    SavesRun saves(std::vector<std::string> args) const {
        const auto storage = storage_args();
        args.insert(args.begin(), "saves");
        args.insert(args.end(), storage.begin(), storage.end());
        const ExitResult result = run_to_exit(args, dir_.path());
        return SavesRun{result.exited ? result.code : -1, result.stdout_text, result.stderr_text};
    }
};

json progress_save(int level) {
    json cleared = json::array();
    for (int i = 1; i <= level; ++i) cleared.push_back(std::to_string(i));
    return json{{"completed_level_ids", cleared}, {"current_level", level}, {"highest_level", level}};
}

TEST_P(SavesCommandTest, TheLastTenSavesAreKeptAndAnOperatorCanBringOneBack) {
    const Api client = api();
    const std::string token = client.register_account("kept@example.com", kPassword, "");
    for (int level = 1; level <= 12; ++level) {
        ASSERT_EQ(client.post("/save", {{"app_slug", "nookery"}, {"save", progress_save(level)}}, token).status, 200);
    }
    EXPECT_EQ(client.get("/save?app_slug=nookery", token).json["save"], progress_save(12)) << "the latest is served";

    const SavesRun listed = saves({"list", "--email", " Kept@Example.com "});
    ASSERT_EQ(listed.code, 0) << listed.err;
    const auto rows = listed.rows();
    ASSERT_EQ(rows.size(), 10u) << listed.out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 5u) << listed.out;
        EXPECT_EQ(rows[i][3], std::to_string(12 - i)) << "newest first, the two oldest gone";
        EXPECT_EQ(rows[i][4], std::to_string(12 - i)) << "levels cleared";
    }

    // A device with less progress overwrote the cloud save; level 5's comes back.
    const std::string level_five = rows[7][0];
    const SavesRun restored = saves({"restore", "--email", "kept@example.com", "--version", level_five});
    ASSERT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(client.get("/save?app_slug=nookery", token).json["save"], progress_save(5));
    const auto after = saves({"list", "--email", "kept@example.com"}).rows();
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(after[0][3], "5");
    EXPECT_EQ(after[1][3], "12") << "the restore is a new save, so it can be undone in turn";

    struct Refusal {
        const char* why;
        std::vector<std::string> args;
        int code;
    };
    const std::vector<Refusal> refusals = {
        {"an unknown account", {"list", "--email", "nobody@example.com"}, 1},
        {"a game without saves", {"list", "--email", "kept@example.com", "--app", "another-game"}, 1},
        {"a version no longer kept", {"restore", "--email", "kept@example.com", "--version", rows[9][0] + "0"}, 1},
        {"a version of nothing", {"restore", "--email", "kept@example.com", "--version", "x"}, 2},
        {"no version", {"restore", "--email", "kept@example.com"}, 2},
        {"no e-mail", {"list"}, 2},
        {"no action", {"--email", "kept@example.com"}, 2},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.why);
        const SavesRun run = saves(r.args);
        EXPECT_EQ(run.code, r.code) << run.out << run.err;
        EXPECT_FALSE(run.err.empty());
    }
    EXPECT_EQ(client.get("/save?app_slug=nookery", token).json["save"], progress_save(5)) << "refusals change nothing";
}

TEST_P(SavesCommandTest, AcknowledgedSavesSurviveTheServiceBeingKilledUnderLoad) {
    constexpr int kPlayers = 8;
    std::vector<std::string> tokens;
    for (int i = 0; i < kPlayers; ++i) {
        tokens.push_back(api().register_account("kill" + std::to_string(i) + "@example.com", kPassword, ""));
    }
    std::vector<std::atomic<int>> acknowledged(kPlayers);
    std::vector<std::atomic<int>> attempted(kPlayers);
    std::atomic<bool> running{true};
    std::vector<std::thread> players;
    for (int i = 0; i < kPlayers; ++i) {
        players.emplace_back([&, i] {
            const Api client = api();
            for (int level = 1; running; ++level) {
                attempted[i] = level;
                if (client.post("/save", {{"app_slug", "nookery"}, {"save", progress_save(level)}}, tokens[i]).status !=
                    200) {
                    return;
                }
                acknowledged[i] = level;
            }
        });
    }
    // Killed once every player has had a save acknowledged (a loaded machine may take a while to
    // answer the first), with saves still going.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline &&
           std::any_of(acknowledged.begin(), acknowledged.end(), [](const auto& level) { return level == 0; })) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    server_->stop(SIGKILL);
    running = false;
    for (auto& t : players) t.join();
    server_.reset();

    start();
    for (int i = 0; i < kPlayers; ++i) {
        SCOPED_TRACE("player " + std::to_string(i));
        ASSERT_GT(acknowledged[i].load(), 0) << "no save was acknowledged before the kill";
        const Answer answer = api().get("/save?app_slug=nookery", tokens[i]);
        ASSERT_EQ(answer.status, 200) << answer.body;
        const int kept = answer.json["save"].value("highest_level", 0);
        EXPECT_GE(kept, acknowledged[i].load()) << "an acknowledged save was lost";
        EXPECT_LE(kept, attempted[i].load());
        EXPECT_EQ(answer.json["save"], progress_save(kept)) << "a save is whole or absent";
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, SavesCommandTest, kStorages, kStorageName);

// ---- A slow disk -------------------------------------------------------------

// While saves wait for a disk sync that takes seconds (the slow-sync build of
// the service), a read of a save still answers at once: it needs neither the
// writer nor a thread that a waiting save holds.
TEST_F(ServerTest, ReadsAnswerWhileSavesWaitForASlowDisk) {
    const fs::path delay = dir_.path() / "sync-delay-ms";
    std::vector<std::string> args{"--port", "0", "--packs", sample_packs().string()};
    const auto storage = storage_args();
    args.insert(args.end(), storage.begin(), storage.end());
    std::string error;
    server_ = ServerProcess::start_build(QUILLBAY_SLOW_SYNC_SERVER_BIN, {{"QUILLBAY_TEST_SYNC_DELAY_FILE", delay}},
                                         args, dir_.path(), error);
    ASSERT_TRUE(server_) << error;
    const Api client = api();
    const std::string reader = client.register_account("reader@example.com", kPassword, "");
    const std::string writer = client.register_account("writer@example.com", kPassword, "");
    ASSERT_EQ(client.post("/save", {{"app_slug", "nookery"}, {"save", progress_save(4)}}, reader).status, 200);

    constexpr int kSyncMs = 2000;
    write_file(delay, std::to_string(kSyncMs));
    // More saves at once than the service has threads for the routes that write.
    constexpr int kWriters = 40;
    std::atomic<int> saved{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            if (client.post("/save", {{"app_slug", "nookery"}, {"save", progress_save(10 + i)}}, writer).status ==
                200) {
                ++saved;
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 3; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        const Answer answer = client.get("/save?app_slug=nookery", reader);
        const auto waited = std::chrono::steady_clock::now() - begin;
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.json["save"], progress_save(4));
        EXPECT_LT(waited, std::chrono::milliseconds(kSyncMs / 2)) << "read " << i << " waited for the disk";
        if (i == 0) {
            EXPECT_EQ(saved.load(), 0) << "the read came after the saves, not beside them";
        }
    }
    write_file(delay, "0");
    for (auto& t : writers) t.join();
    EXPECT_EQ(saved.load(), kWriters);
}

// Two instances of the service on one PostgreSQL database, as behind a load balancer.
class TwoInstancesTest : public ServerTest {
protected:
    Storage storage() const override { return Storage::Postgres; }

    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        start();
        std::vector<std::string> args{"--port",     "0",
                                      "--packs",    sample_packs().string(),
                                      "--data",     (second_dir_.path() / "data").string(),
                                      "--database", database_};
        std::string error;
        second_ = ServerProcess::start(args, second_dir_.path(), error);
        ASSERT_TRUE(second_) << error;
    }

    void TearDown() override {
        if (second_) {
            EXPECT_EQ(second_->stop(SIGTERM), 0) << second_->log();
        }
        ServerTest::TearDown();
    }

    TempDir second_dir_;
    std::unique_ptr<ServerProcess> second_;
};

TEST_F(TwoInstancesTest, PlayersMoveFreelyBetweenInstances) {
    const Api one = api();
    const Api two(second_->url(), UrlForm::Clean);
    const std::string token = one.register_account("both@example.com", kPassword, "");

    const json save = progress_save(3);
    ASSERT_EQ(one.post("/save", {{"app_slug", "nookery"}, {"save", save}}, token).status, 200);
    EXPECT_EQ(two.get("/save?app_slug=nookery", token).json["save"], save) << "posted to one, read from the other";

    const std::string second_token =
        two.post("/auth/login", {{"email", "both@example.com"}, {"password", kPassword}}).json.value("token", "");
    ASSERT_FALSE(second_token.empty());
    EXPECT_EQ(one.get("/save?app_slug=nookery", second_token).status, 200);

    ASSERT_EQ(two.post("/auth/logout", json::object(), token).status, 200);
    expect_failure(one.get("/save?app_slug=nookery", token), 401);
    expect_failure(two.get("/save?app_slug=nookery", token), 401);
    EXPECT_EQ(one.get("/save?app_slug=nookery", second_token).status, 200) << "only that session ended";
}

TEST_F(TwoInstancesTest, WrongPasswordsCountOnEveryInstance) {
    const Api one = api();
    const Api two(second_->url(), UrlForm::Clean);
    one.register_account("guarded@example.com", kPassword, "");
    for (int i = 0; i < 10; ++i) {
        const Api& either = i % 2 ? one : two;
        EXPECT_EQ(either.post("/auth/login", {{"email", "guarded@example.com"}, {"password", "guess"}}).status, 401);
    }
    expect_failure(one.post("/auth/login", {{"email", "guarded@example.com"}, {"password", kPassword}}), 429);
    expect_failure(two.post("/auth/login", {{"email", "guarded@example.com"}, {"password", kPassword}}), 429);
}

// ---- A PostgreSQL server that restarts ------------------------------------

class PostgresRestartTest : public ServerTest {
protected:
    Storage storage() const override { return Storage::Postgres; }
};

// Every connection the service holds is cut by the restart; the next request
// on each opens it again and is answered as if nothing had happened.
TEST_F(PostgresRestartTest, RequestsAfterARestartAreAnswered) {
    start();
    const Api client = api();
    const std::string token = client.register_account("restart@example.com", kPassword, "");
    ASSERT_EQ(client.post("/save", {{"app_slug", "nookery"}, {"save", progress_save(1)}}, token).status, 200);
    std::string error;
    ASSERT_TRUE(cluster_->restart(error)) << error;

    const Answer read = client.get("/save?app_slug=nookery", token);
    EXPECT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(read.json["save"], progress_save(1));
    EXPECT_EQ(client.post("/save", {{"app_slug", "nookery"}, {"save", progress_save(2)}}, token).status, 200);
    EXPECT_EQ(client.post("/auth/login", {{"email", "restart@example.com"}, {"password", kPassword}}).status, 200);
    EXPECT_EQ(client.get("/packs?app=nookery", token).status, 200);
    EXPECT_EQ(client.post("/auth/login", {{"email", "restart@example.com"}, {"password", "wrong"}}).status, 401);
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM save_versions"), "2") << "each save kept once";
    EXPECT_EQ(server_->log().find(" 500 "), std::string::npos) << server_->log();
}

// What runs again after a lost connection: reads, and transactions that never
// reached their COMMIT; never a COMMIT whose outcome nobody knows.
TEST_F(PostgresRestartTest, OnlyWorkThatCannotHaveCommittedRunsAgain) {
    auto db = quillbay::open_postgres(database_, 1);
    db->write(quillbay::Durability::Synced, [](quillbay::Connection& c) {
        c.script(R"sql(
CREATE TABLE kept (v TEXT NOT NULL);
CREATE FUNCTION end_at_commit() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); PERFORM pg_sleep(5); RETURN NULL; END $$;
CREATE CONSTRAINT TRIGGER kept_end_at_commit AFTER INSERT ON kept DEFERRABLE INITIALLY DEFERRED
  FOR EACH ROW WHEN (NEW.v = 'at commit') EXECUTE FUNCTION end_at_commit();
)sql");
    });
    // The server ends this connection in the middle of the statement.
    const std::string cut = "SELECT pg_terminate_backend(pg_backend_pid()), pg_sleep(5)";
    struct Case {
        const char* why;
        bool write;
        std::function<void(quillbay::Connection&, int attempt)> work;
        int attempts;
        bool fails;
    };
    const std::vector<Case> cases = {
        {"a read cut once", false,
         [&](quillbay::Connection& c, int attempt) {
             if (attempt == 0) c.run(cut);
             c.run("SELECT COUNT(*) FROM kept");
         },
         2, false},
        {"a write cut before its COMMIT", true,
         [&](quillbay::Connection& c, int attempt) {
             c.run("INSERT INTO kept (v) VALUES ('once')");
             if (attempt == 0) c.run(cut);
         },
         2, false},
        {"a write cut twice", true, [&](quillbay::Connection& c, int) { c.run(cut); }, 2, true},
        {"a write cut during its COMMIT", true,
         [](quillbay::Connection& c, int) { c.run("INSERT INTO kept (v) VALUES ('at commit')"); }, 1, true},
        {"a write the database refuses", true,
         [](quillbay::Connection& c, int) { c.run("INSERT INTO kept (v) VALUES (NULL)"); }, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        int attempts = 0;
        const auto work = [&](quillbay::Connection& connection) { c.work(connection, attempts++); };
        bool failed = false;
        try {
            if (c.write) {
                db->write(quillbay::Durability::Synced, work);
            } else {
                db->read(work);
            }
        } catch (const std::exception&) {
            failed = true;
        }
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(failed, c.fails);
    }
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM kept WHERE v = 'once'"), "1");
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM kept WHERE v = 'at commit'"), "0");
}

// A database of the days before the schema's steps were counted.
TEST_F(ServerTest, AnUncountedSqliteDatabaseIsBroughtUpToDate) {
    const fs::path file = dir_.path() / "data" / "quillbay.sqlite3";
    fs::create_directories(file.parent_path());
    const std::string token(64, 'c');
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    const std::string old_save = R"({"highest_level":40,"current_level":38})";
    {
        auto db = quillbay::open_sqlite(file.string(), 1);
        db->write(quillbay::Durability::Synced, [&](quillbay::Connection& c) {
            c.script(R"sql(
CREATE TABLE accounts (id INTEGER PRIMARY KEY, email TEXT NOT NULL, email_key TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL, display_name TEXT NOT NULL, birthdate TEXT NOT NULL, password_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE sessions (token_hash BLOB PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL, device_name TEXT NOT NULL, created_at INTEGER NOT NULL, expires_at INTEGER NOT NULL);
CREATE INDEX sessions_by_account ON sessions(account_id, device_id);
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE TABLE saves (account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE, app_slug TEXT NOT NULL,
  save_json TEXT NOT NULL, updated_at INTEGER NOT NULL, PRIMARY KEY (account_id, app_slug));
CREATE TABLE throttle (key TEXT PRIMARY KEY, window_start INTEGER NOT NULL, hits INTEGER NOT NULL);
INSERT INTO accounts VALUES (1, 'old@example.com', 'old@example.com', 'old', 'Old Timer', '', '$argon2id$x', 0);
)sql");
            c.run("INSERT INTO sessions VALUES ($1, 1, 'desk', 'Linux', 0, 4102444800)",
                  {quillbay::Blob{std::string(reinterpret_cast<const char*>(digest), sizeof digest)}});
            c.run("INSERT INTO saves VALUES (1, 'nookery', $1, 1700000000)", {old_save});
        });
    }
    start();
    const Answer answer = api().get("/save?app_slug=nookery", token);
    ASSERT_EQ(answer.status, 200) << "the old session still holds: " << answer.body;
    EXPECT_EQ(answer.json["save"], json::parse(old_save));
    EXPECT_EQ(answer.json["updated_at"], "2023-11-14T22:13:20Z");
    EXPECT_EQ(query_one("SELECT MAX(version) FROM schema_version"), std::to_string(quillbay::Store::schema_version()));
    ASSERT_EQ(api().post("/save", {{"app_slug", "nookery"}, {"save", progress_save(41)}}, token).status, 200);
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM save_versions"), "2") << "the old save is kept beside the new one";
    // A second start finds nothing left to do.
    ASSERT_EQ(server_->stop(SIGTERM), 0);
    start();
    EXPECT_EQ(api().get("/save?app_slug=nookery", token).json["save"], progress_save(41));
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM schema_version"), std::to_string(quillbay::Store::schema_version()));
}

// Accounts made when keys were the address with A to Z lowered. Where two
// now share a key, the older keeps it and the younger is still found by the
// spellings that found it before: every spelling that reached an account
// still reaches it, and new spellings reach the older one.
class OldKeysTest : public OnEachStorage<ServerTest> {};

TEST_P(OldKeysTest, AccountsOfTheOldKeysAllGoOnSigningIn) {
    ASSERT_EQ(sodium_init() >= 0, true);
    char hash[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str(hash, kPassword, std::strlen(kPassword), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    const std::vector<std::string> old_accounts = {"Élodie@example.com", "élodie@example.com", "STRASSE@example.com",
                                                   "straße@example.com", "ÖZGE@example.com"};
    {
        auto db = open_database();
        quillbay::Store::upgrade(*db, 2);
        db->write(quillbay::Durability::Synced, [&](quillbay::Connection& c) {
            for (const auto& email : old_accounts) {
                c.run(
                    "INSERT INTO accounts (email, email_key, username, display_name, birthdate, password_hash, "
                    "created_at) VALUES ($1, $2, 'old', 'Old', '', $3, 0)",
                    {email, quillbay::ascii_lower(email), std::string(hash)});
            }
        });
    }
    start();
    struct Case {
        const char* typed;
        const char* account;
    };
    const std::vector<Case> cases = {
        {"Élodie@example.com", "Élodie@example.com"},
        {"ÉLODIE@EXAMPLE.COM", "Élodie@example.com"},
        {"élodie@example.com", "élodie@example.com"},
        {"éLODIE@EXAMPLE.COM", "élodie@example.com"},
        {"E\xCC\x81lodie@example.com", "Élodie@example.com"},  // a spelling no old key had
        {"STRASSE@example.com", "STRASSE@example.com"},
        {"strasse@example.com", "STRASSE@example.com"},
        {"straße@example.com", "straße@example.com"},
        {"STRAßE@EXAMPLE.COM", "straße@example.com"},
        {"özge@example.com", "ÖZGE@example.com"},
        {"ÖZGE@example.com", "ÖZGE@example.com"},
    };
    const Api client = api();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const Answer login = client.post("/auth/login", {{"email", c.typed}, {"password", kPassword}});
        ASSERT_EQ(login.status, 200) << login.body;
        EXPECT_EQ(login.json["user"]["email"], c.account);
    }
    for (const char* taken : {"ÉLODIE@example.com", "straße@EXAMPLE.com", "özge@example.com"}) {
        expect_failure(client.post("/auth/register", {{"email", taken}, {"password", kPassword}}), 409);
    }
    EXPECT_EQ(query_one("SELECT COUNT(*) FROM accounts WHERE legacy_key IS NOT NULL"), "2");
    // A second start changes nothing.
    ASSERT_EQ(server_->stop(SIGTERM), 0);
    start();
    EXPECT_EQ(
        api().post("/auth/login", {{"email", "éLODIE@example.com"}, {"password", kPassword}}).json["user"]["email"],
        "élodie@example.com");
}

INSTANTIATE_TEST_SUITE_P(Storages, OldKeysTest, kStorages, kStorageName);

TEST_F(ServerTest, ADatabaseOfANewerServiceIsNotTouched) {
    const fs::path file = dir_.path() / "data" / "quillbay.sqlite3";
    fs::create_directories(file.parent_path());
    {
        auto db = quillbay::open_sqlite(file.string(), 1);
        db->write(quillbay::Durability::Synced, [](quillbay::Connection& c) {
            c.script("CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (999)");
        });
    }
    const ExitResult result = run_to_exit({"--port", "0", "--data", file.parent_path().string()}, dir_.path());
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.stderr_text.find("newer"), std::string::npos) << result.stderr_text;
    EXPECT_EQ(result.stdout_text.find("listening on"), std::string::npos);
}

// ---- Packs and downloads ----------------------------------------------------

class PackTest : public OnEachStorage<ServerTest> {
protected:
    void SetUp() override {
        OnEachStorage::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) start();
    }

    static std::map<std::string, bool> allowed_by_slug(const Answer& answer) {
        std::map<std::string, bool> allowed;
        for (const auto& pack : answer.json["packs"]) allowed[pack["slug"]] = pack["age_allowed"];
        return allowed;
    }
};

TEST_P(PackTest, CatalogListsThePacksInAStableOrder) {
    const Answer answer = api().get("/packs?app=nookery");
    ASSERT_EQ(answer.status, 200) << answer.body;
    std::vector<std::string> slugs;
    std::vector<std::string> titles;
    for (const auto& pack : answer.json["packs"]) {
        slugs.push_back(pack["slug"]);
        titles.push_back(pack["title"]);
        EXPECT_TRUE(pack["age_allowed"].is_boolean());
    }
    EXPECT_EQ(slugs, (std::vector<std::string>{"Ocean Views", "night_bakery", "spice_market", "wine_cellar"}));
    EXPECT_EQ(titles, (std::vector<std::string>{"Ocean Views", "Night Bakery", "Spice Market", "Wine Cellar"}));
    EXPECT_EQ(api().get("/packs?app=nookery").body, answer.body);

    const Answer other = api().get("/packs?app=another-game");
    ASSERT_EQ(other.status, 200);
    EXPECT_TRUE(other.json["packs"].empty());
    expect_failure(api().get("/packs"), 400);
}

struct AgeCase {
    const char* who;
    int years;
    int extra_days;  // added to the birth date: positive is younger
    bool adult_pack_allowed;
};

TEST_P(PackTest, AgeLimitFollowsTheBirthdate) {
    const std::vector<AgeCase> cases = {
        {"thirty-six", 36, 0, true},         {"ten years old", 10, 0, false},      {"eighteen today", 18, 0, true},
        {"eighteen tomorrow", 18, 1, false}, {"eighteen yesterday", 18, -1, true}, {"seventeen", 17, 0, false},
    };
    const Api client = api();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        const std::string birthdate = date_years_ago(c.years, c.extra_days);
        const std::string today = date_years_ago(0);
        if (c.extra_days == 0 && birthdate.substr(5) != today.substr(5)) continue;  // 29 February
        const std::string token =
            client.register_account("age" + std::to_string(n++) + "@example.com", kPassword, birthdate);
        const auto allowed = allowed_by_slug(client.get("/packs?app=nookery", token));
        EXPECT_EQ(allowed.at("wine_cellar"), c.adult_pack_allowed) << birthdate;
        EXPECT_TRUE(allowed.at("Ocean Views"));
        EXPECT_EQ(client.get("/download/pack?slug=wine_cellar", token).status, c.adult_pack_allowed ? 200 : 403);
    }
    // No birthdate, no token, a stale token: unknown age.
    const std::string no_birthdate = client.register_account("nobirth@example.com", kPassword, "");
    EXPECT_FALSE(allowed_by_slug(client.get("/packs?app=nookery", no_birthdate)).at("wine_cellar"));
    expect_failure(client.get("/download/pack?slug=wine_cellar", no_birthdate), 403);
    EXPECT_FALSE(allowed_by_slug(client.get("/packs?app=nookery")).at("wine_cellar"));
    EXPECT_FALSE(allowed_by_slug(client.get("/packs?app=nookery", std::string(64, 'f'))).at("wine_cellar"));
}

TEST_P(PackTest, DownloadUnpacksToThePicturesOfThePack) {
    const Api client = api();
    const std::string token = client.register_account("fetch@example.com", kPassword, "1970-01-01");
    for (const std::string slug : {"spice_market", "night_bakery", "wine_cellar", "ocean_views"}) {
        SCOPED_TRACE(slug);
        const Answer answer = client.get("/download/pack?slug=" + slug, token);
        ASSERT_EQ(answer.status, 200);
        const auto entries = unzip(answer.body);
        ASSERT_TRUE(entries);
        const std::string folder = slug == "ocean_views" ? "Ocean Views" : slug;
        const auto expected = pictures_on_disk(sample_packs() / "nookery" / folder);
        EXPECT_GE(expected.size(), 3u);
        EXPECT_EQ(*entries, expected);
    }
    // Sub-folders keep their place in the archive.
    const auto spice = unzip(client.get("/download/pack?slug=spice_market", token).body);
    ASSERT_TRUE(spice);
    EXPECT_EQ(spice->count("baskets/saffron_baskets.svg"), 1u);
}

TEST_P(PackTest, UnknownOrUnsafeSlugsAre404) {
    const Api client = api();
    const std::string token = client.register_account("lost@example.com", kPassword, "1970-01-01");
    for (const std::string slug : {"no_such_pack", "..", "..%2Fnookery", "nookery%2FOcean%20Views", "%2Fetc%2Fpasswd",
                                   "ocean_views%2F..%2Fwine_cellar", "OCEAN_VIEWS%00"}) {
        SCOPED_TRACE(slug);
        expect_failure(client.get("/download/pack?slug=" + slug, token), 404);
    }
    expect_failure(client.get("/download/pack?slug=", token), 400);
}

TEST_F(ServerTest, ArchiveFollowsChangesToThePackFolder) {
    const fs::path packs = dir_.path() / "packs";
    fs::copy(sample_packs(), packs, fs::copy_options::recursive);
    const fs::path pack = packs / "nookery" / "night_bakery";
    write_file(pack / "notes.txt", "not a picture");
    write_file(pack / ".hidden.svg", "<svg/>");
    start({}, packs);
    const Api client = api();
    const std::string token = client.register_account("cache@example.com", kPassword, "");

    const Answer first = client.get("/download/pack?slug=night_bakery", token);
    ASSERT_EQ(first.status, 200);
    const auto first_entries = unzip(first.body);
    ASSERT_TRUE(first_entries);
    EXPECT_EQ(*first_entries, pictures_on_disk(pack)) << "only the visible pictures go into the archive";
    EXPECT_EQ(first_entries->count(".hidden.svg"), 0u);
    EXPECT_EQ(client.get("/download/pack?slug=night_bakery", token).body, first.body) << "served from the cache";

    // Same size, new content, a later time stamp.
    std::string picture = read_file(pack / "oven_glow.svg");
    picture[picture.size() - 2] = picture[picture.size() - 2] == '>' ? ' ' : '>';
    write_file(pack / "oven_glow.svg", picture);
    fs::last_write_time(pack / "oven_glow.svg", fs::last_write_time(pack / "oven_glow.svg") + std::chrono::seconds(5));
    const Answer second = client.get("/download/pack?slug=night_bakery", token);
    ASSERT_EQ(second.status, 200);
    const auto changed = unzip(second.body);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->at("oven_glow.svg"), picture);

    // A picture added in a new sub-folder.
    write_file(pack / "more" / "late_loaf.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    const Answer third = client.get("/download/pack?slug=night_bakery", token);
    ASSERT_EQ(third.status, 200);
    const auto grown = unzip(third.body);
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->count("more/late_loaf.svg"), 1u);
    EXPECT_EQ(*grown, pictures_on_disk(pack));

    // Stale archives do not pile up in the data directory.
    std::size_t cached = 0;
    for (const auto& entry : fs::directory_iterator(dir_.path() / "data" / "pack-cache")) {
        cached += entry.path().extension() == ".zip" ? 1 : 0;
    }
    EXPECT_EQ(cached, 1u);
}

TEST_F(ServerTest, PacksWithCapitalsOfAnyScriptAreFoundByTheGamesId) {
    const fs::path packs = dir_.path() / "packs";
    write_file(packs / "nookery" / "Été Plage" / "a.svg", "<svg/>");
    write_file(packs / "nookery" / "ΟΔΟΣ" / "b.svg", "<svg/>");
    start({}, packs);
    const Api client = api();
    const std::string token = client.register_account("accents@example.com", kPassword, "");
    for (const std::string id : {"été_plage", "οδοσ"}) {
        SCOPED_TRACE(id);
        const Answer answer = client.get("/download/pack?slug=" + percent_encode(id), token);
        ASSERT_EQ(answer.status, 200) << answer.body.substr(0, 200);
        EXPECT_TRUE(unzip(answer.body));
    }
    expect_failure(client.get("/download/pack?slug=" + percent_encode("οδος"), token), 404);
}

TEST_F(ServerTest, PacksWithoutPicturesOrWithBrokenMetadataAreNotOffered) {
    const fs::path packs = dir_.path() / "packs";
    write_file(packs / "nookery" / "good" / "a.svg", "<svg/>");
    write_file(packs / "nookery" / "empty" / "pack.json", R"({"title":"Empty"})");
    write_file(packs / "nookery" / "broken" / "a.svg", "<svg/>");
    write_file(packs / "nookery" / "broken" / "pack.json", R"({"title":"Broken", "min_age": 18,)");
    write_file(packs / "nookery" / "typed" / "a.svg", "<svg/>");
    write_file(packs / "nookery" / "typed" / "pack.json", R"({"min_age":"18"})");
    start({}, packs);
    const Answer answer = api().get("/packs?app=nookery");
    ASSERT_EQ(answer.status, 200);
    ASSERT_EQ(answer.json["packs"].size(), 1u) << answer.body;
    EXPECT_EQ(answer.json["packs"][0]["slug"], "good");
    EXPECT_EQ(answer.json["packs"][0]["title"], "good");
}

// ---- URL forms, methods and the command line ---------------------------------

TEST_F(ServerTest, QueryRoutesOnlyRefusesCleanUrls) {
    start({"--query-routes-only"});
    const Api clean = api(UrlForm::Clean);
    const Api query = api(UrlForm::Query);
    for (const std::string route : {"/health", "/packs?app=nookery"}) {
        SCOPED_TRACE(route);
        expect_failure(clean.get(route), 404);
        EXPECT_EQ(query.get(route).status, 200);
    }
    expect_failure(clean.post("/auth/register", {{"email", "q@example.com"}, {"password", kPassword}}), 404);
    EXPECT_EQ(query.post("/auth/register", {{"email", "q@example.com"}, {"password", kPassword}}).status, 200);
}

TEST_F(ServerTest, UnknownRoutesAndWrongMethodsAnswerJson) {
    start();
    for (const UrlForm form : {UrlForm::Clean, UrlForm::Query}) {
        const Api client = api(form);
        expect_failure(client.get("/no/such/route"), 404);
        expect_failure(client.get("/auth/login"), 405);
        expect_failure(client.send("DELETE", "/save", "", ""), 405);
        expect_failure(client.send("PUT", "/health", "{}", ""), 405);
    }
    // Outside the base path nothing is served.
    Api outside(server_->url().substr(0, server_->url().find("/quillbay")), UrlForm::Clean);
    expect_failure(outside.get("/health"), 404);
    expect_failure(outside.get("/index.php?route=%2Fhealth"), 404);
}

TEST_P(StorageTest, LogHasOneLinePerRequestAndNoSecrets) {
    start();
    const Api client = api();
    const std::string secret_password = "pw-7f3a-never-logged";
    const std::string token = client.register_account("log@example.com", secret_password, "1970-01-01");
    const Answer login = client.post("/auth/login", {{"email", "log@example.com"}, {"password", secret_password}});
    const std::string second_token = login.json.value("token", "");
    client.post("/save", {{"app_slug", "nookery"}, {"save", {{"marker", "save-body-marker-91"}}}}, token);
    client.get("/save?app_slug=nookery", second_token);
    Api(server_->url(), UrlForm::Query).get("/download/pack?slug=ocean_views", token);
    client.post("/auth/login", {{"email", "log@example.com"}, {"password", "wrong-" + secret_password}});
    client.get("/" + token);  // a token pasted into a path
    ASSERT_EQ(server_->stop(SIGTERM), 0);
    const std::string log = server_->log();
    server_.reset();

    for (const std::string& secret :
         {token, second_token, secret_password, std::string("save-body-marker-91"), std::string("log@example.com")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "found \"" << secret << "\" in the log:\n" << log;
    }
    for (const char* line : {" POST /auth/register 200 ", " POST /auth/login 200 ", " POST /save 200 ",
                             " GET /save 200 ", " GET /download/pack 200 ", " POST /auth/login 401 "}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " missing from:\n" << log;
    }
}

TEST(CommandLine, RejectsBadOptions) {
    TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--port", "http"},
        {"--port", "70000"},
        {"--port"},
        {"--tls-cert", "cert.pem"},
        {"--tls-key", "key.pem"},
        {"--base", "no-slash"},
        {"--query-routes-only=yes"},
        {"--session-ttl", "0"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        const ExitResult result = run_to_exit(args, dir.path());
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.code, 2);
        EXPECT_NE(result.stderr_text.find("usage:"), std::string::npos);
        EXPECT_EQ(result.stdout_text.find("listening on"), std::string::npos);
    }
    const ExitResult help = run_to_exit({"--help"}, dir.path());
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.stdout_text.find("--query-routes-only"), std::string::npos);
}

TEST(CommandLine, FailsAtStartOnUnusableFiles) {
    TempDir dir;
    write_file(dir.path() / "junk.pem", "not a certificate");
    const std::vector<std::vector<std::string>> cases = {
        {"--port", "0", "--data", (dir.path() / "d").string(), "--packs", (dir.path() / "missing").string()},
        {"--port", "0", "--data", (dir.path() / "d").string(), "--tls-cert", (dir.path() / "junk.pem").string(),
         "--tls-key", (dir.path() / "junk.pem").string()},
        {"--port", "0", "--data", (dir.path() / "junk.pem").string()},
    };
    for (const auto& args : cases) {
        const ExitResult result = run_to_exit(args, dir.path());
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.code, 1) << result.stderr_text;
        EXPECT_EQ(result.stdout_text.find("listening on"), std::string::npos);
    }
}

TEST(CommandLine, DefaultsServeTheSamplePacksFromTheWorkingDirectory) {
    TempDir dir;
    std::string error;
    // No --data and no --packs: state goes to ./quillbay-data, packs are the shipped ones.
    auto server = ServerProcess::start({"--port", "0"}, dir.path(), error);
    ASSERT_TRUE(server) << error;
    EXPECT_EQ(server->url().rfind("http://127.0.0.1:", 0), 0u);
    EXPECT_NE(server->url().find("/quillbay/api/v1"), std::string::npos);
    const Answer packs = Api(server->url(), UrlForm::Clean).get("/packs?app=nookery");
    EXPECT_EQ(packs.status, 200);
    EXPECT_EQ(packs.json["packs"].size(), 4u) << packs.body;
    EXPECT_TRUE(fs::exists(dir.path() / "quillbay-data" / "quillbay.sqlite3"));
    EXPECT_EQ(server->stop(SIGINT), 0) << "SIGINT stops it cleanly too";
}

TEST_F(ServerTest, StopsPromptlyWhileAClientKeepsItsConnectionOpen) {
    start();
    const std::string url = server_->url();
    httplib::Client client(url.substr(0, url.find("/quillbay")));
    client.set_keep_alive(true);
    ASSERT_TRUE(client.Get("/quillbay/api/v1/health"));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(server_->stop(SIGTERM, 4000), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
    server_.reset();
}

TEST(CommandLine, BaseAndBindAreHonoured) {
    TempDir dir;
    std::string error;
    auto server = ServerProcess::start(
        {"--port", "0", "--bind", "127.0.0.2", "--base", "/api/", "--data", (dir.path() / "d").string()}, dir.path(),
        error);
    ASSERT_TRUE(server) << error;
    EXPECT_EQ(server->url().rfind("http://127.0.0.2:", 0), 0u) << server->url();
    EXPECT_EQ(server->url().substr(server->url().size() - 4), "/api");
    EXPECT_EQ(Api(server->url(), UrlForm::Clean).get("/health").status, 200);
    EXPECT_EQ(Api(server->url(), UrlForm::Query).get("/health").status, 200);
    const std::string origin = server->url().substr(0, server->url().size() - 4);
    EXPECT_EQ(Api(origin + "/quillbay/api/v1", UrlForm::Clean).get("/health").status, 404);
    EXPECT_EQ(server->stop(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Storages, AccountTest, kStorages, kStorageName);
INSTANTIATE_TEST_SUITE_P(Storages, SaveTest, kStorages, kStorageName);
INSTANTIATE_TEST_SUITE_P(Storages, PackTest, kStorages, kStorageName);
INSTANTIATE_TEST_SUITE_P(Storages, StorageTest, kStorages, kStorageName);

}  // namespace
}  // namespace qbtest
