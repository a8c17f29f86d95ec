#include "options.h"

#include <charconv>

namespace quillbay {

namespace {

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
    if (base.empty()) return base;
    if (base.front() != '/') return std::nullopt;
    for (char c : base) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (!plain) return std::nullopt;
    }
    if (base.find("//") != std::string::npos) return std::nullopt;
    return base;
}

struct NumericOption {
    const char* name;
    std::int64_t Options::*field;
    long long min;
    long long max;
};

std::optional<NumericOption> numeric_option(const std::string& name) {
    static const NumericOption kOptions[] = {
        {"--read-timeout-ms", &Options::read_timeout_ms, 50, 3600 * 1000},
        {"--idle-timeout-ms", &Options::idle_timeout_ms, 50, 3600 * 1000},
        {"--max-connections", &Options::max_connections, 1, 1000000},
        {"--max-connections-per-address", &Options::max_connections_per_address, 1, 1000000},
        {"--threads", &Options::threads, 1, 256},
        {"--hash-threads", &Options::hash_threads, 1, 256},
        {"--hash-queue", &Options::hash_queue, 0, 100000},
        {"--signin-limit", &Options::signin_limit, 1, 1000000},
        // Request bodies in flight and after.
        {"--body-budget-mib", &Options::body_budget_mib, 1, 1024 * 1024},
    };
    for (const auto& option : kOptions) {
        if (name == option.name) return option;
    }
    return std::nullopt;
}

}  // namespace

bool is_database_uri(const std::string& text) {
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

std::string usage_text() {
    return "usage: quillbay-server [options]\n"
           "  --port N             port to listen on (default 8787; 0 picks a free one)\n"
           "  --bind ADDR          address to listen on (default 127.0.0.1)\n"
           "  --data DIR           database and state (default ./quillbay-data)\n"
           "  --database URI       keep accounts, sessions and saves in PostgreSQL (postgresql://...)\n"
           "                       instead of the SQLite file in the data directory\n"
           "  --packs DIR          packs directory, <DIR>/<app>/<pack>/ (default: the sample packs)\n"
           "  --tls-cert FILE      serve HTTPS with this certificate (PEM) ...\n"
           "  --tls-key FILE       ... and this private key (PEM)\n"
           "  --base PATH          path prefix of every route (default /quillbay/api/v1)\n"
           "  --query-routes-only  answer only <base>/index.php?route=...; clean URLs give 404\n"
           "  --session-ttl SECS   lifetime of a session (default 2592000, 30 days)\n"
           "  --trusted-proxy ADDR a reverse proxy whose X-Forwarded-For names the client (repeatable)\n"
           "  --read-timeout-ms N  time to send one whole request (default 10000)\n"
           "  --idle-timeout-ms N  time a kept-alive connection may wait for its next request (default 5000)\n"
           "  --max-connections N  open connections in all (default 8192) ...\n"
           "  --max-connections-per-address N  ... and from one address (default 64)\n"
           "  --threads N          threads answering requests (default 4)\n"
           "  --hash-threads N     threads hashing passwords (default 2) ...\n"
           "  --hash-queue N       ... and sign-ins that may wait for one (default 32; more get 503)\n"
           "  --signin-limit N     sign-in and registration attempts per address per minute (default 30)\n"
           "  --body-budget-mib N  memory that request bodies in flight may hold, at eight times their\n"
           "                       size (default 256); beyond it a body waits, then answers 503\n"
           "  --help               show this text\n"
           "\n"
           "usage: quillbay-server saves list --email ADDR [--app SLUG] [--data DIR | --database URI]\n"
           "       quillbay-server saves restore --email ADDR --version N [--app SLUG] [--data DIR | --database URI]\n"
           "  the last saves kept of an account and game, and one of them made the latest again\n";
}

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
        auto flag = [&] { return !inline_value; };
        auto value = [&](std::string& out) -> bool {
            if (inline_value) {
                out = *inline_value;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };

        std::string text;
        if (name == "--help" || name == "-h") {
            if (!flag()) return failure(name + " takes no value");
            options.help = true;
        } else if (name == "--query-routes-only") {
            if (!flag()) return failure(name + " takes no value");
            options.query_routes_only = true;
        } else if (name == "--port") {
            long long port = 0;
            if (!value(text) || !parse_int(text, 0, 65535, port))
                return failure("--port needs a number from 0 to 65535");
            options.port = static_cast<int>(port);
        } else if (name == "--session-ttl") {
            long long ttl = 0;
            if (!value(text) || !parse_int(text, 1, 10LL * 365 * 24 * 3600, ttl)) {
                return failure("--session-ttl needs a number of seconds from 1 to ten years");
            }
            options.session_ttl_seconds = ttl;
        } else if (const auto numeric = numeric_option(name)) {
            long long number = 0;
            if (!value(text) || !parse_int(text, numeric->min, numeric->max, number)) {
                return failure(name + " needs a number from " + std::to_string(numeric->min) + " to " +
                               std::to_string(numeric->max));
            }
            options.*(numeric->field) = number;
        } else if (name == "--trusted-proxy") {
            if (!value(text) || text.empty()) return failure(name + " needs an address");
            options.trusted_proxies.push_back(text);
        } else if (name == "--database") {
            if (!value(text) || !is_database_uri(text)) return failure("--database needs a postgresql:// URI");
            options.database = text;
        } else if (name == "--bind" || name == "--data" || name == "--packs" || name == "--tls-cert" ||
                   name == "--tls-key" || name == "--base") {
            if (!value(text) || (text.empty() && name != "--base")) return failure(name + " needs a value");
            if (name == "--bind") options.bind = text;
            if (name == "--data") options.data_dir = text;
            if (name == "--packs") options.packs_dir = text;
            if (name == "--tls-cert") options.tls_cert = text;
            if (name == "--tls-key") options.tls_key = text;
            if (name == "--base") {
                const auto base = normalise_base(text);
                if (!base) return failure("--base needs a path such as /quillbay/api/v1");
                options.base = *base;
            }
        } else {
            return failure("unknown option: " + args[i]);
        }
    }
    if (options.tls_cert.empty() != options.tls_key.empty()) {
        return failure("--tls-cert and --tls-key go together");
    }
    return ParsedOptions{options, ""};
}

}  // namespace quillbay
