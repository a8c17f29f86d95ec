// The one road to the Quillbay service: one request in flight, both route modes, every failure in
// the status line and a message.
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "persistence/Json.h"
#include "scripts/Main.h"

namespace nookery {

namespace {
// Marks set on a reply that we cut off ourselves.
constexpr const char* TIMED_OUT = "qb_timed_out";
constexpr const char* TOO_LARGE = "qb_too_large";
// The excerpt of a pack archive needs only its beginning.
constexpr qsizetype ARCHIVE_EXCERPT_BYTES = 64 * 1024;
// The service's own words in the status line, far longer than any real error, are cut: the
// Account menu and the message bar show them whole.
constexpr int STATUS_ERROR_CODE_POINTS = 2000;

bool is_http_url(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
}  // namespace

QString Main::_qb_build_url(const QString& route) const {
    return qb_build_url(settings.api_base, route, qb_use_query_routes);
}

QList<QPair<QByteArray, QByteArray>> Main::_qb_headers(bool with_json_body) const {
    return qb_header_lines(QB_APP_SLUG, qb_token, with_json_body);
}

QString Main::_qb_result_to_text(const QbOutcome& outcome) const { return qb_outcome_text(outcome); }

QString Main::_qb_excerpt(const QString& text, int max_length) const {
    return qb_shorten(qb_mask_tokens(text), max_length);
}

bool Main::_qb_should_retry_with_query_route(std::int64_t http_code, const QString& body,
                                             const QString& pending_name) const {
    return qb_should_retry_with_query_route(qb_use_query_routes, http_code, body, pending_name);
}

QString Main::_qb_route_mode_label() const {
    return qb_use_query_routes ? QStringLiteral("index.php fallback") : QStringLiteral("clean URL");
}

void Main::_qb_request(const QString& route, HttpMethod method, const nlohmann::json& payload,
                       const QString& pending_name, const QString& pack_slug) {
    if (!qb_http) {
        _show_message(QStringLiteral("Quillbay client is not ready."), 1.6);
        return;
    }
    if (!qb_pending_request.isEmpty()) {
        _show_message(QStringLiteral("Server request already running: ") + qb_pending_request, 1.4);
        return;
    }
    const bool with_body = method == HttpMethod::POST || method == HttpMethod::PUT;
    const QByteArray body = with_body ? QByteArray::fromStdString(payload.dump()) : QByteArray();

    qb_pending_request = pending_name;
    qb_pending_pack_slug = pack_slug;
    qb_last_route = route;
    qb_last_method = method;
    qb_last_payload = payload;
    qb_last_url = _qb_build_url(route);
    qb_last_status = QStringLiteral("Connecting: ") + pending_name;

    // The network manager never refuses a request up front, so a bad base address is caught here.
    const QUrl url(qb_last_url, QUrl::StrictMode);
    if (!is_http_url(url)) {
        qb_pending_request.clear();
        qb_pending_pack_slug.clear();
        qb_last_status = QStringLiteral("Request failed to start: %1").arg(int(QNetworkReply::ProtocolUnknownError));
        _show_message(qb_last_status, 2.0);
        return;
    }

    QNetworkRequest request(url);
    for (const auto& [name, value] : _qb_headers(with_body)) request.setRawHeader(name, value);
    // Never to another origin: the Authorization line must reach only the host the player named.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = qb_http->sendCustomRequest(request, qb_method_name(method), body);
    qb_reply = reply;

    // The deadline covers the whole request; the transfer timeout would only catch silence.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply] {
        reply->setProperty(TIMED_OUT, true);
        reply->abort();
    });
    deadline->start(qb_timeout_ms);

    const qint64 limit = pending_name == QLatin1String("download_pack") ? QB_MAX_PACK_BODY : QB_MAX_JSON_BODY;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
        if (received > limit || total > limit) {
            reply->setProperty(TOO_LARGE, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _qb_on_reply_finished(reply); });
}

void Main::_qb_on_reply_finished(QNetworkReply* reply) {
    reply->deleteLater();
    if (qb_reply == reply) qb_reply = nullptr;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    QbOutcome outcome;
    if (reply->property(TIMED_OUT).toBool()) {
        outcome = {QbOutcome::TimedOut, int(error)};
    } else if (reply->property(TOO_LARGE).toBool()) {
        outcome = {QbOutcome::Other, int(QNetworkReply::OperationCanceledError)};
    } else if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError) {
        // A redirect we did not follow is no answer of the service, whatever its status line said.
        outcome = {QbOutcome::Other, int(error)};
    } else if (status.isValid() || error == QNetworkReply::NoError) {
        outcome = {QbOutcome::Success, 0};  // any HTTP status is an answer
    } else {
        outcome = qb_outcome_from_qt(error);
    }
    const QByteArray body = reply->readAll();
    _on_qb_request_completed(outcome, status.isValid() ? status.toInt() : 0, reply->rawHeaderPairs(), body);
}

void Main::_on_qb_request_completed(QbOutcome outcome, std::int64_t http_code,
                                    const QList<QPair<QByteArray, QByteArray>>& /*headers*/, const QByteArray& body) {
    const QString pending = qb_pending_request;
    const QString pack_slug = qb_pending_pack_slug;
    qb_pending_request.clear();
    qb_pending_pack_slug.clear();
    qb_last_http_code = http_code;

    const bool download = pending == QLatin1String("download_pack");
    const QString text = QString::fromUtf8(download ? body.left(ARCHIVE_EXCERPT_BYTES) : body);
    qb_last_response_excerpt = _qb_excerpt(text);

    if (!outcome.ok()) {
        const QString wording = _qb_result_to_text(outcome);
        qb_last_status = QStringLiteral("%1. URL: %2").arg(wording, qb_last_url);
        _show_message(wording, 2.0);
        _qb_start_next_pack_download();
        return;
    }

    const auto retry = [&](const QString& reason) {
        qb_pending_request = pending;
        qb_pending_pack_slug = pack_slug;
        _qb_retry_last_request_with_query_route(reason);
    };
    if (_qb_should_retry_with_query_route(http_code, text, pending)) {
        retry(QStringLiteral("API route returned HTTP %1").arg(http_code));
        return;
    }

    if (download) {
        if (http_code >= 200 && http_code < 300) {
            _qb_install_pack_zip(pack_slug, body);
        } else {
            qb_last_status =
                QStringLiteral("Pack download failed: HTTP %1 — %2").arg(http_code).arg(qb_last_response_excerpt);
            _show_message(QStringLiteral("Pack download failed: HTTP %1").arg(http_code), 2.0);
        }
        _qb_start_next_pack_download();
        return;
    }

    const Json response = parse_json(body);
    if (response.is_discarded() || !response.is_object()) {
        if (!qb_use_query_routes) {
            retry(QStringLiteral("Server returned non-JSON"));
            return;
        }
        qb_last_status =
            QStringLiteral("Bad server response: HTTP %1 — %2").arg(http_code).arg(qb_last_response_excerpt);
        _show_message(QStringLiteral("Bad server response. Open Account for details."), 2.0);
        _qb_start_next_pack_download();
        return;
    }

    const auto error_member = [&](const QString& fallback) {
        const QString text = qb_text_member(response, "error");
        if (text.isEmpty()) return fallback;
        return text.size() > STATUS_ERROR_CODE_POINTS ? qb_shorten(text, STATUS_ERROR_CODE_POINTS) : text;
    };
    if (http_code == 401 || http_code == 403) {
        qb_last_status =
            QStringLiteral("HTTP %1: %2").arg(http_code).arg(error_member(QStringLiteral("Authentication required")));
        if (http_code == 401) _clear_qb_account();
        _show_message(qb_last_status, 2.3);
        _qb_start_next_pack_download();
        return;
    }
    if (qb_failure_error(http_code, response)) {
        qb_last_status = QStringLiteral("HTTP %1: %2").arg(http_code).arg(error_member(QStringLiteral("Server error")));
        _show_message(qb_last_status, 2.3);
        _qb_start_next_pack_download();
        return;
    }

    if (pending == QLatin1String("health")) {
        qb_last_status = QStringLiteral("Connected to Quillbay (%1)").arg(_qb_route_mode_label());
        _show_message(QStringLiteral("Quillbay connected."), 1.2);
    } else if (pending == QLatin1String("login")) {
        _qb_handle_login_response(response);
    } else if (pending == QLatin1String("register")) {
        _qb_handle_login_response(response, true);
    } else if (pending == QLatin1String("logout")) {
        _clear_qb_account();
        _show_message(QStringLiteral("Logged out."), 1.4);
    } else if (pending == QLatin1String("save_get")) {
        _qb_apply_cloud_save(response);
    } else if (pending == QLatin1String("save_post")) {
        qb_last_status = QStringLiteral("Cloud save updated");
        _show_message(qb_last_status, 1.2);
    } else if (pending == QLatin1String("packs")) {
        _qb_apply_pack_catalog(response);
    }
    _qb_start_next_pack_download();
}

bool Main::_qb_retry_last_request_with_query_route(const QString& reason) {
    if (qb_last_route.isEmpty() || qb_use_query_routes) return false;
    const QString pending = qb_pending_request;
    const QString pack_slug = qb_pending_pack_slug;
    qb_pending_request.clear();
    qb_pending_pack_slug.clear();
    qb_use_query_routes = true;
    _save_qb_account();
    qb_last_status = reason + QStringLiteral(". Retrying with index.php route mode.");
    _show_message(qb_last_status, 2.0);
    // Sent again as it was: a cloud-save body is not rebuilt.
    const QString route = qb_last_route;
    const HttpMethod method = qb_last_method;
    const Json payload = qb_last_payload;
    _qb_request(route, method, payload, pending, pack_slug);
    return true;
}

void Main::_qb_check_health() {
    if (!qb_pending_request.isEmpty()) return;
    qb_last_status = QStringLiteral("Checking Quillbay server...");
    _qb_request(QStringLiteral("/health"), HttpMethod::GET, Json::object(), QStringLiteral("health"));
}

void Main::_qb_fetch_packs_catalog() {
    _qb_request(QStringLiteral("/packs?app=") + qb_percent_encode(QB_APP_SLUG), HttpMethod::GET, Json::object(),
                QStringLiteral("packs"));
}

}  // namespace nookery
