#include "http_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "request_head.h"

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
// Bodies this small (at their weight) do not queue behind large ones that wait.
constexpr std::uint64_t kSmallBodyCost = 1024 * 1024;
// A burst: this much in flight at once. Its bodies from half that size up are
// large ones. It is over once no more than kCalm has been in flight for kCalmTime.
constexpr std::uint64_t kBurstCost = 64 * 1024 * 1024;
constexpr std::uint64_t kCalm = 8 * 1024 * 1024;
constexpr std::chrono::milliseconds kCalmTime{1000};

}  // namespace

class SessionBase {
public:
    enum class Place { Counted, Refusing };
    SessionBase(std::string address, Place place) : address(std::move(address)), place(place) {}
    virtual ~SessionBase() = default;
    virtual void request_stop() = 0;
    // The place went to a newer connection: close, unless a request header has come meanwhile.
    virtual void drop() = 0;

    // The server's bookkeeping, under its mutex.
    const std::string address;  // the peer the caps count
    Place place;
    bool evicted = false;
    bool waiting = false;  // in the list of connections yet to send a header
    std::list<SessionBase*>::iterator waiting_at;
};

struct BudgetWaiter {
    std::uint64_t cost = 0;
    std::function<void()> admitted;  // called once the cost is taken, on the thread that made room
};

// Bodies being received or handled, against one budget for the whole server.
// Large ones that find no room queue in order; small ones pass them by.
class BodyBudget {
public:
    BodyBudget(std::uint64_t limit, std::function<void(BodyBurst)> on_burst)
        : limit_(std::max<std::uint64_t>(1, limit)), on_burst_(std::move(on_burst)) {
        if (on_burst_) watcher_ = std::thread([this] { watch_bursts(); });
    }
    ~BodyBudget() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        calm_.notify_all();
        if (watcher_.joinable()) watcher_.join();
    }

    // A body larger than the whole budget may still go, alone.
    std::uint64_t fit(std::uint64_t cost) const { return std::min(cost, limit_); }

    // True when the cost was taken at once; otherwise the waiter is queued.
    bool take_or_queue(const std::shared_ptr<BudgetWaiter>& waiter) {
        std::lock_guard lock(mutex_);
        const bool passes = queue_.empty() || waiter->cost <= kSmallBodyCost;
        if (passes && used_ + waiter->cost <= limit_) {
            add(waiter->cost);
            return true;
        }
        queue_.push_back(waiter);
        return false;
    }

    // True when the waiter was still queued, and now is not: its cost was never taken.
    bool withdraw(const std::shared_ptr<BudgetWaiter>& waiter) {
        std::lock_guard lock(mutex_);
        const auto it = std::find(queue_.begin(), queue_.end(), waiter);
        if (it == queue_.end()) return false;
        queue_.erase(it);
        return true;
    }

    void give_back(std::uint64_t cost) {
        std::vector<std::shared_ptr<BudgetWaiter>> admitted;
        {
            std::lock_guard lock(mutex_);
            const bool was_calm = used_ <= kCalm;
            used_ -= std::min(cost, used_);
            while (!queue_.empty() && used_ + queue_.front()->cost <= limit_) {
                add(queue_.front()->cost);
                admitted.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            if (in_burst_ && cost >= kBurstCost / 2) {
                large_answered_ = true;
                calm_.notify_all();
            }
            if (!was_calm && used_ <= kCalm) {
                calm_since_ = std::chrono::steady_clock::now();
                calm_.notify_all();
            }
        }
        for (auto& waiter : admitted) waiter->admitted();
    }

private:
    void add(std::uint64_t cost) {
        used_ += cost;
        if (used_ >= kBurstCost && !in_burst_) {
            in_burst_ = true;
            burst_began_ = true;
            calm_.notify_all();
        }
    }

    // Tells of each burst, in order, on a thread of its own: the allocator's work on it may be
    // slow and must keep no one waiting.
    void watch_bursts() {
        std::unique_lock lock(mutex_);
        const auto tell = [&](BodyBurst news) {
            lock.unlock();
            on_burst_(news);
            lock.lock();
        };
        while (!stopping_) {
            if (burst_began_) {
                burst_began_ = false;
                tell(BodyBurst::Began);
            } else if (large_answered_) {
                large_answered_ = false;
                tell(BodyBurst::LargeAnswered);
            } else if (!in_burst_ || used_ > kCalm) {
                calm_.wait(lock);
            } else if (const auto due = calm_since_ + kCalmTime; std::chrono::steady_clock::now() < due) {
                calm_.wait_until(lock, due);
            } else {
                in_burst_ = false;
                tell(BodyBurst::Over);
            }
        }
    }

    const std::uint64_t limit_;
    const std::function<void(BodyBurst)> on_burst_;
    std::mutex mutex_;
    std::condition_variable calm_;
    std::uint64_t used_ = 0;
    std::deque<std::shared_ptr<BudgetWaiter>> queue_;
    bool in_burst_ = false;
    bool burst_began_ = false;
    bool large_answered_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point calm_since_ = std::chrono::steady_clock::now();
    std::thread watcher_;
};

class HttpServer::Impl {
public:
    Impl(HttpConfig config, RequestHandler handler, BodyCheck body_check, AnswerLogger logger)
        : config_(std::move(config)),
          handler_(std::move(handler)),
          body_check_(std::move(body_check)),
          logger_(std::move(logger)),
          budget_(config_.body_budget, config_.on_body_burst),
          ioc_(std::max(1, config_.threads)),
          acceptor_(ioc_),
          signals_(ioc_, SIGINT, SIGTERM),
          stop_timer_(ioc_),
          retry_timer_(ioc_) {}

    bool listen(std::string& error);
    void run();
    void accept();
    void begin_stop();

    enum class Admission { Counted, Refusing, Closed };
    // Counts a new connection. At the global cap the connection that has waited longest for a
    // request header gives its place up (`evicted`, to be dropped); with none, or over the
    // address's cap, the new one is refused with an answer while few are, else closed.
    Admission admit(const std::string& address, bool from_proxy, std::shared_ptr<SessionBase>& evicted);
    void add_session(SessionBase* session, std::weak_ptr<SessionBase> weak);
    // Gives back what the session held under the caps.
    void remove_session(SessionBase* session);
    // Marks the session as yet to send a request header, from now unless it already was.
    void begin_waiting(SessionBase* session);
    // A header has come; false when the session's place went to another connection.
    bool end_waiting(SessionBase* session);

    HttpConfig config_;
    RequestHandler handler_;
    BodyCheck body_check_;
    AnswerLogger logger_;
    // Connections still pending in the io_context when it goes give back their places then:
    // what they give back to is made before it and outlives it.
    BodyBudget budget_;
    std::mutex mutex_;
    std::size_t total_ = 0;
    std::size_t refusing_ = 0;
    std::unordered_map<std::string, std::size_t> per_address_;
    std::unordered_map<SessionBase*, std::weak_ptr<SessionBase>> sessions_;
    std::list<SessionBase*> waiting_;  // oldest first
    std::atomic<bool> stopping_{false};
    net::io_context ioc_;
    std::optional<ssl::context> tls_;
    tcp::acceptor acceptor_;
    net::signal_set signals_;
    net::steady_timer stop_timer_;
    net::steady_timer retry_timer_;
    HeadRules head_rules_;
    int port_ = 0;
};

namespace {

template <class Stream>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Stream>> {
public:
    template <class... Args>
    Session(HttpServer::Impl& server, std::string peer, bool peer_is_proxy, bool refused, Args&&... args)
        : SessionBase(peer, refused ? Place::Refusing : Place::Counted),
          server_(server),
          stream_(std::forward<Args>(args)...),
          buffer_(kBufferLimit),
          wait_timer_(stream_.get_executor()),
          peer_(std::move(peer)),
          peer_is_proxy_(peer_is_proxy),
          refused_(refused) {}

    ~Session() override {
        server_.remove_session(this);
        // Queued, or let in by a thread that found us gone: either way the room goes back.
        if (waiter_ && !server_.budget_.withdraw(waiter_)) server_.budget_.give_back(waiter_->cost);
        if (leased_ > 0) server_.budget_.give_back(leased_);
    }

    void start() {
        server_.add_session(this, this->shared_from_this());
        server_.begin_waiting(this);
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
            // A request whose body we have not begun to take is not one we took; an answer in
            // the works is finished first.
            if (self->state_ == State::Idle || self->state_ == State::Reading || self->state_ == State::Queued) {
                self->close();
            }
        });
    }

    void drop() override {
        net::post(stream_.get_executor(), [self = this->shared_from_this()] {
            if (self->state_ == State::Idle || self->state_ == State::Reading) self->close();
        });
    }

private:
    static constexpr bool kTls = !std::is_same_v<Stream, beast::tcp_stream>;
    // Deciding: the route judges the header block; Queued: waiting for room for the body.
    enum class State { Idle, Reading, Deciding, Queued, Handling, Writing, Closing, Closed };

    beast::tcp_stream& lowest() { return beast::get_lowest_layer(stream_); }

    void wait_for_request() {
        if (stop_requested_) return close();
        server_.begin_waiting(this);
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
        head_ = HeadVerdict{};
        head_.request.peer = peer_;
        parser_.emplace();
        prepare_for_head(*parser_, server_.head_rules_);
        deadline_ = std::chrono::steady_clock::now() + (refused_ ? kRefusalReadTime : server_.config_.read_timeout);
        lowest().expires_at(deadline_);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
    }

    void on_header(beast::error_code ec) {
        // Its place went to a newer connection while the header came.
        if (!server_.end_waiting(this)) return close();
        if (ec) return read_failed(ec);
        head_ = judge_head(*parser_, server_.head_rules_,
                           HeadSource{peer_, peer_is_proxy_, refused_, head_.request.started});
        if (head_.refusal) return refuse(std::move(*head_.refusal));
        if (!head_.body_follows) return on_body({});
        // The route decides before a byte of the body is taken; meanwhile the time is ours.
        state_ = State::Deciding;
        pause_deadline();
        const bool arrived = body_arrived(head_, buffer_.size());
        server_.body_check_(head_.request, arrived, [self = this->shared_from_this()](BodyVerdict verdict) {
            net::post(self->stream_.get_executor(),
                      [self, verdict = std::move(verdict)]() mutable { self->on_verdict(std::move(verdict)); });
        });
    }

    void on_verdict(BodyVerdict verdict) {
        if (state_ == State::Closed) return;
        if (stop_requested_ || server_.stopping_) return close();
        BodyPlan plan = plan_body(head_, std::move(verdict));
        if (plan.refusal) return refuse(std::move(*plan.refusal));
        parser_->body_limit(plan.limit);
        waiter_ = std::make_shared<BudgetWaiter>();
        waiter_->cost = server_.budget_.fit(plan.cost);
        waiter_->admitted = [weak = this->weak_from_this()] {
            if (auto self = weak.lock()) net::post(self->stream_.get_executor(), [self] { self->on_room(); });
        };
        if (server_.budget_.take_or_queue(waiter_)) return on_room();
        state_ = State::Queued;
        wait_timer_.expires_after(server_.config_.read_timeout);
        wait_timer_.async_wait([self = this->shared_from_this()](beast::error_code wait_ec) {
            if (wait_ec || self->state_ != State::Queued) return;
            // Let in at the same moment: the admission is on its way.
            if (!self->server_.budget_.withdraw(self->waiter_)) return;
            self->waiter_.reset();
            self->refuse(busy_refusal());
        });
    }

    // The body's cost is taken: now it may come.
    void on_room() {
        leased_ = waiter_->cost;
        waiter_.reset();
        wait_timer_.cancel();
        if (state_ == State::Closed) return;
        state_ = State::Reading;
        resume_deadline();
        if (head_.expects_continue) {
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

    void pause_deadline() {
        paused_at_ = std::chrono::steady_clock::now();
        lowest().expires_never();
    }

    void resume_deadline() {
        deadline_ += std::chrono::steady_clock::now() - paused_at_;
        lowest().expires_at(deadline_);
    }

    void read_body() {
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
    }

    void on_body(beast::error_code ec) {
        if (ec) return read_failed(ec);
        // The body goes to the handler; the rest stays here for the answer and the log.
        WholeRequest whole = take_body(*parser_, head_.request);
        parser_.reset();
        keep_alive_ = whole.keep_alive;
        state_ = State::Handling;
        lowest().expires_never();
        auto self = this->shared_from_this();
        server_.handler_(std::move(whole.request), [self](Response response) {
            net::post(self->stream_.get_executor(),
                      [self, response = std::move(response)]() mutable { self->write(std::move(response)); });
        });
    }

    void read_failed(beast::error_code ec) {
        if (auto refusal = read_refusal(ec)) return refuse(std::move(*refusal));
        close();  // timeout, reset or a client that went away: nobody to answer
    }

    // An answer of our own, after which the connection closes; a body left unread is drained.
    void refuse(Response response) {
        keep_alive_ = false;
        drain_after_write_ = true;
        write(std::move(response));
    }

    template <class Message>
    void send(std::shared_ptr<Message> message, int status) {
        state_ = State::Writing;
        lowest().expires_after(server_.config_.write_timeout);
        http::async_write(stream_, *message,
                          [self = this->shared_from_this(), message, status](beast::error_code ec, std::size_t) {
                              self->server_.logger_(self->head_.request, status);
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
        // Answered: the body has done its work, and its room goes to the next one.
        if (leased_ > 0) server_.budget_.give_back(std::exchange(leased_, 0));
        const bool head = head_.request.method == "HEAD";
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
        if (state_ == State::Queued && server_.budget_.withdraw(waiter_)) waiter_.reset();
        state_ = State::Closed;
        wait_timer_.cancel();
        beast::error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
    }

    HttpServer::Impl& server_;
    Stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    net::steady_timer wait_timer_;
    std::shared_ptr<BudgetWaiter> waiter_;
    std::uint64_t leased_ = 0;  // the body budget this request holds
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point paused_at_;
    HeadVerdict head_;  // the request being answered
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
    head_rules_.header_limit = config_.header_limit;
    for (const auto& text : config_.trusted_proxies) {
        if (!head_rules_.proxies.add(text, error)) return false;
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
        const auto address = unmapped(remote.address());
        const std::string peer = address.to_string();
        const bool from_proxy = head_rules_.proxies.contains(address);
        std::shared_ptr<SessionBase> evicted;
        const Admission admission = admit(peer, from_proxy, evicted);
        if (evicted) evicted->drop();
        if (admission != Admission::Closed) {
            const bool refused = admission == Admission::Refusing;
            if (tls_) {
                std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(*this, peer, from_proxy, refused,
                                                                                std::move(socket), *tls_)
                    ->start();
            } else {
                std::make_shared<Session<beast::tcp_stream>>(*this, peer, from_proxy, refused, std::move(socket))
                    ->start();
            }
        }
        accept();
    });
}

HttpServer::Impl::Admission HttpServer::Impl::admit(const std::string& address, bool from_proxy,
                                                    std::shared_ptr<SessionBase>& evicted) {
    std::lock_guard lock(mutex_);
    const auto refusing = [this] {
        if (refusing_ >= kMaxRefusing) return Admission::Closed;
        ++refusing_;
        return Admission::Refusing;
    };
    if (const auto it = per_address_.find(address);
        !from_proxy && it != per_address_.end() && it->second >= config_.max_connections_per_address) {
        return refusing();
    }
    if (total_ >= config_.max_connections) {
        // A new connection is more likely to send its request soon than one that has not for
        // the longest: that one makes room.
        if (waiting_.empty()) return refusing();
        SessionBase* oldest = waiting_.front();
        waiting_.pop_front();
        oldest->waiting = false;
        oldest->evicted = true;
        --total_;
        if (--per_address_[oldest->address] == 0) per_address_.erase(oldest->address);
        // Null when it is ending anyway.
        if (const auto it = sessions_.find(oldest); it != sessions_.end()) evicted = it->second.lock();
    }
    ++total_;
    ++per_address_[address];
    return Admission::Counted;
}

void HttpServer::Impl::add_session(SessionBase* session, std::weak_ptr<SessionBase> weak) {
    std::lock_guard lock(mutex_);
    sessions_.emplace(session, std::move(weak));
}

void HttpServer::Impl::remove_session(SessionBase* session) {
    std::lock_guard lock(mutex_);
    if (session->waiting) waiting_.erase(session->waiting_at);
    if (session->place == SessionBase::Place::Refusing) {
        --refusing_;
    } else if (!session->evicted) {
        --total_;
        if (--per_address_[session->address] == 0) per_address_.erase(session->address);
    }
    sessions_.erase(session);
    if (stopping_ && sessions_.empty()) ioc_.stop();
}

void HttpServer::Impl::begin_waiting(SessionBase* session) {
    std::lock_guard lock(mutex_);
    if (session->place != SessionBase::Place::Counted || session->evicted || session->waiting) return;
    session->waiting_at = waiting_.insert(waiting_.end(), session);
    session->waiting = true;
}

bool HttpServer::Impl::end_waiting(SessionBase* session) {
    std::lock_guard lock(mutex_);
    if (session->waiting) waiting_.erase(session->waiting_at);
    session->waiting = false;
    return !session->evicted;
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

HttpServer::HttpServer(HttpConfig config, RequestHandler handler, BodyCheck body_check, AnswerLogger logger)
    : impl_(std::make_unique<Impl>(std::move(config), std::move(handler), std::move(body_check), std::move(logger))) {}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(std::string& error) { return impl_->listen(error); }
int HttpServer::port() const { return impl_->port_; }
void HttpServer::run() { impl_->run(); }

}  // namespace quillbay
