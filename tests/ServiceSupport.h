#pragma once
// Servers for the online client's tests: the real quillbay-server in a process of its own, and a
// scripted HTTP server on the test's own thread for answers the real one never gives. Both are
// driven by the test's event loop, like the game's network access manager.
#include <functional>
#include <memory>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QTcpServer;
class QTcpSocket;

namespace nookery::testing {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Runs the event loop until done() holds or the time is up; true when done() held.
bool wait_until(const std::function<bool()>& done, int timeout_ms = 10000);

// A self-signed certificate for 127.0.0.1 (subjectAltName IP:127.0.0.1) and its key, made in
// dir by the openssl command. The certificate's path, or "" when openssl failed.
QString make_test_certificate(const QString& dir, QString* key_path);

// The real quillbay-server binary on a free loopback port, with a fresh data folder.
class QuillbayServer {
public:
    // Starts it with "--port 0 --data <fresh folder>", the sample packs unless extra_args give
    // "--packs", and extra_args; waits up to ten seconds for its "listening on" line. Null when
    // it did not come up, with the reason (and what the server said) in error.
    static std::unique_ptr<QuillbayServer> start(QStringList extra_args = {}, QString* error = nullptr);
    ~QuillbayServer();
    QuillbayServer(const QuillbayServer&) = delete;
    QuillbayServer& operator=(const QuillbayServer&) = delete;

    QString url() const { return url_; }  // as printed, base path included
    QString data_dir() const;
    // Everything it wrote on stderr so far: a start-up line, then one line per request.
    QString log() const;
    bool running() const;
    // SIGTERM, then SIGKILL when it has not ended within five seconds.
    void stop();

private:
    QuillbayServer() = default;
    void take_output();

    QTemporaryDir folder_;
    std::unique_ptr<QProcess> process_;
    QString url_;
    QByteArray stdout_;
};

// A plain HTTP/1.1 server on 127.0.0.1 and a free port. Each request is read whole (request
// line, headers and a Content-Length body, however it arrives in pieces), recorded, then met
// with the next scripted behaviour. Behaviours are used in the order given; the last one
// repeats. With none given a request gets a 500 saying so.
class ScriptedServer : public QObject {
    Q_OBJECT
public:
    struct Received {
        QByteArray method;
        QByteArray target;  // as sent: path and query
        HeaderList headers;
        QByteArray body;
        // The value of the first header of this name (any letter case), or a null array.
        QByteArray header(const QByteArray& name) const;
    };

    // What one request gets. Build one with the static helpers below.
    struct Behaviour {
        enum class Kind { Bytes, NeverEnding, Close, Large };
        Kind kind = Kind::Bytes;
        QByteArray bytes;      // Bytes: the whole response; Large: the header block
        qint64 body_size = 0;  // Large: how many filler bytes follow the headers
        char fill = ' ';       // Large: the filler byte
    };
    using Router = std::function<Behaviour(const Received&)>;

    static Behaviour raw(QByteArray whole_response);
    static Behaviour answer(int status, QByteArray body, QByteArray content_type = "application/json",
                            HeaderList extra_headers = {});

    explicit ScriptedServer(QObject* parent = nullptr);
    ~ScriptedServer() override;

    bool listening() const;
    quint16 port() const;
    QString url(const QString& path = QString()) const;  // "http://127.0.0.1:PORT" + path

    // These bytes exactly, then the connection is closed.
    void reply_raw(QByteArray whole_response);
    // A response with this status, body, Content-Type (none when empty), the extra headers, a
    // Content-Length and "Connection: close"; then the connection is closed.
    void reply(int status, QByteArray body, QByteArray content_type = "application/json",
               HeaderList extra_headers = {});
    // A 200 promising a body of 1 GiB, a few bytes of it, then nothing: the connection stays open.
    void reply_never_ending();
    // The connection is closed without a byte of answer.
    void reply_close_without_answer();
    // A 200 with a body of body_size filler bytes, written as the socket drains so that a huge
    // body costs no memory here; stops when the client goes away.
    void reply_large(qint64 body_size, QByteArray content_type = "application/json", char fill = ' ');
    // The router picks the behaviour from the request itself.
    void reply_with_path_router(Router router);
    // Forgets the scripted behaviours (not the requests received).
    void clear_replies();

    QList<Received> received() const { return received_; }
    // Connections still open (a never-ending answer keeps one).
    int open_connections() const;

private:
    struct Connection;
    void on_new_connection();
    void on_ready_read(QTcpSocket* socket);
    void answer_request(QTcpSocket* socket, const Received& request);
    void pump_large(QTcpSocket* socket);
    Behaviour next_behaviour(const Received& request);

    QTcpServer* server_ = nullptr;
    QList<Router> script_;
    qsizetype script_position_ = 0;
    QList<Received> received_;
    QHash<QTcpSocket*, std::shared_ptr<Connection>> connections_;
};

}  // namespace nookery::testing
