// The embedded engine: one SQLite file in WAL mode. Writes go through one
// connection in turn; reads take one of several connections of their own and
// never wait for a write.
#include <sqlite3.h>

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>

#include "database.h"

namespace quillbay {

namespace {

// Runs SQL for the rest of the server through prepared statements that each connection keeps for
// reuse. A read borrows an idle connection from a pool and hands it back when its work ends or
// throws. A write queues a job; one of the waiting threads takes the whole queue and commits it
// for the others, then each caller gets its own job's error. The connections carry no locks of
// their own, so the pool and the committing flag must keep each to one thread at a time.
[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

class SqliteConnection final : public Connection {
public:
    SqliteConnection(const std::string& file, bool reader) {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            // SQLite usually hands out a handle even when opening fails, and it must be closed;
            // the message is copied first because it belongs to that handle.
            sqlite3_close(db_);
            db_ = nullptr;
            throw std::runtime_error("cannot open database " + file + ": " + message);
        }
        sqlite3_busy_timeout(db_, 5000);
        if (reader) {
            script("PRAGMA query_only=ON");
        } else {
            // WAL mode is recorded in the file, so readers opened later find it set. Foreign keys
            // are a setting of each connection, and only this one writes, so only here must ON
            // DELETE CASCADE work.
            script("PRAGMA journal_mode=WAL");
            script("PRAGMA foreign_keys=ON");
        }
    }
    ~SqliteConnection() override {
        // sqlite3_close refuses to close a connection that still has unfinalized statements.
        for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    SqlResult run(const std::string& sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* stmt = prepared(sql);
        sqlite3_reset(stmt);
        // A reset keeps the old bindings. Without this, a parameter missing from params would
        // reuse the value of an earlier run instead of being NULL.
        sqlite3_clear_bindings(stmt);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            // SQLite numbers $ names by first appearance, not by their digits: in "legacy_key = $2
            // OR email_key = $1", $2 has index 1. Looking up the name puts params[1] there.
            const int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (index == 0) continue;  // a parameter this statement does not use
            int rc = SQLITE_OK;
            if (const auto* number = std::get_if<std::int64_t>(&params[i])) {
                rc = sqlite3_bind_int64(stmt, index, *number);
            } else if (const auto* text = std::get_if<std::string>(&params[i])) {
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since the cached statement
                // outlives the caller's params.
                rc = sqlite3_bind_text64(stmt, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            } else {
                const auto& bytes = std::get<Blob>(params[i]).bytes;
                rc = sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) fail(db_, "bind");
        }
        SqlResult result;
        const int columns = sqlite3_column_count(stmt);
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                const std::string message = sqlite3_errmsg(db_);
                sqlite3_reset(stmt);
                // The low byte is the primary code: a UNIQUE failure may arrive as 2067, and 2067
                // & 0xFF is 19, SQLITE_CONSTRAINT.
                if ((rc & 0xFF) == SQLITE_CONSTRAINT) throw ConstraintError(message);
                throw std::runtime_error("step: " + message);
            }
            auto& row = result.rows.emplace_back();
            for (int c = 0; c < columns; ++c) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                if (p) {
                    row.emplace_back(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                } else {
                    row.emplace_back(std::nullopt);
                }
            }
        }
        result.changed = sqlite3_changes64(db_);
        sqlite3_reset(stmt);
        return result;
    }

    // Takes several statements at once, where run() compiles only the first. A constraint failure
    // here is a plain runtime_error, not a ConstraintError.
    void script(const std::string& sql) override {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error("database: " + message);
        }
    }

    void set_durability(Durability durability) {
        if (durability_ == durability) return;
        // In WAL mode NORMAL writes the log at commit without waiting for the
        // disk; FULL waits for it.
        script(durability == Durability::Synced ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        durability_ = durability;
    }

private:
    // Entries stay until the connection closes, so values belong in params; SQL text built around
    // them would add a statement for each value.
    sqlite3_stmt* prepared(const std::string& sql) {
        if (const auto it = cache_.find(sql); it != cache_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            fail(db_, "prepare");
        }
        cache_.emplace(sql, stmt);
        return stmt;
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> cache_;
    std::optional<Durability> durability_;
};

class SqliteDatabase final : public Database {
public:
    SqliteDatabase(const std::string& file, std::size_t readers) : writer_(file, false) {
        // With no reader at all, read() would wait forever.
        for (std::size_t i = 0; i < std::max<std::size_t>(1, readers); ++i) {
            readers_.push_back(std::make_unique<SqliteConnection>(file, true));
            idle_.push_back(readers_.back().get());
        }
    }

    Dialect dialect() const override { return Dialect::Sqlite; }

    // Work must not call read() again: the inner call needs a second connection and waits forever
    // if none comes free.
    void read(const std::function<void(Connection&)>& work) override {
        SqliteConnection* connection = nullptr;
        {
            std::unique_lock lock(readers_mutex_);
            readers_free_.wait(lock, [this] { return !idle_.empty(); });
            connection = idle_.back();
            idle_.pop_back();
        }
        struct Return {
            SqliteDatabase* self;
            SqliteConnection* connection;
            ~Return() {
                {
                    std::lock_guard lock(self->readers_mutex_);
                    self->idle_.push_back(connection);
                }
                self->readers_free_.notify_one();
            }
        } give_back{this, connection};
        // A reader keeps no transaction open between calls, so it always sees the
        // latest commit.
        work(*connection);
    }

    // Writes that arrive while another batch commits wait and then go together
    // in one transaction, each in a savepoint of its own, so that one disk sync
    // serves them all and one failing write undoes only itself.
    void write(Durability durability, const std::function<void(Connection&)>& work) override {
        // The queue points to this job on the caller's stack, which holds because write() does not
        // return before the job is done. The work may run on another caller's thread, and must not
        // call write() itself, as it would wait for its own batch.
        Job job{&work, durability, false, nullptr};
        std::unique_lock lock(queue_mutex_);
        queue_.push_back(&job);
        // If B and C arrive while A commits, both wait; whichever wakes first takes both jobs, and
        // the other finds its job done or waits again.
        while (!job.done) {
            if (committing_) {
                batch_done_.wait(lock);
                continue;
            }
            committing_ = true;
            std::vector<Job*> batch;
            batch.swap(queue_);
            lock.unlock();
            commit(batch);
            lock.lock();
            committing_ = false;
            batch_done_.notify_all();
        }
        if (job.error) std::rethrow_exception(job.error);
    }

private:
    struct Job {
        const std::function<void(Connection&)>* work;
        Durability durability;
        bool done = false;
        std::exception_ptr error;
    };

    void commit(const std::vector<Job*>& batch) {
        Durability durability = Durability::Relaxed;
        for (const Job* job : batch) {
            if (job->durability == Durability::Synced) durability = Durability::Synced;
        }
        try {
            // Must come before BEGIN, as SQLite does not change synchronous inside a transaction.
            // One Synced job raises the whole batch.
            writer_.set_durability(durability);
            // IMMEDIATE takes the write lock now, so any wait for another process happens before a
            // job has run.
            writer_.script("BEGIN IMMEDIATE");
            for (Job* job : batch) {
                writer_.script("SAVEPOINT job");
                try {
                    (*job->work)(writer_);
                    writer_.script("RELEASE job");
                } catch (...) {
                    job->error = std::current_exception();
                    writer_.script("ROLLBACK TO job");
                    // ROLLBACK TO undoes the changes but leaves the savepoint open; releasing it
                    // lets the next job start at the same level.
                    writer_.script("RELEASE job");
                }
            }
            writer_.script("COMMIT");
        } catch (...) {
            const auto error = std::current_exception();
            try {
                writer_.script("ROLLBACK");
            } catch (const std::exception&) {
                // SQLite may have rolled back already.
            }
            for (Job* job : batch) {
                // If job 2 of 3 failed by itself and then COMMIT fails, job 2 keeps its own error
                // while 1 and 3 get COMMIT's, since nothing of theirs was kept.
                if (!job->error) job->error = error;
            }
        }
        // Done means settled, not succeeded; a failed batch sets it too, or its callers would
        // queue forever.
        for (Job* job : batch) job->done = true;
    }

    SqliteConnection writer_;
    std::mutex queue_mutex_;
    std::vector<Job*> queue_;
    bool committing_ = false;
    std::condition_variable batch_done_;
    std::vector<std::unique_ptr<SqliteConnection>> readers_;
    // Borrowed pointers into readers_, guarded by readers_mutex_.
    std::vector<SqliteConnection*> idle_;
    std::mutex readers_mutex_;
    std::condition_variable readers_free_;
};

}  // namespace

std::unique_ptr<Database> open_sqlite(const std::string& file, std::size_t readers) {
    return std::make_unique<SqliteDatabase>(file, readers);
}

}  // namespace quillbay
