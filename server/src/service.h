#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "http_types.h"
#include "packs.h"
#include "store.h"
#include "work_pool.h"

namespace quillbay {

struct ServiceConfig {
    std::string base = "/quillbay/api/v1";  // no trailing "/"; "" serves at the root
    bool query_routes_only = false;
    std::int64_t session_ttl_seconds = 30LL * 24 * 3600;
    // A long-time player's save is about 1.5 MiB; the account routes need little.
    std::uint64_t save_body_limit = Store::kSaveBytesLimit;
    std::uint64_t small_body_limit = 16 * 1024;
    // Threads for the routes that wait on the database and may write: enough
    // that the writes of one disk sync are many ...
    std::size_t work_threads = 16;
    // ... and for those that only read, so that a read never waits for a
    // thread that a save waiting for the disk holds.
    std::size_t read_threads = 4;
    std::size_t work_queue = 4096;
    std::size_t hash_threads = 2;
    std::size_t hash_queue = 32;
    // Sign-in and registration attempts from one address in a minute.
    std::int64_t signins_per_address_per_minute = 30;
    // Wrong passwords for one account from one address in a quarter of an hour ...
    std::int64_t failures_per_account_and_address = 10;
    // ... and from everywhere together, past which only the devices and
    // addresses that signed in to it before may still try: strangers' guesses
    // never lock the owner out.
    std::int64_t failures_per_account = 100;
    std::size_t sessions_per_account = 20;
    std::string version;
};

// JSON text parsed with a depth limit; discarded when it is not JSON, and then
// `too_deep` tells whether its depth was the reason.
nlohmann::ordered_json parse_bounded_json(const std::string& text, bool& too_deep);

// The text of the last member of this name at the top of a JSON object (the
// one a parser keeps), as it stands in `object_text`; nullopt when there is
// none. `object_text` must be JSON that parsed.
std::optional<std::string_view> member_text(std::string_view object_text, std::string_view name);

// The HTTP face of the service: resolves both URL forms to one route table,
// answers with compact JSON, and writes one log line per request.
class Service {
public:
    Service(ServiceConfig config, Store& store, PackLibrary& packs, std::ostream& log);

    // Answers one request; `done` is called once, perhaps later on a hashing thread.
    void handle(Request req, std::function<void(Response)> done);
    // The largest body the request's route takes.
    std::uint64_t body_limit(const Request& req) const;
    // Judges a request before its body is taken: its limit, and for a route that needs a
    // session, 401 at once when the token does not check, so no stranger's body is kept (unless
    // it has `arrived` whole with the headers). The token is looked up on a database thread;
    // `decide` may run there.
    void check_before_body(const Request& req, bool arrived, std::function<void(BodyVerdict)> decide);
    // One log line per answer.
    void log_answer(const Request& req, int status);
    // Lets running hashes finish and drops queued ones; call before the HTTP server goes.
    void stop();

    // The route a request is meant for, or nullopt when its URL is not one of ours.
    std::optional<std::string> resolve_route(const Request& req) const;

private:
    struct Call;
    using Handler = void (Service::*)(Call&);
    struct Route {
        std::string path;
        std::string method;
        Handler handler;
        bool only_reads = false;     // never writes to the database, so it has threads of its own
        bool needs_session = false;  // a bad token is refused before the body is read
    };

    // The row of the route this request's path and method name (HEAD as GET), if any.
    const Route* matched_route(const Request& req, const std::optional<std::string>& route) const;
    // Logs what went wrong and answers 500.
    void server_error(Response& res, const std::exception& error);
    void dispatch(Call& call);
    void run(const std::shared_ptr<Call>& call);
    // Runs `work` on the hashing pool in the place `slot` holds and answers from there.
    void on_hash_pool(Call& call, WorkPool::Slot slot, std::function<void(Call&)> work);
    // A place on the hashing pool for a sign-in or registration, counted
    // against its address; empty (429 or 503 answered) when sign-ins from this
    // address or to this account come too fast, or the pool is full. `email`
    // is the address typed for a sign-in, "" for a registration.
    WorkPool::Slot admit_signin(Call& call, const std::string& email, const std::string& device_id);
    // The account of this e-mail signed in from this device or address lately.
    bool signed_in_from_here(const std::string& email, const std::string& device_id, const std::string& address);

    void health(Call& call);
    void auth_register(Call& call);
    void auth_login(Call& call);
    void auth_logout(Call& call);
    void save_get(Call& call);
    void save_post(Call& call);
    void packs_list(Call& call);
    void download_pack(Call& call);

    // The signed-in account; answers 401 itself and gives nullopt otherwise.
    std::optional<Account> require_account(Call& call);
    // The account of a valid token, if any; never answers.
    std::optional<Account> optional_account(const Request& req);
    void open_session(Call& call, const Account& account, const std::string& device_id, const std::string& device_name);
    std::optional<std::string> hash_password(const std::string& password);
    bool verify_password(const std::string& hash, const std::string& password);
    bool pack_allowed(const PackInfo& pack, const std::optional<Account>& account) const;
    // A game the packs folder has a folder for.
    bool known_app(const std::string& app) const;

    ServiceConfig config_;
    Store& store_;
    PackLibrary& packs_;
    std::ostream& log_;
    std::mutex log_mutex_;
    std::vector<Route> routes_;
    std::atomic<std::int64_t> last_purge_{0};
    std::once_flag dummy_once_;
    std::string dummy_hash_;
    // Each argon2id hash takes 64 MiB; the pool's size bounds what a burst of sign-ins can take.
    WorkPool hash_pool_;
    WorkPool work_pool_;  // the routes that may write
    WorkPool read_pool_;  // the routes that only read
};

}  // namespace quillbay
