#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace qbtest {

// A throwaway PostgreSQL server for one test process: made with initdb in a
// temporary folder, listening only on a Unix socket there, run as the
// postgres system user when the tests run as root. It is stopped and its
// folder removed when the process ends, however it ends.
class PostgresCluster {
public:
    // The process's cluster, started on first use. nullptr when it cannot be
    // had: `skip` is then true when no PostgreSQL server programs are installed
    // (the tests skip) and false when they are but failed (the tests fail).
    static PostgresCluster* shared(std::string& why, bool& skip);

    // The cluster's folder; its data directory is "data" in it.
    const std::filesystem::path& folder() const { return dir_; }

    // A new empty database, as a libpq URI.
    std::string create_database(std::string& error);

    // Stops the server (ending every connection to it) and starts it again;
    // false with the reason when it did not come back.
    bool restart(std::string& error);

    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

private:
    PostgresCluster() = default;
    bool start(const std::filesystem::path& bindir, std::string& error);
    // pg_ctl start or restart on the cluster's data directory.
    bool control(const std::string& action, std::string& error);
    std::string uri(const std::string& database) const;

    std::filesystem::path dir_;
    std::filesystem::path bindir_;
    pid_t watchdog_ = -1;
    int watchdog_fd_ = -1;
    int databases_ = 0;
};

}  // namespace qbtest
