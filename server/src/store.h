#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace quillbay {

struct Account {
  std::int64_t id = 0;
  std::string email;
  std::string username;
  std::string display_name;
  std::string birthdate;  // YYYY-MM-DD, or "" when not given
};

struct AccountWithHash {
  Account account;
  std::string password_hash;
};

struct NewAccount {
  std::string email;
  std::string email_key;  // lower-cased e-mail, unique
  std::string username;
  std::string display_name;
  std::string birthdate;
  std::string password_hash;
};

struct NewSession {
  std::string token_hash;  // raw digest bytes; the token itself is never stored
  std::int64_t account_id = 0;
  std::string device_id;
  std::string device_name;
  std::int64_t created_at = 0;
  std::int64_t expires_at = 0;
};

struct ThrottleState {
  std::int64_t hits = 0;
  std::int64_t window_start = 0;
};

struct StoredSave {
  std::string json;  // the save object as compact JSON text
  std::int64_t updated_at = 0;
};

// The service's one SQLite database. Every statement is prepared with bound
// parameters; one mutex serialises the connection across the server's threads.
// Failures of SQLite itself throw std::runtime_error.
class Store {
 public:
  explicit Store(const std::filesystem::path &file);
  ~Store();
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  // nullopt when the e-mail is already registered.
  std::optional<std::int64_t> create_account(const NewAccount &account, std::int64_t now);
  std::optional<AccountWithHash> find_account_by_email_key(const std::string &email_key);
  void update_password_hash(std::int64_t account_id, const std::string &hash);

  // Opens a session; an earlier session of the same account on the same
  // device (non-empty device id) ends, so re-signing in does not pile them up,
  // and beyond `max_per_account` the oldest ones end.
  void create_session(const NewSession &session, std::size_t max_per_account);
  // The account of a live session; expired sessions count as unknown.
  std::optional<Account> account_for_session(const std::string &token_hash, std::int64_t now);
  // True when a session was ended.
  bool delete_session(const std::string &token_hash);
  void purge_expired_sessions(std::int64_t now);

  // Counts one hit in the key's current window of `window` seconds (a new
  // window starts once the old one has passed) and gives the count.
  ThrottleState hit_throttle(const std::string &key, std::int64_t now, std::int64_t window);
  // The count of the current window without adding to it.
  ThrottleState peek_throttle(const std::string &key, std::int64_t now, std::int64_t window);
  void clear_throttle(const std::string &key);

  std::optional<StoredSave> load_save(std::int64_t account_id, const std::string &app_slug);
  void store_save(std::int64_t account_id, const std::string &app_slug, const std::string &json,
                  std::int64_t now);

 private:
  void exec(const char *sql);

  sqlite3 *db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace quillbay
