#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <semaphore>
#include <string>
#include <vector>

#include "packs.h"
#include "store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace quillbay {

struct ServiceConfig {
  std::string base = "/quillbay/api/v1";  // no trailing "/"; "" serves at the root
  bool query_routes_only = false;
  std::int64_t session_ttl_seconds = 30LL * 24 * 3600;
  std::size_t max_body_bytes = 1024 * 1024;
  std::string version;
};

// The HTTP face of the service: resolves both URL forms to one route table,
// answers with compact JSON, and writes one log line per request.
class Service {
 public:
  Service(ServiceConfig config, Store &store, PackLibrary &packs, std::ostream &log);

  // Registers handlers, logger and limits on the server.
  void install(httplib::Server &server);

  // The route a request is meant for, or nullopt when its URL is not one of ours.
  std::optional<std::string> resolve_route(const httplib::Request &req) const;

 private:
  struct Call;
  using Handler = void (Service::*)(Call &);
  struct Route {
    std::string path;
    std::string method;
    Handler handler;
  };

  void dispatch(const httplib::Request &req, httplib::Response &res);
  void write_log_line(const httplib::Request &req, const httplib::Response &res);

  void health(Call &call);
  void auth_register(Call &call);
  void auth_login(Call &call);
  void auth_logout(Call &call);
  void save_get(Call &call);
  void save_post(Call &call);
  void packs_list(Call &call);
  void download_pack(Call &call);

  // The signed-in account; answers 401 itself and gives nullopt otherwise.
  std::optional<Account> require_account(Call &call);
  // The account of a valid token, if any; never answers.
  std::optional<Account> optional_account(const httplib::Request &req);
  void open_session(Call &call, const Account &account, const std::string &device_id,
                    const std::string &device_name);
  std::optional<std::string> hash_password(const std::string &password);
  bool verify_password(const std::string &hash, const std::string &password);
  bool pack_allowed(const PackInfo &pack, const std::optional<Account> &account) const;

  ServiceConfig config_;
  Store &store_;
  PackLibrary &packs_;
  std::ostream &log_;
  std::mutex log_mutex_;
  std::vector<Route> routes_;
  // Each argon2id hash takes 64 MiB; this bounds the memory that a burst of
  // sign-ins can take.
  std::counting_semaphore<> hash_slots_{4};
  std::once_flag dummy_once_;
  std::string dummy_hash_;
};

}  // namespace quillbay
