// quillbay-server: the local Quillbay service (accounts, cloud saves, picture packs).
#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

#include "options.h"
#include "packs.h"
#include "service.h"
#include "store.h"

namespace fs = std::filesystem;

namespace {

fs::path default_packs_dir() {
  std::vector<fs::path> candidates;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) candidates.push_back(exe.parent_path().parent_path() / "share" / "quillbay" / "sample_packs");
  candidates.emplace_back(QUILLBAY_SOURCE_SAMPLE_PACKS);
  candidates.emplace_back(QUILLBAY_INSTALLED_SAMPLE_PACKS);
  for (const auto &dir : candidates) {
    if (fs::is_directory(dir, ec)) return dir.lexically_normal();
  }
  return candidates.back();
}

std::string url_host(const std::string &bind) { return bind.find(':') != std::string::npos ? "[" + bind + "]" : bind; }

int fail(const std::string &message) {
  std::cerr << "quillbay-server: " << message << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  const auto parsed = quillbay::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.options) {
    std::cerr << "quillbay-server: " << parsed.error << "\n" << quillbay::usage_text();
    return 2;
  }
  const quillbay::Options &options = *parsed.options;
  if (options.help) {
    std::cout << quillbay::usage_text();
    return 0;
  }
  if (sodium_init() < 0) return fail("libsodium failed to start");

  // Signals are taken by one thread with sigwait; every thread started later
  // inherits the mask, so none is interrupted in the middle of a request.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  const fs::path data_dir = options.data_dir;
  std::error_code ec;
  if (!fs::is_directory(data_dir, ec)) {
    fs::create_directories(data_dir, ec);
    if (ec) return fail("cannot create data directory " + data_dir.string() + ": " + ec.message());
    // Accounts live here: keep it to the service's own user.
    fs::permissions(data_dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  const fs::path packs_dir = options.packs_dir.empty() ? default_packs_dir() : fs::path(options.packs_dir);
  if (!fs::is_directory(packs_dir, ec)) return fail("packs directory not found: " + packs_dir.string());

  std::unique_ptr<quillbay::Store> store;
  try {
    umask(077);
    store = std::make_unique<quillbay::Store>(data_dir / "quillbay.sqlite3");
  } catch (const std::exception &e) {
    return fail(e.what());
  }
  quillbay::PackLibrary packs(packs_dir, data_dir / "pack-cache");

  const bool tls = !options.tls_cert.empty();
  std::unique_ptr<httplib::Server> server;
  if (tls) {
    server = std::make_unique<httplib::SSLServer>(options.tls_cert.c_str(), options.tls_key.c_str());
  } else {
    server = std::make_unique<httplib::Server>();
  }
  if (!server->is_valid()) return fail("cannot use the TLS certificate or key");

  quillbay::ServiceConfig config;
  config.base = options.base;
  config.query_routes_only = options.query_routes_only;
  config.session_ttl_seconds = options.session_ttl_seconds;
  config.version = QUILLBAY_VERSION;
  quillbay::Service service(config, *store, packs, std::cerr);
  service.install(*server);

  int port = options.port;
  if (port == 0) {
    port = server->bind_to_any_port(options.bind);
  } else if (!server->bind_to_port(options.bind, port)) {
    port = -1;
  }
  if (port <= 0) return fail("cannot listen on " + options.bind + ":" + std::to_string(options.port));

  std::atomic<bool> finished{false};
  std::atomic<bool> signalled{false};
  std::thread signal_thread([&] {
    int sig = 0;
    sigwait(&stop_signals, &sig);
    if (finished) return;  // woken by main after the server ended on its own
    signalled = true;
    // stop() is ignored until the accept loop runs, so repeat until it ends.
    while (!finished) {
      server->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });

  std::cerr << "quillbay-server " << QUILLBAY_VERSION << ": packs from " << packs_dir.string() << ", data in "
            << data_dir.string() << std::endl;
  std::cout << "listening on " << (tls ? "https://" : "http://") << url_host(options.bind) << ':' << port
            << options.base << std::endl;

  const bool clean = server->listen_after_bind();
  finished = true;
  if (!signalled) pthread_kill(signal_thread.native_handle(), SIGTERM);
  signal_thread.join();
  if (!signalled && !clean) return fail("the server stopped unexpectedly");
  std::cerr << "quillbay-server: stopped" << std::endl;
  return 0;
}
