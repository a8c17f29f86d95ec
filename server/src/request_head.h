#pragma once

// A request's head read without a socket: the request line and headers, the refusals that follow
// from them, and what the connection does next. The server's connections and the fuzz target read
// every request through here, so what one is checked for, the other does.

#include <boost/asio/ip/address.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_types.h"

namespace quillbay {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;

// An IPv4 peer reached through an IPv6 socket, as its IPv4 address; any other as it is.
boost::asio::ip::address unmapped(boost::asio::ip::address address);

// Peers whose X-Forwarded-For names the client.
class TrustedProxies {
public:
    // False, with the reason in `error`, when `text` is not an IP address.
    bool add(const std::string& text, std::string& error);
    bool contains(const boost::asio::ip::address& address) const;
    // The client behind a trusted `peer`: the right-most address of `forwarded` that is not one
    // of ours (the one a proxy of ours saw); `peer` when there is none, or something in the way
    // is not an address.
    std::string client_address(const std::string& peer, std::string_view forwarded) const;

private:
    std::vector<boost::asio::ip::address> addresses_;
};

// What every head is read with.
struct HeadRules {
    std::size_t header_limit = 16 * 1024;  // request line and headers together
    TrustedProxies proxies;
};

// Where and when a head came.
struct HeadSource {
    std::string peer;  // the address connected
    bool peer_is_proxy = false;
    bool busy = false;  // let in over a connection cap only to be told so
    // The log times a request from here.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// What a request's head makes of it.
struct HeadVerdict {
    Request request;  // all but the body; `peer` is the client's address
    // Answered at once, and then the connection closes; a body is thrown away unread.
    std::optional<Response> refusal;
    bool body_follows = false;            // the route judges the head before a byte of it is taken
    std::optional<std::uint64_t> length;  // its Content-Length; none for a chunked body
    bool expects_continue = false;        // told to go on only once the body may come
};

// A parser ready for the next request's head; no body limit until the route is known.
void prepare_for_head(RequestParser& parser, const HeadRules& rules);

// Judges a head that `parser` has read whole.
HeadVerdict judge_head(const RequestParser& parser, const HeadRules& rules, const HeadSource& source);

// The head in `bytes`, fed to `parser` as a connection feeds it, and judged; `used` is where the
// body begins. A head the parser refuses comes back with its refusal only. Nullopt when the bytes
// end first, or the parser fails in a way nobody is answered for.
std::optional<HeadVerdict> read_head(std::string_view bytes, RequestParser& parser, const HeadRules& rules,
                                     const HeadSource& source, std::size_t& used);

// The rest of the body in `bytes`, from `used` on, fed to `parser` as a connection feeds it
// (its limit already set): true once the message is whole. False when the bytes end first, or
// the parser fails: then `refusal` holds the answer, unless nobody is answered.
bool read_body(std::string_view bytes, RequestParser& parser, std::size_t& used, std::optional<Response>& refusal);

// The answer to a request whose reading failed (head or body), by the parser's error; nullopt when
// there is no one to answer: the client went away, stalled or reset the connection.
std::optional<Response> read_refusal(boost::beast::error_code ec);

// Whether the body came whole with the head, so refusing before it saves nothing.
bool body_arrived(const HeadVerdict& head, std::size_t buffered);

// What a body becomes once its route has judged the head.
struct BodyPlan {
    std::optional<Response> refusal;  // the route's, or 413 for a Content-Length past its limit
    std::uint64_t limit = 0;          // for the parser: a chunked body is held to it as it comes
    std::uint64_t cost = 0;           // against the body budget: its size (or limit) at its weight
};
BodyPlan plan_body(const HeadVerdict& head, BodyVerdict verdict);

// The request with its body, once the parser has it all; whether the connection stays open is
// read from the whole message, as a chunked body's trailer may still say "close".
struct WholeRequest {
    Request request;
    bool keep_alive = false;
};
WholeRequest take_body(RequestParser& parser, const Request& head);

// The answer to a connection over a cap, or to a body that found no room in time.
Response busy_refusal();

// The compact JSON failure every refusal carries.
std::string error_json(const std::string& message);

}  // namespace quillbay
