#pragma once

#include <optional>
#include <string>
#include <vector>

#include "http_server.h"
#include "service.h"

namespace quillbay {

// What the command line sets: the HTTP server's and the service's own configs, and where the
// service keeps its files.
struct Options {
    HttpConfig http;
    ServiceConfig service;
    std::string data_dir = "./quillbay-data";
    std::string database;   // a postgresql:// URI; "" keeps the SQLite file in data_dir
    std::string packs_dir;  // "" means the shipped sample packs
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
