// quillbay-server: the local Quillbay service (accounts, cloud saves, picture packs).
#include <signal.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "admin.h"
#include "heap_policy.h"
#include "http_server.h"
#include "options.h"
#include "packs.h"
#include "service.h"
#include "store.h"

namespace fs = std::filesystem;

namespace {

// Takes the first candidate that is a directory: the share folder beside the running program's own
// folder, then the two paths fixed at build time. A program at /opt/q/bin/server looks in
// /opt/q/share/quillbay/sample_packs.
fs::path default_packs_dir() {
    std::vector<fs::path> candidates;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) candidates.push_back(exe.parent_path().parent_path() / "share" / "quillbay" / "sample_packs");
    candidates.emplace_back(QUILLBAY_SOURCE_SAMPLE_PACKS);
    candidates.emplace_back(QUILLBAY_INSTALLED_SAMPLE_PACKS);
    for (const auto& dir : candidates) {
        if (fs::is_directory(dir, ec)) return dir.lexically_normal();
    }
    // With no candidate present the last one is still returned, so that main's own directory check
    // can name it in its message.
    return candidates.back();
}

// An IPv6 address needs brackets in a URL, or its colons would run into the port: "::1" becomes
// "[::1]".
std::string url_host(const std::string& bind) { return bind.find(':') != std::string::npos ? "[" + bind + "]" : bind; }

// Every connection is a descriptor; take what the system allows.
void raise_open_file_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        // Only the soft limit is raised, up to the hard one. If the call fails the old limit stays
        // and startup goes on.
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int fail(const std::string& message) {
    std::cerr << "quillbay-server: " << message << std::endl;
    return 1;
}

}  // namespace

// Exits with 2 for a bad command line, 1 when startup fails and 0 after --help or an orderly stop;
// the saves command chooses its own code.
int main(int argc, char** argv) {
    // Before any thread: a heap made later takes the same policy.
    if (!quillbay::keep_heap_headroom()) std::cerr << "quillbay-server: the allocator kept its own policy" << std::endl;
    if (argc > 1 && std::string(argv[1]) == "saves") {
        return quillbay::run_saves_command(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    }
    const auto parsed = quillbay::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::cerr << "quillbay-server: " << parsed.error << "\n" << quillbay::usage_text();
        return 2;
    }
    quillbay::Options options = *parsed.options;
    if (options.help) {
        std::cout << quillbay::usage_text();
        return 0;
    }
    // A negative result is the only failure; 1 means the library was already initialised.
    if (sodium_init() < 0) return fail("libsodium failed to start");

    // Broken connections show up as write errors, not as a signal that ends us.
    signal(SIGPIPE, SIG_IGN);
    raise_open_file_limit();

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

    // Declared ahead of the service and the server, which are therefore destroyed before it.
    std::unique_ptr<quillbay::Store> store;
    try {
        // Set before the store is opened, so files and folders created from here on, the pack
        // cache included, are closed to group and others.
        umask(077);
        // Room for every thread that may wait on the database at once.
        const quillbay::ServiceConfig& config = options.service;
        store = quillbay::open_store(options.database, data_dir,
                                     config.work_threads + config.read_threads + config.hash_threads + 1);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    quillbay::PackLibrary packs(packs_dir, data_dir / "pack-cache");

    // The certificate alone decides, since parse_options refuses one without its key.
    const bool tls = !options.http.tls_cert.empty();
    options.service.version = QUILLBAY_VERSION;
    quillbay::Service service(options.service, *store, packs, std::cerr);

    // Must be set before the server is built, because its constructor takes the config by value.
    options.http.on_body_burst = [](quillbay::BodyBurst news) {
        switch (news) {
            case quillbay::BodyBurst::Began:
                quillbay::give_back_as_freed();
                break;
            case quillbay::BodyBurst::LargeAnswered:
                quillbay::give_back_free_memory();
                break;
            case quillbay::BodyBurst::Over:
                // The end of a burst gives memory back first, then calls the same policy function
                // that ran at startup.
                quillbay::give_back_free_memory();
                quillbay::keep_heap_headroom();
                break;
        }
    };
    quillbay::HttpServer server(
        options.http,
        [&service](quillbay::Request req, std::function<void(quillbay::Response)> done) {
            service.handle(std::move(req), std::move(done));
        },
        [&service](const quillbay::Request& req, bool arrived, std::function<void(quillbay::BodyVerdict)> decide) {
            service.check_before_body(req, arrived, std::move(decide));
        },
        [&service](const quillbay::Request& req, int status) { service.log_answer(req, status); });
    std::string error;
    // Binding comes before the listening line below: with port 0, port() has the chosen number to
    // report only after it.
    if (!server.listen(error)) return fail(error);

    std::cerr << "quillbay-server " << QUILLBAY_VERSION << ": packs from " << packs_dir.string() << ", data in "
              << data_dir.string() << (options.database.empty() ? "" : ", accounts and saves in PostgreSQL")
              << std::endl;
    std::cout << "listening on " << (tls ? "https://" : "http://") << url_host(options.http.bind) << ':'
              << server.port() << options.service.base << std::endl;

    server.run();
    // run() has returned by now, after a signal and the grace time. The service is stopped while
    // the server, packs and store still exist.
    service.stop();
    std::cerr << "quillbay-server: stopped" << std::endl;
    return 0;
}
