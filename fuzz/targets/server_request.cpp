// The service's side: raw bytes read as one HTTP request the way its connections read one (the
// same parser, header limit, per-route body limit and refusals), then answered by its routes on a
// fresh database. Every answer must be a status the service gives, with a JSON body that parses,
// and it must come within a bound.
#include <boost/beast/http.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "http_server.h"
#include "http_types.h"
#include "packs.h"
#include "service.h"
#include "store.h"

namespace http = boost::beast::http;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.c_str());
    std::abort();
}

struct World {
    fs::path root;
    std::unique_ptr<quillbay::Store> store;
    std::unique_ptr<quillbay::PackLibrary> packs;
    std::ostringstream log;
    std::unique_ptr<quillbay::Service> service;
    quillbay::HttpConfig http;

    World() {
        char pattern[] = "/tmp/quillbay-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) fail("no temporary folder");
        root = pattern;
        store = std::make_unique<quillbay::Store>(root / "quillbay.sqlite3");
        packs = std::make_unique<quillbay::PackLibrary>(QUILLBAY_SAMPLE_PACKS, root / "cache");
        quillbay::ServiceConfig config;
        config.version = "fuzz";
        service = std::make_unique<quillbay::Service>(config, *store, *packs, log);
    }
};

World& world() {
    static World* shared = new World;  // lives for the process: its pools must never be torn down
    return *shared;
}

void check_answer(const quillbay::Response& response) {
    if (response.status < 200 || response.status > 599) fail("a status outside HTTP", std::to_string(response.status));
    if (response.file) return;  // a pack archive
    if (response.content_type.find("json") == std::string::npos) return;
    if (!nlohmann::json::accept(response.body)) fail("an answer that is not JSON", response.body);
}

// What the connection does with a whole request: hand it over and wait for the answer.
void answer(quillbay::Request request) {
    std::mutex mutex;
    std::condition_variable ready;
    bool done = false;
    quillbay::Response got;
    world().service->handle(std::move(request), [&](quillbay::Response response) {
        std::lock_guard lock(mutex);
        got = std::move(response);
        done = true;
        ready.notify_one();
    });
    std::unique_lock lock(mutex);
    if (!ready.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) fail("no answer within 20 seconds");
    check_answer(got);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(w.http.header_limit));
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    std::size_t used = 0;
    // Fed as the stream gives it; false when the input ends first or the parser refuses it (the
    // connection then waits for more, or answers with a refusal of its own).
    const auto feed = [&](auto done) {
        while (!done()) {
            boost::beast::error_code ec;
            const std::size_t n = parser.put(boost::asio::buffer(data + used, size - used), ec);
            used += n;
            if (ec || n == 0) return false;
        }
        return true;
    };
    if (!feed([&] { return parser.is_header_done(); })) return 0;

    quillbay::Request request;
    request.peer = "127.0.0.1";
    auto& message = parser.get();
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    const auto query_at = request.target.find('?');
    request.path = quillbay::percent_decode(std::string_view(request.target).substr(0, query_at), false);
    if (query_at != std::string::npos)
        request.params = quillbay::parse_query(std::string_view(request.target).substr(query_at + 1));
    int content_lengths = 0;
    bool listed_length = false;
    for (const auto& field : message) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        if (field.name() == http::field::content_length) {
            ++content_lengths;
            listed_length = listed_length || field.value().find(',') != boost::beast::string_view::npos;
        }
    }
    if (content_lengths > 1 || listed_length) return 0;
    if (message.version() != 11 && message.version() != 10) return 0;
    const std::uint64_t limit = w.service->body_limit(request);
    const auto length = parser.content_length();
    if (length && *length > limit) return 0;
    parser.body_limit(limit);
    parser.eager(true);
    if (!feed([&] { return parser.is_done(); })) return 0;
    request.body = parser.get().body();
    if (request.body.size() > limit) fail("a body past its route's limit reached the routes");
    answer(std::move(request));
    return 0;
}
