// The service test harness itself: the scripted server must read requests however they arrive
// and answer as scripted, and the real server must come up, log and go down.
#include <functional>

#include <gtest/gtest.h>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/ServiceSupport.h"
#include "tests/TestSupport.h"

namespace nookery::testing {
namespace {

// ---- ScriptedServer: reading requests ----

struct PieceCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Offsets into the request where one write ends and the next begins.
    std::function<QList<int>(const QByteArray& request)> cuts;
};

// Offset of the four bytes that end the request's head. Adding 4 gives the first byte of the body;
// adding 2 falls between the two line ends.
int blank_line(const QByteArray& request) { return int(request.indexOf("\r\n\r\n")); }

class ScriptedServerPieces : public ::testing::TestWithParam<PieceCase> {};

// Writes one request over a plain socket in the pieces the case asks for. The server has to stay
// silent until the last byte is in, then answer once, with the request split correctly into
// method, target, headers and body.
TEST_P(ScriptedServerPieces, ReadsTheWholeRequestBeforeAnswering) {
    ScriptedServer server;
    ASSERT_TRUE(server.listening());
    server.reply(201, "{\"ok\":true}");

    const QByteArray body = "{\"email\":\"ann@example.com\",\"password\":\"12345678\"}";
    // The extra spaces around the Authorization value are deliberate: the server must trim them,
    // as the check for "Bearer abc" shows. Content-Length is taken from the body, so the two
    // cannot disagree if the body is edited.
    const QByteArray request =
        "POST /auth/login?x=1 HTTP/1.1\r\n"
        "Host: 127.0.0.1\r\n"
        "Content-Type: application/json\r\n"
        "Authorization:  Bearer abc \r\n"
        "Content-Length: " +
        QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QList<int> cuts = GetParam().cuts(request);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.port());
    ASSERT_TRUE(wait_until([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    QByteArray answer;
    // Collects the answer as it comes in, so the loop below can tell at once if the server spoke
    // too early.
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { answer += client.readAll(); });
    int from = 0;
    // The request's end is added as the last cut, so a case without cuts writes everything in one
    // go. Cuts must rise, because each piece runs from the previous cut to this one.
    for (int cut : cuts + QList<int>{int(request.size())}) {
        client.write(request.mid(from, cut - from));
        from = cut;
        // Let each piece reach the server on its own; no answer may come before the last one.
        wait_until([] { return false; }, 2);
        // After the last piece an answer is allowed, so silence is checked only while bytes are
        // still missing.
        if (cut < request.size()) {
            ASSERT_TRUE(answer.isEmpty()) << "answered after " << cut << " bytes";
            ASSERT_TRUE(server.received().isEmpty());
        }
    }
    // The server closes the connection after its answer, so the disconnect marks the end. Bytes
    // that came in with it are read afterwards.
    ASSERT_TRUE(wait_until([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    answer += client.readAll();

    EXPECT_TRUE(answer.startsWith("HTTP/1.1 201 Created\r\n")) << answer.toStdString();
    EXPECT_TRUE(answer.endsWith("\r\n\r\n{\"ok\":true}")) << answer.toStdString();
    ASSERT_EQ(server.received().size(), 1);
    const ScriptedServer::Received got = server.received().front();
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.target, "/auth/login?x=1");
    EXPECT_EQ(got.body, body);
    // Names are looked up in other cases than they were sent in, since header names do not depend
    // on case. A missing header gives a null value, which is different from an empty one.
    EXPECT_EQ(got.header("authorization"), "Bearer abc");
    EXPECT_EQ(got.header("CONTENT-TYPE"), "application/json");
    EXPECT_TRUE(got.header("X-Missing").isNull());
    EXPECT_EQ(got.headers.size(), 4);
}

INSTANTIATE_TEST_SUITE_P(Harness, ScriptedServerPieces,
                         ::testing::Values(PieceCase{"Whole", [](const QByteArray&) { return QList<int>{}; }},
                                           PieceCase{"HeadThenBody",
                                                     [](const QByteArray& r) { return QList<int>{blank_line(r) + 4}; }},
                                           PieceCase{"InsideTheBlankLine",
                                                     [](const QByteArray& r) {
                                                         // Offset 20 falls right after the target in the
                                                         // request line: "POST " is 5 bytes and
                                                         // "/auth/login?x=1" is 15. The second cut leaves the
                                                         // blank line half sent, so the server must not take
                                                         // one line end for the end of the head.
                                                         return QList<int>{20, blank_line(r) + 2};
                                                     }},
                                           PieceCase{"InsideTheBody",
                                                     [](const QByteArray& r) {
                                                         const int body = blank_line(r) + 4;
                                                         // Cuts after the first byte of the body, again a
                                                         // little later, and before its last byte, so a
                                                         // server that stops counting one byte early is
                                                         // caught.
                                                         return QList<int>{body + 1, body + 10, int(r.size()) - 1};
                                                     }},
                                           PieceCase{"ByteByByte",
                                                     [](const QByteArray& r) {
                                                         QList<int> cuts;
                                                         // Starts at 1 because a cut at 0 would write an
                                                         // empty piece. With the end added by the test, each
                                                         // write carries exactly one byte.
                                                         for (int i = 1; i < r.size(); ++i) cuts.append(i);
                                                         return cuts;
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- ScriptedServer: behaviours as the game's network access manager sees them ----

class ScriptedServerAnswers : public ::testing::Test {
protected:
    // Starts a GET and waits for its end (or the time): the reply, finished or not.
    QNetworkReply* get(const QString& path, int timeout_ms = 10000) {
        // The reply belongs to the access manager, which deletes it at the end of the test, so
        // callers need not. The result of the wait is not passed on; callers check isFinished
        // themselves.
        QNetworkReply* reply = http_.get(QNetworkRequest(QUrl(server_.url(path))));
        wait_until([reply] { return reply->isFinished(); }, timeout_ms);
        return reply;
    }
    // Gives 0 when no status line has arrived, as an empty QVariant converts to 0.
    static int status(QNetworkReply* reply) {
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QNetworkAccessManager http_;
    ScriptedServer server_;
};

// Queues three behaviours and sends four requests: the first two get their own answers, and the
// third and fourth both meet the last one, a closed connection.
TEST_F(ScriptedServerAnswers, BehavioursGoInOrderAndTheLastRepeats) {
    server_.reply(500, "<html>oops</html>", "text/html", {{"X-Trace", "7"}});
    // Sent as written, with only a Content-Length to say where the body ends, so the client must
    // make do with the bare minimum.
    server_.reply_raw("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
    server_.reply_close_without_answer();

    QNetworkReply* first = get("/one");
    ASSERT_TRUE(first->isFinished());
    EXPECT_EQ(status(first), 500);
    EXPECT_EQ(first->header(QNetworkRequest::ContentTypeHeader).toString(), "text/html");
    EXPECT_EQ(first->rawHeader("X-Trace"), "7");
    EXPECT_EQ(first->readAll(), "<html>oops</html>");

    QNetworkReply* second = get("/two");
    ASSERT_TRUE(second->isFinished());
    EXPECT_EQ(second->error(), QNetworkReply::NoError);
    EXPECT_EQ(status(second), 200);
    EXPECT_EQ(second->readAll(), "hi");

    for (const char* path : {"/three", "/four"}) {
        QNetworkReply* closed = get(path);
        ASSERT_TRUE(closed->isFinished()) << path;
        EXPECT_EQ(closed->error(), QNetworkReply::RemoteHostClosedError) << path;
        EXPECT_FALSE(closed->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) << path;
    }
    // The access manager may send a request again when its connection closed unanswered.
    QList<QByteArray> targets;
    // Neighbouring repeats are folded into one: /three, /three, /four counts as /three, /four. The
    // order of the paths is still checked in full.
    for (const auto& request : server_.received())
        if (targets.isEmpty() || targets.last() != request.target) targets.append(request.target);
    EXPECT_EQ(targets, (QList<QByteArray>{"/one", "/two", "/three", "/four"}));
}

TEST_F(ScriptedServerAnswers, WithoutAScriptEveryRequestGetsA500) {
    QNetworkReply* reply = get("/health");
    ASSERT_TRUE(reply->isFinished());
    EXPECT_EQ(status(reply), 500);
}

TEST_F(ScriptedServerAnswers, TheRouterAnswersByPath) {
    // The target still has its query, so the match is on its beginning and /a?x is answered like
    // /a. The answer depends on the path alone, not on how many requests came before.
    server_.reply_with_path_router([](const ScriptedServer::Received& request) {
        return request.target.startsWith("/a") ? ScriptedServer::answer(200, "{\"a\":1}")
                                               : ScriptedServer::answer(404, "{}");
    });
    EXPECT_EQ(status(get("/a?x")), 200);
    EXPECT_EQ(status(get("/b")), 404);
    EXPECT_EQ(status(get("/a")), 200);
}

// The server sends a status and the start of a body, then nothing more. The reply must show both
// while staying unfinished, which is what a client with a time limit has to cope with.
TEST_F(ScriptedServerAnswers, ANeverEndingAnswerKeepsTheConnectionOpen) {
    server_.reply_never_ending();
    QByteArray seen;
    QNetworkReply* reply = http_.get(QNetworkRequest(QUrl(server_.url("/slow"))));
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { seen += reply->readAll(); });
    // The condition is never true, so this simply keeps the event loop running for the full half
    // second.
    wait_until([] { return false; }, 500);
    EXPECT_FALSE(reply->isFinished());
    EXPECT_EQ(status(reply), 200);
    EXPECT_EQ(seen, "{\"ok\":");
    EXPECT_EQ(server_.open_connections(), 1);
    // Dropping the request on the client's side must reach the server, whose count of open
    // connections then falls back to 0.
    reply->abort();
    EXPECT_TRUE(wait_until([&] { return server_.open_connections() == 0; }));
}

TEST_F(ScriptedServerAnswers, ALargeBodyArrivesWhole) {
    // 5242883 bytes, three more than a round 5 MiB, so a server that sends whole blocks only would
    // come out short.
    const qint64 size = (5 << 20) + 3;
    server_.reply_large(size, "application/json", '[');
    qint64 seen = 0;
    bool only_fill = true;
    QNetworkReply* reply = http_.get(QNetworkRequest(QUrl(server_.url("/big"))));
    // Each part is read, counted and dropped at once, so the body is never held whole. A part
    // passes only if all its bytes are the fill character.
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        const QByteArray part = reply->readAll();
        seen += part.size();
        only_fill = only_fill && part.count('[') == part.size();
    });
    ASSERT_TRUE(wait_until([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(seen, size);
    EXPECT_TRUE(only_fill);
}

// ---- QuillbayServer: the real binary ----

// Lines of the log, so that one request shows as one more.
qsizetype log_lines(const QuillbayServer& server) { return server.log().count('\n'); }

TEST(QuillbayServerHarness, StartsLogsOneLinePerRequestAndStops) {
    QString error;
    // On failure the pointer is empty and error holds the reason, which the ASSERT prints.
    auto server = QuillbayServer::start({}, &error);
    ASSERT_TRUE(server) << error.toStdString();
    EXPECT_TRUE(server->url().startsWith("http://127.0.0.1:")) << server->url().toStdString();
    EXPECT_TRUE(server->url().endsWith("/quillbay/api/v1")) << server->url().toStdString();
    // Lines written during the start are counted first, so that only what the request adds is
    // measured.
    const qsizetype before = log_lines(*server);

    QNetworkAccessManager http;
    QNetworkReply* reply = http.get(QNetworkRequest(QUrl(server->url() + "/health")));
    ASSERT_TRUE(wait_until([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(QJsonDocument::fromJson(reply->readAll()).object().value("ok").toBool());

    // The service writes its line once the answer is out, so it may trail the reply a little.
    EXPECT_TRUE(wait_until([&] { return log_lines(*server) == before + 1; }, 5000)) << server->log().toStdString();
    // Another 100 milliseconds give a surplus line time to appear; the wait above ends as soon as
    // the first one is there.
    wait_until([] { return false; }, 100);
    EXPECT_EQ(log_lines(*server), before + 1) << server->log().toStdString();
    // The log ends in a line break, so empty parts are skipped to reach the last real line. The
    // path is logged without the /quillbay/api/v1 in front.
    EXPECT_TRUE(server->log().split('\n', Qt::SkipEmptyParts).last().contains("GET /health 200"))
        << server->log().toStdString();

    server->stop();
    EXPECT_FALSE(server->running());
    // A refused connection shows that nothing listens on the port any more, which is more than
    // running() can tell.
    QNetworkReply* after = http.get(QNetworkRequest(QUrl(server->url() + "/health")));
    ASSERT_TRUE(wait_until([after] { return after->isFinished(); }));
    EXPECT_EQ(after->error(), QNetworkReply::ConnectionRefusedError);
}

// An option the server does not know makes it exit with status 2. The start must then return
// nothing and pass on both the status and what the server said about the option.
TEST(QuillbayServerHarness, ABadStartIsReportedNotAwaited) {
    QString error;
    auto server = QuillbayServer::start({"--no-such-option"}, &error);
    EXPECT_FALSE(server);
    EXPECT_TRUE(error.contains("exited with status 2")) << error.toStdString();
    EXPECT_TRUE(error.contains("--no-such-option")) << error.toStdString();
}

TEST(QuillbayServerHarness, ServesHttpsWithTheTestCertificate) {
    // Declared before the server and so destroyed after it: the certificate and key files stay in
    // place as long as the server runs.
    QTemporaryDir dir;
    QString key;
    const QString cert = make_test_certificate(dir.path(), &key);
    ASSERT_FALSE(cert.isEmpty());
    QString error;
    auto server = QuillbayServer::start({"--tls-cert", cert, "--tls-key", key}, &error);
    ASSERT_TRUE(server) << error.toStdString();
    ASSERT_TRUE(server->url().startsWith("https://127.0.0.1:")) << server->url().toStdString();

    QNetworkAccessManager http;
    // Without the certificate the answer is refused; trusting it, the request goes through.
    QNetworkReply* untrusted = http.get(QNetworkRequest(QUrl(server->url() + "/health")));
    ASSERT_TRUE(wait_until([untrusted] { return untrusted->isFinished(); }));
    EXPECT_EQ(untrusted->error(), QNetworkReply::SslHandshakeFailedError);

    // A failed handshake stays with the manager's cached connection; trust is tried afresh.
    http.clearConnectionCache();
    QNetworkRequest request(QUrl(server->url() + "/health"));
    // The certificate is added to a copy of the default settings and set on this one request, so
    // nothing else in the process comes to trust it.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(QSslCertificate::fromPath(cert));
    request.setSslConfiguration(tls);
    QNetworkReply* trusted = http.get(request);
    ASSERT_TRUE(wait_until([trusted] { return trusted->isFinished(); }));
    EXPECT_EQ(trusted->error(), QNetworkReply::NoError) << trusted->errorString().toStdString();
    EXPECT_EQ(trusted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
}

}  // namespace
}  // namespace nookery::testing
