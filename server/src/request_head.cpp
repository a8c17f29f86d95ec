/*
 * Turns the bytes of a request into a judged head, a plan for its body and at last the whole
 * request, without touching a socket. judge_head copies the parsed head into a Request and may
 * attach a refusal, plan_body turns the route's verdict into a limit and a cost, and take_body
 * joins the body to the head. read_head and read_body drive the parser from a byte string and
 * share the offset `used`, so read_body must start from the value read_head left. Parser errors in
 * either become an answer, or silence, in read_refusal.
 */
#include "request_head.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>

namespace quillbay {

namespace http = boost::beast::http;
namespace ip = boost::asio::ip;

namespace {

// Unmapped here, so that an IPv4 address and its "::ffff:" form compare equal in
// TrustedProxies::contains.
std::optional<ip::address> parse_address(std::string_view text) {
    boost::system::error_code ec;
    const auto address = ip::make_address(std::string(text), ec);
    if (ec) return std::nullopt;
    return unmapped(address);
}

// Headers may be added after the body is set: a 503 also tells the client to wait one second.
Response refusal(int status, const std::string& message) {
    Response response;
    response.status = status;
    response.body = error_json(message);
    if (status == 503) response.headers.emplace_back("Retry-After", "1");
    return response;
}

Response bad_request() { return refusal(400, "Bad request."); }
Response too_large() { return refusal(413, "Request too large."); }

}  // namespace

ip::address unmapped(ip::address address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return address;
}

// Bytes that are not UTF-8 are replaced in the output; by default dump would throw on them.
std::string error_json(const std::string& message) {
    return nlohmann::json{{"ok", false}, {"error", message}}.dump(-1, ' ', false,
                                                                  nlohmann::json::error_handler_t::replace);
}

Response busy_refusal() { return refusal(503, "The server is busy. Try again."); }

bool TrustedProxies::add(const std::string& text, std::string& error) {
    const auto address = parse_address(text);
    if (!address) {
        error = "not an IP address: " + text;
        return false;
    }
    addresses_.push_back(*address);
    return true;
}

// Compares exactly. The stored addresses are unmapped, so `address` has to be unmapped as well.
bool TrustedProxies::contains(const ip::address& address) const {
    return std::find(addresses_.begin(), addresses_.end(), address) != addresses_.end();
}

// With proxy P trusted, "A, B, P" gives B: P is passed over and the walk stops at the first
// stranger. A is not looked at, since the client may have written it itself.
std::string TrustedProxies::client_address(const std::string& peer, std::string_view forwarded) const {
    if (forwarded.empty()) return peer;
    // From the right: each proxy of ours appended the address it saw.
    std::size_t end = forwarded.size();
    while (true) {
        // Only before `end`: a list that begins with a comma would otherwise find that comma forever.
        const auto comma = end == 0 ? std::string_view::npos : forwarded.rfind(',', end - 1);
        const std::size_t begin = comma == std::string_view::npos ? 0 : comma + 1;
        std::string_view item = forwarded.substr(begin, end - begin);
        while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
        while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
        const auto address = parse_address(item);
        // An empty item is no address either: "A,,P" passes over P, meets the gap and gives the
        // peer.
        if (!address) return peer;
        if (!contains(*address)) return address->to_string();
        if (comma == std::string_view::npos) return peer;
        end = comma;
    }
}

// Beast's default body limit would fail a large Content-Length while the header is still being
// parsed, before plan_body could hold it to the route's limit.
void prepare_for_head(RequestParser& parser, const HeadRules& rules) {
    parser.header_limit(static_cast<std::uint32_t>(rules.header_limit));
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
}

HeadVerdict judge_head(const RequestParser& parser, const HeadRules& rules, const HeadSource& source) {
    HeadVerdict head;
    Request& request = head.request;
    request.peer = source.peer;
    request.started = source.started;
    const auto& message = parser.get();
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    const auto query_at = request.target.find('?');
    // Without a "?" query_at is npos, and substr then takes the whole target as the path.
    request.path = percent_decode(std::string_view(request.target).substr(0, query_at), false);
    if (query_at != std::string::npos)
        request.params = parse_query(std::string_view(request.target).substr(query_at + 1));
    int content_lengths = 0;
    bool listed_length = false;
    for (const auto& field : message) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        if (field.name() == http::field::content_length) {
            ++content_lengths;
            listed_length = listed_length || field.value().find(',') != boost::beast::string_view::npos;
        }
    }
    // The header is believed only from a proxy; a client connected directly could write what it
    // likes there.
    if (source.peer_is_proxy)
        request.peer = rules.proxies.client_address(source.peer, request.header("X-Forwarded-For"));
    // Comes first, so a connection over the cap gets its 503 even when its head is faulty too.
    if (source.busy) {
        head.refusal = busy_refusal();
    } else if (content_lengths > 1 || listed_length) {
        // Two lengths could be read two ways by a proxy and by us.
        head.refusal = bad_request();
    } else if (message.version() != 11 && message.version() != 10) {
        // Beast writes the version as major times ten plus minor: 11 is HTTP/1.1 and 10 is
        // HTTP/1.0.
        head.refusal = bad_request();
    }
    head.body_follows = !parser.is_done();
    if (const auto length = parser.content_length()) head.length = *length;
    head.expects_continue = boost::beast::iequals(message[http::field::expect], "100-continue");
    return head;
}

namespace {
// The next bytes from `used` on, put to the parser: `used` moves past what it took. need_more
// when the bytes ended before what the parser waits for.
boost::beast::error_code put_some(std::string_view bytes, RequestParser& parser, std::size_t& used) {
    boost::beast::error_code ec;
    if (used == bytes.size()) return http::error::need_more;  // the connection would wait for more
    used += parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
    return ec;
}
}  // namespace

std::optional<HeadVerdict> read_head(std::string_view bytes, RequestParser& parser, const HeadRules& rules,
                                     const HeadSource& source, std::size_t& used) {
    prepare_for_head(parser, rules);
    used = 0;
    // The parser is not eager by default, so a put stops at the end of the header and `used` is
    // left at the first byte of the body.
    while (!parser.is_header_done()) {
        const auto ec = put_some(bytes, parser, used);
        if (ec == http::error::need_more) return std::nullopt;
        if (ec) {
            auto answer = read_refusal(ec);
            if (!answer) return std::nullopt;
            HeadVerdict refused;
            refused.request.peer = source.peer;
            refused.request.started = source.started;
            refused.refusal = std::move(answer);
            return refused;
        }
    }
    return judge_head(parser, rules, source);
}

bool read_body(std::string_view bytes, RequestParser& parser, std::size_t& used, std::optional<Response>& refusal) {
    parser.eager(true);
    while (!parser.is_done()) {
        const auto ec = put_some(bytes, parser, used);
        if (ec == http::error::need_more) return false;
        if (ec) {
            refusal = read_refusal(ec);
            return false;
        }
    }
    return true;
}

std::optional<Response> read_refusal(boost::beast::error_code ec) {
    if (ec == http::error::header_limit || ec == boost::asio::error::no_buffer_space ||
        ec == http::error::buffer_overflow) {
        return refusal(431, "Request headers too large.");
    }
    if (ec == http::error::body_limit) return too_large();
    // Beast's HTTP errors share one category, so one comparison catches them all. The two taken
    // out mean that the peer stopped sending, which leaves nobody to answer.
    const bool parse_error = ec.category() == http::make_error_code(http::error::bad_target).category() &&
                             ec != http::error::end_of_stream && ec != http::error::partial_message;
    if (parse_error) return bad_request();
    return std::nullopt;
}

// A chunked body has no length and so does not count as arrived, however much is buffered.
bool body_arrived(const HeadVerdict& head, std::size_t buffered) { return head.length && buffered >= *head.length; }

BodyPlan plan_body(const HeadVerdict& head, BodyVerdict verdict) {
    BodyPlan plan;
    plan.limit = verdict.limit;
    if (verdict.refusal) {
        plan.refusal = std::move(verdict.refusal);
        return plan;
    }
    // A length equal to the limit still passes.
    if (head.length && *head.length > verdict.limit) {
        plan.refusal = too_large();
        return plan;
    }
    // A chunked body's size is unknown in advance, so it is charged as if it filled its limit.
    const std::uint64_t size = head.length ? *head.length : verdict.limit;
    const std::uint64_t weight = std::max<std::uint64_t>(1, verdict.weight);
    // Dividing first finds an overflow without causing one. Size 1000 at weight 8 costs 8000; size
    // 2^62 at weight 8 would need 2^65 and is held at the maximum.
    plan.cost = size > std::numeric_limits<std::uint64_t>::max() / weight ? std::numeric_limits<std::uint64_t>::max()
                                                                          : size * weight;
    return plan;
}

// Call once, when the parser is done: release moves the message out of it. The request is copied
// from `head`, not rebuilt from the message, so the client address that judge_head worked out is
// kept.
WholeRequest take_body(RequestParser& parser, const Request& head) {
    auto message = parser.release();
    WholeRequest whole{head, message.keep_alive()};
    whole.request.body = std::move(message.body());
    return whole;
}

}  // namespace quillbay
