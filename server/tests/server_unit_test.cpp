// Unit tests for the service's text rules, request heads, options, pack library and heap policy.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "heap_policy.h"
#include "http_types.h"
#include "options.h"
#include "packs.h"
#include "request_head.h"
#include "service.h"
#include "test_support.h"
#include "text_util.h"

namespace quillbay {
namespace {

// The cases pin the order of the rules. The ends are trimmed of blanks and control characters,
// letters are lowered and each inner space becomes one underscore, so two spaces give
// "night__bakery". After that a leading "starter_" turns into "starter-", and only the first one:
// "starter_starter_x" gives "starter-starter_x", while "my starter_x" keeps its underscore because
// the prefix is not at the start.
TEST(CleanPackId, MatchesTheGamesCleaning) {
    // The string with \x01 and \x1f is built with its length, 7, and loses both control bytes. In
    // the row of raw bytes, \xC3\x89 is a capital E with an accent and is lowered to \xC3\xA9,
    // while the lone \xC3 at the end is half a character and passes through untouched.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Ocean Views", "ocean_views"},
        {"Starter Fruits", "starter-fruits"},
        {"starter_fruits", "starter-fruits"},
        {"starter_starter_x", "starter-starter_x"},
        {"my starter_x", "my_starter_x"},
        {" \t\nNight  Bakery\r ", "night__bakery"},
        {std::string("\x01Mixed\x1f", 7), "mixed"},
        {"Crème", "crème"},
        {"\xC3\x89t\xC3", "\xC3\xA9t\xC3"},  // bytes that are not UTF-8 stay as they are
        {"", ""},
    };
    // The brackets in the message make blanks at either end of a failing name visible.
    for (const auto& [raw, id] : cases) EXPECT_EQ(clean_pack_id(raw), id) << "[" << raw << "]";
}

// The game's own _clean_pack_id and slug rule wrote this table (server/tests/tools),
// so a name the game and the service would clean or judge apart shows here.
TEST(CleanPackId, AgreesWithTheGamesTableOfNames) {
    // The path is a macro, so the build has to define it and the table has to exist where the test
    // runs.
    const std::string text = qbtest::read_file(QUILLBAY_PACK_ID_TABLE);
    // With exceptions switched off, broken JSON comes back as a discarded value. That value is not
    // an array, so the next check stops the test with a readable message instead of a throw.
    const auto table = nlohmann::json::parse(text, nullptr, false);
    // The size check keeps an empty or badly cut table from passing with next to nothing compared.
    ASSERT_TRUE(table.is_array() && table.size() > 1000) << "unreadable table " << QUILLBAY_PACK_ID_TABLE;
    std::size_t checked = 0;
    for (const auto& row : table) {
        // A row is the raw name, its cleaned id and whether that id is unsafe. The shape is
        // asserted first, since the conversions below would throw on another type.
        ASSERT_TRUE(row.is_array() && row.size() == 3 && row[0].is_string() && row[1].is_string() &&
                    row[2].is_boolean())
            << row.dump();
        const std::string name = row[0];
        const std::string id = clean_pack_id(name);
        EXPECT_EQ(id, row[1].get<std::string>()) << "[" << name << "]";
        // Safety is judged on the cleaned id, not on the raw name, so a wrong cleaning can make
        // this line fail as well as the one above.
        EXPECT_EQ(is_unsafe_pack_id(id), row[2].get<bool>()) << "[" << name << "]";
        ++checked;
    }
    EXPECT_EQ(checked, table.size());
}

// The limit lies at 32 levels: 32 nested arrays parse and 33 are refused. A refusal for depth is
// told apart from plain bad JSON through the second argument, so "[1,2" is discarded with too_deep
// still false.
TEST(BoundedJson, DepthIsCheckedBeforeAnythingRecursiveSeesTheDocument) {
    struct Case {
        std::string text;
        bool parsed;
        bool too_deep;
    };
    // The text of 100000 opening brackets is both malformed and too deep, and it must be reported
    // as too deep. That shows the depth is settled without waiting for the document to close. The
    // object holding 40 brackets shows that arrays below an object count as well.
    const std::vector<Case> cases = {
        {R"({"app_slug":"nookery","save":{"levels":[1,2,3]}})", true, false},
        {std::string(32, '[') + std::string(32, ']'), true, false},
        {std::string(33, '[') + std::string(33, ']'), false, true},
        {std::string(100000, '['), false, true},  // never closed, and deep
        {"{\"a\":" + std::string(40, '['), false, true},
        {"[1,2", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        // The flag starts false in every round, so a true left by the case before cannot satisfy
        // this one.
        bool too_deep = false;
        const auto value = parse_bounded_json(c.text, too_deep);
        // The message is cut to 60 characters because one of the texts is 100000 long.
        EXPECT_EQ(!value.is_discarded(), c.parsed) << c.text.substr(0, 60);
        EXPECT_EQ(too_deep, c.too_deep) << c.text.substr(0, 60);
    }
}

// What a request holds (a body, its parsed copy) comes from a heap and stays
// there when freed, so serving it never changes the memory map, which can
// wait behind a password hash.
TEST(HeapPolicy, RequestSizedBlocksComeFromTheHeapAndStayThereWhenFreed) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's, which this policy is for";
#endif
    // The policy is set before the thread starts, so that it already holds for every block the
    // thread asks for.
    ASSERT_TRUE(keep_heap_headroom());
    // A thread of its own, as requests are served: its heap is not the main one.
    std::thread([] {
        // 32 blocks of 256 KiB make 8 MiB, enough for a heap that gives memory back to show it
        // when they are freed.
        constexpr std::size_t kBlock = 256 * 1024;  // above the allocator's own first threshold for mappings
        constexpr std::size_t kCount = 32;
        // Two figures of the allocator matter here: hblkhd counts the bytes in blocks mapped on
        // their own, and arena the bytes its heaps have taken from the system. The test compares
        // them before, during and after the blocks are held.
        const auto before = mallinfo2();
        std::vector<char*> blocks;
        for (std::size_t i = 0; i < kCount; ++i) {
            auto* block = static_cast<char*>(std::malloc(kBlock));
            // A fatal assertion returns from the function it stands in, which here is the lambda.
            // It ends the thread's work early, and the join below still runs.
            ASSERT_NE(block, nullptr);
            // Writing the whole block makes the system supply its pages, as a real request body
            // would.
            std::memset(block, static_cast<int>(i), kBlock);
            blocks.push_back(block);
        }
        const auto held = mallinfo2();
        // An unchanged hblkhd means that none of the 32 blocks got a mapping of its own, so all of
        // them came out of a heap.
        EXPECT_EQ(held.hblkhd, before.hblkhd) << "blocks were mapped one by one";
        // Reading a byte of each block into a volatile keeps the compiler from dropping the
        // allocations and the writes as unused.
        volatile char seen = 0;
        // The blocks are freed from the last to the first, so free space gathers at the top of the
        // heap. That is where an allocator trims, which makes this order the harder test of
        // whether memory stays.
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            seen = static_cast<char>(seen + (*it)[kBlock - 1]);
            std::free(*it);
        }
        EXPECT_GE(mallinfo2().arena, held.arena) << "freed blocks went back to the system";
    }).join();
}

TEST(HiddenControls, ControlAndDirectionCharactersAreFound) {
    // The literals are split after some escapes because a hex escape takes every hex digit that
    // follows: "\x07b" would be read as one character. The cases cover a bell, the right-to-left
    // override (U+202E), the left-to-right isolate (U+2066), a control from the range above ASCII
    // (U+009B), a tab, and a byte that is not UTF-8.
    for (const char* bad : {"a\x07"
                            "b",
                            "\xe2\x80\xae"
                            "abc",
                            "x\xe2\x81\xa6y", "\xc2\x9b", "tab\there", "\xff"}) {
        EXPECT_TRUE(has_hidden_controls(bad)) << bad;
    }
    // Hebrew letters run right to left by nature and pass: only the invisible characters that
    // force a direction count as hidden, not the script itself. Accents, an emoji and the empty
    // text pass too.
    for (const char* good : {"Ann Lee", "Crème brûlée", "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", "🍞 baker", ""}) {
        EXPECT_FALSE(has_hidden_controls(good)) << good;
    }
}

TEST(Query, DecodesLikeAFormAndKeepsTheFirstValue) {
    Request req;
    // One query holds all the rules: %2F and %6B are decoded, a plus is a space, the first x wins
    // over the second, and a name without "=" is present. Escapes that are not two hex digits,
    // such as %zz and the cut %4, stay as written instead of failing the query.
    req.params = parse_query("route=%2Fsave&app_slug=noo%6Bery&x=a+b&x=second&flag&bad=%zz%4");
    EXPECT_EQ(req.param("route"), "/save");
    EXPECT_EQ(req.param("app_slug"), "nookery");
    EXPECT_EQ(req.param("x"), "a b");
    EXPECT_TRUE(req.has_param("flag"));
    EXPECT_EQ(req.param("bad"), "%zz%4");
    EXPECT_FALSE(req.has_param("missing"));
    // With false as second argument a plus stays a plus, which is right for a path. Only form data
    // uses it for a space.
    EXPECT_EQ(percent_decode("/a+b%20c", false), "/a+b c");
    // Header names are stored as sent and compared without regard to case, so the odd spelling is
    // found under the usual one.
    req.headers = {{"content-TYPE", "application/json"}};
    EXPECT_EQ(req.header("Content-Type"), "application/json");
}

// ---- Request heads -----------------------------------------------------------

constexpr const char* kHealth = "/quillbay/api/v1/health";

// Each line passed in headers must bring its own \r\n, because the blank line that ends the head
// is added straight after them. The Host line is part of every head, so it counts towards the
// limits tested below.
std::string head_bytes(const std::string& line, const std::string& headers, const std::string& body = "") {
    return line + "\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
}

// The limit can be lowered so that a test crosses it with a short head. The check inside is an
// EXPECT, since a fatal assertion cannot be used in a function that returns a value.
HeadRules rules_trusting(std::vector<std::string> proxies, std::size_t header_limit = 16 * 1024) {
    HeadRules rules;
    rules.header_limit = header_limit;
    for (const auto& proxy : proxies) {
        std::string error;
        EXPECT_TRUE(rules.proxies.add(proxy, error)) << error;
    }
    return rules;
}

// Status and body are joined into one string, so a single comparison covers both, and "" stands
// for no refusal.
std::string refusal_text(const std::optional<Response>& refusal) {
    if (!refusal) return "";
    return std::to_string(refusal->status) + " " + refusal->body;
}

// Every case feeds raw bytes to read_head with its own limit and busy flag, then compares the
// verdict field by field. No socket is involved: the bytes given are all that has arrived so far.
TEST(RequestHead, RefusalsAndWhatFollowComeFromTheHeadAlone) {
    const std::string length_2 = "Content-Length: 2\r\nContent-Type: application/json\r\n";
    struct Case {
        const char* why;
        std::string bytes;
        bool busy;
        std::size_t header_limit;
        bool read;            // false: no verdict, the connection waits or has no one to answer
        std::string refusal;  // status and body, "" for none
        bool body_follows;
        std::optional<std::uint64_t> length;
        bool arrived;
        bool expects_continue;
    };
    // These bodies are compared as exact text, so the order of the keys matters as much as the
    // words.
    const std::string bad = R"(400 {"error":"Bad request.","ok":false})";
    const std::string busy = R"(503 {"error":"The server is busy. Try again.","ok":false})";
    const std::string headers_too_large = R"(431 {"error":"Request headers too large.","ok":false})";
    const std::size_t big = 16 * 1024;
    // Being over a cap comes before every other fault: the busy case with two lengths gets 503,
    // not 400. A chunked body counts as not arrived even when all its bytes are there, since it
    // has no length to compare with. The limit of 128 covers the whole head: 60 z's make 17 + 17 +
    // 70 + 2 = 106 bytes and pass, 200 make 246 and are refused.
    const std::vector<Case> cases = {
        {"a plain GET", head_bytes(std::string("GET ") + kHealth + " HTTP/1.1", ""), false, big, true, "", false,
         std::nullopt, false, false},
        {"HTTP/1.0", head_bytes(std::string("GET ") + kHealth + " HTTP/1.0", ""), false, big, true, "", false,
         std::nullopt, false, false},
        {"HTTP/2.0", head_bytes(std::string("GET ") + kHealth + " HTTP/2.0", ""), false, big, true, bad, false,
         std::nullopt, false, false},
        {"HTTP/0.9", head_bytes(std::string("GET ") + kHealth + " HTTP/0.9", ""), false, big, true, bad, false,
         std::nullopt, false, false},
        {"a body that came whole", head_bytes("POST /x HTTP/1.1", length_2, "{}"), false, big, true, "", true, 2, true,
         false},
        {"a body yet to come", head_bytes("POST /x HTTP/1.1", length_2, "{"), false, big, true, "", true, 2, false,
         false},
        {"an empty body", head_bytes("POST /x HTTP/1.1", "Content-Length: 0\r\n"), false, big, true, "", false, 0, true,
         false},
        {"a chunked body", head_bytes("POST /x HTTP/1.1", "Transfer-Encoding: chunked\r\n", "2\r\n{}\r\n0\r\n\r\n"),
         false, big, true, "", true, std::nullopt, false, false},
        {"waiting to be told to go on", head_bytes("POST /x HTTP/1.1", "Expect: 100-Continue\r\nContent-Length: 2\r\n"),
         false, big, true, "", true, 2, false, true},
        {"two lengths", head_bytes("POST /x HTTP/1.1", length_2 + "Content-Length: 2\r\n", "{}"), false, big, true, bad,
         true, 2, true, false},
        {"a listed length", head_bytes("POST /x HTTP/1.1", "Content-Length: 2, 2\r\n", "{}"), false, big, true, bad,
         true, 2, true, false},
        {"a length and chunked", head_bytes("POST /x HTTP/1.1", length_2 + "Transfer-Encoding: chunked\r\n"), false,
         big, true, bad, false, std::nullopt, false, false},
        {"over a connection cap", head_bytes(std::string("GET ") + kHealth + " HTTP/1.1", ""), true, big, true, busy,
         false, std::nullopt, false, false},
        {"over a cap, whatever else is wrong", head_bytes("POST /x HTTP/1.1", length_2 + "Content-Length: 2\r\n"), true,
         big, true, busy, true, 2, false, false},
        {"not HTTP", "GARBAGE\r\n\r\n", false, big, true, bad, false, std::nullopt, false, false},
        {"a header line without a colon", head_bytes("GET /x HTTP/1.1", "Bad Header Line\r\n"), false, big, true, bad,
         false, std::nullopt, false, false},
        {"headers past the limit", head_bytes("GET /x HTTP/1.1", "X-Long: " + std::string(200, 'z') + "\r\n"), false,
         128, true, headers_too_large, false, std::nullopt, false, false},
        {"a target past the limit", head_bytes("GET /x?" + std::string(200, 'q') + " HTTP/1.1", ""), false, 128, true,
         headers_too_large, false, std::nullopt, false, false},
        {"just inside the limit", head_bytes("GET /x HTTP/1.1", "X-Long: " + std::string(60, 'z') + "\r\n"), false, 128,
         true, "", false, std::nullopt, false, false},
        {"a head cut short", "GET /x HTTP/1.1\r\nHost: a\r\n", false, big, false, "", false, std::nullopt, false,
         false},
        {"nothing at all", "", false, big, false, "", false, std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const HeadRules rules = rules_trusting({}, c.header_limit);
        // A parser holds the state of one message, so each case needs a new one.
        RequestParser parser;
        std::size_t used = 0;
        // used receives the number of bytes the head took up. What lies beyond it in c.bytes
        // belongs to the body.
        const auto head = read_head(c.bytes, parser, rules, HeadSource{"192.0.2.7", false, c.busy}, used);
        // An empty result means there is no verdict yet, as with a head cut short. It differs from
        // a verdict without a refusal, which lets the request go on.
        ASSERT_EQ(head.has_value(), c.read);
        if (!head) continue;
        EXPECT_EQ(refusal_text(head->refusal), c.refusal);
        // Only the busy answer is checked for Retry-After, which tells the client to come back
        // after one second.
        if (head->refusal && head->refusal->status == 503) {
            EXPECT_EQ(head->refusal->headers, (std::vector<std::pair<std::string, std::string>>{{"Retry-After", "1"}}));
        }
        EXPECT_EQ(head->request.peer, "192.0.2.7");
        if (!parser.is_header_done()) continue;  // refused by the parser: nothing more was read
        EXPECT_EQ(head->body_follows, c.body_follows);
        EXPECT_EQ(head->length, c.length);
        // The bytes after the head are set against the announced length. With a length of 2, "{}"
        // leaves 2 bytes and has arrived, while "{" leaves 1 and has not.
        EXPECT_EQ(body_arrived(*head, c.bytes.size() - used), c.arrived);
        EXPECT_EQ(head->expects_continue, c.expects_continue);
    }
}

// The same address is kept in three forms: target is the raw text with its escapes and query, path
// stops before the question mark, and the parameters are decoded.
TEST(RequestHead, TheRequestIsTakenApartAsTheRoutesSeeIt) {
    const HeadRules rules = rules_trusting({});
    RequestParser parser;
    std::size_t used = 0;
    const auto head = read_head(head_bytes("GET /quillbay/api/v1/index.php?route=%2Fsave&app_slug=noo%6Bery HTTP/1.1",
                                           "authorization: Bearer abc\r\nX-Twice: 1\r\nX-Twice: 2\r\n"),
                                parser, rules, HeadSource{"192.0.2.7"}, used);
    ASSERT_TRUE(head && !head->refusal);
    EXPECT_EQ(head->request.method, "GET");
    EXPECT_EQ(head->request.target, "/quillbay/api/v1/index.php?route=%2Fsave&app_slug=noo%6Bery");
    EXPECT_EQ(head->request.path, "/quillbay/api/v1/index.php");
    EXPECT_EQ(head->request.param("route"), "/save");
    EXPECT_EQ(head->request.param("app_slug"), "nookery");
    EXPECT_EQ(head->request.header("Authorization"), "Bearer abc");
    // The repeated X-Twice stays as two entries instead of being joined or replaced, and the
    // lower-case spelling of authorization is kept even though the lookup above ignores case.
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Host", "127.0.0.1"}, {"authorization", "Bearer abc"}, {"X-Twice", "1"}, {"X-Twice", "2"}};
    EXPECT_EQ(head->request.headers, headers) << "in order, as sent";
}

// The list is read from the right, passing over addresses that are ours, and the first other one
// is the client. Entries further left are whatever the sender chose to write, so they are not
// believed. A piece that is no address stops the search, and the connection's own address is used.
TEST(RequestHead, TheClientBehindATrustedProxyIsTheRightMostAddressNotOurs) {
    struct Case {
        const char* forwarded;
        bool from_proxy;
        const char* client;
    };
    const std::vector<Case> cases = {
        {"10.0.0.1", true, "10.0.0.1"},
        {"203.0.113.9, 10.0.0.1", true, "10.0.0.1"},
        {"10.0.0.3, 127.0.0.1", true, "10.0.0.3"},
        {" 10.0.0.4 ,\t127.0.0.1 ", true, "10.0.0.4"},
        {"::ffff:10.0.0.5", true, "10.0.0.5"},
        {"2001:db8::1, ::1", true, "2001:db8::1"},
        {"127.0.0.1", true, "127.0.0.1"},  // only our own: the proxy's connection is the client
        {"", true, "127.0.0.1"},
        {"unknown", true, "127.0.0.1"},
        {"10.0.0.1, unknown", true, "127.0.0.1"},
        {",127.0.0.1", true, "127.0.0.1"},
        {", , 127.0.0.1", true, "127.0.0.1"},
        {"127.0.0.1,", true, "127.0.0.1"},
        {",", true, "127.0.0.1"},
        {"10.0.0.1", false, "127.0.0.1"},  // anyone else's X-Forwarded-For says nothing
    };
    // Both loopback forms are trusted, so either can be passed over in a list.
    const HeadRules rules = rules_trusting({"127.0.0.1", "::1"});
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.forwarded + "]" + (c.from_proxy ? " from the proxy" : ""));
        RequestParser parser;
        std::size_t used = 0;
        const auto head =
            read_head(head_bytes("GET /x HTTP/1.1", std::string("X-Forwarded-For: ") + c.forwarded + "\r\n"), parser,
                      rules, HeadSource{"127.0.0.1", c.from_proxy}, used);
        ASSERT_TRUE(head && !head->refusal);
        EXPECT_EQ(head->request.peer, c.client);
    }
    std::string error;
    // Only literal addresses are accepted. A host name is refused with a message that repeats it.
    EXPECT_FALSE(TrustedProxies().add("proxy.example", error));
    EXPECT_EQ(error, "not an IP address: proxy.example");
}

// The mapping has two halves. Errors caused by what the client sent get a status, and errors that
// mean the connection ended or timed out give no refusal at all, written as 0 in the table.
TEST(RequestHead, ReadingErrorsAreAnsweredOnlyWhenSomeoneIsThereToHear) {
    namespace http = boost::beast::http;
    // Three different errors mean that the head did not fit, depending on whether the parser's
    // limit or the buffer's was met first, and all of them must give 431.
    const std::vector<std::pair<boost::beast::error_code, int>> cases = {
        {http::error::header_limit, 431},
        {http::error::buffer_overflow, 431},
        {boost::asio::error::no_buffer_space, 431},
        {http::error::body_limit, 413},
        {http::error::bad_chunk, 400},
        {http::error::bad_version, 400},
        {http::error::end_of_stream, 0},
        {http::error::partial_message, 0},
        {boost::beast::error::timeout, 0},
        {boost::asio::error::connection_reset, 0},
        {boost::asio::error::eof, 0},
    };
    for (const auto& [ec, status] : cases) {
        SCOPED_TRACE(ec.message());
        const auto refusal = read_refusal(ec);
        EXPECT_EQ(refusal ? refusal->status : 0, status);
    }
    EXPECT_EQ(refusal_text(read_refusal(http::error::body_limit)), R"(413 {"error":"Request too large.","ok":false})");
}

// The cost of a body is its length times the route's weight: 1000 bytes at weight 8 cost 8000.
// Without a length the limit is used, since the body may grow that far, so 16384 × 8 = 131072.
TEST(RequestHead, ABodyIsHeldToItsRoutesLimitAndCountedAtItsWeight) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* why;
        std::optional<std::uint64_t> length;
        std::uint64_t limit;
        std::uint64_t weight;
        int route_refusal;  // 0: the route takes it
        int status;         // 0: the body may come
        std::uint64_t cost;
    };
    // The limit is inclusive: 16384 passes and 16385 gets 413. A weight of 0 counts as 1, so that
    // no body is free. Half the largest number times 8 would wrap round to a small cost, so it
    // stops at the largest number instead. The last case is also over the limit, yet the route's
    // 401 is what is answered.
    const std::vector<Case> cases = {
        {"within the limit", 1000, 16384, 8, 0, 0, 8000},
        {"at the limit", 16384, 16384, 8, 0, 0, 131072},
        {"one past it", 16385, 16384, 8, 0, 413, 0},
        {"chunked: counted at the limit", std::nullopt, 16384, 8, 0, 0, 131072},
        {"a weight of nothing counts once", 1000, 16384, 0, 0, 0, 1000},
        {"a cost past counting", kMax / 2, kMax, 8, 0, 0, kMax},
        {"the route's refusal comes first", 20000, 16384, 8, 401, 401, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        HeadVerdict head;
        head.length = c.length;
        BodyVerdict verdict;
        verdict.limit = c.limit;
        verdict.weight = c.weight;
        // The refusal is made in place with only its status set, which is the one part compared
        // below.
        if (c.route_refusal) verdict.refusal.emplace().status = c.route_refusal;
        const BodyPlan plan = plan_body(head, verdict);
        EXPECT_EQ(plan.refusal ? plan.refusal->status : 0, c.status);
        EXPECT_EQ(plan.limit, c.limit);
        // A refused body has no cost worth comparing, so the zeros in those rows are only fillers.
        if (!plan.refusal) {
            EXPECT_EQ(plan.cost, c.cost);
        }
    }
}

// HTTP/1.1 stays open unless told to close, and HTTP/1.0 closes unless told to stay. The last case
// carries its "Connection: close" in the trailer, after the final chunk, so the answer is known
// only once the body has been read to its end.
TEST(RequestHead, WhetherTheConnectionStaysOpenIsReadFromTheWholeMessage) {
    const std::string chunked = "Transfer-Encoding: chunked\r\n";
    struct Case {
        const char* why;
        std::string bytes;
        bool keep_alive;
    };
    const std::vector<Case> cases = {
        {"HTTP/1.1", head_bytes("GET /x HTTP/1.1", ""), true},
        {"HTTP/1.1, closing", head_bytes("GET /x HTTP/1.1", "Connection: close\r\n"), false},
        {"HTTP/1.0", head_bytes("GET /x HTTP/1.0", ""), false},
        {"HTTP/1.0, kept", head_bytes("GET /x HTTP/1.0", "Connection: keep-alive\r\n"), true},
        {"a chunked body", head_bytes("POST /x HTTP/1.1", chunked, "2\r\n{}\r\n0\r\n\r\n"), true},
        {"a trailer that closes", head_bytes("POST /x HTTP/1.1", chunked, "2\r\n{}\r\n0\r\nConnection: close\r\n\r\n"),
         false},
    };
    const HeadRules rules = rules_trusting({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        RequestParser parser;
        std::size_t used = 0;
        // The three calls go in this order on one parser: read_head leaves the count of bytes
        // taken in used, read_body goes on from there, and take_body then joins the finished body
        // to the request from the head.
        const auto head = read_head(c.bytes, parser, rules, HeadSource{"192.0.2.7"}, used);
        ASSERT_TRUE(head && !head->refusal);
        std::optional<Response> refusal;
        ASSERT_TRUE(read_body(c.bytes, parser, used, refusal)) << "the body ended early or was refused";
        ASSERT_FALSE(refusal);
        const WholeRequest whole = take_body(parser, head->request);
        EXPECT_EQ(whole.keep_alive, c.keep_alive);
        // The chunked cases show the body without its framing: "2\r\n{}\r\n0" and so on arrive as
        // "{}".
        EXPECT_EQ(whole.request.body, head->body_follows ? "{}" : "");
        EXPECT_EQ(whole.request.path, "/x");
    }
}

TEST(CleanPackId, UnsafeIdsAreRecognised) {
    // Two dots in a row are refused anywhere, even inside "x..y", and so are both kinds of slash
    // and the empty id.
    for (const char* id : {"", "a/b", "a\\b", "..", "x..y", "../x"}) EXPECT_TRUE(is_unsafe_pack_id(id)) << id;
    // A single dot inside a name is fine, and only a leading one is refused below.
    for (const char* id : {"ocean_views", "starter-fruits", "a.b"}) EXPECT_FALSE(is_unsafe_pack_id(id)) << id;
    // Names that would hide a folder, cut a path, break a line or turn the text around.
    const std::vector<std::string> refused = {
        ".",
        ".hidden",
        std::string("x\0y", 3),
        "a\nb",
        "a\x7f",
        "a\xc2\x85"
        "b",
        "a\xe2\x80\xa8"
        "b",
        "\xe2\x80\xae"
        "gnp.evil",
        "a\xe2\x81\xa6"
        "b",
        "a\xe2\x80\x8f"
        "b",
        "a\xd8\x9c"
        "b",
        std::string(101, 'a'),
        "a\xff",
        "a\xc3",
    };
    // The list above holds a NUL, given with its length so that the string does not end there,
    // line breaks in ASCII and beyond it (U+0085, U+2028), four marks that steer text direction,
    // and bytes that are not UTF-8. The name of 101 letters is one past the longest allowed.
    for (const auto& id : refused) EXPECT_TRUE(is_unsafe_pack_id(id)) << "[" << id << "]";
    // These sit just on the allowed side: exactly 100 letters, a dot at the end instead of the
    // start, letters of a right-to-left script, and an emoji of four bytes.
    const std::vector<std::string> taken = {
        std::string(100, 'a'),
        "trailing.",
        "a\xe2\x80\x8b"
        "b",  // a zero-width space reorders nothing
        "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",
        "\xf0\x9f\x8c\x8a_waves",
    };
    for (const auto& id : taken) EXPECT_FALSE(is_unsafe_pack_id(id)) << "[" << id << "]";
}

TEST(Age, CountsFullYears) {
    struct Case {
        CivilDate birth, today;
        int age;
    };
    // The month decides before the day: on 31 May a birthday of 15 June has not come, although 31
    // is more than 15. From 31 December 2000 to 1 January 2019 the years differ by 19, but the
    // birthday is still ahead, so the age is 18.
    const std::vector<Case> cases = {
        {{2000, 6, 15}, {2018, 6, 15}, 18},
        {{2000, 6, 15}, {2018, 6, 14}, 17},
        {{2000, 6, 15}, {2018, 5, 31}, 17},
        {{2000, 6, 15}, {2018, 7, 1}, 18},
        {{2000, 12, 31}, {2019, 1, 1}, 18},
        {{2008, 2, 29}, {2026, 2, 28}, 17},  // a leap-day birthday comes on 1 March in common years
        {{2008, 2, 29}, {2026, 3, 1}, 18},
        {{2008, 2, 29}, {2028, 2, 29}, 20},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(age_in_years(c.birth, c.today), c.age)
            << c.birth.year << "-" << c.birth.month << "-" << c.birth.day << " on " << c.today.year << "-"
            << c.today.month << "-" << c.today.day;
    }
}

// The year 2000 has a 29 February because it divides by 400, while 1900 divides only by 100 and
// has none.
TEST(Dates, OnlyRealCalendarDaysParse) {
    for (const char* good : {"2000-02-29", "1999-12-31", "2024-01-01"}) EXPECT_TRUE(parse_date(good)) << good;
    // The form is as strict as the calendar: two digits for month and day, both dashes, and
    // nothing after the day, not even a space.
    for (const char* bad : {"1900-02-29", "2001-02-29", "2000-04-31", "2000-13-01", "2000-00-10", "2000-1-01",
                            "20000101", "2000-01-01 ", "abcd-ef-gh", ""}) {
        EXPECT_FALSE(parse_date(bad)) << bad;
    }
}

TEST(Utf8, CountsCodePointsAndRejectsBadBytes) {
    // The length counts characters, not bytes: the three accented letters take 6 bytes and the
    // bread emoji takes 4, yet each character counts once.
    EXPECT_EQ(utf8_length("abc"), 3u);
    EXPECT_EQ(utf8_length("ééé"), 3u);
    EXPECT_EQ(utf8_length("🍞x"), 2u);
    // The bad texts are a byte that UTF-8 never uses, a character cut after its first byte, a
    // slash spelled in two bytes where one is due, half of a surrogate pair, and a three-byte
    // character missing its last byte. Each gives no length at all instead of a count of the good
    // part.
    for (const std::string& bad : {std::string("\xff"), std::string("\xc3"), std::string("\xc0\xaf"),
                                   std::string("\xed\xa0\x80"), std::string("a\xe2\x82")}) {
        EXPECT_FALSE(utf8_length(bad)) << "bytes of length " << bad.size();
    }
}

TEST(Email, PlainShapeCheck) {
    for (const char* good : {"a@b.co", "ann.lee-smith@example.com", "x+y@sub.example.org"}) {
        EXPECT_TRUE(is_plausible_email(good)) << good;
    }
    // The domain needs a dot with something on both sides of it, so "a@b", "a@.com", "a@b." and
    // "a@b..com" all fail. Blanks, tabs and a second @ are refused as well.
    for (const char* bad : {"", "plain", "@example.com", "a@", "a@b", "a@.com", "a@b.", "a@b..com", "a b@c.de",
                            "a@b@c.de", "tab\t@c.de"}) {
        EXPECT_FALSE(is_plausible_email(bad)) << bad;
    }
    // The name is the part before the @, with dots and dashes turned into underscores. A text
    // without an @ is used whole.
    EXPECT_EQ(username_from_email("ann.lee-smith@example.com"), "ann_lee_smith");
    EXPECT_EQ(username_from_email("no-at.sign"), "no_at_sign");
}

// Spellings people take for one address find one account; letters that only
// look alike to a compatibility mapping stay apart.
TEST(EmailKey, FoldsCaseAndCompositionButNotCompatibilityForms) {
    for (const auto& pair : qbtest::email_spellings()) {
        // Equality of the keys is compared with the expected flag, so the test fails both when two
        // spellings of one address are kept apart and when two different addresses fall together.
        EXPECT_EQ(email_key(pair.first) == email_key(pair.second), pair.same) << pair.first << " / " << pair.second;
    }
    // The key is its own key.
    for (const auto& pair : qbtest::email_spellings()) {
        const std::string key = email_key(pair.first);
        // Were this not so, a key passed through the function a second time would no longer match
        // the one made first.
        EXPECT_EQ(email_key(key), key) << pair.first;
        EXPECT_TRUE(utf8_length(key).has_value()) << pair.first;
    }
    EXPECT_EQ(email_key("ANN@EXAMPLE.COM"), "ann@example.com");
    EXPECT_EQ(email_key("STRASSE@example.com"), "strasse@example.com");
    const std::string not_utf8 = "a\xff@example.com";
    EXPECT_EQ(email_key(not_utf8), not_utf8) << "bytes that are not UTF-8 are their own key";
}

// The text of the save member as the client sent it, found where the parser
// finds the member.
TEST(MemberText, GivesTheLastTopLevelMemberAsWritten) {
    struct Case {
        std::string body;
        std::optional<std::string> save;
    };
    const std::vector<Case> cases = {
        {R"({"app_slug":"nookery","save":{"a":1e5,"b":18446744073709551616}})",
         R"({"a":1e5,"b":18446744073709551616})"},
        {R"({"save":{"x":1},"app_slug":"n","save":{"y":[2, 3]}})", R"({"y":[2, 3]})"},
        {"{ \"save\" :\t{ \"a\" : \"}\\\"{\" , \"b\":[ {}, [] ] }\r\n}", R"({ "a" : "}\"{" , "b":[ {}, [] ] })"},
        {R"({"s\u0061ve":{"k":"escaped key"}})", R"({"k":"escaped key"})"},
        {R"({"nested":{"save":{"no":1}},"save":{"yes":1}})", R"({"yes":1})"},
        {R"({"nested":{"save":{"no":1}}})", std::nullopt},
        {R"({"save\\":{"other":1}})", std::nullopt},
        {R"({"save":"text","z":null})", R"("text")"},
        {R"({"save":-0.5e-3})", "-0.5e-3"},
        {R"({"save":true})", "true"},
        {R"({})", std::nullopt},
        {R"([{"save":{}}])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto found = member_text(c.body, "save");
        // This assertion is fatal because the lines below read both values, which is allowed only
        // when they are there.
        ASSERT_EQ(found.has_value(), c.save.has_value());
        if (!found) continue;
        EXPECT_EQ(std::string(*found), *c.save);
        // The very member the parser keeps.
        bool too_deep = false;
        const auto parsed = parse_bounded_json(c.body, too_deep);
        // The text found is parsed on its own and compared with the member from the whole
        // document, so both must pick the same one of two duplicates. Reading parsed["save"] is
        // sound only because the member is known to exist by now.
        EXPECT_EQ(nlohmann::ordered_json::parse(*found), parsed["save"]);
    }
}

// A path goes into the log almost as it came. A run of 64 letters, which could be a token, becomes
// three stars, and the parts around it stay readable.
TEST(LogSafePath, HidesTokenLikeRunsAndControlCharacters) {
    const std::string token(64, 'a');
    EXPECT_EQ(log_safe_path("/auth/login"), "/auth/login");
    EXPECT_EQ(log_safe_path("/download/pack"), "/download/pack");
    EXPECT_EQ(log_safe_path("/x/" + token + "/y"), "/x/***/y");
    // A raw line break would let a path write a line of its own into the log, so it becomes a
    // question mark.
    EXPECT_EQ(log_safe_path("/a\nfake 200 line"), "/a?fake 200 line");
    // The result has at most 160 characters, however long the request's path is.
    EXPECT_LE(log_safe_path(std::string(1000, '/')).size(), 160u);
}

TEST(Options, DefaultsAndForms) {
    // An empty command line is valid and leaves every field at its default.
    const auto defaults = parse_options({});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->http.port, 8787);
    EXPECT_EQ(defaults.options->http.bind, "127.0.0.1");
    EXPECT_EQ(defaults.options->data_dir, "./quillbay-data");
    EXPECT_EQ(defaults.options->service.base, "/quillbay/api/v1");
    EXPECT_TRUE(defaults.options->packs_dir.empty());
    EXPECT_FALSE(defaults.options->service.query_routes_only);

    // Values are taken both after "=" and as the next argument, mixed freely. The slash at the end
    // of the base is dropped, so that a route can be added to it without doubling the slash.
    const auto set = parse_options({"--port=9000", "--bind", "::1", "--base", "/x/y/", "--query-routes-only",
                                    "--tls-cert", "c.pem", "--tls-key=k.pem", "--packs", "p", "--data", "d"});
    ASSERT_TRUE(set.options) << set.error;
    EXPECT_EQ(set.options->http.port, 9000);
    EXPECT_EQ(set.options->http.bind, "::1");
    EXPECT_EQ(set.options->service.base, "/x/y");
    EXPECT_TRUE(set.options->service.query_routes_only);
    EXPECT_EQ(set.options->http.tls_cert, "c.pem");
    EXPECT_EQ(set.options->http.tls_key, "k.pem");
    EXPECT_EQ(set.options->packs_dir, "p");
    EXPECT_EQ(set.options->data_dir, "d");

    // A base of "/" becomes the empty string by the same rule, and the routes then start at the
    // root.
    const auto root = parse_options({"--base", "/"});
    ASSERT_TRUE(root.options);
    EXPECT_EQ(root.options->service.base, "");

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--base", "/a b"},
                                                                                     {"--base", "/a//b"},
                                                                                     {"--base", "/a?b"},
                                                                                     {"--port", "-1"},
                                                                                     {"--port", "1x"},
                                                                                     {"--data", ""},
                                                                                     {"extra"}}) {
        // The last case has a single argument, so the second is printed only when it exists.
        EXPECT_FALSE(parse_options(bad).options) << bad[0] << " " << (bad.size() > 1 ? bad[1] : "");
    }
}

// Each option's value lands in the field of the config that uses it, in that field's unit.
TEST(Options, EachValueReachesItsConfig) {
    using std::chrono::milliseconds;
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const Options&)> holds;
    };
    // The values differ from the defaults and mostly from one another: the timeouts are 75 and 76
    // and the connection limits 77 and 78, so a value landing in its neighbour's field fails. The
    // budget is given in MiB and kept in bytes: 3 becomes 3145728. A repeated --trusted-proxy adds
    // to the list and keeps the order.
    const std::vector<Case> cases = {
        {{"--port", "0"}, [](const Options& o) { return o.http.port == 0; }},
        {{"--bind=10.1.2.3"}, [](const Options& o) { return o.http.bind == "10.1.2.3"; }},
        {{"--data", "/srv/q"}, [](const Options& o) { return o.data_dir == "/srv/q"; }},
        {{"--database", "postgres://q@db/q"}, [](const Options& o) { return o.database == "postgres://q@db/q"; }},
        {{"--packs", "packs"}, [](const Options& o) { return o.packs_dir == "packs"; }},
        {{"--tls-cert", "c", "--tls-key", "k"},
         [](const Options& o) { return o.http.tls_cert == "c" && o.http.tls_key == "k"; }},
        {{"--base", "/api/"}, [](const Options& o) { return o.service.base == "/api"; }},
        {{"--query-routes-only"}, [](const Options& o) { return o.service.query_routes_only; }},
        {{"--session-ttl", "60"}, [](const Options& o) { return o.service.session_ttl_seconds == 60; }},
        {{"--trusted-proxy", "10.0.0.1", "--trusted-proxy=::1"},
         [](const Options& o) {
             return o.http.trusted_proxies == std::vector<std::string>{"10.0.0.1", "::1"};
         }},
        {{"--read-timeout-ms", "75"}, [](const Options& o) { return o.http.read_timeout == milliseconds(75); }},
        {{"--idle-timeout-ms", "76"}, [](const Options& o) { return o.http.idle_timeout == milliseconds(76); }},
        {{"--max-connections", "77"}, [](const Options& o) { return o.http.max_connections == 77; }},
        {{"--max-connections-per-address", "78"},
         [](const Options& o) { return o.http.max_connections_per_address == 78; }},
        {{"--threads", "9"}, [](const Options& o) { return o.http.threads == 9; }},
        {{"--hash-threads", "3"}, [](const Options& o) { return o.service.hash_threads == 3; }},
        {{"--hash-queue", "0"}, [](const Options& o) { return o.service.hash_queue == 0; }},
        {{"--signin-limit", "5"}, [](const Options& o) { return o.service.signins_per_address_per_minute == 5; }},
        {{"--body-budget-mib", "3"}, [](const Options& o) { return o.http.body_budget == 3ULL * 1024 * 1024; }},
        {{"--help"}, [](const Options& o) { return o.help; }},
        {{"-h"}, [](const Options& o) { return o.help; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const auto parsed = parse_options(c.args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_TRUE(c.holds(*parsed.options));
        // The same predicate must fail on the defaults. A new case therefore needs a value other
        // than the default, or it would pass even if the option did nothing.
        EXPECT_FALSE(c.holds(*parse_options({}).options)) << "the default already holds: the case shows nothing";
    }
}

// The texts a wrong command line is told, each naming the option and what it takes.
TEST(Options, RefusalsSayWhatTheOptionNeeds) {
    // Many numbers lie one step outside a range, which pins the bound: 49 under 50, 257 over 256,
    // and 315360001 over ten years of 365 days (3650 × 86400 = 315360000). With two faults the
    // first from the left is reported, and --help does not stop the rest from being checked.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--bogus"}, "unknown option: --bogus"},
        {{"--bogus=1"}, "unknown option: --bogus=1"},
        {{"extra"}, "unknown option: extra"},
        {{"-h=1"}, "unknown option: -h=1"},
        {{"--Port", "1"}, "unknown option: --Port"},
        {{"--help=1"}, "--help takes no value"},
        {{"--query-routes-only="}, "--query-routes-only takes no value"},
        {{"--port"}, "--port needs a number from 0 to 65535"},
        {{"--port", "70000"}, "--port needs a number from 0 to 65535"},
        {{"--port", "0x10"}, "--port needs a number from 0 to 65535"},
        {{"--port", "+1"}, "--port needs a number from 0 to 65535"},
        {{"--bind"}, "--bind needs a value"},
        {{"--data="}, "--data needs a value"},
        {{"--packs", ""}, "--packs needs a value"},
        {{"--tls-cert"}, "--tls-cert needs a value"},
        {{"--tls-key="}, "--tls-key needs a value"},
        {{"--tls-cert", "c"}, "--tls-cert and --tls-key go together"},
        {{"--tls-key", "k"}, "--tls-cert and --tls-key go together"},
        {{"--base"}, "--base needs a value"},
        {{"--base", "no-slash"}, "--base needs a path such as /quillbay/api/v1"},
        {{"--database"}, "--database needs a postgresql:// URI"},
        {{"--database=mysql://x"}, "--database needs a postgresql:// URI"},
        {{"--session-ttl", "0"}, "--session-ttl needs a number of seconds from 1 to ten years"},
        {{"--session-ttl", "315360001"}, "--session-ttl needs a number of seconds from 1 to ten years"},
        {{"--trusted-proxy"}, "--trusted-proxy needs an address"},
        {{"--trusted-proxy="}, "--trusted-proxy needs an address"},
        {{"--read-timeout-ms", "49"}, "--read-timeout-ms needs a number from 50 to 3600000"},
        {{"--idle-timeout-ms", "3600001"}, "--idle-timeout-ms needs a number from 50 to 3600000"},
        {{"--max-connections", "0"}, "--max-connections needs a number from 1 to 1000000"},
        {{"--max-connections-per-address", "1000001"},
         "--max-connections-per-address needs a number from 1 to 1000000"},
        {{"--threads", "257"}, "--threads needs a number from 1 to 256"},
        {{"--hash-threads", "0"}, "--hash-threads needs a number from 1 to 256"},
        {{"--hash-queue", "-1"}, "--hash-queue needs a number from 0 to 100000"},
        {{"--signin-limit", "1.5"}, "--signin-limit needs a number from 1 to 1000000"},
        {{"--body-budget-mib", "1048577"}, "--body-budget-mib needs a number from 1 to 1048576"},
        {{"--port", "1", "--bogus"}, "unknown option: --bogus"},
        {{"--bogus", "--port", "x"}, "unknown option: --bogus"},
        {{"--help", "--threads", "0"}, "--threads needs a number from 1 to 256"},
    };
    for (const auto& [args, error] : cases) {
        // Each argument is put in brackets, so that an empty one can still be seen in the message.
        std::string line;
        for (const auto& arg : args) line += "[" + arg + "]";
        const auto parsed = parse_options(args);
        EXPECT_FALSE(parsed.options) << line;
        EXPECT_EQ(parsed.error, error) << line;
    }
}

// --help as the manual page and the packaged options file list it.
TEST(Options, HelpListsEveryOptionInItsPlace) {
    // The whole text is compared, character by character, so adding an option or changing a
    // default in the help means changing it here too. The last lines are split across two literals
    // only to keep the source narrow; the output has no break there.
    EXPECT_EQ(usage_text(),
              "usage: quillbay-server [options]\n"
              "  --port N             port to listen on (default 8787; 0 picks a free one)\n"
              "  --bind ADDR          address to listen on (default 127.0.0.1)\n"
              "  --data DIR           database and state (default ./quillbay-data)\n"
              "  --database URI       keep accounts, sessions and saves in PostgreSQL (postgresql://...)\n"
              "                       instead of the SQLite file in the data directory\n"
              "  --packs DIR          packs directory, <DIR>/<app>/<pack>/ (default: the sample packs)\n"
              "  --tls-cert FILE      serve HTTPS with this certificate (PEM) ...\n"
              "  --tls-key FILE       ... and this private key (PEM)\n"
              "  --base PATH          path prefix of every route (default /quillbay/api/v1)\n"
              "  --query-routes-only  answer only <base>/index.php?route=...; clean URLs give 404\n"
              "  --session-ttl SECS   lifetime of a session (default 2592000, 30 days)\n"
              "  --trusted-proxy ADDR a reverse proxy whose X-Forwarded-For names the client (repeatable)\n"
              "  --read-timeout-ms N  time to send one whole request (default 10000)\n"
              "  --idle-timeout-ms N  time a kept-alive connection may wait for its next request (default 5000)\n"
              "  --max-connections N  open connections in all (default 8192) ...\n"
              "  --max-connections-per-address N  ... and from one address (default 64)\n"
              "  --threads N          threads answering requests (default 4)\n"
              "  --hash-threads N     threads hashing passwords (default 2) ...\n"
              "  --hash-queue N       ... and sign-ins that may wait for one (default 32; more get 503)\n"
              "  --signin-limit N     sign-in and registration attempts per address per minute (default 30)\n"
              "  --body-budget-mib N  memory that request bodies in flight may hold, at eight times their\n"
              "                       size (default 256); beyond it a body waits, then answers 503\n"
              "  --help               show this text\n"
              "\n"
              "usage: quillbay-server saves list --email ADDR [--app SLUG] [--data DIR | --database URI]\n"
              "       quillbay-server saves restore --email ADDR --version N [--app SLUG] [--data DIR | --database "
              "URI]\n"
              "  the last saves kept of an account and game, and one of them made the latest again\n");
}

// The test framework builds a new fixture for every test, so each starts with its own folder and
// sees only the packs it added itself.
class PackLibraryTest : public ::testing::Test {
protected:
    // The path is app, pack and file, counted from the packs folder. The default bytes suit tests
    // that care only about which files exist.
    void add(const std::string& relative, const std::string& bytes = "<svg/>") {
        qbtest::write_file(dir_.path() / "packs" / relative, bytes);
    }
    // The cache lies beside the packs folder, not in it, so it can never be listed as an app.
    PackLibrary library() const { return PackLibrary(dir_.path() / "packs", dir_.path() / "cache"); }

    qbtest::TempDir dir_;
};

TEST_F(PackLibraryTest, ListsPicturesOnlyAndSkipsHiddenAndLinkedFiles) {
    // The files are added out of order, and with an extension in capitals, to show that the list
    // comes back sorted and that case does not matter in an extension.
    add("game/p/b.PNG");
    add("game/p/a.svg");
    add("game/p/deep/er/c.webp");
    add("game/p/readme.txt");
    add("game/p/.secret.png");
    add("game/p/.git/x.png");
    add("outside/evil.png");
    // The links point at a real picture that would be listed if it were followed, one directly and
    // one through a folder, so their absence below is due to their being links.
    std::filesystem::create_symlink(dir_.path() / "packs" / "outside" / "evil.png",
                                    dir_.path() / "packs" / "game" / "p" / "linked.png");
    std::filesystem::create_directory_symlink(dir_.path() / "packs" / "outside",
                                              dir_.path() / "packs" / "game" / "p" / "linked_dir");
    const auto packs = library().list("game");
    ASSERT_EQ(packs.size(), 1u);
    // Names are relative to the pack and keep their subfolders. The text file, the hidden file and
    // the picture in the hidden folder are gone along with both links.
    EXPECT_EQ(packs[0].pictures, (std::vector<std::string>{"a.svg", "b.PNG", "deep/er/c.webp"}));
}

TEST_F(PackLibraryTest, CollidingIdsKeepTheFirstFolder) {
    add("game/Ocean Views/a.svg");
    add("game/ocean_views/b.svg");
    add("game/other/c.svg");
    const auto packs = library().list("game");
    // Both "Ocean Views" and "ocean_views" clean to the same id, so three folders make two packs.
    // The one that stays is reported under its real folder name, not the cleaned one.
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].slug, "Ocean Views");
    EXPECT_EQ(packs[1].slug, "other");
}

TEST_F(PackLibraryTest, FindsBySlugOrCleanedIdAcrossApps) {
    add("alpha/Ocean Views/a.svg");
    add("beta/Ocean Views/b.svg");
    add("beta/only_beta/c.svg");
    const auto lib = library();
    // An empty app searches all of them, and alpha answers before beta. The assertion comes first
    // because the next line reads through the result.
    ASSERT_TRUE(lib.find("", "ocean_views"));
    EXPECT_EQ(lib.find("", "ocean_views")->app, "alpha");
    EXPECT_EQ(lib.find("beta", "Ocean Views")->app, "beta");
    EXPECT_TRUE(lib.find("", "only_beta"));
    // Once an app is named the search stays inside it, even though another app has the pack.
    EXPECT_FALSE(lib.find("alpha", "only_beta"));
    // The cleaned id is matched as sent, not cleaned again.
    EXPECT_FALSE(lib.find("", "OCEAN VIEWS"));
    // Both paths lead to a folder that exists on disk, so finding nothing shows that neither the
    // app nor the pack name may climb out of its place.
    EXPECT_FALSE(lib.find("../packs/alpha", "Ocean Views"));
    EXPECT_FALSE(lib.find("", "../alpha/Ocean Views"));
}

TEST_F(PackLibraryTest, AgeLimitAndTitleComeFromPackJson) {
    add("game/adult/a.svg");
    add("game/adult/pack.json", R"({"title":"  Grown Ups ","min_age":18})");
    add("game/zero/a.svg");
    add("game/zero/pack.json", R"({"min_age":0})");
    add("game/too_old/a.svg");
    add("game/too_old/pack.json", R"({"min_age":500})");
    add("game/not_object/a.svg");
    add("game/not_object/pack.json", R"([1])");
    const auto packs = library().list("game");
    // Four folders were added and two are listed. An age of 500 and a pack.json that is not an
    // object each leave the pack out altogether, instead of showing it without an age limit.
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].slug, "adult");
    EXPECT_EQ(packs[0].title, "Grown Ups");
    EXPECT_EQ(packs[0].min_age, 18);
    EXPECT_EQ(packs[1].slug, "zero");
    // Without a title in pack.json the folder's name is used.
    EXPECT_EQ(packs[1].title, "zero");
    // A min_age of 0 is accepted and means no limit, so the field is empty instead of holding 0.
    EXPECT_FALSE(packs[1].min_age);
}

}  // namespace
}  // namespace quillbay
