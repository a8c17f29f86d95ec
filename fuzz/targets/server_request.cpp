// The service's side: raw bytes read as one HTTP request through the service's own head reader (the
// parser, header limit, refusals, forwarded address behind a trusted proxy, the route's judgement
// before the body and its limit), then answered by its routes on a fresh database. Every answer,
// refusals included, must be a status the service gives, with a JSON body that parses, and it
// must come within a bound.
#include <boost/asio/buffer.hpp>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "http_types.h"
#include "packs.h"
#include "request_head.h"
#include "service.h"
#include "store.h"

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
    // The peer is a proxy of ours, so X-Forwarded-For in the input names the client.
    quillbay::HeadRules rules;
    quillbay::HeadSource source{"127.0.0.1", true};

    World() {
        char pattern[] = "/tmp/quillbay-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) fail("no temporary folder");
        root = pattern;
        store = std::make_unique<quillbay::Store>(root / "quillbay.sqlite3");
        packs = std::make_unique<quillbay::PackLibrary>(QUILLBAY_SAMPLE_PACKS, root / "cache");
        quillbay::ServiceConfig config;
        config.version = "fuzz";
        service = std::make_unique<quillbay::Service>(config, *store, *packs, log);
        std::string error;
        if (!rules.proxies.add("127.0.0.1", error) || !rules.proxies.add("::1", error)) fail("no proxies", error);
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

// Waits for what a call gives its callback, perhaps on another thread.
template <class Value, class Call>
Value await(Call call) {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<Value> got;
    call([&](Value value) {
        std::lock_guard lock(mutex);
        got = std::move(value);
        ready.notify_one();
    });
    std::unique_lock lock(mutex);
    if (!ready.wait_for(lock, std::chrono::seconds(20), [&] { return got.has_value(); })) {
        fail("no answer within 20 seconds");
    }
    return std::move(*got);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    quillbay::RequestParser parser;
    std::size_t used = 0;
    auto head = quillbay::read_head(bytes, parser, w.rules, w.source, used);
    if (!head) return 0;  // the connection would wait for more, or had no one to answer
    if (head->refusal) {
        check_answer(*head->refusal);
        return 0;
    }
    std::uint64_t limit = 0;
    if (head->body_follows) {
        const bool arrived = quillbay::body_arrived(*head, size - used);
        auto verdict = await<quillbay::BodyVerdict>(
            [&](auto decide) { w.service->check_before_body(head->request, arrived, std::move(decide)); });
        const quillbay::BodyPlan plan = quillbay::plan_body(*head, std::move(verdict));
        if (plan.refusal) {
            check_answer(*plan.refusal);
            return 0;
        }
        limit = plan.limit;
        parser.body_limit(plan.limit);
        // At the end of the input the connection would wait for more.
        std::optional<quillbay::Response> refusal;
        if (!quillbay::read_body(bytes, parser, used, refusal)) {
            if (refusal) check_answer(*refusal);
            return 0;
        }
    }
    quillbay::WholeRequest whole = quillbay::take_body(parser, head->request);
    if (whole.request.body.size() > limit) fail("a body past its route's limit reached the routes");
    check_answer(
        await<quillbay::Response>([&](auto done) { w.service->handle(std::move(whole.request), std::move(done)); }));
    return 0;
}
