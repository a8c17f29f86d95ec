#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbay {

// One request as the routes see it, independent of the HTTP library.
struct Request {
    std::string method;
    std::string target;                                       // as sent: path and query
    std::string path;                                         // percent-decoded
    std::vector<std::pair<std::string, std::string>> params;  // decoded query, in order
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string peer;  // the client's address (from X-Forwarded-For behind a trusted proxy)
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

    // The first value of a query parameter; "" when absent.
    std::string param(std::string_view name) const;
    bool has_param(std::string_view name) const;
    // The first value of a header, names compared without letter case; "" when absent.
    std::string header(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::string content_type = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::optional<std::filesystem::path> file;  // sent instead of `body` when set
};

// What a route makes of a request once its header block is in, before any of its body is read.
struct BodyVerdict {
    std::uint64_t limit = 0;  // the largest body the route takes
    // What handling the body holds, per byte of it, until it is answered: the bytes, the parsed
    // document, the copy kept. Bodies in flight are counted against the server's budget so.
    std::uint64_t weight = 1;
    // Answered at once: the body is then thrown away as it comes, never kept.
    std::optional<Response> refusal;
};

// Splits "a=1&b=%20x" into decoded pairs; "+" is a space.
std::vector<std::pair<std::string, std::string>> parse_query(std::string_view query);
// Decodes %XX escapes; malformed escapes stay as they are.
std::string percent_decode(std::string_view text, bool plus_is_space);

}  // namespace quillbay
