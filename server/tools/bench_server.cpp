// Load run against a real quillbay-server on loopback: 200 clients spread over
// many 127.x.y.z addresses, alone, beside sign-in load, and beside 1,000 slow
// connections; then the memory and stop rows; then bursts of large bodies and a
// bystander at the connection cap, each on a service of its own. Bounded in
// time and count.
//
//   quillbay-bench SERVER_BINARY PACKS_DIR [SECONDS_PER_RUN]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Measures a service from outside: it starts server binaries, drives them from loopback addresses
// with plain sockets and threads, and prints Markdown tables. `g_base` and `g_port` name the
// target for `open_connection`, `request` and `post_head`. `main` sets them from its child's first
// output line; a `RowServer` swaps in its own values and puts the old ones back when it goes. They
// have no lock, so change them only while no client thread runs. The load functions time each
// exchange into a `Samples`, which is read after the threads are joined.
std::string g_base;  // path prefix
int g_port = 0;

std::string address_of(int n) {
    // 127.1.x.y: never 127.0.0.1, so the service's own tests are not disturbed.
    return "127.1." + std::to_string((n / 250) % 250) + "." + std::to_string(n % 250 + 1);
}

int open_connection(const std::string& source) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // The port stays 0 from the initialiser, so the kernel picks a free one for each connection
    // from this address.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(g_port));
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    const int one = 1;
    // Requests are small and timed; without this, Nagle's algorithm could hold back a short
    // segment and add its delay to the measured latency.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The bind has to come before the connect, because it fixes the source address the service
    // sees. Linux accepts any 127.x.y.z address here without setting it up first.
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Loops because a blocking send may still take only part of the bytes. False means the connection
// failed, possibly after some of the bytes went out, so the caller cannot reuse it for a new
// request.
bool send_all(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Status of one answer read from a kept-alive connection; 0 on failure or timeout.
int read_answer(int fd, std::string& pending, std::string* body = nullptr, int timeout_ms = 10000) {
    // One deadline covers the whole answer, so a server that trickles bytes cannot stretch the
    // wait beyond `timeout_ms`.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    char buffer[16384];
    while (true) {
        // The buffer is searched before the socket is polled: `pending` outlives the call, and an
        // earlier read may already have brought in this answer.
        const auto end = pending.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::string head = pending.substr(0, end);
            // Header names are case-insensitive, so the search runs on a lower-cased copy. The
            // copy has the same length, which keeps `at` valid as a position in `head`.
            std::string lower = head;
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            const auto at = lower.find("content-length:");
            // "content-length:" is 15 characters long; `stoul` skips the blank after it and stops
            // at the line end. Without the header the answer is taken to end at the blank line.
            const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
            // The 4 is the blank-line marker itself: with `end` at 60 and a length of 2, the
            // answer is complete at 66 bytes. Until then the loop goes on reading.
            if (pending.size() >= end + 4 + length) {
                if (body) *body = pending.substr(end + 4, length);
                // Removes just this answer, so bytes of a following one stay for the next call.
                pending.erase(0, end + 4 + length);
                // In "HTTP/1.1 200 OK" the first blank is at 8, so the number is read from
                // position 9 and gives 200.
                return std::atoi(head.c_str() + head.find(' ') + 1);
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) return 0;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return 0;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

// `route` is appended to the base path and may carry a query string. An empty body leaves out both
// the content type and the Content-Length header.
std::string request(const std::string& method, const std::string& route, const std::string& token,
                    const std::string& body = "") {
    std::string text = method + " " + g_base + route + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.empty()) text += "Authorization: Bearer " + token + "\r\n";
    if (!body.empty()) {
        text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    }
    return text + "\r\n" + body;
}

// Collects timings from many client threads. `add` takes the lock, while `print_table` and
// `percentile` read without it, so they may run only after the writing threads are joined. A
// failed request is kept too, as status 0 with the time it took.
struct Samples {
    std::mutex mutex;
    std::map<std::string, std::vector<double>> ms;  // by route
    std::map<std::string, std::map<int, long>> statuses;
    void add(const std::string& route, double value, int status) {
        std::lock_guard lock(mutex);
        ms[route].push_back(value);
        ++statuses[route][status];
    }
};

// Takes the nearest rank without interpolating, on its own copy because it sorts. For 200 values
// and p = 0.99, 0.99 * 199 + 0.5 = 197.51 gives index 197, the third largest. No values give 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// The rate divides the sample count, failures included, by the planned run length rather than by a
// measured one. Routes come out in the map's alphabetical order.
void print_table(const std::string& title, Samples& samples, double seconds) {
    std::printf("\n%s\n\n| Route | Requests/s | p50 ms | p99 ms | Answers |\n|---|---|---|---|---|\n", title.c_str());
    for (auto& [route, values] : samples.ms) {
        std::string answers;
        for (const auto& [status, count] : samples.statuses[route]) {
            answers += (answers.empty() ? "" : ", ") + std::to_string(status) + ": " + std::to_string(count);
        }
        std::printf("| %s | %.0f | %.1f | %.1f | %s |\n", route.c_str(), static_cast<double>(values.size()) / seconds,
                    percentile(values, 0.5), percentile(values, 0.99), answers.c_str());
    }
    std::fflush(stdout);
}

// The status of one POST on a fresh connection from the client's address; 0 when none came.
int post_json(const std::string& route, const nlohmann::json& body, int client, std::string* answer) {
    const int fd = open_connection(address_of(client));
    std::string pending;
    send_all(fd, request("POST", route, "", body.dump()));
    // `answer` may be null; the body is then dropped and the status still returned.
    const int status = read_answer(fd, pending, answer);
    close(fd);
    return status;
}

// 200 players each on their own kept-alive connection: health, read save, write save.
void players(const std::vector<std::string>& tokens, double seconds, Samples& samples, int first_address) {
    std::atomic<bool> running{true};
    std::vector<std::thread> threads;
    const std::string save = R"({"app_slug":"nookery","save":{"current_level":812,"highest_level":812,)"
                             R"("completed_level_ids":[1,2,3,4,5,6,7,8,9,10],"active_pack_ids":["default"]}})";
    // One thread per token, each sending its next request as soon as the last is answered. The
    // load therefore adapts to the service: slower answers mean fewer requests, not a growing
    // queue.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        threads.emplace_back([&, i] {
            int fd = -1;
            std::string pending;
            int step = 0;
            while (running) {
                if (fd < 0) {
                    // 200 tokens over 50 addresses make four connections per address.
                    fd = open_connection(address_of(first_address + static_cast<int>(i) % 50));
                    // Bytes left over from the previous connection would otherwise be read as the
                    // start of this one's first answer.
                    pending.clear();
                    if (fd < 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        continue;
                    }
                }
                // The route label and the request text must pick the same case from `step`, or
                // timings would be filed under the wrong route.
                const char* route = step % 3 == 0 ? "GET /health" : step % 3 == 1 ? "GET /save" : "POST /save";
                const std::string text = step % 3 == 0   ? request("GET", "/health", "")
                                         : step % 3 == 1 ? request("GET", "/save?app_slug=nookery", tokens[i])
                                                         : request("POST", "/save", tokens[i], save);
                ++step;
                // The clock starts once the connection is open and the text is built, so neither
                // counts towards the latency.
                const auto begin = Clock::now();
                const int status = send_all(fd, text) ? read_answer(fd, pending) : 0;
                samples.add(route, std::chrono::duration<double, std::milli>(Clock::now() - begin).count(), status);
                // After a timeout the answer could still arrive late and be taken for that of the
                // next request, so the connection is dropped and opened afresh.
                if (status == 0) {
                    close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0) close(fd);
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // Threads look at the flag only between requests, so the join can last as long as one
    // outstanding answer, up to the 10 s default of `read_answer`.
    running = false;
    for (auto& t : threads) t.join();
}

// Clients posting wrong passwords as fast as they are answered.
std::vector<std::thread> guessers(int count, std::atomic<bool>& running, Samples& samples) {
    // The returned threads keep references to `running` and `samples`. The caller has to clear the
    // flag and join them before either goes out of scope.
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            long n = 0;
            while (running) {
                // A new e-mail each time, so no per-account throttle spares the hashing.
                const std::string body = nlohmann::json{
                    {"email", "guess" + std::to_string(i) + "-" + std::to_string(n++) + "@example.com"},
                    {"password",
                     "wrong password"}}.dump();
                // Each guesser has an address of its own from 1000 up and a new connection for
                // each guess; the time to connect is not part of the sample.
                const int fd = open_connection(address_of(1000 + i));
                if (fd < 0) continue;
                std::string pending;
                const auto begin = Clock::now();
                const int status =
                    send_all(fd, request("POST", "/auth/login", "", body)) ? read_answer(fd, pending) : 0;
                samples.add("POST /auth/login (wrong)",
                            std::chrono::duration<double, std::milli>(Clock::now() - begin).count(), status);
                close(fd);
                // A refusal costs little on either side; without the pause the loop would spin on
                // refusals and flood the table with them.
                if (status == 429 || status == 503) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    return threads;
}

// VmHWM is the kernel's record of the highest resident size, in KiB. It does not fall when memory
// is released, so a reading covers everything since the start or the last reset. Gives -1 when the
// line cannot be read.
long peak_rss_kib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// ---- Services of their own: a slow disk, guessers, bodies in bursts, the connection cap --------

// A service of its own for a few rows, on a free port; killed when it goes.
class RowServer {
public:
    // Starts the binary, waits for the first line of its standard output and takes port and base
    // path from it. If any step fails, `up()` stays false and the globals are untouched, so
    // callers test it before sending anything.
    RowServer(const std::string& binary, const std::vector<std::string>& options) {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> args{binary};
        args.insert(args.end(), options.begin(), options.end());
        // These pointers lead into the strings of `args`, so `args` must not change from here
        // until the exec.
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            // The child's error output is discarded so that it does not mix with the printed
            // tables.
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, STDERR_FILENO);
            execv(argv[0], argv.data());
            // Reached only when the exec fails. `_exit` skips the stdio flush, which would
            // otherwise print table text buffered by the parent a second time.
            _exit(127);
        }
        // While the parent held this end open, a child that died without a line would never give
        // end of file, and the read below would hang.
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        close(out[0]);
        const auto at = line.find("http://127.0.0.1:");
        if (at == std::string::npos) return;
        const std::string rest = line.substr(at + 17);
        // The previous target is saved before it is replaced. With nested objects, destruction in
        // reverse order brings back each earlier target in turn.
        saved_port_ = g_port;
        saved_base_ = g_base;
        g_port = std::atoi(rest.c_str());
        g_base = rest.substr(rest.find('/'));
        up_ = true;
    }
    ~RowServer() {
        // The test matters: `kill` with -1 would signal every process the user may signal. The
        // wait afterwards reaps the child, so no zombie is left.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        // Without the flag, a service that never came up would overwrite the globals with port 0
        // and an empty base path.
        if (up_) {
            g_port = saved_port_;
            g_base = saved_base_;
        }
    }
    bool up() const { return up_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool up_ = false;
    int saved_port_ = 0;
    std::string saved_base_;
};

// Players 0..count-1, registered from 50 addresses; empty when one failed.
std::vector<std::string> register_players(int count) {
    std::vector<std::string> tokens;
    for (int i = 0; i < count; ++i) {
        std::string answer;
        post_json("/auth/register",
                  {{"email", "player" + std::to_string(i) + "@example.com"}, {"password", "correct horse 42"}}, i % 50,
                  &answer);
        // With exceptions turned off, text that is not JSON gives a discarded value, which fails
        // the object test below. An empty answer from a failed request ends there too.
        const auto json = nlohmann::json::parse(answer, nullptr, false);
        if (!json.is_object() || !json.contains("token")) {
            std::fprintf(stderr, "registration failed: %s\n", answer.c_str());
            return {};
        }
        tokens.push_back(json["token"]);
    }
    return tokens;
}

// 200 players on SQLite while every disk sync takes a second: what a read waits.
void reads_beside_a_slow_sync(const std::string& slow_binary, const std::string& packs, const fs::path& dir,
                              double seconds) {
    const fs::path delay = dir / "sync-delay-ms";
    // The child inherits its environment at the fork inside the constructor, so the variable is
    // set just before it and removed right after. Servers started later do not see it.
    setenv("QUILLBAY_TEST_SYNC_DELAY_FILE", delay.c_str(), 1);
    RowServer server(slow_binary, {"--port", "0", "--data", (dir / "slow-data").string(), "--packs", packs,
                                   "--signin-limit", "1000000"});
    unsetenv("QUILLBAY_TEST_SYNC_DELAY_FILE");
    if (!server.up()) {
        std::printf("| GET /save p99 while every disk sync takes 1 s (SQLite) | the slow-sync build did not start |\n");
        return;
    }
    const auto tokens = register_players(200);
    if (tokens.empty()) return;
    // Written only now, so that the 200 registrations above run before the delay is asked for. The
    // temporary stream closes at the end of the statement, which puts the number on disk before
    // the players start.
    std::ofstream(delay) << 1000;
    Samples samples;
    players(tokens, seconds, samples, 0);
    std::ofstream(delay) << 0;
    print_table("200 players while every disk sync takes 1 s (SQLite)", samples, seconds);
    // The two-column table opened here is continued by the rows of `owner_beside_guessers`, so
    // that call has to follow this one.
    std::printf("\n| Row | Figure |\n|---|---|\n| GET /save p99 while every disk sync takes 1 s (SQLite) | %.1f ms |\n",
                percentile(samples.ms["GET /save"], 0.99));
}

// The owner signs in (its usual address and device, then a new address with
// its device) while 10 other addresses keep guessing its password.
void owner_beside_guessers(const std::string& binary, const std::string& packs, const fs::path& dir) {
    // Unlike the other services that register many accounts, this one gets no raised sign-in
    // limit: the row is about how the default limits treat the owner.
    RowServer server(binary, {"--port", "0", "--data", (dir / "owner-data").string(), "--packs", packs});
    if (!server.up()) return;
    const nlohmann::json owner = {
        {"email", "owner@example.com"}, {"password", "correct horse 42"}, {"device_id", "nookery-1-1"}};
    if (post_json("/auth/register", owner, 5000, nullptr) != 200) return;
    std::atomic<bool> running{true};
    std::atomic<long> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 10; ++i) {
        threads.emplace_back([&, i] {
            const nlohmann::json guess = {{"email", "owner@example.com"}, {"password", "guess " + std::to_string(i)}};
            while (running) {
                // Only 401 counts as a wrong guess. Guesses answered with any other status, or not
                // at all, are left out of the printed figure.
                if (post_json("/auth/login", guess, 5100 + i, nullptr) == 401) ++wrong;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    // Past every per-account limit before the owner comes.
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while (wrong < 100 && Clock::now() < give_up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::map<int, int> usual;
    std::map<int, int> travelling;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The usual address is the one used for registration, 5000. The travelling tries move
        // through 5200 to 5204, so each comes from an address not used before.
        ++usual[post_json("/auth/login", owner, 5000, nullptr)];
        ++travelling[post_json("/auth/login", owner, 5200 + attempt, nullptr)];
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    running = false;
    for (auto& t : threads) t.join();
    auto text = [](const std::map<int, int>& statuses) {
        std::string out;
        for (const auto& [status, count] : statuses) {
            out += (out.empty() ? "" : ", ") + std::to_string(status) + ": " + std::to_string(count);
        }
        return out;
    };
    // `wrong` is read after the join and includes guesses made during the owner's tries. The wait
    // before those tries ends at 100 wrong guesses or after 20 s, so a lower number here shows
    // that the guessers were held back.
    std::printf("| Owner's first try at its usual address while 10 addresses guess (%ld wrong) | %s of 5 |\n",
                wrong.load(), text(usual).c_str());
    std::printf("| Owner's first try from a new address with its device id, the same | %s of 5 |\n",
                text(travelling).c_str());
}

// `field` has to include the colon, as in "VmRSS:", since the number is parsed right after it. The
// result is in KiB, or -1 when the process or the line is gone.
long status_kib(pid_t pid, const char* field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0) return std::atol(line.c_str() + length);
    }
    return -1;
}

// Starts the peak resident size afresh from the present one.
void reset_peak(pid_t pid) { std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5"; }

// Sends a request while watching for its answer, as a client that reads while it uploads: an
// answer that comes before the body is all sent ends the sending. The answer's status, 0 for none.
int exchange(int fd, const std::string& head, const std::string& body, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // Counts through head and body as one stream: values below `head.size()` lie in the head, the
    // rest in the body. The two are never joined, which spares a copy of a large body per client.
    std::size_t sent = 0;
    const std::size_t total = head.size() + body.size();
    std::string pending;
    char buffer[16384];
    while (Clock::now() < deadline) {
        // Looked for on each turn, even with body bytes unsent, so an early refusal is returned
        // instead of being lost in a failed send.
        const auto end = pending.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::string lower = pending.substr(0, end);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            const auto at = lower.find("content-length:");
            const std::size_t length = at == std::string::npos ? 0 : std::stoul(lower.substr(at + 15));
            if (pending.size() >= end + 4 + length) return std::atoi(pending.c_str() + pending.find(' ') + 1);
        }
        // Write readiness is asked for only while bytes remain. An idle socket is nearly always
        // writable, so asking afterwards would make the poll return at once and the loop spin.
        pollfd p{fd, static_cast<short>(POLLIN | (sent < total ? POLLOUT : 0)), 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // At least 1 ms, because a negative timeout would make the poll wait without end. After a
        // timeout the loop condition checks the deadline again.
        if (poll(&p, 1, static_cast<int>(std::max<long>(1, left))) <= 0) continue;
        // Reading comes before writing, so an answer is picked up even when the socket could take
        // more of the body.
        if (p.revents & POLLIN) {
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return 0;
            pending.append(buffer, static_cast<std::size_t>(n));
        } else if (p.revents & POLLOUT) {
            // With a head of 200 bytes, `sent` = 50 continues at head byte 50 and `sent` = 200
            // starts at body byte 0. One piece never runs from the head into the body.
            const char* from = sent < head.size() ? head.data() + sent : body.data() + (sent - head.size());
            const std::size_t piece =
                std::min<std::size_t>(sent < head.size() ? head.size() - sent : total - sent, 256 * 1024);
            // Write readiness promises some room, not room for the whole piece. A blocking send
            // could wait here and miss the early answer; a send that takes nothing is simply tried
            // again after the next poll.
            const ssize_t n = send(fd, from, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) sent += static_cast<std::size_t>(n);
        } else {
            return 0;  // reset or hung up without an answer
        }
    }
    return 0;
}

// One body from each of the clients, all at once; each client's own head. Statuses, the peak
// resident size while they ran and the resident size after 30 s without requests.
struct BurstFigures {
    std::map<int, int> statuses;
    long peak_kib = 0;
    long after_kib = 0;
};

// Connects all clients first, releases them together and joins them before any figure is read.
// `head_of` is called from several threads at once, so it may only read what it shares. The call
// lasts at least 30 s because of the idle wait.
BurstFigures burst_of_bodies(pid_t pid, int clients, int first_address, const std::function<std::string(int)>& head_of,
                             const std::string& body) {
    BurstFigures figures;
    // Has to come before the clients start; otherwise the peak of an earlier burst on the same
    // service would hide that of this one.
    reset_peak(pid);
    std::mutex mutex;
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            const int fd = open_connection(address_of(first_address + i));
            const std::string head = head_of(i);
            // Counted even when the connection failed. The others wait for the full number, so a
            // client that skipped this would leave them spinning forever.
            ++ready;
            while (ready < clients) std::this_thread::yield();
            const int status = fd < 0 ? 0 : exchange(fd, head, body, 60000);
            if (fd >= 0) close(fd);
            std::lock_guard lock(mutex);
            ++figures.statuses[status];
        });
    }
    for (auto& t : threads) t.join();
    // Read before the idle wait, so the peak covers the burst itself.
    figures.peak_kib = status_kib(pid, "VmHWM:");
    std::this_thread::sleep_for(std::chrono::seconds(30));
    figures.after_kib = status_kib(pid, "VmRSS:");
    return figures;
}

// Statuses come out in ascending order, as in "0: 2, 200: 38", where 0 stands for clients that got
// no answer.
std::string status_counts(const std::map<int, int>& statuses) {
    std::string out;
    for (const auto& [status, count] : statuses) {
        out += (out.empty() ? "" : ", ") + std::to_string(status) + ": " + std::to_string(count);
    }
    return out;
}

// Builds the head alone, so that many clients can share one body in memory. `length` must be the
// exact size of the body sent after it.
std::string post_head(const std::string& route, const std::string& token, std::size_t length) {
    std::string text = "POST " + g_base + route + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.empty()) text += "Authorization: Bearer " + token + "\r\n";
    return text + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

// A save of about `bytes` in the game's own shape: a long-time player's pictures and levels.
std::string big_save(std::size_t bytes) {
    std::string body = R"({"app_slug":"nookery","save":{"current_level":60000,"highest_level":60000,)"
                       R"("discovered_image_paths":[)";
    // The 64 spare bytes cover one more entry and the tail: with a three-digit pack and a
    // six-digit picture number an entry and its comma take 59 characters, the closing brackets 3.
    // The result thus stays just under `bytes`. Picture numbers do not repeat, so every path is
    // different.
    for (int i = 0; body.size() + 64 < bytes; ++i) {
        if (i > 0) body += ',';
        body += "\"user://server_packs/pack_" + std::to_string(i % 977) + "/pictures/picture_" + std::to_string(i) +
                ".png\"";
    }
    return body + "]}}";
}

// 120 addresses post 16 MiB to /save without an account, then 40 players post 15 MiB saves at
// once: what each burst is answered, the service's peak memory and its memory 30 s later.
void bursts_of_bodies(const std::string& binary, const std::string& packs, const fs::path& dir) {
    RowServer server(binary, {"--port", "0", "--data", (dir / "burst-data").string(), "--packs", packs,
                              "--signin-limit", "1000000"});
    if (!server.up()) return;
    std::vector<std::string> tokens;
    for (int i = 0; i < 40; ++i) {
        std::string answer;
        // The accounts are registered from the same addresses, 6200 to 6239, that later post their
        // saves.
        const int fd = open_connection(address_of(6200 + i));
        std::string pending;
        send_all(fd, request("POST", "/auth/register", "",
                             nlohmann::json{{"email", "burst" + std::to_string(i) + "@example.com"},
                                            {"password", "correct horse 42"}}
                                 .dump()));
        read_answer(fd, pending, &answer);
        close(fd);
        const auto json = nlohmann::json::parse(answer, nullptr, false);
        if (!json.is_object() || !json.contains("token")) return;
        tokens.push_back(json["token"]);
    }
    std::printf("\n| Row | Answers | Peak memory | Memory 30 s later |\n|---|---|---|---|\n");
    // Taken after the registrations and before the first burst, as the baseline for the memory
    // columns.
    const long idle = status_kib(server.pid(), "VmRSS:");
    const std::string blob = R"({"app_slug":"nookery","save":{"blob":")";
    // The filler leaves 8 bytes for the end, of which the closing quote and braces use 3. The body
    // is therefore 16 MiB less 5 bytes, 16,777,211, and still valid JSON.
    const std::string anonymous = blob + std::string(16 * 1024 * 1024 - blob.size() - 8, 'x') + "\"}}";
    const auto strangers = burst_of_bodies(
        server.pid(), 120, 6000, [&](int) { return post_head("/save", "", anonymous.size()); }, anonymous);
    std::printf(
        "| 120 addresses post 16 MiB to /save without an account (idle: %.1f MiB) | %s | %.1f MiB | %.1f MiB |\n",
        idle / 1024.0, status_counts(strangers.statuses).c_str(), strangers.peak_kib / 1024.0,
        strangers.after_kib / 1024.0);
    const std::string save = big_save(15 * 1024 * 1024);
    const auto players = burst_of_bodies(
        server.pid(), 40, 6200, [&](int i) { return post_head("/save", tokens[i], save.size()); }, save);
    int refused = 0;
    // Whatever is not a 200 counts as not kept, including status 0 for no answer. Ten such out of
    // 40 print as 25%.
    for (const auto& [status, count] : players.statuses) refused += status == 200 ? 0 : count;
    std::printf("| 40 players post 15 MiB saves at once (%.0f%% not kept) | %s | %.1f MiB | %.1f MiB |\n",
                100.0 * refused / 40, status_counts(players.statuses).c_str(), players.peak_kib / 1024.0,
                players.after_kib / 1024.0);
    std::fflush(stdout);
}

// 8,340 connections from 139 addresses that never finish a request header (one byte every 3 s,
// opened again when closed) hold the service at its connection cap; a bystander asks for
// /health every 100 ms from an address of its own.
void bystander_at_the_cap(const std::string& binary, const std::string& packs, const fs::path& dir) {
    RowServer server(binary, {"--port", "0", "--data", (dir / "cap-data").string(), "--packs", packs});
    if (!server.up()) return;
    constexpr int kAddresses = 139;
    constexpr int kPerAddress = 60;
    // 139 * 60 = 8,340 slots, more than the 8,192 named in the printed row. -1 marks a slot
    // without a connection.
    std::vector<int> slow(kAddresses * kPerAddress, -1);
    // Stops in the middle of a header value with no line end, so each byte dripped later only
    // lengthens that value.
    const std::string start = "GET " + g_base + "/health HTTP/1.1\r\nX-Slow: ";
    auto reopen = [&](std::size_t i) {
        // Slots 0 to 59 share address 7000, and the last slot, 8339, falls on 7138.
        slow[i] = open_connection(address_of(7000 + static_cast<int>(i) / kPerAddress));
        if (slow[i] >= 0) send_all(slow[i], start);
    };
    // All slots are filled before the holder starts. From then until the join only that thread
    // touches `slow`, which is why the vector needs no lock.
    for (std::size_t i = 0; i < slow.size(); ++i) reopen(i);
    std::atomic<bool> holding{true};
    std::thread holder([&] {
        std::vector<pollfd> polls(slow.size());
        auto last_drip = Clock::now();
        char sink[4096];
        while (holding) {
            // Rebuilt on each pass because reopening changes descriptors. Poll ignores a negative
            // descriptor and reports nothing for it, hence the separate test for empty slots
            // below.
            for (std::size_t i = 0; i < slow.size(); ++i) polls[i] = pollfd{slow[i], POLLIN, 0};
            // The 100 ms limit lets the thread notice a cleared `holding` flag and a due drip even
            // when no connection stirs.
            poll(polls.data(), polls.size(), 100);
            for (std::size_t i = 0; i < slow.size(); ++i) {
                // An answer (a refusal) or a close: open it again, as an attacker does.
                if (slow[i] < 0 || polls[i].revents != 0) {
                    if (slow[i] >= 0) {
                        recv(slow[i], sink, sizeof sink, MSG_DONTWAIT);
                        close(slow[i]);
                    }
                    reopen(i);
                }
            }
            if (Clock::now() - last_drip > std::chrono::seconds(3)) {
                for (int fd : slow) {
                    // Non-blocking, so that one connection with a full buffer cannot hold up the
                    // drip to the others.
                    if (fd >= 0) send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                last_drip = Clock::now();
            }
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));  // at the cap
    int served = 0;
    std::map<int, int> statuses;
    constexpr int kTries = 150;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const int fd = open_connection(address_of(7500));
        // With an empty body the head is the whole request. A try without an answer within 3 s
        // counts as status 0.
        const int status = fd < 0 ? 0 : exchange(fd, request("GET", "/health", ""), "", 3000);
        if (fd >= 0) close(fd);
        ++statuses[status];
        served += status == 200 ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    holding = false;
    // The join must come before the closing loop, since the holder could otherwise reopen slots
    // while they are being closed.
    holder.join();
    for (int fd : slow) {
        if (fd >= 0) close(fd);
    }
    // The two empty cells at the end fit this row into the four-column table opened by
    // `bursts_of_bodies`, which therefore has to run first.
    std::printf(
        "| A bystander beside %zu connections that never finish a header (cap 8192) | served %d of %d "
        "tries (%s) | | |\n",
        slow.size(), served, kTries, status_counts(statuses).c_str());
    std::fflush(stdout);
}

}  // namespace

// Runs the player loads against one long-lived service, then the oversized requests, then the
// SIGTERM row, which ends that service. Only then do the rows with a service of their own follow,
// one after another, so no two services compete for the machine.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SERVER_BINARY PACKS_DIR [SECONDS_PER_RUN]\n", argv[0]);
        return 2;
    }
    // Kept between 1 and 30 s, with 5 as the default. Text that is not a number reads as 0 and so
    // becomes 1.
    const double seconds = argc > 3 ? std::min(30.0, std::max(1.0, std::atof(argv[3]))) : 5.0;
    // An ignored signal stays ignored across fork and exec, so the services started from here
    // inherit this setting.
    signal(SIGPIPE, SIG_IGN);
    // The process id in the name keeps two runs at the same time from sharing data directories.
    const fs::path dir = fs::temp_directory_path() / ("quillbay-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    int out_pipe[2];
    if (pipe(out_pipe) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, STDERR_FILENO);
        const std::string data = (dir / "data").string();
        // Room for the load: the per-address cap stays at its default.
        execl(argv[1], argv[1], "--port", "0", "--data", data.c_str(), "--packs", argv[2], "--signin-limit", "1000000",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // As in `RowServer`, the parent gives up the write end so that a child that fails to start
    // ends the read below.
    close(out_pipe[1]);
    std::string line;
    char c;
    while (read(out_pipe[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    const auto at = line.find("http://127.0.0.1:");
    if (at == std::string::npos) {
        std::fprintf(stderr, "the server did not start: %s\n", line.c_str());
        return 1;
    }
    const std::string rest = line.substr(at + 17);
    g_port = std::atoi(rest.c_str());
    g_base = rest.substr(rest.find('/'));

    std::printf("quillbay-server load run: 200 players on 50 addresses (127.1.x.y), %.0f s per run\n", seconds);
    // These accounts serve all three player runs, so registration is not part of any timing.
    const std::vector<std::string> tokens = register_players(200);
    if (tokens.empty()) {
        kill(pid, SIGKILL);
        return 1;
    }

    {
        Samples samples;
        players(tokens, seconds, samples, 0);
        print_table("200 players alone", samples, seconds);
    }
    {
        Samples samples;
        std::atomic<bool> running{true};
        auto threads = guessers(200, running, samples);
        players(tokens, seconds, samples, 0);
        // The guessers go on until the players are done, and must be joined before the table is
        // read and before this block's `Samples` goes away.
        running = false;
        for (auto& t : threads) t.join();
        print_table("200 players beside 200 clients posting wrong passwords", samples, seconds);
    }
    {
        // 1,000 connections sending one header byte every 3 s, 10 per address.
        std::vector<int> slow;
        for (int i = 0; i < 1000; ++i) {
            const int fd = open_connection(address_of(2000 + i / 10));
            if (fd < 0) continue;
            send_all(fd, "GET " + g_base + "/health HTTP/1.1\r\nX-Slow: ");
            // Connections that could not be opened are left out, and the table title prints the
            // real number rather than 1,000.
            slow.push_back(fd);
        }
        std::atomic<bool> dripping{true};
        std::thread drip([&] {
            while (dripping) {
                for (int fd : slow) send_all(fd, "x");
                // The 3 s pause is cut into 30 steps of 100 ms so that the thread stops soon after
                // `dripping` is cleared.
                for (int i = 0; i < 30 && dripping; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        Samples samples;
        players(tokens, seconds, samples, 0);
        dripping = false;
        // Joined before the descriptors are closed, or the drip could write to a number already
        // reused for another socket.
        drip.join();
        print_table("200 players beside " + std::to_string(slow.size()) + " slow connections", samples, seconds);
        for (int fd : slow) close(fd);
    }

    std::printf("\n| Row | Figure |\n|---|---|\n");
    // The peak is not reset for this service, so this value includes the three player runs. The
    // later reading rises only if the two oversized requests went beyond it.
    const long before = peak_rss_kib(pid);
    {
        // 200 MB chunked to /auth/login and 100,000 header lines of 8 KB to /health.
        int fd = open_connection(address_of(3000));
        // No closing chunk is ever sent, so an answer here is one given before the end of the
        // body.
        send_all(fd, "POST " + g_base +
                         "/auth/login HTTP/1.1\r\nHost: a\r\nContent-Type: application/json\r\n"
                         "Transfer-Encoding: chunked\r\n\r\n");
        // The chunk size line is hexadecimal: 100000 is 1,048,576 bytes and must match the
        // filler's length.
        const std::string chunk = "100000\r\n" + std::string(0x100000, 'x') + "\r\n";
        // Counts chunks handed over in full, as accepted by the local socket. If none fails, the
        // loop ends after 191 chunks, about 200.3 MB.
        long sent = 0;
        while (sent < 200L * 1000 * 1000 && send_all(fd, chunk)) sent += 0x100000;
        std::string pending;
        const int status = read_answer(fd, pending, nullptr, 5000);
        close(fd);
        std::printf("| 200 MB chunked to /auth/login | answer %d after %.1f MB were taken |\n", status, sent / 1e6);
        fd = open_connection(address_of(3001));
        send_all(fd, "GET " + g_base + "/health HTTP/1.1\r\nHost: a\r\n");
        // 10 characters of name, 8,000 of value and the line end make 8,012 bytes a line. The
        // blank line that would finish the header is never sent.
        const std::string header = "X-Filler: " + std::string(8000, 'h') + "\r\n";
        long lines = 0;
        while (lines < 100000 && send_all(fd, header)) ++lines;
        // The buffer may still hold bytes of the first connection's answer.
        pending.clear();
        const int header_status = read_answer(fd, pending, nullptr, 5000);
        close(fd);
        std::printf("| 100,000 header lines of 8 KB to /health | answer %d after %ld lines were taken |\n",
                    header_status, lines);
    }
    const long after = peak_rss_kib(pid);
    std::printf("| Peak memory of the service before and after those two | %.1f MiB, %.1f MiB |\n", before / 1024.0,
                after / 1024.0);

    std::vector<int> slow;
    for (int i = 0; i < 20; ++i) {
        const int fd = open_connection(address_of(4000 + i));
        if (fd >= 0) send_all(fd, "GET " + g_base + "/health HTTP/1.1\r\nX-Slow: ");
        // Failed connections go in as -1 and are skipped when the list is closed.
        slow.push_back(fd);
    }
    const auto begin = Clock::now();
    kill(pid, SIGTERM);
    int status = 0;
    bool ended = false;
    while (Clock::now() - begin < std::chrono::seconds(10)) {
        // WNOHANG makes this a check without waiting: it gives the pid only once the process has
        // ended, and reaps it then. Checking every 5 ms sets the precision of the printed time.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (ended) {
        // Status -1 means that the process was ended by a signal instead of exiting by itself.
        std::printf("| SIGTERM with 20 slow clients connected | exited (status %d) after %.2f s |\n",
                    WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                    std::chrono::duration<double>(Clock::now() - begin).count());
    } else {
        std::printf("| SIGTERM with 20 slow clients connected | still running after 10 s; killed |\n");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int fd : slow) {
        if (fd >= 0) close(fd);
    }

    // The slow-sync build is looked for in the directory of the given server binary. If it does
    // not start, its row says so and the run goes on.
    reads_beside_a_slow_sync((fs::path(argv[1]).parent_path() / "quillbay-server-slow-sync").string(), argv[2], dir,
                             seconds);
    owner_beside_guessers(argv[1], argv[2], dir);
    bursts_of_bodies(argv[1], argv[2], dir);
    bystander_at_the_cap(argv[1], argv[2], dir);
    std::error_code ec;
    // By now the services are gone, so nothing writes there any more. The error code form does not
    // throw, and a directory that cannot be removed does not change the exit status.
    fs::remove_all(dir, ec);
    return 0;
}
