#pragma once
// The pure rules of talking to the Quillbay service: URL forms, header lines, what counts as a
// failure, the excerpt shown in Diagnostics, and the wording of transport failures. No widgets and
// no network here, so all of it is tested without a screen.
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>

namespace nookery {

enum class HttpMethod { GET, POST, PUT };

inline constexpr int QB_TIMEOUT_MS = 30000;
// Far above any real answer; a larger body is cut off as a transport failure.
inline constexpr qint64 QB_MAX_JSON_BODY = 64LL * 1024 * 1024;
inline constexpr qint64 QB_MAX_PACK_BODY = 1024LL * 1024 * 1024;

// How a request ended below HTTP. `code` is Qt's numeric error for the catch-all wording.
struct QbOutcome {
    enum Kind { Success, CannotConnect, DnsFailed, ConnectionError, TlsFailed, NoResponse, TimedOut, Other };
    Kind kind = Success;
    int code = 0;
    bool ok() const { return kind == Success; }
};

// Qt's reply error as one of the outcomes above.
QbOutcome qb_outcome_from_qt(QNetworkReply::NetworkError error);
// How a finished reply ended below HTTP: cut off by our deadline or our body bound, stopped at a
// redirect we did not follow, or as Qt says; any HTTP status that arrived is an answer.
QbOutcome qb_finished_outcome(QNetworkReply::NetworkError error, bool has_status, bool timed_out, bool too_large);
QString qb_outcome_text(const QbOutcome& outcome);

QByteArray qb_method_name(HttpMethod method);

// RFC 3986: every UTF-8 byte outside A-Z a-z 0-9 - . _ ~ as %XX (upper-case hex).
QString qb_percent_encode(const QString& text);
QString qb_build_url(const QString& api_base, const QString& route, bool use_query_routes);

using HeaderList = QList<QPair<QByteArray, QByteArray>>;
HeaderList qb_header_lines(const QString& app_slug, const QString& token, bool with_json_body);

// Every JSON string value of a "token" member replaced by three asterisks, at any depth.
QString qb_mask_tokens(const QString& text);
// Line breaks as spaces, ends trimmed, cut to max_length code points with "...".
QString qb_shorten(const QString& text, int max_length = 220);
// Outside text as it is, unless it runs past max_length UTF-16 units: then qb_shorten's cut.
QString qb_shorten_if_longer(const QString& text, int max_length);

// What a route's good answer is: a JSON object, or the raw bytes of an archive.
enum class QbAnswerForm { Json, Archive };

// The route-mode test, true only in clean-URL mode.
bool qb_should_retry_with_query_route(bool use_query_routes, std::int64_t http_code, const QString& body,
                                      QbAnswerForm form);

// The failure wording of a JSON answer, or nothing when it is a good one: a status of 400 or
// more, or an "error" member without a true "ok".
std::optional<QString> qb_failure_error(std::int64_t http_code, const nlohmann::json& object);

// A finished request as the channel acts on it.
struct QbReply {
    enum class Kind {
        Answer,   // for the route's handler: `object`, or `archive` for an archive route
        Retry,    // switch to query routes and ask again, for `reason`
        SignOut,  // a 401: `status` is set, the account is cleared, its status shown for `seconds`
        Failure,  // `status` is set and `message` shown for `seconds`
    };
    Kind kind = Kind::Failure;
    nlohmann::json object;
    QByteArray archive;
    QString excerpt;  // every reply's: the body with its tokens masked, shortened
    QString reason;
    QString status;
    QString message;
    double seconds = 0;
};

// The failure rules, in their order, for a request that went to `url` and whose good answer has
// this form. Nothing here acts: the channel applies what comes back.
QbReply qb_classify(QbAnswerForm form, bool use_query_routes, const QString& url, const QbOutcome& outcome,
                    std::int64_t http_code, const QByteArray& body);

// A member as text the way the game shows it: strings as they are, other values as JSON.
QString qb_json_text(const nlohmann::json& value);
// The member of that name as text; "" when it is missing or null.
QString qb_text_member(const nlohmann::json& object, const char* key);

// The username the service gets from an e-mail: the part before the first "@", "." and "-" as "_".
QString qb_username_from_email(const QString& email);

// The local date and time as YYYY-MM-DDTHH:MM:SS.
QString qb_local_timestamp();

}  // namespace nookery
