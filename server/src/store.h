#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database.h"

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
    std::string email_key;  // email_key() of the e-mail, unique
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
    std::string address;  // the client's address: with the device id, a place the account signs in from
    std::int64_t created_at = 0;
    std::int64_t expires_at = 0;
};

struct ThrottleState {
    std::int64_t hits = 0;
    std::int64_t window_start = 0;
};

struct StoredSave {
    std::int64_t version = 0;  // grows with every save of the account and game
    std::string json;          // the save object as compact JSON text
    std::int64_t updated_at = 0;
};

// The service's state in one database, SQLite or PostgreSQL, with the same
// schema and migrations in both. Every statement binds its parameters.
// Failures of the engine itself throw std::runtime_error.
class Store {
public:
    // The saves kept of each account and game, the latest among them ...
    static constexpr std::int64_t kSavesKept = 10;
    // ... within this many bytes together: four of the largest save the
    // service takes, so one account cannot fill the disk with its history.
    static constexpr std::int64_t kSaveBytesLimit = 16 * 1024 * 1024;
    static constexpr std::int64_t kHistoryBytes = 4 * kSaveBytesLimit;
    // How long a device or address that signed in to an account is remembered.
    static constexpr std::int64_t kPlaceMemorySeconds = 90LL * 24 * 3600;

    // Brings the schema up to date (one instance at a time on a shared server).
    explicit Store(std::unique_ptr<Database> database, std::int64_t history_bytes = kHistoryBytes);
    // The SQLite file, created when missing.
    explicit Store(const std::filesystem::path& sqlite_file);
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // The schema version this build writes.
    static int schema_version();
    // Takes a database up to the given step of the schema (never down).
    static void upgrade(Database& database, int version);

    // nullopt when the e-mail is already registered.
    std::optional<std::int64_t> create_account(const NewAccount& account, std::int64_t now);
    // The account of an e-mail address as typed (trimmed): found by its
    // email_key(), except that an account which lost that key to an older one
    // when the keys changed is still found by the spelling that found it before.
    std::optional<AccountWithHash> find_account(const std::string& email);
    void update_password_hash(std::int64_t account_id, const std::string& hash);

    // Opens a session; an earlier session of the same account on the same
    // device (non-empty device id) ends, so re-signing in does not pile them up,
    // and beyond `max_per_account` the oldest ones end. The device and the
    // address are remembered as places the account signed in from.
    void create_session(const NewSession& session, std::size_t max_per_account);
    // True when the account signed in from this device (non-empty id) or this
    // address at `since` or later.
    bool signed_in_from(std::int64_t account_id, const std::string& device_id, const std::string& address,
                        std::int64_t since);
    // The account of a live session; expired sessions count as unknown.
    std::optional<Account> account_for_session(const std::string& token_hash, std::int64_t now);
    // True when a session was ended.
    bool delete_session(const std::string& token_hash);
    void purge_expired_sessions(std::int64_t now);

    // Counts one hit in the key's current window of `window` seconds (a new
    // window starts once the old one has passed) and gives the count.
    ThrottleState hit_throttle(const std::string& key, std::int64_t now, std::int64_t window);
    // The count of the current window without adding to it.
    ThrottleState peek_throttle(const std::string& key, std::int64_t now, std::int64_t window);
    void clear_throttle(const std::string& key);

    // The latest save.
    std::optional<StoredSave> load_save(std::int64_t account_id, const std::string& app_slug);
    // Keeps the save as the latest and drops all but the newest kSavesKept,
    // and the oldest of those while they hold more than the history's bytes.
    // `json` is kept byte for byte.
    std::int64_t store_save(std::int64_t account_id, const std::string& app_slug, const std::string& json,
                            std::int64_t now);
    // The kept saves, newest first.
    std::vector<StoredSave> list_saves(std::int64_t account_id, const std::string& app_slug);
    // Posts a kept save again as the latest, so the restore can itself be
    // undone; the new version, or nullopt when that version is not kept.
    std::optional<std::int64_t> restore_save(std::int64_t account_id, const std::string& app_slug, std::int64_t version,
                                             std::int64_t now);

private:
    std::unique_ptr<Database> db_;
    std::int64_t history_bytes_;
};

}  // namespace quillbay
