/*
 * Turns command-line words into an Options value and prints the help text from the same table.
 * Each row holds a name, its help, a refusal and an apply function; small builders make the common
 * kinds of row, and rows with checks of their own are written out. parse_options finds the row for
 * a word, gets its value and lets apply store or refuse it, so a new option needs just a row. The
 * first refusal ends parsing with a message and no options.
 */
#include "options.h"

#include <charconv>
#include <functional>

namespace quillbay {

namespace {

// Both bounds are included. The whole text must be a number: "80x" stops short of the end, while
// "", "+80" and " 80" fail in from_chars, as does a number too big for long long. `out` is written
// only on success.
bool parse_int(const std::string& text, long long min, long long max, long long& out) {
    long long value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max) return false;
    out = value;
    return true;
}

// "/" and "" mean the root; otherwise one leading "/", no trailing one, and
// only characters that need no encoding in a URL path.
std::optional<std::string> normalise_base(std::string base) {
    while (!base.empty() && base.back() == '/') base.pop_back();
    // "/" and "///" have been stripped to nothing by now, and the empty string is the accepted
    // spelling of the root. Checking it here also lets front() below rely on a character being
    // there.
    if (base.empty()) return base;
    if (base.front() != '/') return std::nullopt;
    for (char c : base) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (!plain) return std::nullopt;
    }
    // Trailing slashes are gone, so this catches empty segments at the start or in the middle,
    // such as "/a//b".
    if (base.find("//") != std::string::npos) return std::nullopt;
    return base;
}

// One option: its row in --help and where its value goes.
struct OptionRow {
    std::string name;      // "--port"
    std::string argument;  // what --help calls its value; "" for a flag, which takes none
    std::string help;      // its text in --help; a line after the first goes under the first
    std::string needs;     // the refusal of a missing value
    // Puts the value where it goes; the refusal when it is not one the option takes.
    std::function<std::optional<std::string>(Options&, const std::string& value)> apply;
};

using Refusal = std::optional<std::string>;

// The empty argument marks the row as taking no value, which parse_options tests. That is also why
// `needs` can stay empty and the lambda ignores its text.
OptionRow flag(std::string name, std::string help, std::function<void(Options&)> set) {
    return {std::move(name), "", std::move(help), "",
            [set = std::move(set)](Options& options, const std::string&) -> Refusal {
                set(options);
                return std::nullopt;
            }};
}

// A whole number from `min` to `max`.
OptionRow number(std::string name, std::string argument, std::string help, long long min, long long max,
                 std::function<void(Options&, long long)> set, std::string needs = "") {
    // Built before `name` is moved from below. For --port it reads "--port needs a number from 0
    // to 65535".
    if (needs.empty()) needs = name + " needs a number from " + std::to_string(min) + " to " + std::to_string(max);
    // The row outlives this call, so the lambda keeps its own copies of the bounds and the
    // refusal. The same refusal serves a missing value, a malformed one and one out of range.
    return {std::move(name), std::move(argument), std::move(help), needs,
            [=, set = std::move(set)](Options& options, const std::string& text) -> Refusal {
                long long value = 0;
                if (!parse_int(text, min, max, value)) return needs;
                set(options, value);
                return std::nullopt;
            }};
}

// Any text but the empty one.
OptionRow text(std::string name, std::string argument, std::string help,
               std::function<void(Options&, const std::string&)> set, std::string needs = "") {
    if (needs.empty()) needs = name + " needs a value";
    return {std::move(name), std::move(argument), std::move(help), needs,
            [=, set = std::move(set)](Options& options, const std::string& value) -> Refusal {
                // A missing value is caught by parse_options; this catches one given as empty, as
                // in "--data=".
                if (value.empty()) return needs;
                set(options, value);
                return std::nullopt;
            }};
}

// Built once, on the first call, and kept until the program ends, so the pointers find_option
// hands out stay valid. The order of the rows is the order of --help.
const std::vector<OptionRow>& option_table() {
    using std::chrono::milliseconds;
    static const std::vector<OptionRow> kRows = {
        number("--port", "N", "port to listen on (default 8787; 0 picks a free one)", 0, 65535,
               [](Options& o, long long n) { o.http.port = static_cast<int>(n); }),
        text("--bind", "ADDR", "address to listen on (default 127.0.0.1)",
             [](Options& o, const std::string& v) { o.http.bind = v; }),
        text("--data", "DIR", "database and state (default ./quillbay-data)",
             [](Options& o, const std::string& v) { o.data_dir = v; }),
        {"--database", "URI",
         "keep accounts, sessions and saves in PostgreSQL (postgresql://...)\n"
         "instead of the SQLite file in the data directory",
         "--database needs a postgresql:// URI",
         [](Options& o, const std::string& v) -> Refusal {
             // The scheme is checked while parsing, so a plain file path is refused here rather
             // than when the store is opened.
             if (!is_database_uri(v)) return "--database needs a postgresql:// URI";
             o.database = v;
             return std::nullopt;
         }},
        text("--packs", "DIR", "packs directory, <DIR>/<app>/<pack>/ (default: the sample packs)",
             [](Options& o, const std::string& v) { o.packs_dir = v; }),
        text("--tls-cert", "FILE", "serve HTTPS with this certificate (PEM) ...",
             [](Options& o, const std::string& v) { o.http.tls_cert = v; }),
        text("--tls-key", "FILE", "... and this private key (PEM)",
             [](Options& o, const std::string& v) { o.http.tls_key = v; }),
        {"--base", "PATH", "path prefix of every route (default /quillbay/api/v1)", "--base needs a value",
         [](Options& o, const std::string& v) -> Refusal {
             const auto base = normalise_base(v);
             if (!base) return "--base needs a path such as /quillbay/api/v1";
             // Stores the normalised form: "/api/" becomes "/api", and "/" becomes "".
             o.service.base = *base;
             return std::nullopt;
         }},
        flag("--query-routes-only", "answer only <base>/index.php?route=...; clean URLs give 404",
             [](Options& o) { o.service.query_routes_only = true; }),
        number(
            "--session-ttl", "SECS", "lifetime of a session (default 2592000, 30 days)", 1, 10LL * 365 * 24 * 3600,
            [](Options& o, long long n) { o.service.session_ttl_seconds = n; },
            "--session-ttl needs a number of seconds from 1 to ten years"),
        text(
            "--trusted-proxy", "ADDR", "a reverse proxy whose X-Forwarded-For names the client (repeatable)",
            [](Options& o, const std::string& v) { o.http.trusted_proxies.push_back(v); },
            "--trusted-proxy needs an address"),
        number("--read-timeout-ms", "N", "time to send one whole request (default 10000)", 50, 3600 * 1000,
               [](Options& o, long long n) { o.http.read_timeout = milliseconds(n); }),
        number("--idle-timeout-ms", "N", "time a kept-alive connection may wait for its next request (default 5000)",
               50, 3600 * 1000, [](Options& o, long long n) { o.http.idle_timeout = milliseconds(n); }),
        number("--max-connections", "N", "open connections in all (default 8192) ...", 1, 1000000,
               [](Options& o, long long n) { o.http.max_connections = static_cast<std::size_t>(n); }),
        number("--max-connections-per-address", "N", "... and from one address (default 64)", 1, 1000000,
               [](Options& o, long long n) { o.http.max_connections_per_address = static_cast<std::size_t>(n); }),
        number("--threads", "N", "threads answering requests (default 4)", 1, 256,
               [](Options& o, long long n) { o.http.threads = static_cast<int>(n); }),
        number("--hash-threads", "N", "threads hashing passwords (default 2) ...", 1, 256,
               [](Options& o, long long n) { o.service.hash_threads = static_cast<std::size_t>(n); }),
        number("--hash-queue", "N", "... and sign-ins that may wait for one (default 32; more get 503)", 0, 100000,
               [](Options& o, long long n) { o.service.hash_queue = static_cast<std::size_t>(n); }),
        number("--signin-limit", "N", "sign-in and registration attempts per address per minute (default 30)", 1,
               1000000, [](Options& o, long long n) { o.service.signins_per_address_per_minute = n; }),
        number("--body-budget-mib", "N",
               "memory that request bodies in flight may hold, at eight times their\n"
               "size (default 256); beyond it a body waits, then answers 503",
               1, 1024 * 1024,
               [](Options& o, long long n) { o.http.body_budget = static_cast<std::uint64_t>(n) * 1024 * 1024; }),
        flag("--help", "show this text", [](Options& o) { o.help = true; }),
    };
    return kRows;
}

// Names must match in full, with "-h" as the one short form. Returns null for an unknown name.
const OptionRow* find_option(const std::string& name) {
    const std::string wanted = name == "-h" ? "--help" : name;
    for (const auto& row : option_table()) {
        if (row.name == wanted) return &row;
    }
    return nullptr;
}

// "  --port N             port to ...": the text at column 23, or two spaces after a longer name.
std::string help_row(const OptionRow& row) {
    constexpr std::size_t kWidth = 21;
    std::string label = row.argument.empty() ? row.name : row.name + " " + row.argument;
    // "--port N" has 8 characters and gets 13 spaces, filling the 21.
    // "--max-connections-per-address N" has 31 and gets two, so its text starts further right.
    label.append(label.size() < kWidth ? kWidth - label.size() : 2, ' ');
    std::string out;
    std::size_t at = 0;
    while (true) {
        const auto end = row.help.find('\n', at);
        // Only the first line of the help carries the label; later ones are indented by 23 spaces,
        // the label width plus the two of the margin. On the last line `end` is npos, and substr
        // then takes all that is left.
        out += (at == 0 ? "  " + label : std::string(kWidth + 2, ' ')) + row.help.substr(at, end - at) + "\n";
        if (end == std::string::npos) return out;
        at = end + 1;
    }
}

}  // namespace

// Tests the start of the text only: either scheme passes, in lower case, and what follows is left
// for the database library to judge.
bool is_database_uri(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string usage_text() {
    std::string text = "usage: quillbay-server [options]\n";
    for (const auto& row : option_table()) text += help_row(row);
    return text +
           "\n"
           "usage: quillbay-server saves list --email ADDR [--app SLUG] [--data DIR | --database URI]\n"
           "       quillbay-server saves restore --email ADDR --version N [--app SLUG] [--data DIR | --database URI]\n"
           "  the last saves kept of an account and game, and one of them made the latest again\n";
}

// `args` must not include the program name. Options apply from left to right, so a repeated one
// overwrites the earlier value, except --trusted-proxy, which adds to a list. --help does not end
// parsing: a bad option after it is still refused.
ParsedOptions parse_options(const std::vector<std::string>& args) {
    Options options;
    auto failure = [](std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const OptionRow* row = find_option(name);
        if (!row) return failure("unknown option: " + args[i]);
        std::string value;
        if (row->argument.empty()) {
            if (inline_value) return failure(name + " takes no value");
        } else if (inline_value) {
            value = *inline_value;
        } else if (i + 1 < args.size()) {
            // Moves past the value so the loop does not read it as an option. The word is taken as
            // it stands, even when it begins with "--".
            value = args[++i];
        } else {
            return failure(row->needs);
        }
        if (auto refusal = row->apply(options, value)) return failure(std::move(*refusal));
    }
    // True when exactly one of the two is set. It waits until after the loop because the options
    // may come in either order.
    if (options.http.tls_cert.empty() != options.http.tls_key.empty()) {
        return failure("--tls-cert and --tls-key go together");
    }
    return ParsedOptions{options, ""};
}

}  // namespace quillbay
