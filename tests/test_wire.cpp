// The pure rules of the service client: URL forms, header lines, the excerpt and its masking, the
// route-mode test, the failure rules and the transport wordings.
#include <gtest/gtest.h>
#include <QRegularExpression>

#include "service/Wire.h"
#include "tests/TestSupport.h"

namespace nookery {
namespace {

// It has no trailing slash, because each expected URL below is this text followed by a part that
// starts with a slash.
const QString BASE = QStringLiteral("https://qb.example/quillbay/api/v1");

// A route gives the same URL with or without its leading slash. In query mode the path is
// percent-encoded into the route parameter and the first question mark turns into an ampersand, so
// "/packs?app=nookery" ends as "route=%2Fpacks&app=nookery". A later question mark stays as it is,
// and a bare one at the end is dropped in query mode only.
TEST(WireUrls, BothRouteModes) {
    struct Case {
        const char* route;
        const char* clean;
        const char* query;
    } cases[] = {
        {"/health", "/health", "/index.php?route=%2Fhealth"},
        {"health", "/health", "/index.php?route=%2Fhealth"},
        {"/packs?app=nookery", "/packs?app=nookery", "/index.php?route=%2Fpacks&app=nookery"},
        {"/download/pack?slug=meadow", "/download/pack?slug=meadow", "/index.php?route=%2Fdownload%2Fpack&slug=meadow"},
        {"/save?app_slug=nookery&x=a?b", "/save?app_slug=nookery&x=a?b",
         "/index.php?route=%2Fsave&app_slug=nookery&x=a?b"},
        {"/auth/login?", "/auth/login?", "/index.php?route=%2Fauth%2Flogin"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qb_build_url(BASE, c.route, false), BASE + c.clean) << c.route;
        EXPECT_EQ(qb_build_url(BASE, c.route, true), BASE + c.query) << c.route;
    }
}

// The encoding goes byte by byte over the UTF-8 form: "ä" gives %C3%A4 and a space gives %20, not
// a plus. The slash is encoded too, which the route parameter in query mode relies on.
TEST(WireUrls, PercentEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(qb_percent_encode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(qb_percent_encode("Ocean Views/ä+%"), "Ocean%20Views%2F%C3%A4%2B%25");
    // One character that QString holds as a surrogate pair: it must come out as its four UTF-8
    // bytes, not as two halves encoded apart.
    EXPECT_EQ(qb_percent_encode(QString::fromUtf8("\xF0\x9F\x8D\x8E")), "%F0%9F%8D%8E");
}

// Whole lists are compared, so order counts as well as content. An empty token leaves the
// Authorization line out, and the flag alone decides on Content-Type.
TEST(WireHeaders, InTheirOrderWithBodyAndToken) {
    using H = HeaderList;
    EXPECT_EQ(qb_header_lines("nookery", "", false),
              (H{{"Accept", "application/json"}, {"User-Agent", "QuillbayKit/nookery"}}));
    EXPECT_EQ(qb_header_lines("nookery", "tok", true), (H{{"Accept", "application/json"},
                                                          {"User-Agent", "QuillbayKit/nookery"},
                                                          {"Content-Type", "application/json"},
                                                          {"Authorization", "Bearer tok"}}));
    EXPECT_EQ(qb_header_lines("nookery", "tok", false).last(),
              (QPair<QByteArray, QByteArray>{"Authorization", "Bearer tok"}));
}

// Spacing around the colon survives and an unclosed string is still masked, so the body can't be
// parsed and written out again. An escaped quote doesn't end the value, while in the last row the
// backslash is itself escaped and the next quote does. Numbers, null and "token" as a value stay
// untouched.
TEST(WireExcerpt, MasksEveryStringTokenAtAnyDepth) {
    struct Case {
        const char* body;
        const char* masked;
    } cases[] = {
        {R"({"token":"abc123","user":{"token" : "x\"y"}})", R"({"token":"***","user":{"token" : "***"}})"},
        {"{\"token\"\n:\t\"secret\"}", "{\"token\"\n:\t\"***\"}"},
        {R"({"token":42,"a":"token"})", R"({"token":42,"a":"token"})"},
        {R"({"token":null})", R"({"token":null})"},
        {R"({"list":[{"token":"deep"}]})", R"({"list":[{"token":"***"}]})"},
        {R"({"token":"never closed)", R"({"token":"***)"},
        {R"({"token":"a\\"})", R"({"token":"***"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(qb_mask_tokens(c.body), c.masked) << c.body;
}

// Each carriage return and line feed becomes one space and the ends are trimmed, hence two spaces
// between x and y. The default limit is 220, and the dots come on top of it: 221 characters give
// 220 plus three.
TEST(WireExcerpt, ShortensByCodePointsAfterFlatteningLines) {
    const QString exact(220, 'a');
    EXPECT_EQ(qb_shorten(exact), exact);
    EXPECT_EQ(qb_shorten(exact + 'b'), exact + "...");
    EXPECT_EQ(qb_shorten("  \r\nx\r\ny  \n"), "x  y");
    // 220 characters outside the Basic Multilingual Plane are 440 UTF-16 units: still whole.
    QString apples;
    for (int i = 0; i < 220; ++i) apples += QString::fromUtf8("\xF0\x9F\x8D\x8E");
    EXPECT_EQ(qb_shorten(apples), apples);
    // The 221st character tips it over. A cut counted in UTF-16 units would keep only 110 of them.
    const QString longer = apples + QString::fromUtf8("\xF0\x9F\x8D\x8E");
    EXPECT_EQ(qb_shorten(longer), apples + "...");
    EXPECT_EQ(qb_shorten(QStringLiteral("abcdef"), 3), "abc...");
}

// In clean mode 404 and 405 ask for a retry whatever the body, even valid JSON. A 2xx does so only
// when the body lacks the expected form, blank included, with leading spaces allowed before JSON.
// Other codes stand as real answers, and query mode has nothing left to fall back to.
TEST(WireRouteMode, RetriesOnlyInCleanMode) {
    struct Case {
        bool query_mode;
        int code;
        const char* body;
        QbAnswerForm form;
        bool retry;
    } cases[] = {
        {false, 404, R"({"ok":false})", QbAnswerForm::Json, true},
        {false, 405, "", QbAnswerForm::Json, true},
        {false, 404, "PK", QbAnswerForm::Archive, true},
        {false, 200, "<html>", QbAnswerForm::Json, true},
        {false, 200, "", QbAnswerForm::Json, true},
        {false, 204, "  ", QbAnswerForm::Json, true},
        {false, 200, "  {\"ok\":true}", QbAnswerForm::Json, false},
        {false, 200, "PK\x03\x04", QbAnswerForm::Archive, false},
        {false, 500, "<html>", QbAnswerForm::Json, false},
        {false, 401, "nope", QbAnswerForm::Json, false},
        {true, 404, "", QbAnswerForm::Json, false},
        {true, 200, "<html>", QbAnswerForm::Json, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qb_should_retry_with_query_route(c.query_mode, c.code, c.body, c.form), c.retry)
            << c.code << " " << c.body << " archive=" << (c.form == QbAnswerForm::Archive) << " query=" << c.query_mode;
}

// No value means success; an empty string means failure without a message, as for the 400 whose
// body claims ok. Below 400 it takes an error entry to fail, and only a boolean true in ok
// overrides it, not the string "true". An error that is an object is passed on as compact JSON.
TEST(WireFailures, StatusOrErrorWithoutTrueOk) {
    struct Case {
        int code;
        const char* body;
        std::optional<QString> error;
    } cases[] = {
        {200, R"({"ok":true})", std::nullopt},
        {200, R"({"ok":false})", std::nullopt},
        {200, R"({"error":"Nope"})", QStringLiteral("Nope")},
        {200, R"({"error":"Nope","ok":"true"})", QStringLiteral("Nope")},
        {200, R"({"error":"Nope","ok":true})", std::nullopt},
        {201, R"({"error":{"why":1}})", QStringLiteral("{\"why\":1}")},
        {400, R"({"ok":true})", QString()},
        {500, R"({"error":"Down"})", QStringLiteral("Down")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qb_failure_error(c.code, nlohmann::json::parse(c.body)), c.error) << c.code << " " << c.body;
}

// An empty wording in the table marks errors without a text of their own, which fall back to Qt's
// number for them.
TEST(WireTransport, QtErrorsMapToTheSixWordings) {
    using E = QNetworkReply::NetworkError;
    struct Case {
        E error;
        const char* wording;
    } cases[] = {
        {E::ConnectionRefusedError, "Cannot connect to server"},
        {E::HostNotFoundError, "DNS lookup failed"},
        {E::TemporaryNetworkFailureError, "Connection error"},
        {E::UnknownNetworkError, "Connection error"},
        {E::SslHandshakeFailedError, "SSL/TLS handshake failed"},
        {E::RemoteHostClosedError, "No response from server"},
        {E::TimeoutError, "Request timed out"},
        {E::OperationCanceledError, ""},
        {E::InsecureRedirectError, ""},
        {E::ProtocolUnknownError, ""},
        {E::ContentNotFoundError, ""},
    };
    for (const Case& c : cases) {
        // Tests the first character, so an empty wording picks the fallback: a cancelled
        // operation, 5 in Qt, reads "Network error 5".
        const QString expected = *c.wording ? QString(c.wording) : QStringLiteral("Network error %1").arg(int(c.error));
        EXPECT_EQ(qb_outcome_text(qb_outcome_from_qt(c.error)), expected) << int(c.error);
    }
    EXPECT_TRUE(qb_outcome_from_qt(E::NoError).ok());
}

// The name ends at the first at sign, or takes in the whole text if there is none; dots and
// hyphens then become underscores.
TEST(WireAccount, UsernameFromEmail) {
    EXPECT_EQ(qb_username_from_email("ann.lee-smith@example.com"), "ann_lee_smith");
    EXPECT_EQ(qb_username_from_email("no-at.sign"), "no_at_sign");
    EXPECT_EQ(qb_username_from_email("a@b@c"), "a");
}

// The value depends on the clock, so only the shape is checked: whole seconds, with no zone
// suffix.
TEST(WireAccount, TimestampForm) {
    EXPECT_TRUE(
        QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$").match(qb_local_timestamp()).hasMatch());
}

}  // namespace
}  // namespace nookery
