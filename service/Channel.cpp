// The one road to the Quillbay service: one request in flight, both route modes, every failure in
// the status line and a message.
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include "persistence/Json.h"
#include "scripts/Main.h"
#include "service/Routes.h"

namespace nookery {

namespace {
// Marks set on a reply that we cut off ourselves.
constexpr const char* TIMED_OUT = "qb_timed_out";
// Both cut-offs end in the same abort(), so only these marks let the finish handler tell a missed
// deadline from an oversized body.
constexpr const char* TOO_LARGE = "qb_too_large";

// A pending name without a row is read as JSON.
QbAnswerForm answer_form(const QbRoute* route) { return route ? route->answer : QbAnswerForm::Json; }

bool is_http_url(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}
}  // namespace

// The route mode is read at the moment of the call, so the same route gives a different address
// once the mode has switched.
QString Main::_qb_build_url(const QString& route) const {
    return qb_build_url(settings.api_base, route, qb_use_query_routes);
}

QList<QPair<QByteArray, QByteArray>> Main::_qb_headers(bool with_json_body) const {
    return qb_header_lines(QB_APP_SLUG, qb_token, with_json_body);
}

QString Main::_qb_result_to_text(const QbOutcome& outcome) const { return qb_outcome_text(outcome); }

// Masking comes before shortening: a token cut in half might no longer be recognised and would
// show up in the excerpt.
QString Main::_qb_excerpt(const QString& text, int max_length) const {
    return qb_shorten(qb_mask_tokens(text), max_length);
}

bool Main::_qb_should_retry_with_query_route(std::int64_t http_code, const QString& body,
                                             const QString& pending_name) const {
    return qb_should_retry_with_query_route(qb_use_query_routes, http_code, body, answer_form(qb_route(pending_name)));
}

QString Main::_qb_route_mode_label() const {
    return qb_use_query_routes ? QStringLiteral("index.php fallback") : QStringLiteral("clean URL");
}

// An empty qb_pending_request means the channel is idle. A request that starts fills it, and it
// must be emptied on every way out, or all later requests would be treated as arriving on a busy
// channel.
void Main::_qb_request(const QString& route, HttpMethod method, const nlohmann::json& payload,
                       const QString& pending_name, const QString& pack_slug) {
    if (!qb_http) {
        _show_message(QStringLiteral("Quillbay client is not ready."), 1.6);
        return;
    }
    const QbRoute* row = qb_route(pending_name);
    if (!qb_pending_request.isEmpty()) {
        // A name without a row falls back to Refuse, so the player at least sees why nothing
        // happened.
        switch (row ? row->when_busy : QbWhenBusy::Refuse) {
            case QbWhenBusy::Refuse:
                _show_message(QStringLiteral("Server request already running: ") + qb_pending_request, 1.4);
                break;
            case QbWhenBusy::Skip:
                break;
            case QbWhenBusy::Queue:
                // Goes to the head, so this pack is fetched next once the channel is free. The two
                // tests are those of _qb_queue_pack_download, which appends at the tail instead.
                if (is_safe_service_pack_id(pack_slug) && !qb_download_queue.contains(pack_slug))
                    qb_download_queue.prepend(pack_slug);
                break;
        }
        return;
    }
    // For other methods the payload is remembered but not sent, and _qb_headers is told of the
    // same choice.
    const bool with_body = method == HttpMethod::POST || method == HttpMethod::PUT;
    const QByteArray body = with_body ? QByteArray::fromStdString(payload.dump()) : QByteArray();

    // Records what a second attempt needs. The route is kept without the base address, so that a
    // retry can build the other address form from it.
    qb_pending_request = pending_name;
    qb_pending_pack_slug = pack_slug;
    qb_last_route = route;
    qb_last_method = method;
    qb_last_payload = payload;
    qb_last_url = _qb_build_url(route);
    qb_last_status = QStringLiteral("Connecting: ") + pending_name;

    // The network manager never refuses a request up front, so a bad base address is caught here.
    const QUrl url(qb_last_url, QUrl::StrictMode);
    // Nothing was sent, so no finished signal will ever free the channel; the pending fields set
    // above have to be cleared here.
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
    // The timer is a child of the reply, so it goes away with it and cannot fire on a deleted one.
    deadline->setSingleShot(true);
    // The mark is set before abort(), because abort() can emit finished before it returns and the
    // handler reads the mark there.
    connect(deadline, &QTimer::timeout, reply, [reply] {
        reply->setProperty(TIMED_OUT, true);
        reply->abort();
    });
    deadline->start(qb_timeout_ms);

    const qint64 limit = row ? row->body_limit : QB_MAX_JSON_BODY;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
        // The total is -1 when the server gives no length, and then only the received count can
        // trip the limit. With a limit of 100 and an announced total of 500, the first progress
        // signal already stops the transfer.
        if (received > limit || total > limit) {
            reply->setProperty(TOO_LARGE, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { _qb_on_reply_finished(reply); });
}

// Deletion is deferred because this runs inside the reply's own signal; the attributes and the
// body are still read below.
void Main::_qb_on_reply_finished(QNetworkReply* reply) {
    reply->deleteLater();
    // Forgotten only if it is still the current reply, so a newer one is not lost.
    if (qb_reply == reply) qb_reply = nullptr;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A valid status means an HTTP answer arrived, even when the reply also carries an error, as
    // it does for a 404.
    const QbOutcome outcome = qb_finished_outcome(reply->error(), status.isValid(), reply->property(TIMED_OUT).toBool(),
                                                  reply->property(TOO_LARGE).toBool());
    const QByteArray body = reply->readAll();
    _on_qb_request_completed(outcome, status.isValid() ? status.toInt() : 0, reply->rawHeaderPairs(), body);
}

// Frees the channel before anything else, keeping copies of the name and slug. A handler can
// therefore start a request itself, as the catalog does when it queues its first missing pack.
void Main::_on_qb_request_completed(QbOutcome outcome, std::int64_t http_code,
                                    const QList<QPair<QByteArray, QByteArray>>& /*headers*/, const QByteArray& body) {
    const QString pending = qb_pending_request;
    const QString pack_slug = qb_pending_pack_slug;
    qb_pending_request.clear();
    qb_pending_pack_slug.clear();
    qb_last_http_code = http_code;

    const QbRoute* route = qb_route(pending);
    const QbReply reply = qb_classify(answer_form(route), qb_use_query_routes, qb_last_url, outcome, http_code, body);
    qb_last_response_excerpt = reply.excerpt;
    switch (reply.kind) {
        case QbReply::Kind::Retry:
            // The route switch takes the request up again; the queue waits for its answer.
            qb_pending_request = pending;
            // Put back because the retry reads both from these fields, then clears them itself
            // before it sends.
            qb_pending_pack_slug = pack_slug;
            _qb_retry_last_request_with_query_route(reply.reason);
            return;
        case QbReply::Kind::SignOut:
            // The status is set first and the message is shown from the field after the account
            // has been cleared.
            qb_last_status = reply.status;
            _clear_qb_account();
            _show_message(qb_last_status, reply.seconds);
            break;
        case QbReply::Kind::Failure:
            qb_last_status = reply.status;
            _show_message(reply.message, reply.seconds);
            break;
        case QbReply::Kind::Answer:
            if (route) route->handle(*this, reply, pack_slug);
            break;
    }
    // If the handler has already started a request, this finds the channel busy and changes
    // nothing. Otherwise it moves the download queue on, after failures as well as good answers.
    _qb_start_next_pack_download();
}

// Takes path, method and query key from the route table, so a caller supplies only the name and
// the values.
void Main::_qb_send(const QString& pending_name, const nlohmann::json& payload, const QString& query_value,
                    const QString& pack_slug) {
    const QbRoute* route = qb_route(pending_name);
    // The assertion stops debug builds on an unknown name; the test after it covers builds without
    // assertions.
    Q_ASSERT(route);
    if (!route) return;
    _qb_request(qb_route_target(*route, query_value), route->method, payload, pending_name, pack_slug);
}

// Answers false without sending when no route is remembered or query routes are already in use. As
// the mode is switched on before the request goes out again, one request is repeated once at most.
bool Main::_qb_retry_last_request_with_query_route(const QString& reason) {
    if (qb_last_route.isEmpty() || qb_use_query_routes) return false;
    const QString pending = qb_pending_request;
    const QString pack_slug = qb_pending_pack_slug;
    // Without this _qb_request would take its own retry for a second request on a busy channel.
    qb_pending_request.clear();
    qb_pending_pack_slug.clear();
    qb_use_query_routes = true;
    _save_qb_account();
    qb_last_status = reason + QStringLiteral(". Retrying with index.php route mode.");
    _show_message(qb_last_status, 2.0);
    // Sent again as it was: a cloud-save body is not rebuilt.
    const QString route = qb_last_route;
    // Copies, because _qb_request takes references and assigns to these same members while it
    // still uses its arguments.
    const HttpMethod method = qb_last_method;
    const Json payload = qb_last_payload;
    _qb_request(route, method, payload, pending, pack_slug);
    return true;
}

void Main::_qb_check_health() {
    // Leaves early so that the status of the running request is not overwritten by the line below.
    if (!qb_pending_request.isEmpty()) return;
    qb_last_status = QStringLiteral("Checking Quillbay server...");
    _qb_send(QStringLiteral("health"));
}

// The slug becomes the value of the route's "app" parameter; the empty object is not sent with a
// GET.
void Main::_qb_fetch_packs_catalog() { _qb_send(QStringLiteral("packs"), Json::object(), QB_APP_SLUG); }

}  // namespace nookery
