// PostgreSQL through libpq: a fixed pool of connections shared by the
// service's threads; several instances of the service may use one server.
#include <libpq-fe.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "database.h"

namespace quillbay {

namespace {

// Type ids of the parameters, so that "$2 - $3" needs no cast in the SQL.
constexpr Oid kInt8 = 20;
constexpr Oid kText = 25;
constexpr Oid kBytea = 17;

std::string message_of(PGconn* conn) {
    std::string message = conn ? PQerrorMessage(conn) : "out of memory";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

struct ResultHolder {
    PGresult* result;
    ~ResultHolder() { PQclear(result); }
};

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(const std::string& uri) : uri_(uri) { connect(); }
    ~PostgresConnection() override { PQfinish(conn_); }

    SqlResult run(const std::string& sql, const std::vector<SqlValue>& params) override {
        std::vector<Oid> types;
        std::vector<std::string> numbers(params.size());
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                numbers[i] = std::to_string(*number);
                types.push_back(kInt8);
                values.push_back(numbers[i].c_str());
                lengths.push_back(0);
                formats.push_back(0);
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                types.push_back(kText);
                values.push_back(text->c_str());  // text never holds NUL: the service checks UTF-8 without it
                lengths.push_back(0);
                formats.push_back(0);
            } else {
                const auto& bytes = std::get<Blob>(params[i]).bytes;
                types.push_back(kBytea);
                values.push_back(bytes.data());
                lengths.push_back(static_cast<int>(bytes.size()));
                formats.push_back(1);
            }
        }
        ResultHolder holder{PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), types.data(),
                                         values.data(), lengths.data(), formats.data(), 0)};
        return collect(holder.result);
    }

    void script(const std::string& sql) override {
        ResultHolder holder{PQexec(conn_, sql.c_str())};
        collect(holder.result);
    }

    // A connection the server dropped (a restart, an idle cut) is opened again
    // before it is lent out, never in the middle of a transaction.
    void ensure_open() {
        if (PQstatus(conn_) != CONNECTION_OK) reopen();
    }
    void reopen() {
        PQreset(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) throw ConnectionLost("database connection lost: " + message_of(conn_));
    }

private:
    void connect() {
        conn_ = PQconnectdb(uri_.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string message = message_of(conn_);
            PQfinish(conn_);
            conn_ = nullptr;
            throw std::runtime_error("cannot connect to the database: " + message);
        }
        // Notices (a table that exists already) are not the service's log.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
    }

    SqlResult collect(PGresult* result) {
        const auto status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
            std::string message = result ? PQresultErrorMessage(result) : message_of(conn_);
            while (!message.empty() && message.back() == '\n') message.pop_back();
            // Class 23: integrity constraint violations.
            if (state && std::strncmp(state, "23", 2) == 0) throw ConstraintError(message);
            // Class 08 (connection exceptions) and 57P01 to 57P03: the server
            // went or is going; the statement never finished.
            const bool gone = PQstatus(conn_) != CONNECTION_OK ||
                              (state && (std::strncmp(state, "08", 2) == 0 || std::strncmp(state, "57P0", 4) == 0));
            if (gone) throw ConnectionLost("database: " + message);
            throw std::runtime_error("database: " + message);
        }
        SqlResult out;
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        out.rows.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            auto& row = out.rows.emplace_back();
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c)) {
                    row.emplace_back(std::nullopt);
                } else {
                    row.emplace_back(
                        std::string(PQgetvalue(result, r, c), static_cast<std::size_t>(PQgetlength(result, r, c))));
                }
            }
        }
        const char* changed = PQcmdTuples(result);
        out.changed = changed && *changed ? std::stoll(changed) : 0;
        return out;
    }

    std::string uri_;
    PGconn* conn_ = nullptr;
};

class PostgresDatabase final : public Database {
public:
    PostgresDatabase(const std::string& uri, std::size_t connections) {
        for (std::size_t i = 0; i < std::max<std::size_t>(1, connections); ++i) {
            pool_.push_back(std::make_unique<PostgresConnection>(uri));
            idle_.push_back(pool_.back().get());
        }
    }

    Dialect dialect() const override { return Dialect::Postgres; }

    void read(const std::function<void(Connection&)>& work) override {
        Lease lease(*this);
        twice_if_lost(*lease.connection, work);
    }

    void write(Durability durability, const std::function<void(Connection&)>& work) override {
        Lease lease(*this);
        twice_if_lost(*lease.connection, [&](Connection& connection) {
            connection.script("BEGIN");
            try {
                // The server's own switch for the same trade: the commit returns before
                // the log reaches the disk, and a crash of the server may lose it.
                if (durability == Durability::Relaxed) connection.script("SET LOCAL synchronous_commit = off");
                work(connection);
            } catch (...) {
                try {
                    connection.script("ROLLBACK");
                } catch (const std::exception&) {
                    // The connection is gone, and the server rolled back with it.
                }
                throw;
            }
            try {
                connection.script("COMMIT");
            } catch (const ConnectionLost& e) {
                // Committed or not, nobody can tell: running it again could
                // keep a save twice.
                throw std::runtime_error(std::string(e.what()) + " during COMMIT; its outcome is unknown");
            }
        });
    }

private:
    // Once more on the same connection opened again, when the server dropped
    // it before `work` was done. The first statement on a connection that sat
    // idle through a restart is the usual one to find it gone.
    static void twice_if_lost(PostgresConnection& connection, const std::function<void(Connection&)>& work) {
        try {
            work(connection);
            return;
        } catch (const ConnectionLost&) {
            connection.reopen();
        }
        work(connection);
    }

    struct Lease {
        explicit Lease(PostgresDatabase& db) : db(db) {
            std::unique_lock lock(db.mutex_);
            db.free_.wait(lock, [&] { return !db.idle_.empty(); });
            connection = db.idle_.back();
            db.idle_.pop_back();
            lock.unlock();
            try {
                connection->ensure_open();
            } catch (...) {
                give_back();
                throw;
            }
        }
        ~Lease() {
            if (connection) give_back();
        }
        void give_back() {
            {
                std::lock_guard lock(db.mutex_);
                db.idle_.push_back(connection);
            }
            connection = nullptr;
            db.free_.notify_one();
        }
        PostgresDatabase& db;
        PostgresConnection* connection = nullptr;
    };

    std::vector<std::unique_ptr<PostgresConnection>> pool_;
    std::vector<PostgresConnection*> idle_;
    std::mutex mutex_;
    std::condition_variable free_;
};

}  // namespace

std::unique_ptr<Database> open_postgres(const std::string& uri, std::size_t connections) {
    return std::make_unique<PostgresDatabase>(uri, connections);
}

}  // namespace quillbay
