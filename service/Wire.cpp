/*
 * Builds the pieces of a request (URL, method name, header lines) and, once it has finished,
 * decides what the reply means. qb_finished_outcome first folds our deadline, the body bound and
 * Qt's error into one QbOutcome. qb_classify then takes that with the HTTP status and the body and
 * returns a QbReply that says answer, retry, sign out or fail. The text helpers between them mask,
 * shorten and word what the reply carries. The functions share no changing state, so results
 * follow from the arguments, except for the clock read in qb_local_timestamp.
 */
#include "service/Wire.h"

#include <QDateTime>

#include "persistence/Json.h"

namespace nookery {

// Qt's number travels along in `code`, but qb_outcome_text prints it for the catch-all wording
// alone; the named kinds have fixed sentences.
QbOutcome qb_outcome_from_qt(QNetworkReply::NetworkError error) {
    using E = QNetworkReply::NetworkError;
    switch (error) {
        case E::NoError:
            return {QbOutcome::Success, 0};
        case E::ConnectionRefusedError:
            return {QbOutcome::CannotConnect, int(error)};
        case E::HostNotFoundError:
            return {QbOutcome::DnsFailed, int(error)};
        case E::RemoteHostClosedError:
            return {QbOutcome::NoResponse, int(error)};
        case E::TimeoutError:
            return {QbOutcome::TimedOut, int(error)};
        case E::SslHandshakeFailedError:
            return {QbOutcome::TlsFailed, int(error)};
        case E::TemporaryNetworkFailureError:
        case E::NetworkSessionFailedError:
        case E::UnknownNetworkError:
        case E::ProxyConnectionRefusedError:
        case E::ProxyConnectionClosedError:
        case E::ProxyNotFoundError:
        case E::ProxyTimeoutError:
        case E::UnknownProxyError:
            return {QbOutcome::ConnectionError, int(error)};
        default:
            return {QbOutcome::Other, int(error)};
    }
}

// The order of the tests is the rule. A reply we cut off may already have its status line, so the
// deadline and the size bound are looked at before has_status; otherwise half a body would pass as
// an answer.
QbOutcome qb_finished_outcome(QNetworkReply::NetworkError error, bool has_status, bool timed_out, bool too_large) {
    if (timed_out) return {QbOutcome::TimedOut, int(error)};
    // The code is fixed to Qt's cancel error, so the user reads "Network error 5" whatever Qt
    // reported for the cut.
    if (too_large) return {QbOutcome::Other, int(QNetworkReply::OperationCanceledError)};
    // A redirect we did not follow is no answer of the service, whatever its status line said.
    if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError)
        return {QbOutcome::Other, int(error)};
    // Qt also reports HTTP statuses such as 404 as errors. With a status present they count as
    // Success here, which leaves the 404 to qb_classify and its retry rule.
    if (has_status || error == QNetworkReply::NoError) return {QbOutcome::Success, 0};
    return qb_outcome_from_qt(error);
}

QString qb_outcome_text(const QbOutcome& outcome) {
    switch (outcome.kind) {
        case QbOutcome::CannotConnect:
            return QStringLiteral("Cannot connect to server");
        case QbOutcome::DnsFailed:
            return QStringLiteral("DNS lookup failed");
        case QbOutcome::ConnectionError:
            return QStringLiteral("Connection error");
        case QbOutcome::TlsFailed:
            return QStringLiteral("SSL/TLS handshake failed");
        case QbOutcome::NoResponse:
            return QStringLiteral("No response from server");
        case QbOutcome::TimedOut:
            return QStringLiteral("Request timed out");
        case QbOutcome::Success:
        case QbOutcome::Other:
            break;
    }
    // Success lands here too and would read "Network error 0"; qb_classify asks for a wording only
    // when the outcome is not ok.
    return QStringLiteral("Network error %1").arg(outcome.code);
}

QByteArray qb_method_name(HttpMethod method) {
    switch (method) {
        case HttpMethod::POST:
            return "POST";
        case HttpMethod::PUT:
            return "PUT";
        case HttpMethod::GET:
            break;
    }
    return "GET";
}

// Works on UTF-8 bytes, not characters, so one letter can give several groups: "é" becomes
// "%C3%A9". The slash is not spared either: "/a b" becomes "%2Fa%20b".
QString qb_percent_encode(const QString& text) {
    static const char* hex = "0123456789ABCDEF";
    QString out;
    for (const char raw : text.toUtf8()) {
        // Plain char may be signed. Without the cast a byte from 0x80 up would be negative, and
        // byte >> 4 would index before the start of the hex table.
        const auto byte = static_cast<unsigned char>(raw);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                                byte == '~';
        if (unreserved) {
            out += QChar(byte);
        } else {
            out += '%';
            out += QChar(hex[byte >> 4]);
            out += QChar(hex[byte & 0xF]);
        }
    }
    return out;
}

// For the route "packs?id=3" the clean form is api_base + "/packs?id=3", and the query form is
// api_base + "/index.php?route=%2Fpacks&id=3".
QString qb_build_url(const QString& api_base, const QString& route, bool use_query_routes) {
    const QString full = route.startsWith('/') ? route : '/' + route;
    if (!use_query_routes) return api_base + full;
    const qsizetype mark = full.indexOf('?');
    const QString path = mark < 0 ? full : full.left(mark);
    const QString query = mark < 0 ? QString() : full.mid(mark + 1);
    QString url = api_base + QStringLiteral("/index.php?route=") + qb_percent_encode(path);
    // The route's own query is joined on unencoded, because its "=" and "&" must stay separators;
    // its values have to be encoded by the caller. A route ending in a bare "?" adds nothing.
    if (!query.isEmpty()) url += '&' + query;
    return url;
}

HeaderList qb_header_lines(const QString& app_slug, const QString& token, bool with_json_body) {
    HeaderList lines;
    const auto add = [&lines](const QByteArray& name, const QByteArray& value) { lines.append({name, value}); };
    add("Accept", "application/json");
    add("User-Agent", "QuillbayKit/" + app_slug.toUtf8());
    if (with_json_body) add("Content-Type", "application/json");
    // With an empty token the line is left out altogether, rather than sent as a "Bearer" with
    // nothing behind it.
    if (!token.isEmpty()) add("Authorization", "Bearer " + token.toUtf8());
    return lines;
}

namespace {
bool json_space(QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// May return text.size(), so callers compare the result with the size before they index.
qsizetype skip_space(const QString& text, qsizetype at) {
    while (at < text.size() && json_space(text[at])) ++at;
    return at;
}
}  // namespace

// Scans the raw text instead of parsing it, so bodies that are cut short or not JSON are masked
// too. `copied` marks the end of what is already dealt with in `out`, `from` where the next search
// starts. In {"token":"abc"} the copy runs through the quote at index 9, then "***" is added, and
// copying resumes at the closing quote at 13.
QString qb_mask_tokens(const QString& text) {
    static const QString name = QStringLiteral("\"token\"");
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype found = text.indexOf(name, from);
        if (found < 0) break;
        qsizetype at = skip_space(text, found + name.size());
        // Set before the checks, so a "token" that turns out to be a value and not a member name
        // is stepped over and the loop still moves on.
        from = found + 1;
        if (at >= text.size() || text[at] != ':') continue;
        at = skip_space(text, at + 1);
        if (at >= text.size() || text[at] != '"') continue;
        const qsizetype open = at;
        // A backslash skips two characters, so an escaped quote does not end the string. As the
        // last character it carries `close` one past the end, which the clamp below takes back.
        qsizetype close = open + 1;
        while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
        // An unterminated string is masked to the end: none of a token's characters may show.
        close = std::min(close, text.size());
        out += QStringView(text).mid(copied, open + 1 - copied);
        out += QStringLiteral("***");
        copied = close;
        from = close;
    }
    out += QStringView(text).mid(copied);
    return out;
}

QString qb_shorten(const QString& text, int max_length) {
    QString flat = text;
    flat.replace('\n', ' ').replace('\r', ' ');
    flat = flat.trimmed();
    // Counted in code points, so a picture character counts once.
    qsizetype units = 0;
    int points = 0;
    // `units` is the UTF-16 index and `points` the count. For a picture character followed by "ab"
    // and max_length 2, units goes 2, 3 and the cut falls after "a". The dots come on top of
    // max_length.
    while (units < flat.size() && points < max_length) {
        units += (flat[units].isHighSurrogate() && units + 1 < flat.size() && flat[units + 1].isLowSurrogate()) ? 2 : 1;
        ++points;
    }
    if (units >= flat.size()) return flat;
    return flat.left(units) + QStringLiteral("...");
}

// The two measures differ: a text over the limit in UTF-16 units but not in code points comes back
// uncut, though with its line breaks flattened and its ends trimmed.
QString qb_shorten_if_longer(const QString& text, int max_length) {
    return text.size() > max_length ? qb_shorten(text, max_length) : text;
}

namespace {
bool is_2xx(std::int64_t http_code) { return http_code >= 200 && http_code < 300; }
}  // namespace

bool qb_should_retry_with_query_route(bool use_query_routes, std::int64_t http_code, const QString& body,
                                      QbAnswerForm form) {
    // Query mode is the last resort; answering false here keeps a retry from asking for another
    // retry.
    if (use_query_routes) return false;
    if (http_code == 404 || http_code == 405) return true;
    // A 2xx whose body does not open a JSON object, such as an HTML page or an empty body, is
    // taken as a server that does not know the clean route. Archive bytes are exempt, as they are
    // not meant to start with "{".
    return is_2xx(http_code) && form != QbAnswerForm::Archive && !body.trimmed().startsWith('{');
}

QString qb_json_text(const nlohmann::json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return QString();
    // The replace handler matters: by default dump throws on invalid UTF-8, here such bytes become
    // replacement characters.
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString qb_text_member(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? QString() : qb_json_text(*it);
}

// An empty string is still a failure, just one without words; callers must test the optional and
// not the text.
std::optional<QString> qb_failure_error(std::int64_t http_code, const nlohmann::json& object) {
    const auto error = object.find("error");
    const auto ok = object.find("ok");
    const bool ok_true = ok != object.end() && ok->is_boolean() && ok->get<bool>();
    const bool has_error = error != object.end();
    // HTTP 200 with "error" fails unless "ok" is the boolean true; an "ok" of 1 does not count.
    // From 400 up it fails even with a true "ok".
    if (http_code < 400 && !(has_error && !ok_true)) return std::nullopt;
    return has_error ? qb_json_text(*error) : QString();
}

namespace {
// The excerpt of an archive needs only its beginning.
constexpr qsizetype ARCHIVE_EXCERPT_BYTES = 64 * 1024;
// The service's own words in the status line, far longer than any real error, are cut: the
// Account menu and the message bar show them whole.
constexpr int STATUS_ERROR_CODE_POINTS = 2000;

}  // namespace

QbReply qb_classify(QbAnswerForm form, bool use_query_routes, const QString& url, const QbOutcome& outcome,
                    std::int64_t http_code, const QByteArray& body) {
    const bool archive = form == QbAnswerForm::Archive;
    const QString text = QString::fromUtf8(archive ? body.left(ARCHIVE_EXCERPT_BYTES) : body);
    QbReply reply;
    // Filled in before the first branch, because each return below hands back this same reply.
    reply.excerpt = qb_shorten(qb_mask_tokens(text));
    const auto fail = [&reply](const QString& status, const QString& message, double seconds) {
        reply.kind = QbReply::Kind::Failure;
        reply.status = status;
        reply.message = message;
        reply.seconds = seconds;
        return reply;
    };
    const auto retry = [&reply](const QString& reason) {
        reply.kind = QbReply::Kind::Retry;
        reply.reason = reason;
        return reply;
    };

    // Comes first, since without a completed exchange the status and body mean nothing. The URL
    // goes into the status, not into the short message.
    if (!outcome.ok()) {
        const QString wording = qb_outcome_text(outcome);
        return fail(QStringLiteral("%1. URL: %2").arg(wording, url), wording, 2.0);
    }
    // Must precede the failure rules: in clean mode a 404 means the other URL form, while in query
    // mode the same 404 falls through and is reported.
    if (qb_should_retry_with_query_route(use_query_routes, http_code, text, form))
        return retry(QStringLiteral("API route returned HTTP %1").arg(http_code));

    // Archive replies end in this block, so the JSON rules below, sign-out included, do not apply
    // to them.
    if (archive) {
        if (!is_2xx(http_code))
            return fail(QStringLiteral("Pack download failed: HTTP %1 — %2").arg(http_code).arg(reply.excerpt),
                        QStringLiteral("Pack download failed: HTTP %1").arg(http_code), 2.0);
        reply.kind = QbReply::Kind::Answer;
        reply.archive = body;
        return reply;
    }

    nlohmann::json response = parse_json(body);
    if (response.is_discarded() || !response.is_object()) {
        // This holds for error statuses as well: a 500 or 401 with an HTML page is asked again in
        // clean mode and becomes a plain failure in query mode. Signing out therefore takes a JSON
        // object.
        if (!use_query_routes) return retry(QStringLiteral("Server returned non-JSON"));
        return fail(QStringLiteral("Bad server response: HTTP %1 — %2").arg(http_code).arg(reply.excerpt),
                    QStringLiteral("Bad server response. Open Account for details."), 2.0);
    }

    const auto error_member = [&response](const QString& fallback) {
        const QString error = qb_text_member(response, "error");
        if (error.isEmpty()) return fallback;
        return qb_shorten_if_longer(error, STATUS_ERROR_CODE_POINTS);
    };
    // Tested before the general rule, which would claim both statuses as 400 or more. A 401 signs
    // out; a 403 is a failure that leaves the account alone.
    if (http_code == 401 || http_code == 403) {
        const QString status =
            QStringLiteral("HTTP %1: %2").arg(http_code).arg(error_member(QStringLiteral("Authentication required")));
        if (http_code == 403) return fail(status, status, 2.3);
        reply.kind = QbReply::Kind::SignOut;
        reply.status = status;
        reply.seconds = 2.3;
        return reply;
    }
    if (qb_failure_error(http_code, response)) {
        const QString status =
            QStringLiteral("HTTP %1: %2").arg(http_code).arg(error_member(QStringLiteral("Server error")));
        return fail(status, status, 2.3);
    }
    reply.kind = QbReply::Kind::Answer;
    // The move has to come last, because error_member reads `response` by reference.
    reply.object = std::move(response);
    return reply;
}

// "jo.k-2" before the "@" gives "jo_k_2"; a text without "@" is used whole.
QString qb_username_from_email(const QString& email) {
    const qsizetype at = email.indexOf('@');
    QString name = at < 0 ? email : email.left(at);
    name.replace('.', '_').replace('-', '_');
    return name;
}

QString qb_local_timestamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

}  // namespace nookery
