#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http_types.h"

namespace quillbay {

// A burst: 64 MiB of bodies (at their weights) in flight at once.
enum class BodyBurst {
    Began,
    LargeAnswered,  // a body of the burst that counted 32 MiB or more has been answered
    Over,           // all answered, and no more than 8 MiB in flight for a second
};

struct HttpConfig {
    std::string bind = "127.0.0.1";
    int port = 8787;       // 0 picks a free one
    std::string tls_cert;  // both or neither
    std::string tls_key;
    int threads = 4;
    std::size_t header_limit = 16 * 1024;  // request line and headers together
    // From the first byte of a request to its last; a slow sender is cut off here.
    std::chrono::milliseconds read_timeout{10000};
    // How long a kept-alive connection may wait for its next request.
    std::chrono::milliseconds idle_timeout{5000};
    std::chrono::milliseconds write_timeout{60000};
    // After SIGTERM or SIGINT: requests already read get this long to be answered.
    std::chrono::milliseconds stop_grace{4000};
    std::size_t max_connections = 8192;
    std::size_t max_connections_per_address = 64;
    // Peers whose X-Forwarded-For names the client; their own connections are not capped per address.
    std::vector<std::string> trusted_proxies;
    // Bodies being received or handled share this, each counted at its route's weight; one that
    // finds no room waits for some as long as a request may take to arrive, then answers 503.
    std::uint64_t body_budget = 256ULL * 1024 * 1024;
    // Called in order, on a thread of its own, as bursts of bodies come and go: where the memory
    // they take can be given back.
    std::function<void(BodyBurst)> on_body_burst;
};

// Called on an I/O thread with a whole request; `done` may be called later from any thread.
using RequestHandler = std::function<void(Request, std::function<void(Response)> done)>;
// Judges a request with a body from its request line and headers alone, before the body is
// taken. `arrived`: the whole body came with the headers, so refusing before it saves nothing.
// `decide` may be called at once or later, from any thread.
using BodyCheck = std::function<void(const Request&, bool arrived, std::function<void(BodyVerdict)> decide)>;
// One call per answer, refusals included; the request may lack a method and path
// when the refusal came before they could be read.
using AnswerLogger = std::function<void(const Request&, int status)>;

// An event-driven HTTP/1.1 server (plain or TLS) on one io_context with a few
// threads. Every refusal of its own is a JSON object with "error". A refusal
// made before a body was read is followed by reading the body and throwing it
// away (bounded in bytes and time) before the close, so the client sees the
// answer rather than a reset. At the connection cap, the connection that has
// waited longest without sending a request header gives its place up.
class HttpServer {
public:
    HttpServer(HttpConfig config, RequestHandler handler, BodyCheck body_check, AnswerLogger logger);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Loads the certificate and binds; false with the reason in `error`.
    bool listen(std::string& error);
    int port() const;
    // Serves until SIGINT or SIGTERM, then lets answered requests finish within the grace time.
    void run();

    class Impl;  // opaque; public so the connection code can name it

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillbay
