// An answer of the service as the channel gets it: the request it answers, how the transfer
// ended, the HTTP status and the body all come from the input. Whatever arrives, the channel
// ends idle, does what the answer's classification says, its excerpt stays short, and the files
// it writes read back.
#include "fuzz/FuzzSupport.h"
#include "persistence/Json.h"
#include "service/Routes.h"

using namespace nookery;

namespace {
// Every route of the table, in its order, and one name that has no route.
QStringList pending_names() {
    QStringList names;
    for (const QbRoute& route : qb_routes()) names.append(route.pending);
    names.append(QStringLiteral("unknown"));
    return names;
}

// What the completion must have done after this classification, on a controller without a
// network manager (so nothing the handlers start gets under way).
void check_applied(const QbReply& reply, QbAnswerForm form, const Main& game, bool was_query_mode) {
    if (game.qb_last_response_excerpt != reply.excerpt) fuzz::fail("the excerpt is not the classified one");
    switch (reply.kind) {
        case QbReply::Kind::Retry:
            if (was_query_mode) fuzz::fail("a retry in query-route mode", reply.reason);
            if (!game.qb_use_query_routes) fuzz::fail("a retry left clean-URL mode on");
            if (game.qb_last_status != reply.reason + QStringLiteral(". Retrying with index.php route mode."))
                fuzz::fail("the retry's status is not its reason", game.qb_last_status);
            break;
        case QbReply::Kind::SignOut:
            if (!game.qb_token.isEmpty() || game.qb_last_status != QStringLiteral("Logged out; local mode"))
                fuzz::fail("a 401 left the player signed in", game.qb_last_status);
            break;
        case QbReply::Kind::Failure:
            if (reply.message.isEmpty() || (reply.seconds != 2.0 && reply.seconds != 2.3))
                fuzz::fail("a failure without its message and time", reply.status);
            if (game.qb_last_status != reply.status) fuzz::fail("the status is not the failure's", game.qb_last_status);
            break;
        case QbReply::Kind::Answer:
            if (form == QbAnswerForm::Json ? !reply.object.is_object() : !reply.object.is_null())
                fuzz::fail("an answer not of its route's form");
            break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    static fuzz::Sandbox sandbox;
    const QString dir = sandbox.fresh_data_dir();
    auto game = sandbox.make_game();

    static const QStringList PENDING = pending_names();
    const QString pending = PENDING[data[0] % PENDING.size()];
    // Mostly answers; now and then a transfer that failed below HTTP.
    const QbOutcome outcome = data[1] < 200 ? QbOutcome{} : QbOutcome{QbOutcome::Kind(data[1] % 8), data[1]};
    const std::int64_t http_code = (std::int64_t(data[2]) << 8 | data[3]) % 1000;
    game->qb_use_query_routes = data[4] & 1;
    if (data[4] & 2) game->qb_token = QStringLiteral("secret-token-of-the-player");
    game->qb_email = QStringLiteral("player@example.com");
    game->qb_pending_request = pending;
    game->qb_pending_pack_slug = QStringLiteral("fuzz_pack");
    game->qb_last_route = QStringLiteral("/health");
    const QByteArray body = fuzz::bytes_of(data + 5, size - 5);

    const QbRoute* route = qb_route(pending);
    const bool was_query_mode = game->qb_use_query_routes;
    const QbAnswerForm form = route ? route->answer : QbAnswerForm::Json;
    const QbReply reply = qb_classify(form, was_query_mode, game->qb_last_url, outcome, http_code, body);

    game->_on_qb_request_completed(outcome, http_code, {}, body);
    check_applied(reply, form, *game, was_query_mode);

    // Without a network manager a retry cannot start, so nothing may be left pending.
    if (!game->qb_pending_request.isEmpty()) fuzz::fail("a request is left pending", game->qb_pending_request);
    if (game->qb_last_response_excerpt.toUcs4().size() > 223) fuzz::fail("the excerpt is too long");
    fuzz::check_json_object_file(dir + "/" + SAVE_PATH, true);
    fuzz::check_json_object_file(dir + "/" + QB_ACCOUNT_PATH, true);
    return 0;
}
