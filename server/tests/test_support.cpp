/*
 * Starts the server binary as a child process and lets tests talk to it, through an HTTP client or
 * over a bare socket. A start forks and execs the binary, waits for the line on stdout that says
 * where it listens, and keeps that URL, which has the form the two kinds of client take apart.
 * Waits on pipes, sockets and the server's exit work against a steady-clock deadline, so a change
 * of the wall clock can't stretch them. Failures in the process and network parts come back as
 * values, such as a null pointer, -1 or an answer without a status. The rest makes what tests feed
 * in or compare: temporary directories, certificates, dates, file contents and unpacked archives.
 */
#include "test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this variable; no header is bound to do it.
extern char** environ;

namespace qbtest {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers lead into the strings of args, so that vector must outlive the result and stay
// unchanged. The closing null is how the exec and spawn calls find the end of the list.
std::vector<char*> argv_of(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Forks and execs the server with stdout on a pipe and stderr in a file, and
// these variables added to its environment.
pid_t spawn_server(const std::vector<std::string>& args, const fs::path& workdir, const fs::path& stderr_file,
                   int& stdout_fd, const std::string& binary = QUILLBAY_SERVER_BIN,
                   const std::map<std::string, std::string>& environment = {}) {
    // All vectors are built before the fork, because allocating memory in the child could hang on
    // a lock another thread held at that moment.
    std::vector<std::string> full{binary};
    full.insert(full.end(), args.begin(), args.end());
    auto argv = argv_of(full);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) variables.emplace_back(*entry);
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    auto envp = argv_of(variables);
    int pipe_fds[2];
    // Close-on-exec keeps these descriptors out of other children; one that inherited the write
    // end would hold back the EOF the reader waits for. The copies dup2 makes in the child don't
    // carry the flag, so its stdout and stderr survive the exec.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
    const int err_fd = open(stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err_fd < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        // The fork has succeeded by now, so a bad workdir or binary shows up to the parent as an
        // exit with code 127 and not as a pid of -1. _exit leaves out the exit handlers and stdio
        // buffers copied from the test process.
        if (chdir(workdir.c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent has to drop its own write end, or a read would never reach EOF after the child
    // exits.
    close(pipe_fds[1]);
    close(err_fd);
    if (pid < 0) {
        close(pipe_fds[0]);
        return -1;
    }
    // Set on success alone; from here the caller owns the descriptor and closes it.
    stdout_fd = pipe_fds[0];
    return pid;
}

// Reads from fd until `done` says so, EOF, or the deadline.
void read_until(int fd, std::string& out, Clock::time_point deadline, const std::function<bool()>& done) {
    // The condition is tested before each read, so text already in out can satisfy it without
    // touching fd. The function doesn't report why it stopped; callers look at out for that.
    char buffer[4096];
    while (!done()) {
        // Worked out again on each round, so output that trickles in can't push the deadline back.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Waits for the child; the exit status, or -1 on timeout or death by signal.
int wait_exit(pid_t pid, int timeout_ms, bool& ended) {
    // waitpid has no timeout of its own, so this asks every 10 ms. The ended flag tells the two
    // kinds of -1 apart: when true, the child died by a signal and has been reaped, so its pid
    // must not be used again; when false, the caller still has to kill and reap it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (Clock::now() < deadline) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            ended = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ended = false;
    return -1;
}

// Finds the program through PATH, throws its output away and blocks with no time limit. The result
// is the exit status, or -1 if the program could not be started or died by a signal.
int run_command(std::vector<std::string> args) {
    auto argv = argv_of(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TempDir::TempDir() {
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = fs::temp_directory_path() / ("quillbay-test-" + std::to_string(device()));
        std::error_code ec;
        // create_directory returns false for a name that already exists, so a directory left by
        // another run is not taken over; the loop tries another number instead.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure there instead of throwing a filesystem error,
    // which would end the program from inside a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ExitResult run_to_exit(const std::vector<std::string>& args, const fs::path& workdir, int timeout_ms) {
    ExitResult result;
    const fs::path err_file = workdir / "exit-stderr.txt";
    int out_fd = -1;
    const pid_t pid = spawn_server(args, workdir, err_file, out_fd);
    if (pid < 0) return result;
    // The condition is never true, so this drains stdout up to EOF or the deadline; a child with
    // much to say would otherwise block on a full pipe. The wait below gets the full timeout
    // again, so with 5000 ms the two steps can take about 10 seconds together.
    read_until(out_fd, result.stdout_text, Clock::now() + std::chrono::milliseconds(timeout_ms), [] { return false; });
    close(out_fd);
    bool ended = false;
    result.code = wait_exit(pid, timeout_ms, ended);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // A death by signal leaves ended true but code at -1, so it doesn't count as an exit.
    result.exited = ended && result.code >= 0;
    result.stderr_text = read_file(err_file);
    return result;
}

std::unique_ptr<ServerProcess> ServerProcess::start(const std::vector<std::string>& args, const fs::path& workdir,
                                                    std::string& error) {
    return start_build(QUILLBAY_SERVER_BIN, {}, args, workdir, error);
}

std::unique_ptr<ServerProcess> ServerProcess::start_build(const std::string& binary,
                                                          const std::map<std::string, std::string>& environment,
                                                          const std::vector<std::string>& args, const fs::path& workdir,
                                                          std::string& error) {
    // The object exists before the child does, so each early return below runs the destructor,
    // which kills the child and closes the pipe.
    std::unique_ptr<ServerProcess> server(new ServerProcess());
    // The file is truncated at each start, so a second server in the same workdir replaces the log
    // of the first.
    server->log_file_ = workdir / "server-log.txt";
    server->pid_ = spawn_server(args, workdir, server->log_file_, server->stdout_fd_, binary, environment);
    if (server->pid_ < 0) {
        error = "cannot start " + binary;
        return nullptr;
    }
    std::string out;
    const std::string marker = "listening on ";
    // The line may arrive in pieces, so the newline after the marker is awaited too; without it
    // the URL could be cut short.
    read_until(server->stdout_fd_, out, Clock::now() + std::chrono::seconds(15), [&] {
        return out.find(marker) != std::string::npos && out.find('\n', out.find(marker)) != std::string::npos;
    });
    const auto at = out.find(marker);
    const auto eol = at == std::string::npos ? std::string::npos : out.find('\n', at);
    if (eol == std::string::npos) {
        error = "no \"listening on\" line; stdout: " + out + "; stderr: " + server->log();
        return nullptr;
    }
    server->url_ = out.substr(at + marker.size(), eol - at - marker.size());
    return server;
}

ServerProcess::~ServerProcess() {
    // After a stop that saw the child end, pid_ is -1 and this is skipped, so a pid the system has
    // since given to another process is not killed.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stdout_fd_ >= 0) close(stdout_fd_);
}

std::string ServerProcess::log() const { return read_file(log_file_); }

int ServerProcess::stop(int signal_number, int timeout_ms) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal_number);
    bool ended = false;
    const int code = wait_exit(pid_, timeout_ms, ended);
    // On a timeout pid_ stays set, so stop can be called again with another signal and the
    // destructor still cleans up.
    if (ended) pid_ = -1;
    return code;
}

Api::Api(const std::string& url, UrlForm form, std::string ca_cert) : form_(form), ca_cert_(std::move(ca_cert)) {
    const auto scheme_end = url.find("://");
    const auto path_start = url.find('/', scheme_end + 3);
    origin_ = url.substr(0, path_start);
    base_ = path_start == std::string::npos ? "" : url.substr(path_start);
}

// In the other form the route becomes a query value and its own query has to follow with an
// ampersand: with an empty base, "/books?page=2" becomes "/index.php?route=%2Fbooks&page=2".
std::string Api::build_url_path(const std::string& route) const {
    if (form_ == UrlForm::Clean) return base_ + route;
    const auto q = route.find('?');
    const std::string path = route.substr(0, q);
    std::string url = base_ + "/index.php?route=" + percent_encode(path);
    if (q != std::string::npos && q + 1 < route.size()) url += "&" + route.substr(q + 1);
    return url;
}

Answer Api::send(const std::string& method, const std::string& route, const std::string& body, const std::string& token,
                 const std::map<std::string, std::string>& extra_headers) const {
    // A new client for each call means no connection is carried over from one request to the next.
    httplib::Client client(origin_);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    if (!ca_cert_.empty()) {
        client.set_ca_cert_path(ca_cert_.c_str());
        client.enable_server_certificate_verification(true);
    }
    httplib::Headers headers{{"Accept", "application/json"}, {"User-Agent", "QuillbayKit/nookery"}};
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    // Headers is a multimap, so an extra header with a name set above is added beside it and
    // doesn't replace it.
    for (const auto& [name, value] : extra_headers) headers.emplace(name, value);
    const std::string target = build_url_path(route);
    // A method other than GET, POST and PUT goes out as DELETE, and the body is used for POST and
    // PUT alone.
    httplib::Result result = method == "GET"    ? client.Get(target.c_str(), headers)
                             : method == "POST" ? client.Post(target.c_str(), headers, body, "application/json")
                             : method == "PUT"  ? client.Put(target.c_str(), headers, body, "application/json")
                                                : client.Delete(target.c_str(), headers);
    Answer answer;
    if (!result) return answer;
    answer.transport_ok = true;
    answer.status = result->status;
    answer.body = result->body;
    answer.content_type = result->get_header_value("Content-Type");
    // With exceptions turned off, a body that isn't JSON gives a discarded value, for which
    // is_object is false, so error pages can be examined too.
    answer.json = nlohmann::json::parse(answer.body, nullptr, false);
    return answer;
}

Answer Api::get(const std::string& route, const std::string& token) const { return send("GET", route, "", token); }

Answer Api::post(const std::string& route, const nlohmann::json& body, const std::string& token) const {
    return send("POST", route, body.dump(), token);
}

std::string Api::register_account(const std::string& email, const std::string& password,
                                  const std::string& birthdate) const {
    const Answer answer = post("/auth/register", {{"email", email}, {"password", password}, {"birthdate", birthdate}});
    // EXPECT_EQ records the failure but lets the test run on, so the next line must still guard
    // against a missing token. The empty string returned then makes send leave out the
    // Authorization header.
    EXPECT_EQ(answer.status, 200) << answer.body;
    if (answer.status != 200 || !answer.json.is_object() || !answer.json.contains("token")) return "";
    return answer.json["token"].get<std::string>();
}

std::string ServerProcess::base_path() const {
    const auto path = url_.find('/', url_.find("://") + 3);
    return path == std::string::npos ? "" : url_.substr(path);
}

RawConnection::RawConnection(const std::string& url, const std::string& source) {
    const auto host_start = url.find("://") + 3;
    const auto path_start = url.find('/', host_start);
    host_port_ = url.substr(host_start, path_start - host_start);
    // The URL must name its port, as no default is filled in for the scheme.
    const auto colon = host_port_.rfind(':');
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(std::stoi(host_port_.substr(colon + 1))));
    // inet_pton takes numeric IPv4 addresses and looks up no names, so "localhost" ends here
    // without a connection.
    if (inet_pton(AF_INET, host_port_.substr(0, colon).c_str(), &address.sin_addr) != 1) return;
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    // Binding picks the local address the server sees as its peer, such as 127.0.0.2. The port
    // stays 0, so the system chooses a free one.
    if (!source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &local.sin_addr);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
    }
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) close(fd_);
}

bool RawConnection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // One call may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
        // a closed connection into an error return; a SIGPIPE would end the whole test process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
}

Answer RawConnection::read_answer(int timeout_ms) {
    Answer answer;
    if (fd_ < 0) return answer;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    std::size_t header_end = std::string::npos;
    std::size_t body_size = 0;
    // Bytes beyond one response stay in pending_, so answers that arrive together are handed out
    // one per call, possibly without reading the socket. The condition also runs after each read,
    // so header_end and body_size describe all that has arrived when it returns.
    read_until(fd_, pending_, deadline, [&] {
        header_end = pending_.find("\r\n\r\n");
        if (header_end == std::string::npos) return false;
        const std::string head = pending_.substr(0, header_end);
        std::string lower;
        for (char c : head) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        const auto length_at = lower.find("\r\ncontent-length:");
        // The lower-case copy has the same offsets as head, and 17 is the length of the text
        // searched for, line break and colon included; stoul skips the space after it. Without
        // that header the body counts as empty.
        body_size = length_at == std::string::npos ? 0 : std::stoul(head.substr(length_at + 17));
        return pending_.size() >= header_end + 4 + body_size;
    });
    // An incomplete response stays in pending_, so a later call can go on with it.
    if (header_end == std::string::npos || pending_.size() < header_end + 4 + body_size) return answer;
    const std::string head = pending_.substr(0, header_end);
    answer.transport_ok = true;
    // In "HTTP/1.1 200 OK" the first space is at 8, so atoi starts at 9 and stops after 200.
    answer.status = std::atoi(head.c_str() + head.find(' ') + 1);
    answer.body = pending_.substr(header_end + 4, body_size);
    answer.content_type = head;  // the whole header block, for checks on any header
    answer.json = nlohmann::json::parse(answer.body, nullptr, false);
    pending_.erase(0, header_end + 4 + body_size);
    return answer;
}

// What arrives while waiting is read and dropped, so an answer still wanted must be read first. An
// error such as a reset counts as closed, just like an orderly end.
bool RawConnection::closed_within(int timeout_ms) {
    if (fd_ < 0) return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    char buffer[4096];
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        // The time left can round down to 0, which would make the loop spin, or fall below it,
        // which poll takes as no limit; at least 1 ms avoids both.
        if (poll(&p, 1, static_cast<int>(std::max<long long>(1, left))) <= 0) continue;
        const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
    return false;
}

// Each line in headers must end in a line break of its own, since what follows it is the blank
// line that ends the block. No Content-Length is added, so a caller with a body has to supply it.
std::string raw_request(const std::string& method, const std::string& path, const std::string& headers,
                        const std::string& body) {
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
}

std::string percent_encode(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps the shift below within 0 to 15 for bytes above 127. An é in UTF-8 is
    // C3 A9 and becomes "%C3%A9"; a slash is encoded too, as "%2F".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::optional<std::map<std::string, std::string>> unzip(const std::string& archive) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with archive, which must stay in place until the zip is closed.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (!source) return std::nullopt;
    // ZIP_CHECKCONS adds stricter consistency checks, so an archive whose headers disagree gives
    // nullopt instead of a partial result.
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip) {
        // A failed open doesn't take over the source, so it is freed here; after a successful one
        // zip_close releases it.
        zip_source_free(source);
        return std::nullopt;
    }
    std::map<std::string, std::string> entries;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        const std::string name = st.name;
        // A trailing slash marks a directory entry. Entries that can't be opened or read in full
        // are left out as well, so they show up as missing names.
        if (!name.empty() && name.back() == '/') continue;
        zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (!file) continue;
        std::string bytes(static_cast<std::size_t>(st.size), '\0');
        const zip_int64_t got = zip_fread(file, bytes.data(), bytes.size());
        zip_fclose(file);
        if (got != static_cast<zip_int64_t>(st.size)) continue;
        entries[name] = bytes;
    }
    zip_close(zip);
    return entries;
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::map<std::string, std::string> pictures_on_disk(const fs::path& folder) {
    std::map<std::string, std::string> pictures;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().front() == '.') continue;
        const auto ext = entry.path().extension().string();
        // The comparison is case-sensitive, so ".PNG" is left out. The keys are paths relative to
        // folder with forward slashes.
        if (ext != ".svg" && ext != ".png" && ext != ".jpg") continue;
        pictures[entry.path().lexically_relative(folder).generic_string()] = read_file(entry.path());
    }
    return pictures;
}

// Makes a self-signed certificate, which a client can therefore trust by naming it as its own CA
// file. The address is also given as a subjectAltName, where clients look when the host is an IP
// address. Both paths are set even when the command fails.
bool make_certificate(const fs::path& dir, fs::path& cert, fs::path& key) {
    cert = dir / "cert.pem";
    key = dir / "key.pem";
    const int rc =
        run_command({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(), "-out",
                     cert.string(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    return rc == 0 && fs::exists(cert) && fs::exists(key);
}

// Works in UTC. A positive extra_days moves the date later, so 18 years and 1 day gives the
// birthdate of someone who turns 18 tomorrow.
std::string date_years_ago(int years, int extra_days) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    tm.tm_year -= years;
    // The day may run past the month until timegm carries it over: 30 June plus 1 becomes day 31,
    // which is 1 July. Likewise 29 February in a year without one becomes 1 March.
    tm.tm_mday += extra_days;
    tm.tm_hour = 12;
    const std::time_t shifted = timegm(&tm);  // normalises the day
    gmtime_r(&shifted, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return buf;
}

fs::path sample_packs() { return QUILLBAY_SAMPLE_PACKS; }

const std::vector<EmailSpelling>& email_spellings() {
    // The flag says whether both spellings stand for the same address; the false pairs mark where
    // matching must stop. In new rows with byte escapes, mind that a hex escape swallows each hex
    // digit after it, so a letter from a to f right behind one needs a split string.
    static const std::vector<EmailSpelling> pairs = {
        {"ÉLODIE@example.com", "élodie@example.com", true},
        {"ÖZGE@example.com", "özge@EXAMPLE.com", true},
        {"ΣΟΦΙΑ@example.com", "σοφια@example.com", true},
        {"ΟΔΥΣΣΕΥΣ@example.com", "οδυσσευς@example.com", true},  // a final sigma
        {"ИВАН@example.com", "иван@example.com", true},
        {"Ｆred@example.com", "ｆred@example.com", true},                 // full-width, both
        {"E\xCC\x81mile@example.com", "\xC3\xA9mile@example.com", true},  // É as E and a combining accent
        {"STRASSE@example.com", "straße@example.com", true},
        {"\xE1\xBA\x9Eo@example.com", "sso@example.com", true},  // a capital sharp s
        {"Ann@Example.COM", "ann@example.com", true},
        {"Ｆrank@example.com", "Frank@example.com", false},  // a full-width letter is another letter
        {"ｆelix@example.com", "felix@example.com", false},
        {"elise@example.com", "élise@example.com", false},
        {"bob@example.com", "bob@example.co", false},
    };
    return pairs;
}

}  // namespace qbtest
