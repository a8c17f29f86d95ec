#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillbay {

struct Options {
    int port = 8787;
    std::string bind = "127.0.0.1";
    std::string data_dir = "./quillbay-data";
    std::string database;   // a postgresql:// URI; "" keeps the SQLite file in data_dir
    std::string packs_dir;  // "" means the shipped sample packs
    std::string tls_cert;
    std::string tls_key;
    std::string base = "/quillbay/api/v1";
    bool query_routes_only = false;
    std::int64_t session_ttl_seconds = 30LL * 24 * 3600;
    std::vector<std::string> trusted_proxies;
    std::int64_t read_timeout_ms = 10000;
    std::int64_t idle_timeout_ms = 5000;
    std::int64_t max_connections = 8192;
    std::int64_t max_connections_per_address = 64;
    std::int64_t threads = 4;
    std::int64_t hash_threads = 2;
    std::int64_t hash_queue = 32;
    std::int64_t signin_limit = 30;
    // Request bodies in flight and after.
    std::int64_t body_budget_mib = 256;
    bool help = false;
};

struct ParsedOptions {
    std::optional<Options> options;
    std::string error;  // set when options is empty
};

// Accepts "--name value" and "--name=value".
ParsedOptions parse_options(const std::vector<std::string>& args);

std::string usage_text();

// A libpq connection URI, the only kind --database takes.
bool is_database_uri(const std::string& text);

}  // namespace quillbay
