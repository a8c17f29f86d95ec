#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace quillbay {

// Raw bytes, bound as a BLOB (SQLite) or BYTEA (PostgreSQL).
struct Blob {
    std::string bytes;
};

using SqlValue = std::variant<std::int64_t, std::string, Blob>;

// Rows as text (NULL as nullopt); numbers come back as their decimal text.
struct SqlResult {
    std::vector<std::vector<std::optional<std::string>>> rows;
    std::int64_t changed = 0;  // rows inserted, updated or deleted

    std::string text(std::size_t row, std::size_t column) const;
    std::int64_t integer(std::size_t row, std::size_t column) const;
};

// A UNIQUE or other constraint refused the statement.
struct ConstraintError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The connection to the database server went away (a restart, a cut). What
// ran on it did not commit, unless it was the COMMIT itself.
struct ConnectionLost : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Dialect { Sqlite, Postgres };

// How hard a commit must hold. Synced survives a power loss; Relaxed survives
// the death of this process (the engine has the data) but may lose the last
// moments of a machine that loses power, which is fine for throttle counts
// and new sessions, never for a save.
enum class Durability { Relaxed, Synced };

// One connection. SQL text uses $1, $2, ... for its parameters in both engines.
class Connection {
public:
    virtual ~Connection() = default;
    virtual SqlResult run(const std::string& sql, const std::vector<SqlValue>& params = {}) = 0;
    // Several statements without parameters (schema changes).
    virtual void script(const std::string& sql) = 0;
};

// The one small storage interface behind the service: an embedded SQLite file
// or a PostgreSQL server shared by several instances. Engine failures throw
// std::runtime_error.
class Database {
public:
    virtual ~Database() = default;
    virtual Dialect dialect() const = 0;
    // Runs `work` on a connection that only reads; it may run beside others.
    // `work` may run twice (after a lost connection), so it must start afresh.
    virtual void read(const std::function<void(Connection&)>& work) = 0;
    // Runs `work` in one transaction, committed when it returns and rolled back
    // when it throws. A transaction that lost its connection before its COMMIT
    // is run again once on a new one; never when the COMMIT itself was lost,
    // whose outcome is unknown.
    virtual void write(Durability durability, const std::function<void(Connection&)>& work) = 0;
};

// An SQLite file in WAL mode: one writer and `readers` reading connections.
std::unique_ptr<Database> open_sqlite(const std::string& file, std::size_t readers);

// A PostgreSQL server by its libpq URI (postgresql://...), with a pool of
// `connections`.
std::unique_ptr<Database> open_postgres(const std::string& uri, std::size_t connections);

}  // namespace quillbay
