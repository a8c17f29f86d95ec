#include "service/Wire.h"

#include <QDateTime>

namespace nookery {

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

QString qb_percent_encode(const QString& text) {
    static const char* hex = "0123456789ABCDEF";
    QString out;
    for (const char raw : text.toUtf8()) {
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

QString qb_build_url(const QString& api_base, const QString& route, bool use_query_routes) {
    const QString full = route.startsWith('/') ? route : '/' + route;
    if (!use_query_routes) return api_base + full;
    const qsizetype mark = full.indexOf('?');
    const QString path = mark < 0 ? full : full.left(mark);
    const QString query = mark < 0 ? QString() : full.mid(mark + 1);
    QString url = api_base + QStringLiteral("/index.php?route=") + qb_percent_encode(path);
    if (!query.isEmpty()) url += '&' + query;
    return url;
}

HeaderList qb_header_lines(const QString& app_slug, const QString& token, bool with_json_body) {
    HeaderList lines;
    const auto add = [&lines](const QByteArray& name, const QByteArray& value) { lines.append({name, value}); };
    add("Accept", "application/json");
    add("User-Agent", "QuillbayKit/" + app_slug.toUtf8());
    if (with_json_body) add("Content-Type", "application/json");
    if (!token.isEmpty()) add("Authorization", "Bearer " + token.toUtf8());
    return lines;
}

namespace {
bool json_space(QChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

qsizetype skip_space(const QString& text, qsizetype at) {
    while (at < text.size() && json_space(text[at])) ++at;
    return at;
}
}  // namespace

QString qb_mask_tokens(const QString& text) {
    static const QString name = QStringLiteral("\"token\"");
    QString out;
    qsizetype copied = 0;
    qsizetype from = 0;
    while (true) {
        const qsizetype found = text.indexOf(name, from);
        if (found < 0) break;
        qsizetype at = skip_space(text, found + name.size());
        from = found + 1;
        if (at >= text.size() || text[at] != ':') continue;
        at = skip_space(text, at + 1);
        if (at >= text.size() || text[at] != '"') continue;
        const qsizetype open = at;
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
    while (units < flat.size() && points < max_length) {
        units += (flat[units].isHighSurrogate() && units + 1 < flat.size() && flat[units + 1].isLowSurrogate()) ? 2 : 1;
        ++points;
    }
    if (units >= flat.size()) return flat;
    return flat.left(units) + QStringLiteral("...");
}

bool qb_should_retry_with_query_route(bool use_query_routes, std::int64_t http_code, const QString& body,
                                      const QString& pending_name) {
    if (use_query_routes) return false;
    if (http_code == 404 || http_code == 405) return true;
    const bool success = http_code >= 200 && http_code < 300;
    return success && pending_name != QLatin1String("download_pack") && !body.trimmed().startsWith('{');
}

QString qb_json_text(const nlohmann::json& value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_null()) return QString();
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

QString qb_text_member(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? QString() : qb_json_text(*it);
}

std::optional<QString> qb_failure_error(std::int64_t http_code, const nlohmann::json& object) {
    const auto error = object.find("error");
    const auto ok = object.find("ok");
    const bool ok_true = ok != object.end() && ok->is_boolean() && ok->get<bool>();
    const bool has_error = error != object.end();
    if (http_code < 400 && !(has_error && !ok_true)) return std::nullopt;
    return has_error ? qb_json_text(*error) : QString();
}

QString qb_username_from_email(const QString& email) {
    const qsizetype at = email.indexOf('@');
    QString name = at < 0 ? email : email.left(at);
    name.replace('.', '_').replace('-', '_');
    return name;
}

QString qb_local_timestamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

}  // namespace nookery
