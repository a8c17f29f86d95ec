/*
 * Answers the game's HTTP requests for accounts, sessions, saves and picture packs.
 * check_before_body judges a request by its head, and can refuse a missing session before the body
 * is read. handle queues the call on the read or the work pool, where run and dispatch find its
 * row in routes_ and call the handler. Sign-in handlers make their cheap checks there and pass the
 * password hashing to a third pool through on_hash_pool; the call is then deferred, and the hash
 * job gives the answer in place of run. The pools share the log under log_mutex_.
 */
#include "service.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>

#include "http_server.h"
#include "text_util.h"

namespace quillbay {

using Json = nlohmann::ordered_json;

namespace {

// The minimum counts characters and the maximum counts bytes, as one UTF-8 character may take up
// to four.
constexpr std::size_t kMinPasswordChars = 8;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxNameChars = 64;
constexpr std::size_t kMaxDeviceBytes = 200;
constexpr std::size_t kMaxAppSlugBytes = 64;
constexpr std::size_t kTokenBytes = 32;  // 256 bits
// The game's saves are two levels deep and the body adds one; nothing
// recursive ever sees a deeper document.
constexpr int kMaxJsonDepth = 32;
// Both windows are in seconds: attempts by one client address are counted over a minute, wrong
// passwords for an e-mail over fifteen.
constexpr std::int64_t kAddressWindow = 60;
constexpr std::int64_t kAccountWindow = 15 * 60;
// What handling a body holds per byte of it until the answer (the bytes, the
// parsed document, the text stored): a 15 MiB save took about 120 MiB.
constexpr std::uint64_t kBodyWeight = 8;

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Leaves the headers alone, so callers may add theirs first, but drops a file set earlier. Text
// that is not UTF-8 is replaced in the output, where dump would otherwise throw.
void reply(Response& res, int status, const Json& body) {
    res.status = status;
    res.content_type = "application/json";
    res.file.reset();
    res.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void reply_error(Response& res, int status, const std::string& message) {
    reply(res, status, Json{{"ok", false}, {"error", message}});
}

void reply_busy(Response& res) {
    res.headers.emplace_back("Retry-After", "1");
    reply_error(res, 503, "The server is busy. Try again in a moment.");
}

// 32 random bytes become 64 hex digits. The buffer has one place more for the NUL that
// sodium_bin2hex writes, and the string leaves it out.
std::string random_token() {
    unsigned char bytes[kTokenBytes];
    randombytes_buf(bytes, sizeof bytes);
    char text[kTokenBytes * 2 + 1];
    sodium_bin2hex(text, sizeof text, bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return std::string(text, kTokenBytes * 2);
}

// Accepts just the form random_token makes, 64 lower-case hex digits, so other text is turned away
// before a database look-up.
bool looks_like_token(const std::string& token) {
    if (token.size() != kTokenBytes * 2) return false;
    for (char c : token) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Sessions are stored and looked up by this digest, so the store is not handed the token itself.
// It takes no key or salt: the same token must give the same bytes each time, or the look-up would
// fail. The result is raw bytes, not text.
std::string token_digest(const std::string& token) {
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

// The token of "Authorization: Bearer <token>", or "" when there is none.
std::string bearer_token(const Request& req) {
    // The scheme matches in either case, and its trailing space is part of it: "BEARER x" gives
    // "x", while "Bearerx" and a bare "Bearer" give "".
    const std::string header = trim(req.header("Authorization"));
    constexpr std::string_view kScheme = "bearer ";
    if (header.size() <= kScheme.size() || ascii_lower(header.substr(0, kScheme.size())) != kScheme) return "";
    return trim(header.substr(kScheme.size()));
}

// Why a request without a valid session is refused.
std::string signed_out_text(const Request& req) {
    // A malformed token also counts as an ended session; only a request without one is asked to
    // sign in.
    return bearer_token(req).empty() ? "Please sign in." : "Your session has ended. Please sign in again.";
}

// Slashes and capitals are out, and so are two dots in a row: "my.game" passes, "a..b" does not.
bool valid_app_slug(const std::string& slug) {
    if (slug.empty() || slug.size() > kMaxAppSlugBytes) return false;
    for (char c : slug) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.')) return false;
    }
    return slug.find("..") == std::string::npos;
}

// Reads an optional text member; false (with `error` set) when present but
// not usable.
bool read_text(const Json& body, const char* key, std::string& out, std::size_t max_chars, bool trim_it,
               std::string& error) {
    // Absent and null both leave `out` as the caller set it, so a required member must be checked
    // for emptiness afterwards.
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) return true;
    if (!it->is_string()) {
        error = std::string("\"") + key + "\" must be text.";
        return false;
    }
    out = trim_it ? trim(it->get<std::string>()) : it->get<std::string>();
    // A database's text cannot hold NUL; PostgreSQL would cut the text there.
    // The password only ever reaches the hash.
    if (std::string_view(key) != "password" && out.find('\0') != std::string::npos) {
        error = std::string("\"") + key + "\" cannot hold NUL characters.";
        return false;
    }
    // Measured after trimming. Text whose length cannot be told is refused with the same message
    // as text that is too long.
    const auto length = utf8_length(out);
    if (!length || *length > max_chars) {
        error = std::string("\"") + key + "\" is too long.";
        return false;
    }
    return true;
}

Json user_json(const Account& account) {
    return Json{{"email", account.email}, {"display_name", account.display_name}, {"username", account.username}};
}

// Replaces byte by byte, so a quote or line break cannot get into the Content-Disposition header
// that carries the name. `a"b` gives "a_b.zip", and a two-byte letter gives two underscores.
std::string download_file_name(const std::string& id) {
    std::string name;
    for (char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        name.push_back(plain ? c : '_');
    }
    return name + ".zip";
}

// The key of the wrong passwords for an e-mail address from one client address,
// or from all of them with "".
std::string failures_key(const std::string& email, const std::string& address) {
    // The prefixes keep these counts apart from each other and from the "address:" counts of
    // admit_signin, which live in the same throttle store.
    return (address.empty() ? "account:" : "pair:" + address + "|") + email_key(email);
}

bool is_json_media_type(const std::string& content_type) {
    // Parameters are cut off first, so "application/json; charset=utf-8" passes as well.
    return ascii_lower(trim(content_type.substr(0, content_type.find(';')))) == "application/json";
}

}  // namespace

// Gives a discarded value for a syntax error, without throwing, and for a document that is too
// deep; `too_deep` tells the two apart.
Json parse_bounded_json(const std::string& text, bool& too_deep) {
    too_deep = false;
    // The callback sees every value as it opens; the parser itself keeps its
    // place in a list, not on the call stack.
    auto result = Json::parse(
        text,
        [&too_deep](int depth, Json::parse_event_t event, Json&) {
            // The outermost value opens at depth 0, so 32 levels inside one another pass and the
            // 33rd sets the flag.
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= kMaxJsonDepth) {
                too_deep = true;
            }
            return !too_deep;
        },
        false);
    // A value the callback rejects is merely left out by the parser, so the rest might look like a
    // good document. It is thrown away whole.
    if (too_deep) return Json(Json::value_t::discarded);
    return result;
}

// Gives the raw text of a member of the outermost object: for "save" in {"a":1,"save":{"x":1.0}}
// that is {"x":1.0}, with the number as written. It steps over values rather than checking them,
// so `text` should already have passed the parser, as it has in save_post. The view points into
// `text` and lives no longer than it does.
std::optional<std::string_view> member_text(std::string_view text, std::string_view name) {
    std::size_t i = 0;
    const auto at = [&](char c) { return i < text.size() && text[i] == c; };
    const auto skip_blanks = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    };
    const auto skip_string = [&] {
        // Starts on the opening quote and ends past the closing one. The character after a
        // backslash is stepped over, so \" does not end the string.
        for (++i; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\') ++i;
        }
        // A string that is cut off, or ends in a backslash, would otherwise leave `i` past the
        // end.
        i = std::min(i + 1, text.size());
    };
    const auto skip_value = [&] {
        if (at('"')) return skip_string();
        // Counts nesting in an integer instead of recursing. Strings are skipped whole, so the
        // brace inside {"a":"}"} does not close the object.
        if (at('{') || at('[')) {
            int depth = 0;
            while (i < text.size()) {
                const char c = text[i];
                if (c == '"') {
                    skip_string();
                    continue;
                }
                ++i;
                if (c == '{' || c == '[') ++depth;
                // The opening bracket made the depth 1, so it returns to 0 at the bracket that
                // closes the value, with `i` just past it.
                if ((c == '}' || c == ']') && --depth == 0) return;
            }
            return;
        }
        while (i < text.size() && std::string_view(",}] \t\n\r").find(text[i]) == std::string_view::npos) ++i;
    };
    skip_blanks();
    if (!at('{')) return std::nullopt;
    ++i;
    std::optional<std::string_view> found;
    for (;;) {
        skip_blanks();
        if (!at('"')) return found;  // "}" of an empty object
        const std::size_t key_start = i;
        skip_string();
        // Keeps its quotes: the plain comparison below cuts them off, and the parser needs them to
        // read the key as a JSON string.
        const std::string_view key = text.substr(key_start, i - key_start);
        skip_blanks();
        if (!at(':')) return std::nullopt;
        ++i;
        skip_blanks();
        const std::size_t value_start = i;
        skip_value();
        // A key written with escapes is read the way the parser reads it.
        const bool same = key.find('\\') == std::string_view::npos
                              ? key.substr(1, key.size() - 2) == name
                              : Json::parse(key, nullptr, false) == Json(std::string(name));
        // Goes on after a match, so the last of several equal keys wins, as it does in the parsed
        // document that save_post checked.
        if (same) found = text.substr(value_start, i - value_start);
        skip_blanks();
        if (!at(',')) return found;
        ++i;
    }
}

// One request on its way to its answer. Held by shared_ptr, because a hash job may need it after
// run has returned.
struct Service::Call : std::enable_shared_from_this<Service::Call> {
    Request req;
    Response res;
    std::function<void(Response)> done;
    // True while a hash job owes the answer; run then must not call `done`.
    bool deferred = false;

    std::string param(const char* name) const { return req.param(name); }

    // The body as a JSON object; answers 400 itself and gives nullopt otherwise.
    std::optional<Json> body_object() {
        bool too_deep = false;
        auto body = parse_bounded_json(req.body, too_deep);
        if (too_deep) {
            reply_error(res, 400, "The request body is nested too deeply.");
            return std::nullopt;
        }
        if (body.is_discarded() || !body.is_object()) {
            reply_error(res, 400, "The request body must be a JSON object.");
            return std::nullopt;
        }
        return body;
    }
};

// Each pool gets at least one thread even when configured with 0, as queued calls would otherwise
// find nobody to run them.
Service::Service(ServiceConfig config, Store& store, PackLibrary& packs, std::ostream& log)
    : config_(std::move(config)),
      store_(store),
      packs_(packs),
      log_(log),
      hash_pool_(std::max<std::size_t>(1, config_.hash_threads), config_.hash_queue),
      work_pool_(std::max<std::size_t>(1, config_.work_threads), config_.work_queue),
      read_pool_(std::max<std::size_t>(1, config_.read_threads), config_.work_queue) {
    // only_reads sends a call to the read pool. needs_session lets check_before_body refuse early,
    // but the handler must still call require_account itself. A path with several methods has a
    // row for each, and dispatch gathers them for the Allow header.
    routes_ = {
        {.path = "/health", .method = "GET", .handler = &Service::health, .only_reads = true},
        {.path = "/auth/register", .method = "POST", .handler = &Service::auth_register},
        {.path = "/auth/login", .method = "POST", .handler = &Service::auth_login},
        {.path = "/auth/logout", .method = "POST", .handler = &Service::auth_logout, .needs_session = true},
        {.path = "/save", .method = "GET", .handler = &Service::save_get, .only_reads = true, .needs_session = true},
        {.path = "/save", .method = "POST", .handler = &Service::save_post, .needs_session = true},
        {.path = "/packs", .method = "GET", .handler = &Service::packs_list, .only_reads = true},
        {.path = "/download/pack",
         .method = "GET",
         .handler = &Service::download_pack,
         .only_reads = true,
         .needs_session = true},
    };
}

// With base "/api", both "/api/index.php?route=save" and "/api/save" give "/save". The result is
// only an address taken apart; it need not be in routes_.
std::optional<std::string> Service::resolve_route(const Request& req) const {
    const std::string& base = config_.base;
    const std::string& path = req.path;
    if (path == base + "/index.php") {
        if (!req.has_param("route")) return std::nullopt;
        std::string route = req.param("route");
        // Lets "route=save" and "route=/save" mean the same.
        if (route.empty() || route.front() != '/') route.insert(route.begin(), '/');
        return route;
    }
    if (config_.query_routes_only) return std::nullopt;
    // The slash is checked apart from the base, so with base "/api" the path "/apix/save" does not
    // count as ours.
    if (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/') {
        return path.substr(base.size());
    }
    return std::nullopt;
}

namespace {
// Saves alone get the large limit; an address that resolves to nothing gets the small one.
std::uint64_t limit_of(const std::optional<std::string>& route, const ServiceConfig& config) {
    return route && *route == "/save" ? config.save_body_limit : config.small_body_limit;
}
}  // namespace

std::uint64_t Service::body_limit(const Request& req) const { return limit_of(resolve_route(req), config_); }

// HEAD is looked up as GET, as in dispatch. An unknown path and a wrong method both give nullptr
// here; telling 404 from 405 is left to dispatch.
const Service::Route* Service::matched_route(const Request& req, const std::optional<std::string>& route) const {
    if (!route) return nullptr;
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    const auto found = std::find_if(routes_.begin(), routes_.end(),
                                    [&](const Route& r) { return r.path == *route && r.method == method; });
    return found == routes_.end() ? nullptr : &*found;
}

// The cause goes to the log and the client gets only general words. The lock covers the log line
// alone.
void Service::server_error(Response& res, const std::exception& error) {
    {
        std::lock_guard lock(log_mutex_);
        log_ << "error: " << error.what() << std::endl;
    }
    reply_error(res, 500, "Server error.");
}

// Passes `decide` a verdict with the body limit and, if the request is refused, the answer. It may
// be called before this returns or later from a work thread, so the caller must be ready for both.
void Service::check_before_body(const Request& req, bool arrived, std::function<void(BodyVerdict)> decide) {
    const auto route = resolve_route(req);
    BodyVerdict verdict;
    verdict.limit = limit_of(route, config_);
    verdict.weight = kBodyWeight;
    const Route* row = matched_route(req, route);
    const bool needs_session = row && row->needs_session;
    // A body already here costs nothing more to read; its route checks the token as usual.
    if (!needs_session || arrived) return decide(std::move(verdict));
    // Captures by copy, as `req` is only a reference and may be gone when the job runs.
    auto check = [this, req, verdict, decide]() mutable {
        try {
            // The refusal is created only when there is no account; an empty one lets the body in.
            // A failing store ends as a 500 refusal below, so `decide` is still called.
            if (!optional_account(req)) reply_error(verdict.refusal.emplace(), 401, signed_out_text(req));
        } catch (const std::exception& e) {
            server_error(verdict.refusal.emplace(), e);
        }
        decide(std::move(verdict));
    };
    // The job holds copies of `verdict` and `decide`, so the ones here are still whole when a full
    // queue turns it away.
    if (!work_pool_.try_submit(check)) {
        reply_busy(verdict.refusal.emplace());
        decide(std::move(verdict));
    }
}

// Takes over the request and answers through `done`, on this thread for the quick cases and a full
// queue, otherwise from a pool.
void Service::handle(Request req, std::function<void(Response)> done) {
    auto call = std::make_shared<Call>();
    call->req = std::move(req);
    call->done = std::move(done);
    // Health and unknown addresses need no database: answered on the spot.
    const auto route = resolve_route(call->req);
    if (!route || *route == "/health") return run(call);
    const Route* row = matched_route(call->req, route);
    const bool only_reads = row && row->only_reads;
    // Reads have their own threads, so they need not wait behind sign-ins and saves. A known path
    // with a wrong method has no row and goes to the work pool for its 405.
    if (!(only_reads ? read_pool_ : work_pool_).try_submit([this, call] { run(call); })) {
        reply_busy(call->res);
        call->done(std::move(call->res));
    }
}

void Service::run(const std::shared_ptr<Call>& call) {
    try {
        dispatch(*call);
    } catch (const std::exception& e) {
        // on_hash_pool raises the flag before it submits; if submitting throws, nobody else would
        // answer, so the answer is taken back here.
        call->deferred = false;
        server_error(call->res, e);
    }
    // Once deferred, `res` belongs to the hash thread, which may be sending it already. Only the
    // flag is read here, and the job does not write it.
    if (!call->deferred) call->done(std::move(call->res));
}

// Sign-ins on the work pool hand jobs to the hash pool, so the hash pool goes last.
void Service::stop() {
    work_pool_.stop();
    read_pool_.stop();
    hash_pool_.stop();
}

// Finds the handler by path and method. An unknown path gives 404, and a known path with another
// method 405 with the methods it has: PUT on "/save" answers "Allow: GET, POST".
void Service::dispatch(Call& call) {
    const auto route = resolve_route(call.req);
    if (!route) {
        reply_error(call.res, 404, "Not found.");
        return;
    }
    const std::string method = call.req.method == "HEAD" ? "GET" : call.req.method;
    std::string allowed;
    for (const auto& entry : routes_) {
        if (entry.path != *route) continue;
        if (entry.method == method) {
            // A body of another type could come from any web page's form; only the game's JSON is read.
            if (!call.req.body.empty() && !is_json_media_type(call.req.header("Content-Type"))) {
                // An empty body needs no Content-Type, so a GET or a bare logout is not held up
                // here.
                reply_error(call.res, 415, "Send the request body as application/json.");
                return;
            }
            (this->*entry.handler)(call);
            return;
        }
        allowed += allowed.empty() ? entry.method : ", " + entry.method;
    }
    // No row had this path, since each one that did would have added its method.
    if (allowed.empty()) {
        reply_error(call.res, 404, "Not found.");
        return;
    }
    call.res.headers.emplace_back("Allow", allowed);
    reply_error(call.res, 405, "Method not allowed.");
}

// Moves the rest of a call to the hash pool, on the slot that admit_signin reserved. The handler
// must leave `call` alone afterwards, as the job may be writing its answer at the same time.
void Service::on_hash_pool(Call& call, WorkPool::Slot slot, std::function<void(Call&)> work) {
    auto owned = call.shared_from_this();
    call.deferred = true;
    const bool queued = hash_pool_.submit(std::move(slot), [this, owned, work = std::move(work)] {
        // The job runs outside run, so its exceptions are turned into a 500 here, and `done` is
        // still called.
        try {
            work(*owned);
        } catch (const std::exception& e) {
            server_error(owned->res, e);
        }
        owned->done(std::move(owned->res));
    });
    if (!queued) {
        // The job will not run, so the answer goes back to run, which sends the busy reply.
        call.deferred = false;
        reply_busy(call.res);
    }
}

// An e-mail without an account gives false, so it gets no exemption from the account-wide limit in
// admit_signin.
bool Service::signed_in_from_here(const std::string& email, const std::string& device_id, const std::string& address) {
    const auto found = store_.find_account(email);
    return found &&
           store_.signed_in_from(found->account.id, device_id, address, now_seconds() - Store::kPlaceMemorySeconds);
}

// Decides whether a sign-in or registration may spend a password hash. An empty slot means that
// `call` already holds the refusal and the handler should just return. The limits are looked at
// before a slot is reserved, and the attempt is counted last.
WorkPool::Slot Service::admit_signin(Call& call, const std::string& email, const std::string& device_id) {
    const std::int64_t now = now_seconds();
    const auto refuse = [&call](std::int64_t wait) {
        // The wait is what is left of the window: one that began at 1000 and lasts 900 seconds
        // leaves 600 at 1300. It is raised to 1 at least, as a window about to end could give 0.
        call.res.headers.emplace_back("Retry-After", std::to_string(std::max<std::int64_t>(1, wait)));
        reply_error(call.res, 429, "Too many sign-in attempts. Try again later.");
        return WorkPool::Slot();
    };
    // A registration passes "" and skips both counts of wrong passwords; the limit per address
    // below still holds for it.
    if (!email.empty()) {
        const auto pair = store_.peek_throttle(failures_key(email, call.req.peer), now, kAccountWindow);
        // This limit spares nobody, not even a device that signed in from here before.
        if (pair.hits >= config_.failures_per_account_and_address) {
            return refuse(pair.window_start + kAccountWindow - now);
        }
        // Past this many, guessing strangers only slow down the ones who are new here.
        const auto account = store_.peek_throttle(failures_key(email, ""), now, kAccountWindow);
        if (account.hits >= config_.failures_per_account && !signed_in_from_here(email, device_id, call.req.peer)) {
            return refuse(account.window_start + kAccountWindow - now);
        }
    }
    const std::string address_key = "address:" + call.req.peer;
    // Peeking adds nothing to the count, so a refused attempt does not use up the allowance.
    const auto seen = store_.peek_throttle(address_key, now, kAddressWindow);
    if (seen.hits >= config_.signins_per_address_per_minute) return refuse(seen.window_start + kAddressWindow - now);
    // Only an attempt that will be hashed is counted: a refusal for a full pool
    // tried no password and costs the database nothing.
    auto slot = hash_pool_.try_reserve();
    if (!slot) {
        reply_busy(call.res);
        return slot;
    }
    // Counted after the look above, so another instance may have counted first.
    const auto address = store_.hit_throttle(address_key, now, kAddressWindow);
    // The hit includes this attempt, hence ">" here and ">=" above. With a limit of 10, the tenth
    // attempt peeks at 9, counts to 10 and passes; the eleventh is already refused by the peek.
    if (address.hits > config_.signins_per_address_per_minute)
        return refuse(address.window_start + kAddressWindow - now);
    return slot;
}

void Service::log_answer(const Request& req, int status) {
    // Method, route, status and time only: never a header, a query or a body,
    // so tokens and passwords cannot reach the log.
    const auto elapsed = std::chrono::steady_clock::now() - req.started;
    const std::string duration =
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()) + "ms";
    std::string route = "-";
    // An empty path, as for a request whose head could not be read, is logged as "-".
    if (!req.path.empty()) {
        const auto resolved = resolve_route(req);
        const bool known = resolved && std::any_of(routes_.begin(), routes_.end(),
                                                   [&](const Route& r) { return r.path == *resolved; });
        // A known route is logged by its resolved name, so both address forms look alike in the
        // log. Other paths come from the client as they are, so log_safe_path has to clean them.
        route = log_safe_path(known ? *resolved : req.path);
    }
    const std::string method = req.method.empty() ? "-" : log_safe_path(req.method);
    // The line's parts are ready by now, so the lock is held only while writing.
    std::lock_guard lock(log_mutex_);
    log_ << iso_utc(now_seconds()) << ' ' << method << ' ' << route << ' ' << status << ' ' << duration << std::endl;
}

void Service::health(Call& call) {
    reply(call.res, 200, Json{{"ok", true}, {"service", "quillbay"}, {"version", config_.version}});
}

// The result is text that carries its own salt and cost settings, so verify_password needs nothing
// else. Hashing fails when the memory it asks for cannot be had; callers must expect nullopt.
std::optional<std::string> Service::hash_password(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                     crypto_pwhash_MEMLIMIT_INTERACTIVE);
    if (rc != 0) return std::nullopt;
    return std::string(out);
}

bool Service::verify_password(const std::string& hash, const std::string& password) {
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// The last step of both registration and login. The client gets the token in this answer, while
// the store gets only its digest, so a lost token cannot be read back and needs a new sign-in.
void Service::open_session(Call& call, const Account& account, const std::string& device_id,
                           const std::string& device_name) {
    const std::int64_t now = now_seconds();
    const std::string token = random_token();
    NewSession session;
    session.token_hash = token_digest(token);
    session.account_id = account.id;
    session.device_id = device_id;
    session.device_name = device_name;
    session.address = call.req.peer;
    session.created_at = now;
    session.expires_at = now + config_.session_ttl_seconds;
    // The store is given the account's session limit together with the new session.
    store_.create_session(session, config_.sessions_per_account);
    reply(
        call.res, 200,
        Json{
            {"ok", true}, {"token", token}, {"expires_at", iso_utc(session.expires_at)}, {"user", user_json(account)}});
}

// Checks the fields on the work pool, then hashes the password and creates the account on the hash
// pool.
void Service::auth_register(Call& call) {
    auto body = call.body_object();
    if (!body) return;
    std::string error;
    std::string email, password, username, display_name, birthdate, device_id, device_name;
    // The first unusable member ends the chain and leaves its reason in `error`; the members after
    // it are not read.
    if (!read_text(*body, "email", email, 254, true, error) ||
        !read_text(*body, "password", password, kMaxPasswordBytes, false, error) ||
        !read_text(*body, "username", username, kMaxNameChars, true, error) ||
        !read_text(*body, "display_name", display_name, kMaxNameChars, true, error) ||
        !read_text(*body, "birthdate", birthdate, 10, true, error) ||
        !read_text(*body, "device_id", device_id, kMaxDeviceBytes, true, error) ||
        !read_text(*body, "device_name", device_name, kMaxDeviceBytes, true, error)) {
        reply_error(call.res, 400, error);
        return;
    }
    if (!is_plausible_email(email)) {
        reply_error(call.res, 400, "Enter a valid email address.");
        return;
    }
    // Counts characters, not bytes; text whose length cannot be told counts as 0 and is refused.
    if (utf8_length(password).value_or(0) < kMinPasswordChars) {
        reply_error(call.res, 400, "Use a password of at least 8 characters.");
        return;
    }
    // read_text allowed 1024 characters, which may be up to 4096 bytes; this holds the bytes to
    // 1024 too.
    if (password.size() > kMaxPasswordBytes) {
        reply_error(call.res, 400, "That password is too long.");
        return;
    }
    // Control and direction-changing characters could make a name show as another one.
    if (has_hidden_controls(username) || has_hidden_controls(display_name)) {
        reply_error(call.res, 400, "Names cannot hold control or text-direction characters.");
        return;
    }
    // The birthday may be left out, but pack_allowed then keeps packs with an age limit closed to
    // the account.
    if (!birthdate.empty()) {
        const auto date = parse_date(birthdate);
        if (!date || date_after(*date, utc_today())) {
            reply_error(call.res, 400, "Enter the birthday as YYYY-MM-DD.");
            return;
        }
    }
    // The order matters: with both names empty, the username comes from the e-mail and the display
    // name then copies it.
    if (username.empty()) username = username_from_email(email);
    if (display_name.empty()) display_name = username;
    auto slot = admit_signin(call, "", device_id);
    if (!slot) return;

    // The job gets copies of the fields, as this handler's variables are gone by the time it runs.
    on_hash_pool(call, std::move(slot),
                 [this, email, password, username, display_name, birthdate, device_id, device_name](Call& c) {
                     const auto hash = hash_password(password);
                     if (!hash) {
                         reply_error(c.res, 503, "The server is busy. Try again.");
                         return;
                     }
                     NewAccount fresh{email, email_key(email), username, display_name, birthdate, *hash};
                     const auto id = store_.create_account(fresh, now_seconds());
                     // No look-up comes before this: a missing id from the store is what tells
                     // that the e-mail is taken.
                     if (!id) {
                         reply_error(c.res, 409, "An account with this email already exists.");
                         return;
                     }
                     open_session(c, Account{*id, email, username, display_name, birthdate}, device_id, device_name);
                 });
}

// Answers an unknown e-mail and a wrong password with the same 401, so the reply does not tell
// which it was.
void Service::auth_login(Call& call) {
    auto body = call.body_object();
    if (!body) return;
    std::string error;
    std::string email, password, device_id, device_name;
    if (!read_text(*body, "email", email, 254, true, error) ||
        !read_text(*body, "password", password, kMaxPasswordBytes, false, error) ||
        !read_text(*body, "device_id", device_id, kMaxDeviceBytes, true, error) ||
        !read_text(*body, "device_name", device_name, kMaxDeviceBytes, true, error)) {
        reply_error(call.res, 400, error);
        return;
    }
    if (email.empty() || password.empty()) {
        reply_error(call.res, 400, "Enter email and password.");
        return;
    }
    auto slot = admit_signin(call, email, device_id);
    if (!slot) return;
    // Expired sessions and old throttle windows go now and then, not on every sign-in.
    const std::int64_t now = now_seconds();
    // Of several sign-ins that see the same old time, the exchange succeeds for one, and only that
    // one purges. With a last purge at 1000, the next can come at 1060.
    std::int64_t last = last_purge_.load();
    if (now - last >= 60 && last_purge_.compare_exchange_strong(last, now)) store_.purge_expired_sessions(now);
    on_hash_pool(call, std::move(slot), [this, email, password, device_id, device_name](Call& c) {
        const auto found = store_.find_account(email);
        bool good = false;
        if (!found) {
            // Spend the same work as for a real account, so timing does not tell
            // which e-mails are registered.
            std::call_once(dummy_once_,
                           [this] { dummy_hash_ = hash_password("not a password of anyone").value_or(""); });
            // The result is ignored: `good` stays false, whatever the dummy hash says.
            if (!dummy_hash_.empty()) verify_password(dummy_hash_, password);
        } else {
            good = verify_password(found->password_hash, password);
        }
        const std::string pair = failures_key(email, c.req.peer);
        if (!good) {
            // Counted for unknown e-mails as well, so running into the limit does not show that an
            // account exists. The pair count slows this client address, the other one guesses
            // spread over many.
            store_.hit_throttle(pair, now_seconds(), kAccountWindow);
            store_.hit_throttle(failures_key(email, ""), now_seconds(), kAccountWindow);
            reply_error(c.res, 401, "Wrong email or password.");
            return;
        }
        // The count of all addresses stays: the owner signing in must not
        // give the guessers a fresh allowance.
        store_.clear_throttle(pair);
        // True when the stored hash was made with other cost settings than today's. Only now is
        // the plain password at hand to make a new one; if that fails, the old hash stays and the
        // sign-in goes on.
        if (crypto_pwhash_str_needs_rehash(found->password_hash.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                           crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
            if (const auto fresh = hash_password(password)) store_.update_password_hash(found->account.id, *fresh);
        }
        open_session(c, found->account, device_id, device_name);
    });
}

// A missing, malformed or unknown token gives nullopt without an answer, so routes open to
// everyone can use it too. The store gets the current time to judge expiry.
std::optional<Account> Service::optional_account(const Request& req) {
    const std::string token = bearer_token(req);
    if (!looks_like_token(token)) return std::nullopt;
    return store_.account_for_session(token_digest(token), now_seconds());
}

// Writes the 401 itself, so a handler that gets nullopt only has to return.
std::optional<Account> Service::require_account(Call& call) {
    auto account = optional_account(call.req);
    if (!account) reply_error(call.res, 401, signed_out_text(call.req));
    return account;
}

// The name must equal a listed app folder byte for byte. The folders are listed on each call,
// after the cheap check of the characters.
bool Service::known_app(const std::string& app) const {
    if (!valid_app_slug(app)) return false;
    const auto apps = packs_.app_names();
    return std::find(apps.begin(), apps.end(), app) != apps.end();
}

void Service::auth_logout(Call& call) {
    const auto account = require_account(call);
    if (!account) return;
    // Only this token's digest is passed on, not the account, so the request ends just the session
    // it came with.
    store_.delete_session(token_digest(bearer_token(call.req)));
    reply(call.res, 200, Json{{"ok", true}});
}

// An account without a save for this game gets 200 with null for the save and its time, not a 404.
void Service::save_get(Call& call) {
    const auto account = require_account(call);
    if (!account) return;
    const std::string app = call.param("app_slug");
    if (!valid_app_slug(app)) {
        reply_error(call.res, 400, "Missing or invalid app_slug.");
        return;
    }
    if (!known_app(app)) {
        reply_error(call.res, 404, "This server keeps no saves for that game.");
        return;
    }
    // The save goes out in the very bytes it came in; only a stored text that
    // is no JSON object (never written by this service) reads as none.
    std::string save = "null";
    Json updated_at = nullptr;
    if (const auto stored = store_.load_save(account->id, app)) {
        // The look at the first character is cheap and rules out arrays and plain values; accept
        // then checks the syntax without building a document.
        if (!stored->json.empty() && stored->json.front() == '{' && Json::accept(stored->json)) save = stored->json;
        updated_at = iso_utc(stored->updated_at);
    }
    // The save is spliced in as text, because parsing and dumping could change its bytes. reply
    // writes {"ok":true,"app_slug":"x"}, the last brace is taken off, and the save, the time and a
    // new brace are added.
    reply(call.res, 200, Json{{"ok", true}, {"app_slug", app}});
    call.res.body.pop_back();
    call.res.body += ",\"save\":" + save + ",\"updated_at\":" + updated_at.dump() + "}";
}

// Stores one save per account and game. The parsed body is used for checking only; what is kept is
// the save's text cut from the raw body.
void Service::save_post(Call& call) {
    const auto account = require_account(call);
    if (!account) return;
    auto body = call.body_object();
    if (!body) return;
    const auto app = body->find("app_slug");
    // The type is tested before get, which would throw on a number and turn a client's mistake
    // into a 500.
    if (app == body->end() || !app->is_string() || !valid_app_slug(app->get<std::string>())) {
        reply_error(call.res, 400, "Missing or invalid app_slug.");
        return;
    }
    // Saves under invented game names would let one account fill the disk.
    if (!known_app(app->get<std::string>())) {
        reply_error(call.res, 404, "This server keeps no saves for that game.");
        return;
    }
    const auto save = body->find("save");
    if (save == body->end() || !save->is_object()) {
        reply_error(call.res, 400, "The save must be a JSON object.");
        return;
    }
    // The save's own text is kept, so members, repeats and numbers come back
    // byte for byte, as no parse and dump could give them.
    const auto text = member_text(call.req.body, "save");
    const std::int64_t now = now_seconds();
    // dump is the fallback for when member_text finds nothing.
    store_.store_save(account->id, app->get<std::string>(), text ? std::string(*text) : save->dump(), now);
    // The time sent back is the same `now` that was stored, so save_get will give the client the
    // same updated_at.
    reply(call.res, 200, Json{{"ok", true}, {"app_slug", *app}, {"updated_at", iso_utc(now)}});
}

// A pack without a limit is open to everyone. With one, a missing account or a birthday that is
// empty or unreadable means no, and the limit itself is enough: at min_age 12 a player of exactly
// 12 may have it.
bool Service::pack_allowed(const PackInfo& pack, const std::optional<Account>& account) const {
    if (!pack.min_age) return true;
    if (!account || account->birthdate.empty()) return false;
    const auto birth = parse_date(account->birthdate);
    return birth && age_in_years(*birth, utc_today()) >= *pack.min_age;
}

// Packs the player is too young for are listed too, with age_allowed false, so the game can show
// them as closed. An unknown app gives an empty list with 200.
void Service::packs_list(Call& call) {
    const std::string app = call.param("app");
    if (app.empty()) {
        reply_error(call.res, 400, "Missing app.");
        return;
    }
    // Listing needs no account; an absent or stale token only means unknown age.
    const auto account = optional_account(call.req);
    // Made an array from the start, so no packs come out as [] and not as null.
    Json list = Json::array();
    for (const auto& pack : packs_.list(app)) {
        list.push_back(Json{{"slug", pack.slug},
                            {"title", pack.title},
                            {"age_allowed", pack_allowed(pack, account)},
                            {"min_age", pack.min_age ? Json(*pack.min_age) : Json(nullptr)},
                            {"picture_count", pack.pictures.size()}});
    }
    reply(call.res, 200, Json{{"ok", true}, {"app", app}, {"packs", list}});
}

// Checks the session, then the pack, then the age, and only then asks for the archive, which may
// have to be built.
void Service::download_pack(Call& call) {
    const auto account = require_account(call);
    if (!account) return;
    const std::string slug = call.param("slug");
    if (slug.empty()) {
        reply_error(call.res, 400, "Missing slug.");
        return;
    }
    // Without an "app" parameter the search covers all apps, and the first match in name order is
    // taken.
    const auto pack = packs_.find(call.param("app"), slug);
    if (!pack) {
        reply_error(call.res, 404, "Pack not found.");
        return;
    }
    // Checked again here, because the age_allowed of packs_list only informs the client and does
    // not stop it from asking.
    if (!pack_allowed(*pack, account)) {
        reply_error(call.res, 403, "This pack is not available for your account.");
        return;
    }
    std::string error;
    const auto archive = packs_.archive(*pack, error);
    if (!archive) {
        {
            std::lock_guard lock(log_mutex_);
            // The reason is kept for the log; the player sees only the general message.
            log_ << "error: pack archive for " << log_safe_path(pack->slug) << ": " << error << std::endl;
        }
        reply_error(call.res, 500, "Could not prepare the pack.");
        return;
    }
    call.res.status = 200;
    call.res.content_type = "application/zip";
    call.res.headers.emplace_back("Content-Disposition",
                                  "attachment; filename=\"" + download_file_name(pack->id) + "\"");
    // Streamed from the cached file, so a large pack is never held whole.
    call.res.file = *archive;
}

}  // namespace quillbay
