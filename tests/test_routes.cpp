// The client's table of routes, and how a finished request is told apart: a good answer, the
// route switch, the sign-out, or a failure with its status line and message, byte for byte.
#include <gtest/gtest.h>

#include "service/Routes.h"
#include "tests/TestSupport.h"

namespace nookery {
namespace {

using Kind = QbReply::Kind;
using E = QNetworkReply::NetworkError;

// The classify tests hand this to qb_classify as plain text. The transport rows expect it at the
// end of the status line and missing from the shorter message, so both wordings are pinned by one
// constant.
const QString URL = QStringLiteral("https://qb.example/quillbay/api/v1/health");

// Gives the reply's kind as a word in the failure text of check(), where the scoped enum has no
// printable form of its own. The switch has no default, so a compiler can warn when a new kind is
// left out; the final return covers a value outside the enumerators.
const char* kind_name(Kind kind) {
    switch (kind) {
        case Kind::Answer:
            return "answer";
        case Kind::Retry:
            return "retry";
        case Kind::SignOut:
            return "sign-out";
        case Kind::Failure:
            return "failure";
    }
    return "?";
}

// Checks the table from both sides: each expected row is looked up by name and compared field by
// field, then the whole table is walked and its names compared in order. A route that is added,
// dropped or moved therefore fails here until the cases are changed to match.
TEST(RouteTable, EveryPendingNameHasItsRowInTheServicesOrder) {
    struct Case {
        const char* pending;
        HttpMethod method;
        // Raw UTF-8 given to qb_route_target as the value of the route's query parameter; empty
        // for the routes whose target has no query.
        const char* query_value;
        const char* target;
        QbAnswerForm answer;
        qint64 body_limit;
        QbWhenBusy when_busy;
    } cases[] = {
        {"health", HttpMethod::GET, "", "/health", QbAnswerForm::Json, QB_MAX_JSON_BODY, QbWhenBusy::Skip},
        {"login", HttpMethod::POST, "", "/auth/login", QbAnswerForm::Json, QB_MAX_JSON_BODY, QbWhenBusy::Refuse},
        {"register", HttpMethod::POST, "", "/auth/register", QbAnswerForm::Json, QB_MAX_JSON_BODY, QbWhenBusy::Refuse},
        {"logout", HttpMethod::POST, "", "/auth/logout", QbAnswerForm::Json, QB_MAX_JSON_BODY, QbWhenBusy::Refuse},
        {"save_get", HttpMethod::GET, "nookery", "/save?app_slug=nookery", QbAnswerForm::Json, QB_MAX_JSON_BODY,
         QbWhenBusy::Refuse},
        {"save_post", HttpMethod::POST, "", "/save", QbAnswerForm::Json, QB_MAX_JSON_BODY, QbWhenBusy::Skip},
        {"packs", HttpMethod::GET, "nookery", "/packs?app=nookery", QbAnswerForm::Json, QB_MAX_JSON_BODY,
         QbWhenBusy::Refuse},
        {"download_pack", HttpMethod::GET, "ocean views/\xC3\xA4", "/download/pack?slug=ocean%20views%2F%C3%A4",
         QbAnswerForm::Archive, QB_MAX_PACK_BODY, QbWhenBusy::Queue},
    };
    // Filled from the cases as they run, so the expected order is the order in which they are
    // written and needs no second list.
    QStringList expected_order;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pending);
        expected_order.append(c.pending);
        const QbRoute* route = qb_route(c.pending);
        // Must be an ASSERT, because the lines below dereference the pointer and a missing route
        // has to end the test here.
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(QString(route->pending), c.pending);
        EXPECT_EQ(route->method, c.method);
        // The value is percent-encoded as UTF-8, and a slash is encoded too, so it can't be read
        // as a path separator. In the download row the space becomes %20, the slash %2F, and the
        // two bytes C3 A4 of one letter become %C3%A4.
        EXPECT_EQ(qb_route_target(*route, QString::fromUtf8(c.query_value)), c.target);
        EXPECT_EQ(route->answer, c.answer);
        EXPECT_EQ(route->body_limit, c.body_limit);
        EXPECT_EQ(route->when_busy, c.when_busy);
        // Only the presence of a handler is checked; a route wired to the wrong one would still
        // pass.
        EXPECT_NE(route->handle, nullptr);
    }
    // Lookup by name can't notice an extra row, a duplicate or a swap. Comparing the full list of
    // names does.
    QStringList order;
    for (const QbRoute& route : qb_routes()) order.append(route.pending);
    EXPECT_EQ(order, expected_order);
}

// A lookup must not trim, fold case or accept a prefix: "save" begins both save_get and save_post,
// yet finds nothing. An unknown or empty name gives a null pointer, which callers have to test
// for.
TEST(RouteTable, NamesMatchWhole) {
    for (const char* name : {"", "Health", "health ", "download", "save", "unknown"})
        EXPECT_EQ(qb_route(name), nullptr) << name;
}

// Qt's error alone doesn't decide the outcome. OperationCanceledError stands for both the deadline
// and the body bound, and only the two flags tell them apart. An error status such as 404 counts
// as Success with code 0 once a status has arrived, leaving the status to qb_classify. A status
// alone isn't enough, though: the redirect errors have one and still end as Other.
TEST(ReplyOutcome, CutOffsRedirectsAndAnswers) {
    struct Case {
        const char* name;
        E error;
        bool has_status;
        bool timed_out;
        bool too_large;
        QbOutcome::Kind kind;
        // Zero for Success, otherwise the number of Qt's error unchanged.
        int code;
    } cases[] = {
        {"answer", E::NoError, true, false, false, QbOutcome::Success, 0},
        {"error status", E::ContentNotFoundError, true, false, false, QbOutcome::Success, 0},
        {"our deadline", E::OperationCanceledError, false, true, false, QbOutcome::TimedOut,
         int(E::OperationCanceledError)},
        {"deadline after the status", E::OperationCanceledError, true, true, false, QbOutcome::TimedOut,
         int(E::OperationCanceledError)},
        {"over the body bound", E::OperationCanceledError, true, false, true, QbOutcome::Other,
         int(E::OperationCanceledError)},
        {"redirect elsewhere", E::InsecureRedirectError, true, false, false, QbOutcome::Other,
         int(E::InsecureRedirectError)},
        {"redirect loop", E::TooManyRedirectsError, true, false, false, QbOutcome::Other,
         int(E::TooManyRedirectsError)},
        {"refused", E::ConnectionRefusedError, false, false, false, QbOutcome::CannotConnect,
         int(E::ConnectionRefusedError)},
        {"closed", E::RemoteHostClosedError, false, false, false, QbOutcome::NoResponse, int(E::RemoteHostClosedError)},
    };
    for (const Case& c : cases) {
        const QbOutcome outcome = qb_finished_outcome(c.error, c.has_status, c.timed_out, c.too_large);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.code, c.code) << c.name;
    }
}

// One call of qb_classify and what it must return: form to body are the arguments, the fields from
// kind onward are the expectations. Rows are filled by position, so a new field belongs at the end
// with a default, as excerpt has, or the existing rows shift.
struct ClassifyCase {
    const char* name;
    QbAnswerForm form;
    bool query_mode;
    QbOutcome outcome;
    // The HTTP status, separate from the code inside outcome; the rows use 0 where no status
    // arrived.
    int code;
    QByteArray body;
    Kind kind;
    QString status;  // Failure and SignOut: the status line; Retry: the reason
    // Filled for Failure only; the rows for the other kinds expect it empty.
    QString message;
    // In these tests 2.0 goes with transport errors, unusable bodies and failed downloads, 2.3
    // with failures and sign-outs read from a JSON object, and 0 with Answer and Retry.
    double seconds;
    // Compared only when a row sets it. Masking doesn't depend on the body being whole:
    // {"token":"abc", followed by a line break gives {"token":"***", with the break gone.
    std::optional<QString> excerpt = std::nullopt;
};

// Runs one row. A failed ASSERT returns from this function only, so the calling loop goes on with
// the next row, and the trace names the row that failed.
void check(const ClassifyCase& c) {
    SCOPED_TRACE(c.name);
    const QbReply reply = qb_classify(c.form, c.query_mode, URL, c.outcome, c.code, c.body);
    ASSERT_EQ(reply.kind, c.kind) << kind_name(reply.kind) << " " << reply.status.toStdString()
                                  << reply.reason.toStdString();
    // A Retry carries its text in reason, the other kinds in status. For an Answer the expected
    // status is empty.
    EXPECT_EQ(reply.kind == Kind::Retry ? reply.reason : reply.status, c.status);
    EXPECT_EQ(reply.message, c.message);
    EXPECT_DOUBLE_EQ(reply.seconds, c.seconds);
    if (c.excerpt) EXPECT_EQ(reply.excerpt, *c.excerpt);
    // The payload is checked for answers only, and just one of the two holders may be filled,
    // depending on the form.
    if (reply.kind != Kind::Answer) return;
    if (c.form == QbAnswerForm::Archive) {
        EXPECT_EQ(reply.archive, c.body);
        EXPECT_TRUE(reply.object.is_null());
    } else {
        // Compared as parsed values, so whitespace around the object in the body makes no
        // difference. parse() throws on bad input, so a JSON row that expects Answer needs a valid
        // body.
        EXPECT_EQ(reply.object, nlohmann::json::parse(c.body.toStdString()));
        EXPECT_TRUE(reply.archive.isEmpty());
    }
}

constexpr QbAnswerForm J = QbAnswerForm::Json;
constexpr QbAnswerForm A = QbAnswerForm::Archive;
constexpr bool CLEAN = false;
constexpr bool QUERY = true;
// The default outcome lets a row get past the transport stage, so that its status and body decide
// the result.
const QbOutcome OK{};

// A failed transport is reported before status, body or form are looked at: the timed-out archive
// has status 200 and some bytes, and is still a Failure. The outcome's code shows in the text only
// for Other, as in "Network error 99"; the kinds with their own wording leave it out.
TEST(ReplyClassify, TransportFailuresComeFirst) {
    // Built by qb_finished_outcome instead of by hand, so this row also ties the two functions
    // together: a reply cut off at its bound must come out as a network error carrying Qt's
    // number.
    const QbOutcome too_large = qb_finished_outcome(E::OperationCanceledError, true, false, true);
    const ClassifyCase cases[] = {
        {"cannot connect",
         J,
         CLEAN,
         {QbOutcome::CannotConnect, 1},
         0,
         "",
         Kind::Failure,
         "Cannot connect to server. URL: " + URL,
         "Cannot connect to server",
         2.0},
        {"DNS",
         J,
         CLEAN,
         {QbOutcome::DnsFailed, 3},
         0,
         "",
         Kind::Failure,
         "DNS lookup failed. URL: " + URL,
         "DNS lookup failed",
         2.0},
        {"connection",
         J,
         QUERY,
         {QbOutcome::ConnectionError, 7},
         0,
         "",
         Kind::Failure,
         "Connection error. URL: " + URL,
         "Connection error",
         2.0},
        {"TLS",
         J,
         CLEAN,
         {QbOutcome::TlsFailed, 6},
         0,
         "",
         Kind::Failure,
         "SSL/TLS handshake failed. URL: " + URL,
         "SSL/TLS handshake failed",
         2.0},
        {"no response",
         J,
         CLEAN,
         {QbOutcome::NoResponse, 2},
         0,
         "",
         Kind::Failure,
         "No response from server. URL: " + URL,
         "No response from server",
         2.0},
        {"timed out",
         A,
         CLEAN,
         {QbOutcome::TimedOut, 5},
         200,
         "PK\x03\x04",
         Kind::Failure,
         "Request timed out. URL: " + URL,
         "Request timed out",
         2.0},
        {"other",
         J,
         CLEAN,
         {QbOutcome::Other, 99},
         0,
         "",
         Kind::Failure,
         "Network error 99. URL: " + URL,
         "Network error 99",
         2.0},
        // Cut off at its bound, with a status and a 404 that would otherwise switch the mode.
        {"oversized", J, CLEAN, too_large, 404, "{\"ok\":", Kind::Failure,
         QStringLiteral("Network error %1. URL: ").arg(int(E::OperationCanceledError)) + URL,
         QStringLiteral("Network error %1").arg(int(E::OperationCanceledError)), 2.0},
        // The excerpt is made for every reply, tokens masked.
        {"partial body",
         J,
         QUERY,
         {QbOutcome::NoResponse, 2},
         200,
         "{\"token\":\"abc\",\r\n",
         Kind::Failure,
         "No response from server. URL: " + URL,
         "No response from server",
         2.0,
         R"({"token":"***",)"},
    };
    for (const ClassifyCase& c : cases) check(c);
}

// 404 and 405 switch the route before form or body count, so even a 404 with a proper error
// object, or one for a download, is a Retry. For JSON the reason then depends on status and body:
// a 2xx body that doesn't open an object names the status, while a broken object or an error
// status without an object says "Server returned non-JSON". A 401 without an object therefore
// signs nobody out.
TEST(ReplyClassify, CleanUrlModeSwitchesOnMissingRoutesAndOnBodiesThatAreNoObject) {
    const ClassifyCase cases[] = {
        {"404", J, CLEAN, OK, 404, R"({"error":"no route"})", Kind::Retry, "API route returned HTTP 404", "", 0},
        {"405", J, CLEAN, OK, 405, "", Kind::Retry, "API route returned HTTP 405", "", 0},
        {"404 download", A, CLEAN, OK, 404, "", Kind::Retry, "API route returned HTTP 404", "", 0},
        {"HTML 200", J, CLEAN, OK, 200, "<html>", Kind::Retry, "API route returned HTTP 200", "", 0},
        {"empty 200", J, CLEAN, OK, 200, "", Kind::Retry, "API route returned HTTP 200", "", 0},
        {"list 200", J, CLEAN, OK, 200, "[1,2]", Kind::Retry, "API route returned HTTP 200", "", 0},
        {"blank 204", J, CLEAN, OK, 204, " \r\n ", Kind::Retry, "API route returned HTTP 204", "", 0},
        {"HTML 500", J, CLEAN, OK, 500, "<html><body>Oops</body></html>", Kind::Retry, "Server returned non-JSON", "",
         0},
        {"malformed object", J, CLEAN, OK, 200, "{\"ok\":tru", Kind::Retry, "Server returned non-JSON", "", 0},
        {"401 without JSON", J, CLEAN, OK, 401, "denied", Kind::Retry, "Server returned non-JSON", "", 0},
        {"403 list", J, CLEAN, OK, 403, "[]", Kind::Retry, "Server returned non-JSON", "", 0},
    };
    for (const ClassifyCase& c : cases) check(c);
}

// With no other route left to try, the same replies become failures. A 404 with an object reports
// its error text; a body that is no usable object gives a status line with an excerpt, in which a
// line break turns into a space.
TEST(ReplyClassify, QueryRouteModeReportsWhatCleanModeWouldRetry) {
    // What the user is shown stays the same for each unusable body; the detail goes into the
    // status line only.
    const QString bad = QStringLiteral("Bad server response. Open Account for details.");
    // Nested 100000 levels deep, so reading it with one call per level could exhaust the stack. It
    // also shows the excerpt's limit: 220 characters, then "...".
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    // FF and FE never occur in valid UTF-8, so this is not JSON although its braces and quotes
    // match. The excerpt is expected to hold whatever QString::fromUtf8 puts in their place.
    const QByteArray not_utf8 = "{\"ok\":true,\"x\":\"\xff\xfe\"}";
    const ClassifyCase cases[] = {
        {"404 object", J, QUERY, OK, 404, R"({"error":"no route"})", Kind::Failure, "HTTP 404: no route",
         "HTTP 404: no route", 2.3},
        {"404 text", J, QUERY, OK, 404, "Not here", Kind::Failure, "Bad server response: HTTP 404 — Not here", bad,
         2.0},
        {"empty 200", J, QUERY, OK, 200, "", Kind::Failure, "Bad server response: HTTP 200 — ", bad, 2.0},
        {"list 200", J, QUERY, OK, 200, "[1,2]", Kind::Failure, "Bad server response: HTTP 200 — [1,2]", bad, 2.0},
        {"HTML 500", J, QUERY, OK, 500, "<html>\nOops\n</html>", Kind::Failure,
         "Bad server response: HTTP 500 — <html> Oops </html>", bad, 2.0},
        {"401 without JSON", J, QUERY, OK, 401, "denied", Kind::Failure, "Bad server response: HTTP 401 — denied", bad,
         2.0},
        {"malformed with a token", J, QUERY, OK, 200, R"({"ok":true,"token":"abc)", Kind::Failure,
         R"(Bad server response: HTTP 200 — {"ok":true,"token":"***)", bad, 2.0},
        {"deep list", J, QUERY, OK, 200, deep, Kind::Failure,
         "Bad server response: HTTP 200 — " + QString(220, '[') + "...", bad, 2.0},
        {"not UTF-8", J, QUERY, OK, 200, not_utf8, Kind::Failure,
         "Bad server response: HTTP 200 — " + QString::fromUtf8(not_utf8), bad, 2.0},
    };
    for (const ClassifyCase& c : cases) check(c);
}

// For an archive the status alone decides: a 2xx body is passed on untouched, even when it is HTML
// or empty. Other statuses fail, and a 401 with a JSON error is no sign-out here. The body's
// excerpt goes into the status line but not into the message, and \r\n becomes two spaces, one for
// each character.
TEST(ReplyClassify, ArchivesAreNeverReadAsJson) {
    // The length is given because the bytes contain zeros; without it the array would end after
    // the first five.
    const QByteArray zip("PK\x03\x04\x14\x00\x00\x00", 8);
    const ClassifyCase cases[] = {
        {"archive", A, CLEAN, OK, 200, zip, Kind::Answer, "", "", 0},
        {"HTML 200", A, CLEAN, OK, 200, "<html>", Kind::Answer, "", "", 0},
        {"empty 204", A, QUERY, OK, 204, "", Kind::Answer, "", "", 0},
        {"404 in query mode", A, QUERY, OK, 404, "missing", Kind::Failure, "Pack download failed: HTTP 404 — missing",
         "Pack download failed: HTTP 404", 2.0},
        {"401 signs nobody out", A, CLEAN, OK, 401, R"({"error":"Expired"})", Kind::Failure,
         R"(Pack download failed: HTTP 401 — {"error":"Expired"})", "Pack download failed: HTTP 401", 2.0},
        {"HTML 500", A, CLEAN, OK, 500, "<html>\r\n</html>", Kind::Failure,
         "Pack download failed: HTTP 500 — <html>  </html>", "Pack download failed: HTTP 500", 2.0},
        {"302 kept", A, CLEAN, OK, 302, "", Kind::Failure, "Pack download failed: HTTP 302 — ",
         "Pack download failed: HTTP 302", 2.0},
    };
    for (const ClassifyCase& c : cases) check(c);
}

// Once the body is an object, a 2xx with ok as the boolean true is an Answer even beside an error,
// and so is ok false with no error key. An error key without a true ok fails even at 200, and the
// text "true" doesn't count as true. Outside 2xx, ok can't rescue the reply. Of the failing
// statuses only 401 signs out; 403 shares its fallback text but stays a Failure.
TEST(ReplyClassify, ObjectsByTheFailureRules) {
    // One character over the limit, so the expected text is 2000 characters followed by "...".
    const QString long_error(2001, 'x');
    const QByteArray long_body = R"({"error":")" + long_error.toUtf8() + R"("})";
    // An empty or null error falls back to "Server error", while an error that is itself an object
    // is shown as compact JSON. In the sign-in row only the excerpt is masked: check() compares
    // the reply's object with the full body, so the real token must still be in it.
    const ClassifyCase cases[] = {
        {"401 signs out", J, CLEAN, OK, 401, R"({"ok":false,"error":"Expired"})", Kind::SignOut, "HTTP 401: Expired",
         "", 2.3},
        {"401 without error", J, QUERY, OK, 401, "{}", Kind::SignOut, "HTTP 401: Authentication required", "", 2.3},
        {"403", J, CLEAN, OK, 403, R"({"ok":false,"error":"Not for you"})", Kind::Failure, "HTTP 403: Not for you",
         "HTTP 403: Not for you", 2.3},
        {"403 without error", J, CLEAN, OK, 403, R"({"ok":false})", Kind::Failure, "HTTP 403: Authentication required",
         "HTTP 403: Authentication required", 2.3},
        {"error without ok", J, CLEAN, OK, 200, R"({"error":"Maintenance"})", Kind::Failure, "HTTP 200: Maintenance",
         "HTTP 200: Maintenance", 2.3},
        {"ok as text", J, CLEAN, OK, 200, R"({"error":"Nope","ok":"true"})", Kind::Failure, "HTTP 200: Nope",
         "HTTP 200: Nope", 2.3},
        {"empty error", J, CLEAN, OK, 200, R"({"error":""})", Kind::Failure, "HTTP 200: Server error",
         "HTTP 200: Server error", 2.3},
        {"502 without error", J, CLEAN, OK, 502, R"({"ok":false})", Kind::Failure, "HTTP 502: Server error",
         "HTTP 502: Server error", 2.3},
        {"400 with true ok", J, CLEAN, OK, 400, R"({"ok":true})", Kind::Failure, "HTTP 400: Server error",
         "HTTP 400: Server error", 2.3},
        {"null error", J, CLEAN, OK, 500, R"({"error":null})", Kind::Failure, "HTTP 500: Server error",
         "HTTP 500: Server error", 2.3},
        {"error object", J, CLEAN, OK, 201, R"({"error":{"why":1}})", Kind::Failure, R"(HTTP 201: {"why":1})",
         R"(HTTP 201: {"why":1})", 2.3},
        {"long error", J, CLEAN, OK, 500, long_body, Kind::Failure, "HTTP 500: " + QString(2000, 'x') + "...",
         "HTTP 500: " + QString(2000, 'x') + "...", 2.3},
        {"ok false alone", J, CLEAN, OK, 200, R"({"ok":false})", Kind::Answer, "", "", 0},
        {"error with true ok", J, CLEAN, OK, 200, R"({"ok":true,"error":"ignored"})", Kind::Answer, "", "", 0},
        {"spaced object", J, CLEAN, OK, 201, " \n{\"ok\":true}\n", Kind::Answer, "", "", 0},
        {"sign-in", J, QUERY, OK, 200, R"({"ok":true,"token":"abc","user":{"email":"a@example.com"}})", Kind::Answer,
         "", "", 0, R"({"ok":true,"token":"***","user":{"email":"a@example.com"}})"},
    };
    for (const ClassifyCase& c : cases) check(c);
}

}  // namespace
}  // namespace nookery
