// The account file: read at start-up; whatever it holds, the game reads it without crashing and
// writes it back in its own form, which reads back to the same account.
#include "fuzz/FuzzSupport.h"
#include "persistence/Json.h"

using namespace nookery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::Sandbox sandbox;
    const QString dir = sandbox.fresh_data_dir();
    fuzz::write_file(dir + "/" + QB_ACCOUNT_PATH, fuzz::bytes_of(data, size));
    auto game = sandbox.make_game();
    game->_load_qb_account();
    game->_save_qb_account();

    const QByteArray written = fuzz::read_file(dir + "/" + QB_ACCOUNT_PATH);
    const Json account = parse_json(written);
    if (!account.is_object()) fuzz::fail("the account written does not read", QString::fromUtf8(written));
    if (account.contains("token")) fuzz::fail("the account file keeps a token");

    auto again = sandbox.make_game();
    again->_load_qb_account();
    if (again->qb_email != game->qb_email || again->qb_display_name != game->qb_display_name ||
        again->qb_use_query_routes != game->qb_use_query_routes)
        fuzz::fail("the account does not read back as written", QString::fromUtf8(written));
    return 0;
}
