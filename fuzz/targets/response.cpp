// An answer of the service as the channel gets it: the request it answers, how the transfer
// ended, the HTTP status and the body all come from the input. Whatever arrives, the channel
// ends idle, its excerpt stays short, and the files it writes read back.
#include "fuzz/FuzzSupport.h"
#include "persistence/Json.h"

using namespace nookery;

namespace {
const char* const PENDING[] = {"health",    "login", "register",      "logout", "save_get",
                               "save_post", "packs", "download_pack", "unknown"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    static fuzz::Sandbox sandbox;
    const QString dir = sandbox.fresh_data_dir();
    auto game = sandbox.make_game();

    const char* pending = PENDING[data[0] % std::size(PENDING)];
    // Mostly answers; now and then a transfer that failed below HTTP.
    const QbOutcome outcome = data[1] < 200 ? QbOutcome{} : QbOutcome{QbOutcome::Kind(data[1] % 8), data[1]};
    const std::int64_t http_code = (std::int64_t(data[2]) << 8 | data[3]) % 1000;
    game->qb_use_query_routes = data[4] & 1;
    if (data[4] & 2) game->qb_token = QStringLiteral("secret-token-of-the-player");
    game->qb_email = QStringLiteral("player@example.com");
    game->qb_pending_request = QString::fromLatin1(pending);
    game->qb_pending_pack_slug = QStringLiteral("fuzz_pack");
    game->qb_last_route = QStringLiteral("/health");
    const QByteArray body = fuzz::bytes_of(data + 5, size - 5);

    game->_on_qb_request_completed(outcome, http_code, {}, body);

    // Without a network manager a retry cannot start, so nothing may be left pending.
    if (!game->qb_pending_request.isEmpty()) fuzz::fail("a request is left pending", game->qb_pending_request);
    if (game->qb_last_response_excerpt.toUcs4().size() > 223) fuzz::fail("the excerpt is too long");
    fuzz::check_json_object_file(dir + "/" + SAVE_PATH, true);
    fuzz::check_json_object_file(dir + "/" + QB_ACCOUNT_PATH, true);
    return 0;
}
