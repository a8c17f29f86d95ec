// The one table of the client's routes, in the order the service's API lists them.
#include "service/Routes.h"

#include "scripts/Main.h"

namespace nookery {

namespace {

using enum HttpMethod;
using enum QbWhenBusy;
using A = QbAnswerForm;
using L = QLatin1String;
constexpr qint64 JSON_BODY = QB_MAX_JSON_BODY;
constexpr qint64 PACK_BODY = QB_MAX_PACK_BODY;

// Each handler is a lambda without captures, so it converts to a plain function pointer and the
// table can be constexpr. Handlers get the game as an argument and are called for good answers
// only. Lookup is by pending name, so moving a row changes nothing.
constexpr QbRoute ROUTES[] = {
    {L("health"), GET, L("/health"), L(""), A::Json, JSON_BODY, Skip,
     [](Main& game, const QbReply&, const QString&) {
         game.qb_last_status = QStringLiteral("Connected to Quillbay (%1)").arg(game._qb_route_mode_label());
         game._show_message(QStringLiteral("Quillbay connected."), 1.2);
     }},
    {L("login"), POST, L("/auth/login"), L(""), A::Json, JSON_BODY, Refuse,
     [](Main& game, const QbReply& reply, const QString&) { game._qb_handle_login_response(reply.object); }},
    {L("register"), POST, L("/auth/register"), L(""), A::Json, JSON_BODY, Refuse,
     [](Main& game, const QbReply& reply, const QString&) { game._qb_handle_login_response(reply.object, true); }},
    {L("logout"), POST, L("/auth/logout"), L(""), A::Json, JSON_BODY, Refuse,
     [](Main& game, const QbReply&, const QString&) {
         // The account is cleared once the server has confirmed the logout, not when the request
         // is sent.
         game._clear_qb_account();
         game._show_message(QStringLiteral("Logged out."), 1.4);
     }},
    {L("save_get"), GET, L("/save"), L("app_slug"), A::Json, JSON_BODY, Refuse,
     [](Main& game, const QbReply& reply, const QString&) { game._qb_apply_cloud_save(reply.object); }},
    {L("save_post"), POST, L("/save"), L(""), A::Json, JSON_BODY, Skip,
     [](Main& game, const QbReply&, const QString&) {
         game.qb_last_status = QStringLiteral("Cloud save updated");
         game._show_message(game.qb_last_status, 1.2);
     }},
    {L("packs"), GET, L("/packs"), L("app"), A::Json, JSON_BODY, Refuse,
     [](Main& game, const QbReply& reply, const QString&) { game._qb_apply_pack_catalog(reply.object); }},
    {L("download_pack"), GET, L("/download/pack"), L("slug"), A::Archive, PACK_BODY, Queue,
     [](Main& game, const QbReply& reply, const QString& pack_slug) {
         // The archive bytes do not say which pack they are, so the slug is the one remembered
         // with the request.
         game._qb_install_pack_zip(pack_slug, reply.archive);
     }},
};

}  // namespace

// The span views a static array and stays valid for the whole run.
std::span<const QbRoute> qb_routes() { return ROUTES; }

// A linear search is enough for a handful of rows. Callers have to handle null, which an empty
// name gives as well.
const QbRoute* qb_route(const QString& pending_name) {
    for (const QbRoute& route : ROUTES)
        if (pending_name == route.pending) return &route;
    return nullptr;
}

// For download_pack and the id "forest" this gives "/download/pack?slug=forest"; for health it
// gives "/health" and ignores the value. The target is the same in both route modes, as the full
// address is built later.
QString qb_route_target(const QbRoute& route, const QString& query_value) {
    QString target = route.path;
    if (!route.query_key.isEmpty()) target += '?' + QString(route.query_key) + '=' + qb_percent_encode(query_value);
    return target;
}

}  // namespace nookery
