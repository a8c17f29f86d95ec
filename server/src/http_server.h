#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http_types.h"

namespace quillbay {

struct HttpConfig {
    std::string bind = "127.0.0.1";
    int port = 0;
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
};

// Called on an I/O thread with a whole request; `done` may be called later from any thread.
using RequestHandler = std::function<void(Request, std::function<void(Response)> done)>;
// The largest body the request's route takes, judged from its request line and headers.
using BodyLimit = std::function<std::uint64_t(const Request&)>;
// One call per answer, refusals included; the request may lack a method and path
// when the refusal came before they could be read.
using AnswerLogger = std::function<void(const Request&, int status)>;

// An event-driven HTTP/1.1 server (plain or TLS) on one io_context with a few
// threads. Every refusal of its own is a JSON object with "error".
class HttpServer {
public:
    HttpServer(HttpConfig config, RequestHandler handler, BodyLimit body_limit, AnswerLogger logger);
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

// The compact JSON failure every refusal carries.
std::string error_json(const std::string& message);

}  // namespace quillbay
