// A large cloud-save upload that the real service refuses before it reads the body: the game
// still gets the answer (not a closed connection) and acts on it as on any other.
#include <QDir>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include "tests/OnlineFixture.h"

namespace nookery::testing {
namespace {

class UploadRefusalTest : public PacklessServiceFixture {
protected:
    Main& registered() {
        Main& game = start_online(server->url());
        run(game, [&] { game._qb_register("", "big.saver@example.com", "password1", "password1", "2000-01-02"); });
        EXPECT_FALSE(game.qb_token.isEmpty()) << game.qb_last_status.toStdString();
        return game;
    }
    // Progress whose cloud save is about 12 MiB: far more than the sockets hold at once, so
    // the refusal comes while the game is still sending.
    static void grow_save(Main& game) {
        game.discovered_image_paths.clear();
        for (int i = 0; i < 250000; ++i)
            game.discovered_image_paths
                << QStringLiteral("user://server_packs/pack_%1/pictures/p%2.png").arg(i % 97).arg(i);
    }
};

// Sign-ins whose bodies never come, one opened every 250 ms: each holds a little of the body
// budget until the service gives up on it, and at every moment one of them holds some.
class BudgetHolders : public QObject {
public:
    explicit BudgetHolders(const QString& service_url) : url_(service_url) {
        connect(&timer_, &QTimer::timeout, this, &BudgetHolders::open_one);
        timer_.start(250);
        open_one();
        wait_until([this] { return sockets_.front()->state() == QAbstractSocket::ConnectedState; }, 5000);
        // Time for the service to take the first one's header in.
        wait_until([] { return false; }, 300);
    }

private:
    void open_one() {
        auto* socket = new QTcpSocket(this);
        const QByteArray head = "POST " + url_.path().toUtf8() +
                                "/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "Content-Length: 16000\r\n\r\n{";
        connect(socket, &QTcpSocket::connected, socket, [socket, head] { socket->write(head); });
        socket->connectToHost(url_.host(), static_cast<quint16>(url_.port()));
        sockets_.push_back(socket);
    }
    QUrl url_;
    QTimer timer_;
    std::vector<QTcpSocket*> sockets_;
};

struct RefusalCase {
    const char* why;
    QStringList server_args;
    // Readies the refusal; may hand back what must live while the upload runs.
    std::function<std::unique_ptr<QObject>(Main&, QuillbayServer&)> arrange;
    int http_code;
    QString status;
    bool signed_in_after;
};

TEST_F(UploadRefusalTest, ARefusalBeforeTheBodyReachesTheGameAsAnAnswer) {
    const std::vector<RefusalCase> cases = {
        {"the session ended elsewhere: 401 before the body, and the game signs out",
         {},
         [this](Main& game, QuillbayServer&) {
             const QString token = game.qb_token;
             const QString email = game.qb_email;
             run(game, [&] { game._qb_logout(); });
             EXPECT_TRUE(game.qb_token.isEmpty());
             game.qb_token = token;
             game.qb_email = email;
             return std::unique_ptr<QObject>();
         },
         401,
         "Logged out; local mode",
         false},
        {"no room for bodies while others are on their way: 503 after the wait, still signed in",
         {"--body-budget-mib", "1", "--read-timeout-ms", "1500"},
         [](Main&, QuillbayServer& service) -> std::unique_ptr<QObject> {
             return std::make_unique<BudgetHolders>(service.url());
         },
         503,
         "HTTP 503: The server is busy. Try again.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        start_server(c.server_args);
        Main& game = registered();
        const auto held = c.arrange(game, *server);
        grow_save(game);
        run(game, [&] { game._qb_save_now(); });
        EXPECT_EQ(game.qb_last_http_code, c.http_code) << game.qb_last_status.toStdString();
        EXPECT_EQ(game.qb_last_status, c.status);
        EXPECT_EQ(message(game), c.status);
        EXPECT_EQ(!game.qb_token.isEmpty(), c.signed_in_after);
        EXPECT_EQ(logged(*server, QStringLiteral("POST /save %1 ").arg(c.http_code)), 1) << server->log().toStdString();
        stop_game();
        server.reset();
    }
}

}  // namespace
}  // namespace nookery::testing
