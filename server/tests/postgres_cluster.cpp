/*
 * Gives the tests a throwaway PostgreSQL server, set up once per process by shared(). start()
 * makes a temporary folder, spawns a watchdog, runs initdb, adds its settings and starts the
 * server through control(); create_database() then hands out the address of a new, empty database.
 * The watchdog waits on a pipe whose write end this process holds, so the server and its folder go
 * away however the process ends.
 */
#include "postgres_cluster.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "test_support.h"

// POSIX leaves this declaration to the program; both spawns pass it on, so children get the same
// environment.
extern char** environ;

namespace qbtest {

namespace {

// The server's own programs: Debian keeps them off PATH.
fs::path find_bindir() {
    // The answer of pg_config is tried before the fixed folder. When pg_config is missing the
    // shell prints nothing to the pipe, and only the fixed folder is left.
    std::vector<fs::path> candidates;
    if (FILE* pipe = popen("pg_config --bindir 2>/dev/null", "r")) {
        char line[4096] = {};
        if (fgets(line, sizeof line, pipe)) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (!text.empty()) candidates.emplace_back(text);
        }
        pclose(pipe);
    }
    candidates.emplace_back("/usr/lib/postgresql/15/bin");
    std::error_code ec;
    for (const auto& dir : candidates) {
        // Both programs are required, since pg_config can be installed without the server.
        if (fs::exists(dir / "initdb", ec) && fs::exists(dir / "pg_ctl", ec)) return dir;
    }
    return {};
}

// The server refuses to run as root: as root, its programs run as postgres.
std::vector<std::string> as_server_user() {
    if (geteuid() != 0) return {};
    return {"setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups", "--"};
}

// Runs a command in `dir`; its exit status, with its output in `output`.
int run(const std::vector<std::string>& command, const fs::path& dir, std::string& output) {
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change or go away before the
    // spawn.
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the command; the copies made by dup2
    // for its output do not carry the flag and stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end has to go, or the read loop below would never see the end of the
    // output.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        output = "cannot run " + command.front();
        return -1;
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waited for only after the output is read to its end: a command that fills the pipe would
    // block, and waiting first would then hang both sides. Death by a signal gives -1, like a
    // failed spawn.
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// The outcome of the first call is kept for the whole process, so a failure is reported again and
// not retried. `skip` is true only when the server programs are missing; any other failure leaves
// it false with the reason in `why`. The static owns the cluster, so callers must not delete the
// pointer.
PostgresCluster* PostgresCluster::shared(std::string& why, bool& skip) {
    static std::unique_ptr<PostgresCluster> cluster;
    static std::string failure;
    static bool missing = false;
    if (!cluster && failure.empty()) {
        const fs::path bindir = find_bindir();
        if (bindir.empty()) {
            missing = true;
            failure =
                "no PostgreSQL server programs (initdb, pg_ctl) in pg_config --bindir or /usr/lib/postgresql/15/bin";
        } else {
            std::unique_ptr<PostgresCluster> fresh(new PostgresCluster());
            // After a failed start `fresh` is destroyed here, and its destructor lets a watchdog
            // already running clean up.
            if (fresh->start(bindir, failure)) cluster = std::move(fresh);
        }
    }
    why = failure;
    skip = missing;
    return cluster.get();
}

bool PostgresCluster::start(const fs::path& bindir, std::string& error) {
    // Short and fixed: a Unix socket's path has little room.
    char pattern[] = "/tmp/quillbay-pg-XXXXXX";
    // mkdtemp() writes the final name into the array itself, so it cannot be a string literal.
    if (!mkdtemp(pattern)) {
        error = "cannot make a folder for the PostgreSQL cluster";
        return false;
    }
    dir_ = pattern;
    // initdb and the server will run as postgres and must be able to write here. No watchdog
    // exists yet, so this branch removes the folder itself.
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (!user || chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            error = "running as root, but the postgres user cannot own " + dir_.string();
            fs::remove_all(dir_);
            return false;
        }
    }

    // From here the watchdog owns the folder: it stops the server and removes
    // the folder once this process closes its end of the pipe, by exit or crash.
    int fds[2];
    // Close-on-exec matters here: a server or other child that inherited the write end would keep
    // it open, and the watchdog would never see this process go.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = "pipe";
        return false;
    }
    const std::string data = (dir_ / "data").string();
    // `cat` blocks until the pipe closes. The second "sh" becomes $0 and the folder $1; after the
    // shift, "$@" is the stop command added below. The folder is removed even if stopping fails,
    // as when no server was started.
    std::vector<std::string> watchdog = {
        "/bin/sh", "-c", "cat >/dev/null; dir=$1; shift; \"$@\" >/dev/null 2>&1; rm -rf \"$dir\"", "sh", dir_.string()};
    watchdog = joined(watchdog, as_server_user());
    // "immediate" skips the orderly shutdown, since the data is deleted anyway; -w waits, so the
    // folder is not removed under a running server.
    watchdog = joined(watchdog, {(bindir / "pg_ctl").string(), "-D", data, "-m", "immediate", "-w", "stop"});
    std::vector<char*> argv;
    for (auto& arg : watchdog) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own session: a test runner that kills our process group spares it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const int rc = posix_spawn(&watchdog_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        watchdog_ = -1;
        fs::remove_all(dir_);
        error = "cannot start the cluster's watchdog";
        return false;
    }
    watchdog_fd_ = fds[1];

    std::string output;
    const auto user = as_server_user();
    if (run(joined(user, {(bindir / "initdb").string(), "-D", data, "-U", "quillbay", "--auth=trust", "-E", "UTF8",
                          "--locale=C", "--no-sync"}),
            dir_, output) != 0) {
        error = "initdb failed: " + output;
        return false;
    }
    {
        // Appended, because PostgreSQL takes the last value when a setting appears twice.
        std::ofstream conf(dir_ / "data" / "postgresql.conf", std::ios::app);
        // Only the socket in our folder; no disk syncs, since a test cluster is
        // never kept.
        conf
            << "\nlisten_addresses = ''\nunix_socket_directories = '" << dir_.string()
            << "'\nfsync = off\nsynchronous_commit = off\nfull_page_writes = off\nmax_connections = 300\nshared_buffers = 16MB\n";
        if (!conf) {
            error = "cannot write postgresql.conf";
            return false;
        }
    }
    // Set before control(), which builds the path of pg_ctl from it.
    bindir_ = bindir;
    return control("start", error);
}

bool PostgresCluster::restart(std::string& error) { return control("restart", error); }

bool PostgresCluster::control(const std::string& action, std::string& error) {
    std::string output;
    // -l matters to run() too: without a log file the server would inherit the output pipe and
    // hold it open, and run() would keep reading as long as the server lived. -w with -t 60 waits
    // up to 60 seconds for the action to complete.
    std::vector<std::string> command = {(bindir_ / "pg_ctl").string(),
                                        "-D",
                                        (dir_ / "data").string(),
                                        "-l",
                                        (dir_ / "server.log").string(),
                                        "-w",
                                        "-t",
                                        "60",
                                        action};
    // "fast": sessions are ended at once, as an operator's restart ends them.
    if (action == "restart") command.insert(command.end() - 1, {"-m", "fast"});
    if (run(joined(as_server_user(), command), dir_, output) != 0) {
        error = "pg_ctl " + action + " failed: " + output + read_file(dir_ / "server.log");
        return false;
    }
    return true;
}

// Closing must come first, as it is the signal the watchdog waits for; the other order would hang.
// Once waitpid() returns, the watchdog has finished its clean-up.
PostgresCluster::~PostgresCluster() {
    if (watchdog_fd_ >= 0) close(watchdog_fd_);
    if (watchdog_ > 0) waitpid(watchdog_, nullptr, 0);
}

// The host goes in as a parameter because it is a folder: libpq takes a host that starts with "/"
// as the place of a Unix socket.
std::string PostgresCluster::uri(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + percent_encode(dir_.string()) + "&user=quillbay";
}

// Connects to the "postgres" database that initdb makes, since CREATE DATABASE needs a connection
// to an existing one. Names count up from quillbay_test_1, and a failed attempt uses up its
// number. On failure the result is empty and `error` says why.
std::string PostgresCluster::create_database(std::string& error) {
    const std::string name = "quillbay_test_" + std::to_string(++databases_);
    PGconn* conn = PQconnectdb(uri("postgres").c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        error = std::string("cannot reach the test cluster: ") + PQerrorMessage(conn);
        PQfinish(conn);
        return "";
    }
    PGresult* result = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(result) == PGRES_COMMAND_OK;
    // The message is copied before PQfinish(), which frees the memory it lies in.
    if (!made) error = std::string("CREATE DATABASE failed: ") + PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    return made ? uri(name) : "";
}

}  // namespace qbtest
