#include "store.h"

#include <sqlite3.h>

#include <stdexcept>
#include <utility>

namespace quillbay {

namespace {

[[noreturn]] void fail(sqlite3 *db, const char *what) {
  throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// One prepared statement; parameters are bound by position, starting at 1.
class Statement {
 public:
  Statement(sqlite3 *db, const char *sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail(db, "prepare");
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  Statement &bind(int index, const std::string &text) {
    check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement &bind_blob(int index, const std::string &bytes) {
    check(sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement &bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }

  // True while a row is available.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    if ((rc & 0xFF) == SQLITE_CONSTRAINT) throw ConstraintError();
    fail(db_, "step");
  }

  std::string text(int column) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

  struct ConstraintError : std::exception {};

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) fail(db_, "bind");
  }

  sqlite3 *db_;
  sqlite3_stmt *stmt_ = nullptr;
};

constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL,
  email_key TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL,
  display_name TEXT NOT NULL,
  birthdate TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash BLOB PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  device_id TEXT NOT NULL,
  device_name TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_by_account ON sessions(account_id, device_id);
CREATE INDEX IF NOT EXISTS sessions_by_expiry ON sessions(expires_at);
CREATE TABLE IF NOT EXISTS saves (
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  app_slug TEXT NOT NULL,
  save_json TEXT NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (account_id, app_slug)
);
CREATE TABLE IF NOT EXISTS throttle (
  key TEXT PRIMARY KEY,
  window_start INTEGER NOT NULL,
  hits INTEGER NOT NULL
);
)sql";

}  // namespace

Store::Store(const std::filesystem::path &file) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + file.string() + ": " + message);
  }
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA foreign_keys=ON");
  exec(kSchema);
}

Store::~Store() { sqlite3_close(db_); }

void Store::exec(const char *sql) {
  char *error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("database setup failed: " + message);
  }
}

std::optional<std::int64_t> Store::create_account(const NewAccount &account, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement insert(db_,
                   "INSERT INTO accounts (email, email_key, username, display_name, birthdate, "
                   "password_hash, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
  insert.bind(1, account.email)
      .bind(2, account.email_key)
      .bind(3, account.username)
      .bind(4, account.display_name)
      .bind(5, account.birthdate)
      .bind(6, account.password_hash)
      .bind(7, now);
  try {
    insert.step();
  } catch (const Statement::ConstraintError &) {
    return std::nullopt;  // the UNIQUE e-mail key, also under a race of two registrations
  }
  return sqlite3_last_insert_rowid(db_);
}

std::optional<AccountWithHash> Store::find_account_by_email_key(const std::string &email_key) {
  std::lock_guard lock(mutex_);
  Statement query(db_,
                  "SELECT id, email, username, display_name, birthdate, password_hash FROM accounts "
                  "WHERE email_key = ?1");
  query.bind(1, email_key);
  if (!query.step()) return std::nullopt;
  AccountWithHash found;
  found.account = Account{query.integer(0), query.text(1), query.text(2), query.text(3), query.text(4)};
  found.password_hash = query.text(5);
  return found;
}

void Store::update_password_hash(std::int64_t account_id, const std::string &hash) {
  std::lock_guard lock(mutex_);
  Statement update(db_, "UPDATE accounts SET password_hash = ?1 WHERE id = ?2");
  update.bind(1, hash).bind(2, account_id);
  update.step();
}

void Store::create_session(const NewSession &session, std::size_t max_per_account) {
  std::lock_guard lock(mutex_);
  exec("BEGIN IMMEDIATE");
  try {
    Statement expired(db_, "DELETE FROM sessions WHERE account_id = ?1 AND expires_at <= ?2");
    expired.bind(1, session.account_id).bind(2, session.created_at);
    expired.step();
    if (!session.device_id.empty()) {
      Statement drop(db_, "DELETE FROM sessions WHERE account_id = ?1 AND device_id = ?2");
      drop.bind(1, session.account_id).bind(2, session.device_id);
      drop.step();
    }
    Statement insert(db_,
                     "INSERT INTO sessions (token_hash, account_id, device_id, device_name, created_at, "
                     "expires_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind_blob(1, session.token_hash)
        .bind(2, session.account_id)
        .bind(3, session.device_id)
        .bind(4, session.device_name)
        .bind(5, session.created_at)
        .bind(6, session.expires_at);
    insert.step();
    Statement oldest(db_,
                     "DELETE FROM sessions WHERE account_id = ?1 AND token_hash NOT IN (SELECT token_hash FROM "
                     "sessions WHERE account_id = ?1 ORDER BY created_at DESC, rowid DESC LIMIT ?2)");
    oldest.bind(1, session.account_id).bind(2, static_cast<std::int64_t>(max_per_account));
    oldest.step();
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::optional<Account> Store::account_for_session(const std::string &token_hash, std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement query(db_,
                  "SELECT a.id, a.email, a.username, a.display_name, a.birthdate FROM sessions s "
                  "JOIN accounts a ON a.id = s.account_id WHERE s.token_hash = ?1 AND s.expires_at > ?2");
  query.bind_blob(1, token_hash).bind(2, now);
  if (!query.step()) return std::nullopt;
  return Account{query.integer(0), query.text(1), query.text(2), query.text(3), query.text(4)};
}

bool Store::delete_session(const std::string &token_hash) {
  std::lock_guard lock(mutex_);
  Statement drop(db_, "DELETE FROM sessions WHERE token_hash = ?1");
  drop.bind_blob(1, token_hash);
  drop.step();
  return sqlite3_changes(db_) > 0;
}

void Store::purge_expired_sessions(std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement drop(db_, "DELETE FROM sessions WHERE expires_at <= ?1");
  drop.bind(1, now);
  drop.step();
  // No window is longer than a day.
  Statement stale(db_, "DELETE FROM throttle WHERE window_start <= ?1");
  stale.bind(1, now - 24 * 3600);
  stale.step();
}

ThrottleState Store::hit_throttle(const std::string &key, std::int64_t now, std::int64_t window) {
  std::lock_guard lock(mutex_);
  Statement upsert(db_,
                   "INSERT INTO throttle (key, window_start, hits) VALUES (?1, ?2, 1) ON CONFLICT (key) DO UPDATE "
                   "SET hits = CASE WHEN throttle.window_start <= ?2 - ?3 THEN 1 ELSE throttle.hits + 1 END, "
                   "window_start = CASE WHEN throttle.window_start <= ?2 - ?3 THEN ?2 ELSE throttle.window_start END "
                   "RETURNING hits, window_start");
  upsert.bind(1, key).bind(2, now).bind(3, window);
  if (!upsert.step()) return ThrottleState{};
  ThrottleState state{upsert.integer(0), upsert.integer(1)};
  while (upsert.step()) {
  }
  return state;
}

ThrottleState Store::peek_throttle(const std::string &key, std::int64_t now, std::int64_t window) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT hits, window_start FROM throttle WHERE key = ?1 AND window_start > ?2 - ?3");
  query.bind(1, key).bind(2, now).bind(3, window);
  if (!query.step()) return ThrottleState{};
  return ThrottleState{query.integer(0), query.integer(1)};
}

void Store::clear_throttle(const std::string &key) {
  std::lock_guard lock(mutex_);
  Statement drop(db_, "DELETE FROM throttle WHERE key = ?1");
  drop.bind(1, key);
  drop.step();
}

std::optional<StoredSave> Store::load_save(std::int64_t account_id, const std::string &app_slug) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT save_json, updated_at FROM saves WHERE account_id = ?1 AND app_slug = ?2");
  query.bind(1, account_id).bind(2, app_slug);
  if (!query.step()) return std::nullopt;
  return StoredSave{query.text(0), query.integer(1)};
}

void Store::store_save(std::int64_t account_id, const std::string &app_slug, const std::string &json,
                       std::int64_t now) {
  std::lock_guard lock(mutex_);
  Statement upsert(db_,
                   "INSERT INTO saves (account_id, app_slug, save_json, updated_at) VALUES (?1, ?2, ?3, ?4) "
                   "ON CONFLICT (account_id, app_slug) DO UPDATE SET save_json = excluded.save_json, "
                   "updated_at = excluded.updated_at");
  upsert.bind(1, account_id).bind(2, app_slug).bind(3, json).bind(4, now);
  upsert.step();
}

}  // namespace quillbay
