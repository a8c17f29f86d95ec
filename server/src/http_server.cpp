#include "http_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace quillbay {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t kBufferLimit = 256 * 1024;
// An unread body is drained (and thrown away) before closing, so the client
// sees the refusal instead of a reset; this much at most.
constexpr std::size_t kDrainLimit = 64 * 1024 * 1024;
constexpr std::chrono::milliseconds kDrainTime{3000};
constexpr std::chrono::milliseconds kRefusalReadTime{1000};
// Connections refused for a cap still get their answer; beyond this many at
// once they are closed without one.
constexpr std::size_t kMaxRefusing = 256;

bool lower_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<net::ip::address> parse_address(std::string_view text) {
    boost::system::error_code ec;
    auto address = net::ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    }
    return address;
}

}  // namespace

std::string error_json(const std::string& message) {
    return nlohmann::json{{"ok", false}, {"error", message}}.dump(-1, ' ', false,
                                                                  nlohmann::json::error_handler_t::replace);
}

class SessionBase {
public:
    virtual ~SessionBase() = default;
    virtual void request_stop() = 0;
};

class HttpServer::Impl {
public:
    Impl(HttpConfig config, RequestHandler handler, BodyLimit body_limit, AnswerLogger logger)
        : config_(std::move(config)),
          handler_(std::move(handler)),
          body_limit_(std::move(body_limit)),
          logger_(std::move(logger)),
          ioc_(std::max(1, config_.threads)),
          acceptor_(ioc_),
          signals_(ioc_, SIGINT, SIGTERM),
          stop_timer_(ioc_),
          retry_timer_(ioc_) {}

    bool listen(std::string& error);
    void run();
    void accept();
    void begin_stop();

    // Counts a new connection; false when it is over a cap.
    bool admit(const std::string& address, bool from_proxy);
    void release(const std::string& address, bool counted);
    void add_session(SessionBase* session, std::weak_ptr<SessionBase> weak);
    void remove_session(SessionBase* session);
    bool is_trusted_proxy(const net::ip::address& address) const {
        return std::find(proxies_.begin(), proxies_.end(), address) != proxies_.end();
    }
    std::string client_address(const std::string& peer, bool peer_is_proxy, std::string_view forwarded) const;

    HttpConfig config_;
    RequestHandler handler_;
    BodyLimit body_limit_;
    AnswerLogger logger_;
    net::io_context ioc_;
    std::optional<ssl::context> tls_;
    tcp::acceptor acceptor_;
    net::signal_set signals_;
    net::steady_timer stop_timer_;
    net::steady_timer retry_timer_;
    std::vector<net::ip::address> proxies_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;

    std::mutex mutex_;
    std::size_t total_ = 0;
    std::size_t refusing_ = 0;
    std::unordered_map<std::string, std::size_t> per_address_;
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions_;
};

namespace {

template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    template <class... Args>
    Session(HttpServer::Impl& server, std::string peer, bool peer_is_proxy, bool refused, Args&&... args)
        : server_(server),
          stream_(std::forward<Args>(args)...),
          buffer_(kBufferLimit),
          peer_(std::move(peer)),
          peer_is_proxy_(peer_is_proxy),
          refused_(refused) {}

    ~Session() override {
        server_.remove_session(this);
        server_.release(peer_, !refused_);
    }

    void start() {
        server_.add_session(this, this->shared_from_this());
        if constexpr (kTls) {
            lowest().expires_after(server_.config_.read_timeout);
            stream_.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                if (ec) return self->close();
                self->wait_for_request();
            });
        } else {
            wait_for_request();
        }
    }

    void request_stop() override {
        net::post(stream_.get_executor(), [self = this->shared_from_this()] {
            self->stop_requested_ = true;
            // A request still being read is not one we took; an answer in the works is finished first.
            if (self->state_ == State::Idle || self->state_ == State::Reading) self->close();
        });
    }

private:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;
    enum class State { Idle, Reading, Handling, Writing, Closing, Closed };

    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    void wait_for_request() {
        if (stop_requested_) return close();
        if (buffer_.size() > 0) return read_header();
        state_ = State::Idle;
        // The first request gets the read deadline; later ones the keep-alive idle time.
        lowest().expires_after(served_ == 0 ? server_.config_.read_timeout : server_.config_.idle_timeout);
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->buffer_.commit(n);
                                    if (ec || n == 0) return self->close();
                                    self->read_header();
                                });
    }

    void read_header() {
        state_ = State::Reading;
        request_ = Request{};
        request_.peer = peer_;
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.config_.header_limit));
        // No limit until the route is known; its own limit is set once the headers are in.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        lowest().expires_after(refused_ ? kRefusalReadTime : server_.config_.read_timeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
    }

    void on_header(beast::error_code ec) {
        if (ec) return read_failed(ec);
        auto& message = parser_->get();
        request_.method = std::string(message.method_string());
        request_.target = std::string(message.target());
        const auto query_at = request_.target.find('?');
        request_.path = percent_decode(std::string_view(request_.target).substr(0, query_at), false);
        if (query_at != std::string::npos)
            request_.params = parse_query(std::string_view(request_.target).substr(query_at + 1));
        int content_lengths = 0;
        bool listed_length = false;
        for (const auto& field : message) {
            request_.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
            if (field.name() == http::field::content_length) {
                ++content_lengths;
                listed_length = listed_length || field.value().find(',') != beast::string_view::npos;
            }
        }
        if (peer_is_proxy_) request_.peer = server_.client_address(peer_, true, request_.header("X-Forwarded-For"));
        if (refused_) return refuse(503, "The server is busy. Try again.", true);
        // Two lengths could be read two ways by a proxy and by us; refuse them.
        if (content_lengths > 1 || listed_length) return refuse(400, "Bad request.", true);
        if (message.version() != 11 && message.version() != 10) return refuse(400, "Bad request.", true);
        const std::uint64_t limit = server_.body_limit_(request_);
        const auto length = parser_->content_length();
        if (length && *length > limit) return refuse(413, "Request too large.", true);
        parser_->body_limit(limit);  // holds for a chunked body as it arrives
        if (parser_->is_done()) return on_body({});
        if (lower_equal(std::string(message[http::field::expect]), "100-continue")) {
            auto proceed = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            http::async_write(stream_, *proceed,
                              [self = this->shared_from_this(), proceed](beast::error_code ec, std::size_t) {
                                  if (ec) return self->close();
                                  self->read_body();
                              });
            return;
        }
        read_body();
    }

    void read_body() {
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
    }

    void on_body(beast::error_code ec) {
        if (ec) return read_failed(ec);
        auto message = parser_->release();
        parser_.reset();
        keep_alive_ = message.keep_alive();
        state_ = State::Handling;
        lowest().expires_never();
        auto self = this->shared_from_this();
        // The body goes to the handler; the rest stays here for the answer and the log.
        Request handed = request_;
        handed.body = std::move(message.body());
        server_.handler_(std::move(handed), [self](Response response) {
            net::post(self->stream_.get_executor(),
                      [self, response = std::move(response)]() mutable { self->write(std::move(response)); });
        });
    }

    void read_failed(beast::error_code ec) {
        if (ec == http::error::header_limit || ec == net::error::no_buffer_space ||
            ec == http::error::buffer_overflow) {
            return refuse(431, "Request headers too large.", true);
        }
        if (ec == http::error::body_limit) return refuse(413, "Request too large.", true);
        const bool parse_error = ec.category() == http::make_error_code(http::error::bad_target).category() &&
                                 ec != http::error::end_of_stream && ec != http::error::partial_message;
        if (parse_error) return refuse(400, "Bad request.", true);
        close();  // timeout, reset or a client that went away: nobody to answer
    }

    // An answer of our own, after which the connection closes.
    void refuse(int status, const std::string& message, bool unread_body) {
        Response response;
        response.status = status;
        response.body = error_json(message);
        if (status == 503) response.headers.emplace_back("Retry-After", "1");
        keep_alive_ = false;
        drain_after_write_ = unread_body;
        write(std::move(response));
    }

    template <class Message>
    void send(std::shared_ptr<Message> message, int status) {
        state_ = State::Writing;
        lowest().expires_after(server_.config_.write_timeout);
        http::async_write(stream_, *message,
                          [self = this->shared_from_this(), message, status](beast::error_code ec, std::size_t) {
                              self->server_.logger_(self->request_, status);
                              ++self->served_;
                              if (ec) return self->close();
                              if (!self->keep_alive_ || self->stop_requested_ || self->server_.stopping_) {
                                  return self->finish();
                              }
                              self->wait_for_request();
                          });
    }

    template <class Message>
    void add_headers(Message& message, const Response& response) {
        message.set(http::field::content_type, response.content_type);
        message.set(http::field::cache_control, "no-store");
        for (const auto& [name, value] : response.headers) message.set(name, value);
        message.keep_alive(keep_alive_ && !stop_requested_ && !server_.stopping_);
    }

    void write(Response response) {
        const bool head = request_.method == "HEAD";
        const auto status = static_cast<http::status>(response.status);
        if (response.file) {
            beast::error_code ec;
            http::file_body::value_type file;
            file.open(response.file->c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                auto message = std::make_shared<http::response<http::file_body>>(status, 11);
                add_headers(*message, response);
                message->content_length(file.size());
                if (head) {
                    auto bare = std::make_shared<http::response<http::empty_body>>(status, 11);
                    add_headers(*bare, response);
                    bare->content_length(file.size());
                    return send(bare, response.status);
                }
                message->body() = std::move(file);
                return send(message, response.status);
            }
            response = Response{};
            response.status = 500;
            response.body = error_json("Could not prepare the pack.");
        }
        auto message =
            std::make_shared<http::response<http::string_body>>(static_cast<http::status>(response.status), 11);
        add_headers(*message, response);
        const auto size = response.body.size();
        if (!head) message->body() = std::move(response.body);
        message->content_length(size);
        send(message, response.status);
    }

    // Ends the connection after an answer; a body left unread is drained first.
    void finish() {
        if (!drain_after_write_) return close();
        state_ = State::Closing;
        if constexpr (!kTls) {
            beast::error_code ignored;
            lowest().socket().shutdown(tcp::socket::shutdown_send, ignored);
        }
        lowest().expires_after(kDrainTime);
        drain();
    }

    void drain() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(64 * 1024),
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    if (ec || n == 0 || self->drained_ > kDrainLimit) return self->close();
                                    self->drain();
                                });
    }

    void close() {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
    }

    HttpServer::Impl& server_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Request request_;
    std::string peer_;
    bool peer_is_proxy_ = false;
    bool refused_ = false;
    bool keep_alive_ = true;
    bool drain_after_write_ = false;
    bool stop_requested_ = false;
    std::size_t drained_ = 0;
    std::size_t served_ = 0;
    State state_ = State::Idle;
};

}  // namespace

bool HttpServer::Impl::listen(std::string& error) {
    for (const auto& text : config_.trusted_proxies) {
        const auto address = parse_address(text);
        if (!address) {
            error = "not an IP address: " + text;
            return false;
        }
        proxies_.push_back(*address);
    }
    if (!config_.tls_cert.empty()) {
        tls_.emplace(ssl::context::tls_server);
        boost::system::error_code ec;
        tls_->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                          ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
        tls_->use_certificate_chain_file(config_.tls_cert, ec);
        if (!ec) tls_->use_private_key_file(config_.tls_key, ssl::context::pem, ec);
        if (ec) {
            error = "cannot use the TLS certificate or key";
            return false;
        }
    }
    boost::system::error_code ec;
    const auto address = net::ip::make_address(config_.bind, ec);
    if (ec) {
        error = "not an address to listen on: " + config_.bind;
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(config_.port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + config_.bind + ":" + std::to_string(config_.port) + ": " + ec.message();
        return false;
    }
    port_ = acceptor_.local_endpoint().port();
    return true;
}

void HttpServer::Impl::accept() {
    acceptor_.async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
        if (stopping_) return;
        if (ec) {
            // Out of descriptors, most likely: wait a little rather than spin.
            retry_timer_.expires_after(std::chrono::milliseconds(50));
            retry_timer_.async_wait([this](beast::error_code wait_ec) {
                if (!wait_ec) accept();
            });
            return;
        }
        beast::error_code peer_ec;
        const auto remote = socket.remote_endpoint(peer_ec);
        if (peer_ec) {
            accept();
            return;
        }
        auto address = remote.address();
        if (address.is_v6() && address.to_v6().is_v4_mapped()) {
            address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
        }
        const std::string peer = address.to_string();
        const bool from_proxy = is_trusted_proxy(address);
        const bool admitted = admit(peer, from_proxy);
        bool answer = admitted;
        if (!admitted) {
            std::lock_guard lock(mutex_);
            if (refusing_ < kMaxRefusing) {
                ++refusing_;
                answer = true;
            }
        }
        if (answer) {
            if (tls_) {
                std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, peer, from_proxy, !admitted,
                                                                                std::move(socket), *tls_)
                    ->start();
            } else {
                std::make_shared<Session<beast::tcp_stream>>(*this, peer, from_proxy, !admitted, std::move(socket))
                    ->start();
            }
        }
        accept();
    });
}

bool HttpServer::Impl::admit(const std::string& address, bool from_proxy) {
    std::lock_guard lock(mutex_);
    if (total_ >= config_.max_connections) return false;
    if (!from_proxy && per_address_[address] >= config_.max_connections_per_address) return false;
    ++total_;
    ++per_address_[address];
    return true;
}

void HttpServer::Impl::release(const std::string& address, bool counted) {
    std::lock_guard lock(mutex_);
    if (!counted) {
        --refusing_;
    } else {
        --total_;
        if (--per_address_[address] == 0) per_address_.erase(address);
    }
}

void HttpServer::Impl::add_session(SessionBase* session, std::weak_ptr<SessionBase> weak) {
    std::lock_guard lock(mutex_);
    sessions_.emplace(session, std::move(weak));
}

void HttpServer::Impl::remove_session(SessionBase* session) {
    std::lock_guard lock(mutex_);
    sessions_.erase(session);
    if (stopping_ && sessions_.empty()) ioc_.stop();
}

std::string HttpServer::Impl::client_address(const std::string& peer, bool peer_is_proxy,
                                             std::string_view forwarded) const {
    if (!peer_is_proxy || forwarded.empty()) return peer;
    // The right-most address that is not one of our proxies is the one a proxy of ours saw.
    std::size_t end = forwarded.size();
    while (true) {
        const auto comma = forwarded.rfind(',', end == 0 ? 0 : end - 1);
        const std::size_t begin = comma == std::string_view::npos ? 0 : comma + 1;
        std::string_view item = forwarded.substr(begin, end - begin);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        const auto address = parse_address(item);
        if (!address) return peer;
        if (!is_trusted_proxy(*address)) return address->to_string();
        if (comma == std::string_view::npos) return peer;
        end = comma;
    }
}

void HttpServer::Impl::begin_stop() {
    if (stopping_.exchange(true)) return;
    beast::error_code ignored;
    acceptor_.close(ignored);
    retry_timer_.cancel();
    std::vector<std::shared_ptr<SessionBase>> live;
    {
        std::lock_guard lock(mutex_);
        for (auto& [raw, weak] : sessions_) {
            if (auto session = weak.lock()) live.push_back(std::move(session));
        }
        if (sessions_.empty()) {
            ioc_.stop();
            return;
        }
    }
    for (auto& session : live) session->request_stop();
    live.clear();
    stop_timer_.expires_after(config_.stop_grace);
    stop_timer_.async_wait([this](beast::error_code ec) {
        if (!ec) ioc_.stop();
    });
}

void HttpServer::Impl::run() {
    signals_.async_wait([this](beast::error_code ec, int) {
        if (!ec) begin_stop();
    });
    accept();
    std::vector<std::thread> threads;
    for (int i = 1; i < std::max(1, config_.threads); ++i) threads.emplace_back([this] { ioc_.run(); });
    ioc_.run();
    for (auto& thread : threads) thread.join();
}

HttpServer::HttpServer(HttpConfig config, RequestHandler handler, BodyLimit body_limit, AnswerLogger logger)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(handler), std::move(body_limit), std::move(logger))) {}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(std::string& error) { return impl_->listen(error); }
int HttpServer::port() const { return impl_->port_; }
void HttpServer::run() { impl_->run(); }

}  // namespace quillbay
