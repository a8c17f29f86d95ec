#include "store.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "text_util.h"

namespace quillbay {

namespace {

// Accounts are found by email_key() of their address; before, by the address
// with A to Z lowered. Two old accounts may now share a key: the older keeps
// it, and each younger one is found by the spelling that found it before (its
// old key, kept as legacy_key) and by nothing else, so both go on signing in
// as they did. Rows whose key changes pass through a key of their own first,
// so the UNIQUE key never sees two rows at once.
void rekey_accounts(Connection& c) {
    const auto rows = c.run("SELECT id, email, email_key FROM accounts ORDER BY id");
    std::map<std::string, std::int64_t> holder;  // new key -> the oldest account with it
    struct Change {
        std::int64_t id;
        std::string key;
        std::optional<std::string> legacy;
    };
    std::vector<Change> changes;
    for (std::size_t r = 0; r < rows.rows.size(); ++r) {
        const std::int64_t id = rows.integer(r, 0);
        const std::string old_key = rows.text(r, 2);
        const std::string key = email_key(trim(rows.text(r, 1)));
        if (holder.emplace(key, id).second) {
            if (key != old_key) changes.push_back({id, key, std::nullopt});
        } else {
            // No address can make this key: it holds a control character.
            changes.push_back({id, key + '\x01' + std::to_string(id), old_key});
        }
    }
    for (const auto& change : changes) {
        c.run("UPDATE accounts SET email_key = $1 WHERE id = $2", {"\x02" + std::to_string(change.id), change.id});
    }
    for (const auto& change : changes) {
        if (change.legacy) {
            c.run("UPDATE accounts SET email_key = $1, legacy_key = $2 WHERE id = $3",
                  {change.key, *change.legacy, change.id});
        } else {
            c.run("UPDATE accounts SET email_key = $1 WHERE id = $2", {change.key, change.id});
        }
    }
}

struct Migration {
    const char* sql;
    void (*after)(Connection&);  // work SQL cannot do, or nullptr
};

// The schema's history, oldest first; a database records how far it has come.
// The same text serves both engines, with {id}, {int}, {blob} and
// {save_bytes} written in each one's words. Step 1 is the schema of before the
// steps were counted, so a database of that time takes it without change.
constexpr Migration kMigrations[] = {
    {R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id {id},
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL,
  display_name TEXT NOT NULL,
  birthdate TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created_at {int} NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash {blob} PRIMARY KEY,
  account_id {int} NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  device_name TEXT NOT NULL,
  created_at {int} NOT NULL,
  expires_at {int} NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_by_account ON sessions(account_id, device_id);
CREATE INDEX IF NOT EXISTS sessions_by_expiry ON sessions(expires_at);
CREATE TABLE IF NOT EXISTS saves (
  account_id {int} NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  app_slug TEXT NOT NULL,
  save_json TEXT NOT NULL,
  updated_at {int} NOT NULL,
  PRIMARY KEY (account_id, app_slug)
);
CREATE TABLE IF NOT EXISTS throttle (
  key TEXT PRIMARY KEY,
  window_start {int} NOT NULL,
  hits INTEGER NOT NULL
);
)sql",
     nullptr},
    // Sessions get an order of their own (the oldest ends first, also within
    // one second), and each game keeps its last saves, not only one.
    {R"sql(
CREATE TABLE sessions_ordered (
  id {id},
  token_hash {blob} NOT NULL UNIQUE,
  account_id {int} NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  device_name TEXT NOT NULL,
  created_at {int} NOT NULL,
  expires_at {int} NOT NULL
);
INSERT INTO sessions_ordered (token_hash, account_id, device_id, device_name, created_at, expires_at)
  SELECT token_hash, account_id, device_id, device_name, created_at, expires_at FROM sessions ORDER BY created_at;
DROP TABLE sessions;
ALTER TABLE sessions_ordered RENAME TO sessions;
CREATE INDEX sessions_by_account ON sessions(account_id, device_id);
CREATE INDEX sessions_by_expiry ON sessions(expires_at);
CREATE TABLE save_versions (
  id {id},
  account_id {int} NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  app_slug TEXT NOT NULL,
  save_json TEXT NOT NULL,
  updated_at {int} NOT NULL
);
CREATE INDEX save_versions_by_game ON save_versions(account_id, app_slug, id);
INSERT INTO save_versions (account_id, app_slug, save_json, updated_at)
  SELECT account_id, app_slug, save_json, updated_at FROM saves;
DROP TABLE saves;
)sql",
     nullptr},
    // E-mail keys as people mean them (rekey_accounts); each save's size, for
    // the history's byte budget, in the index, so that the budget is summed
    // without reading the saves; the devices and addresses each account
    // signed in from, which strangers' guesses never lock out.
    {R"sql(
ALTER TABLE accounts ADD COLUMN legacy_key TEXT;
CREATE UNIQUE INDEX accounts_by_legacy_key ON accounts(legacy_key);
ALTER TABLE save_versions ADD COLUMN bytes {int} NOT NULL DEFAULT 0;
UPDATE save_versions SET bytes = {save_bytes};
DROP INDEX save_versions_by_game;
CREATE INDEX save_versions_by_game ON save_versions(account_id, app_slug, id, bytes);
CREATE TABLE signin_places (
  account_id {int} NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  place TEXT NOT NULL,
  signed_in_at {int} NOT NULL,
  PRIMARY KEY (account_id, place)
);
CREATE INDEX signin_places_by_time ON signin_places(signed_in_at);
)sql",
     rekey_accounts},
};

std::string in_dialect(std::string sql, Dialect dialect) {
    const bool pg = dialect == Dialect::Postgres;
    const std::pair<const char*, const char*> words[] = {
        {"{id}", pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY"},
        {"{int}", pg ? "BIGINT" : "INTEGER"},
        {"{blob}", pg ? "BYTEA" : "BLOB"},
        {"{save_bytes}", pg ? "octet_length(save_json)" : "length(CAST(save_json AS BLOB))"},
    };
    for (const auto& [token, word] : words) {
        for (auto at = sql.find(token); at != std::string::npos; at = sql.find(token, at)) {
            sql.replace(at, std::char_traits<char>::length(token), word);
        }
    }
    return sql;
}

constexpr const char* kAccountColumns = "id, email, username, display_name, birthdate";

Account account_of(const SqlResult& result, std::size_t row) {
    return Account{result.integer(row, 0), result.text(row, 1), result.text(row, 2), result.text(row, 3),
                   result.text(row, 4)};
}

}  // namespace

int Store::schema_version() { return static_cast<int>(std::size(kMigrations)); }

Store::Store(std::unique_ptr<Database> database, std::int64_t history_bytes)
    : db_(std::move(database)), history_bytes_(history_bytes) {
    upgrade(*db_, schema_version());
}

Store::Store(const std::filesystem::path& sqlite_file) : Store(open_sqlite(sqlite_file.string(), 2)) {}

void Store::upgrade(Database& db, int version) {
    db.write(Durability::Synced, [&](Connection& c) {
        // Two instances starting together on one server: the second waits here
        // and then finds the work done.
        if (db.dialect() == Dialect::Postgres) c.run("SELECT pg_advisory_xact_lock(7270514)");
        c.script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        const auto found = c.run("SELECT MAX(version) FROM schema_version");
        const std::int64_t at = found.integer(0, 0);
        if (at > schema_version()) {
            throw std::runtime_error("the database was made by a newer quillbay-server (schema " + std::to_string(at) +
                                     ", this one knows " + std::to_string(schema_version()) + ")");
        }
        for (std::int64_t step = at; step < version; ++step) {
            c.script(in_dialect(kMigrations[step].sql, db.dialect()));
            if (kMigrations[step].after) kMigrations[step].after(c);
            c.run("INSERT INTO schema_version (version) VALUES ($1)", {step + 1});
        }
    });
}

std::optional<std::int64_t> Store::create_account(const NewAccount& account, std::int64_t now) {
    std::optional<std::int64_t> id;
    try {
        db_->write(Durability::Synced, [&](Connection& c) {
            const auto inserted = c.run(
                "INSERT INTO accounts (email, email_key, username, display_name, birthdate, password_hash, created_at) "
                "VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id",
                {account.email, account.email_key, account.username, account.display_name, account.birthdate,
                 account.password_hash, now});
            id = inserted.integer(0, 0);
        });
    } catch (const ConstraintError&) {
        return std::nullopt;  // the UNIQUE e-mail key, also under a race of two registrations
    }
    return id;
}

std::optional<AccountWithHash> Store::find_account(const std::string& email) {
    std::optional<AccountWithHash> found;
    db_->read([&](Connection& c) {
        const auto result = c.run(std::string("SELECT ") + kAccountColumns +
                                      ", password_hash FROM accounts WHERE legacy_key = $2 OR email_key = $1 "
                                      "ORDER BY CASE WHEN legacy_key = $2 THEN 0 ELSE 1 END LIMIT 1",
                                  {email_key(email), ascii_lower(email)});
        if (result.rows.empty()) return;
        found = AccountWithHash{account_of(result, 0), result.text(0, 5)};
    });
    return found;
}

void Store::update_password_hash(std::int64_t account_id, const std::string& hash) {
    db_->write(Durability::Synced, [&](Connection& c) {
        c.run("UPDATE accounts SET password_hash = $1 WHERE id = $2", {hash, account_id});
    });
}

void Store::create_session(const NewSession& session, std::size_t max_per_account) {
    // A session lost to a power cut only means signing in again.
    db_->write(Durability::Relaxed, [&](Connection& c) {
        c.run("DELETE FROM sessions WHERE account_id = $1 AND expires_at <= $2",
              {session.account_id, session.created_at});
        if (!session.device_id.empty()) {
            c.run("DELETE FROM sessions WHERE account_id = $1 AND device_id = $2",
                  {session.account_id, session.device_id});
        }
        c.run(
            "INSERT INTO sessions (token_hash, account_id, device_id, device_name, created_at, expires_at) "
            "VALUES ($1, $2, $3, $4, $5, $6)",
            {Blob{session.token_hash}, session.account_id, session.device_id, session.device_name, session.created_at,
             session.expires_at});
        c.run(
            "DELETE FROM sessions WHERE account_id = $1 AND id NOT IN "
            "(SELECT id FROM sessions WHERE account_id = $1 ORDER BY id DESC LIMIT $2)",
            {session.account_id, static_cast<std::int64_t>(max_per_account)});
        for (const std::string& place : {"device:" + session.device_id, "address:" + session.address}) {
            if (place.back() == ':') continue;
            c.run(
                "INSERT INTO signin_places (account_id, place, signed_in_at) VALUES ($1, $2, $3) "
                "ON CONFLICT (account_id, place) DO UPDATE SET signed_in_at = $3",
                {session.account_id, place, session.created_at});
        }
    });
}

bool Store::signed_in_from(std::int64_t account_id, const std::string& device_id, const std::string& address,
                           std::int64_t since) {
    bool known = false;
    db_->read([&](Connection& c) {
        // An empty device id names no device.
        const std::string device = device_id.empty() ? std::string() : "device:" + device_id;
        known = !c.run(
                      "SELECT 1 FROM signin_places WHERE account_id = $1 AND place IN ($2, $3) AND signed_in_at >= $4 "
                      "LIMIT 1",
                      {account_id, device, "address:" + address, since})
                     .rows.empty();
    });
    return known;
}

std::optional<Account> Store::account_for_session(const std::string& token_hash, std::int64_t now) {
    std::optional<Account> found;
    db_->read([&](Connection& c) {
        const auto result = c.run(
            "SELECT a.id, a.email, a.username, a.display_name, a.birthdate FROM sessions s "
            "JOIN accounts a ON a.id = s.account_id WHERE s.token_hash = $1 AND s.expires_at > $2",
            {Blob{token_hash}, now});
        if (!result.rows.empty()) found = account_of(result, 0);
    });
    return found;
}

bool Store::delete_session(const std::string& token_hash) {
    bool ended = false;
    // A sign-out must not come undone.
    db_->write(Durability::Synced, [&](Connection& c) {
        ended = c.run("DELETE FROM sessions WHERE token_hash = $1", {Blob{token_hash}}).changed > 0;
    });
    return ended;
}

void Store::purge_expired_sessions(std::int64_t now) {
    db_->write(Durability::Relaxed, [&](Connection& c) {
        c.run("DELETE FROM sessions WHERE expires_at <= $1", {now});
        // No window is longer than a day.
        c.run("DELETE FROM throttle WHERE window_start <= $1", {now - 24 * 3600});
        c.run("DELETE FROM signin_places WHERE signed_in_at < $1", {now - kPlaceMemorySeconds});
    });
}

ThrottleState Store::hit_throttle(const std::string& key, std::int64_t now, std::int64_t window) {
    ThrottleState state;
    // A count lost to a power cut gives a guesser a few more tries, nothing else.
    db_->write(Durability::Relaxed, [&](Connection& c) {
        const auto result = c.run(
            "INSERT INTO throttle (key, window_start, hits) VALUES ($1, $2, 1) ON CONFLICT (key) DO UPDATE "
            "SET hits = CASE WHEN throttle.window_start <= $2 - $3 THEN 1 ELSE throttle.hits + 1 END, "
            "window_start = CASE WHEN throttle.window_start <= $2 - $3 THEN $2 ELSE throttle.window_start END "
            "RETURNING hits, window_start",
            {key, now, window});
        if (!result.rows.empty()) state = ThrottleState{result.integer(0, 0), result.integer(0, 1)};
    });
    return state;
}

ThrottleState Store::peek_throttle(const std::string& key, std::int64_t now, std::int64_t window) {
    ThrottleState state;
    db_->read([&](Connection& c) {
        const auto result = c.run("SELECT hits, window_start FROM throttle WHERE key = $1 AND window_start > $2 - $3",
                                  {key, now, window});
        if (!result.rows.empty()) state = ThrottleState{result.integer(0, 0), result.integer(0, 1)};
    });
    return state;
}

void Store::clear_throttle(const std::string& key) {
    db_->write(Durability::Relaxed, [&](Connection& c) { c.run("DELETE FROM throttle WHERE key = $1", {key}); });
}

std::optional<StoredSave> Store::load_save(std::int64_t account_id, const std::string& app_slug) {
    std::optional<StoredSave> found;
    db_->read([&](Connection& c) {
        const auto result = c.run(
            "SELECT id, save_json, updated_at FROM save_versions WHERE account_id = $1 AND app_slug = $2 "
            "ORDER BY id DESC LIMIT 1",
            {account_id, app_slug});
        if (!result.rows.empty()) found = StoredSave{result.integer(0, 0), result.text(0, 1), result.integer(0, 2)};
    });
    return found;
}

namespace {

std::int64_t keep_save(Connection& c, std::int64_t account_id, const std::string& app_slug, const std::string& json,
                       std::int64_t now, std::int64_t history_bytes) {
    const auto inserted = c.run(
        "INSERT INTO save_versions (account_id, app_slug, save_json, bytes, updated_at) VALUES ($1, $2, $3, $4, $5) "
        "RETURNING id",
        {account_id, app_slug, json, static_cast<std::int64_t>(json.size()), now});
    // Newest first, a version stays while it is among the last kSavesKept and
    // it and the newer ones fit the budget; the latest always stays.
    c.run(
        "DELETE FROM save_versions WHERE id IN (SELECT id FROM ("
        "SELECT id, ROW_NUMBER() OVER (ORDER BY id DESC) AS place, SUM(bytes) OVER (ORDER BY id DESC) AS total "
        "FROM save_versions WHERE account_id = $1 AND app_slug = $2) AS newest_first "
        "WHERE place > 1 AND (place > $3 OR total > $4))",
        {account_id, app_slug, Store::kSavesKept, history_bytes});
    return inserted.integer(0, 0);
}

}  // namespace

std::int64_t Store::store_save(std::int64_t account_id, const std::string& app_slug, const std::string& json,
                               std::int64_t now) {
    std::int64_t version = 0;
    db_->write(Durability::Synced,
               [&](Connection& c) { version = keep_save(c, account_id, app_slug, json, now, history_bytes_); });
    return version;
}

std::vector<StoredSave> Store::list_saves(std::int64_t account_id, const std::string& app_slug) {
    std::vector<StoredSave> saves;
    db_->read([&](Connection& c) {
        saves.clear();  // a read may run again on a new connection
        const auto result = c.run(
            "SELECT id, save_json, updated_at FROM save_versions WHERE account_id = $1 AND app_slug = $2 "
            "ORDER BY id DESC",
            {account_id, app_slug});
        for (std::size_t r = 0; r < result.rows.size(); ++r) {
            saves.push_back(StoredSave{result.integer(r, 0), result.text(r, 1), result.integer(r, 2)});
        }
    });
    return saves;
}

std::optional<std::int64_t> Store::restore_save(std::int64_t account_id, const std::string& app_slug,
                                                std::int64_t version, std::int64_t now) {
    std::optional<std::int64_t> restored;
    db_->write(Durability::Synced, [&](Connection& c) {
        const auto kept =
            c.run("SELECT save_json FROM save_versions WHERE account_id = $1 AND app_slug = $2 AND id = $3",
                  {account_id, app_slug, version});
        if (kept.rows.empty()) return;
        restored = keep_save(c, account_id, app_slug, kept.text(0, 0), now, history_bytes_);
    });
    return restored;
}

}  // namespace quillbay
