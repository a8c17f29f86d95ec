#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace qbtest {

namespace fs = std::filesystem;

// A fresh directory under the system temp dir, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct ExitResult {
    bool exited = false;  // false: still running after the wait, or killed by a signal
    int code = -1;
    std::string stdout_text;
    std::string stderr_text;
};

// Runs the server binary to its end (for options that make it exit at once).
ExitResult run_to_exit(const std::vector<std::string>& args, const fs::path& workdir, int timeout_ms = 10000);

// The real quillbay-server binary, started with the given arguments in
// `workdir`. Its stderr (the request log) goes to a file; its stdout is read
// until the "listening on" line.
class ServerProcess {
public:
    static std::unique_ptr<ServerProcess> start(const std::vector<std::string>& args, const fs::path& workdir,
                                                std::string& error);
    // Another build of the service (the slow-sync one), with variables added to its environment.
    static std::unique_ptr<ServerProcess> start_build(const std::string& binary,
                                                      const std::map<std::string, std::string>& environment,
                                                      const std::vector<std::string>& args, const fs::path& workdir,
                                                      std::string& error);
    ~ServerProcess();

    const std::string& url() const { return url_; }  // includes the base path
    std::string base_path() const;                   // the path part of url()
    std::string log() const;
    pid_t pid() const { return pid_; }
    // Sends the signal and waits for the exit; the exit status, or -1 when the
    // process did not end by itself within the timeout or died of a signal.
    int stop(int signal_number, int timeout_ms = 10000);

private:
    ServerProcess() = default;
    pid_t pid_ = -1;
    int stdout_fd_ = -1;
    std::string url_;
    fs::path log_file_;
};

struct Answer {
    bool transport_ok = false;
    int status = 0;
    std::string body;
    std::string content_type;
    nlohmann::json json;  // discarded when the body is not JSON
};

enum class UrlForm { Clean, Query };

// Talks to the service the way the game does: clean URLs or the
// index.php?route= form, JSON bodies, a Bearer token when given.
class Api {
public:
    Api(const std::string& url, UrlForm form, std::string ca_cert = "");

    std::string build_url_path(const std::string& route) const;
    Answer get(const std::string& route, const std::string& token = "") const;
    Answer post(const std::string& route, const nlohmann::json& body, const std::string& token = "") const;
    Answer send(const std::string& method, const std::string& route, const std::string& body, const std::string& token,
                const std::map<std::string, std::string>& extra_headers = {}) const;

    // Registers (or signs in) and gives the token; fails the test otherwise.
    std::string register_account(const std::string& email, const std::string& password,
                                 const std::string& birthdate) const;

private:
    std::string origin_;  // scheme://host:port
    std::string base_;
    UrlForm form_;
    std::string ca_cert_;
};

// One plain TCP connection to the service for requests no ordinary client
// would send: byte by byte, with odd framing or oversized parts.
class RawConnection {
public:
    // `url` as printed by the server; `source` picks the local address (127.x.y.z).
    explicit RawConnection(const std::string& url, const std::string& source = "");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    // False once the server has closed or reset the connection.
    bool send(const std::string& bytes);
    // Reads one answer (headers and a Content-Length body); status 0 when none came in time.
    Answer read_answer(int timeout_ms = 10000);
    // True when the server closes the connection within the time.
    bool closed_within(int timeout_ms);
    const std::string& host_port() const { return host_port_; }

private:
    int fd_ = -1;
    std::string pending_;
    std::string host_port_;
};

// "METHOD path HTTP/1.1" with Host, the given header lines and body.
std::string raw_request(const std::string& method, const std::string& path, const std::string& headers,
                        const std::string& body = "");

std::string percent_encode(const std::string& text);

// Entries of a ZIP archive held in memory: name to bytes (directories left out).
std::optional<std::map<std::string, std::string>> unzip(const std::string& archive);

std::string read_file(const fs::path& file);
void write_file(const fs::path& file, const std::string& bytes);

// Picture files of a pack folder by relative name, read from disk.
std::map<std::string, std::string> pictures_on_disk(const fs::path& folder);

// A self-signed certificate for 127.0.0.1 made with the openssl command;
// false when openssl failed.
bool make_certificate(const fs::path& dir, fs::path& cert, fs::path& key);

// Today's UTC date shifted by whole years and days, as YYYY-MM-DD.
std::string date_years_ago(int years, int extra_days = 0);

fs::path sample_packs();

// Two spellings of an e-mail address, and whether a person means one address
// by them; no address stands in two pairs.
struct EmailSpelling {
    const char* first;
    const char* second;
    bool same;
};
const std::vector<EmailSpelling>& email_spellings();

}  // namespace qbtest
