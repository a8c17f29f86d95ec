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
  std::string packs_dir;  // "" means the shipped sample packs
  std::string tls_cert;
  std::string tls_key;
  std::string base = "/quillbay/api/v1";
  bool query_routes_only = false;
  std::int64_t session_ttl_seconds = 30LL * 24 * 3600;
  bool help = false;
};

struct ParsedOptions {
  std::optional<Options> options;
  std::string error;  // set when options is empty
};

// Accepts "--name value" and "--name=value".
ParsedOptions parse_options(const std::vector<std::string> &args);

std::string usage_text();

}  // namespace quillbay
