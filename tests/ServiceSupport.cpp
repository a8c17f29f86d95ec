/*
 * Gives tests two HTTP peers and the event-loop wait they share. QuillbayServer starts a child
 * process, learns its address from the child's standard output and ends it on destruction.
 * ScriptedServer works on the caller's thread: a new socket gets a Connection record,
 * on_ready_read gathers bytes until one request is whole, next_behaviour picks the script entry
 * and answer_request sends it, with pump_large feeding big bodies as the socket drains. It moves
 * only while that thread's event loop runs, so a test must wait through wait_until or the like
 * instead of blocking. Each connection serves one request.
 */
#include "tests/ServiceSupport.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#ifndef QUILLBAY_SERVER_BIN
#define QUILLBAY_SERVER_BIN ""
#endif
#ifndef QUILLBAY_SAMPLE_PACKS
#define QUILLBAY_SAMPLE_PACKS ""
#endif

namespace nookery::testing {

namespace {

// Far above any request the game sends; a larger one closes the connection.
constexpr qsizetype MAX_REQUEST_HEAD = 1 << 20;
// 64 MiB, compared with the declared Content-Length, so an oversized request is dropped once its
// head is read, without waiting for the body.
constexpr qint64 MAX_REQUEST_BODY = 64 << 20;
constexpr qint64 LARGE_CHUNK = 1 << 20;

// A status not listed still gets a phrase, so the status line keeps its three parts.
QByteArray reason_phrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// The length is passed in, not measured, because reply_never_ending promises more than it sends
// and reply_large announces a body that does not exist yet. Content-Length and Connection are
// added here, so extra should not hold them.
QByteArray status_and_headers(int status, const QByteArray& content_type, const HeaderList& extra,
                              qint64 content_length) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason_phrase(status) + "\r\n";
    if (!content_type.isEmpty()) head += "Content-Type: " + content_type + "\r\n";
    for (const auto& [name, value] : extra) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(content_length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

}  // namespace

// The condition is tested before the clock, so one that already holds gives true even with a
// timeout of 0. done runs on every pass and has to bear repeated calls.
bool wait_until(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    // Wakes the loop now and then so that the condition is looked at even when nothing happens.
    QTimer tick;
    // WaitForMoreEvents below sleeps until some event comes; without this 5 ms tick a quiet wait
    // could outlast timeout_ms.
    tick.start(5);
    while (!done()) {
        if (clock.elapsed() >= timeout_ms) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Blocks the calling thread while openssl runs. The key is written without a passphrase (-nodes).
// key_path may be null and is set only on success.
QString make_test_certificate(const QString& dir, QString* key_path) {
    const QString cert = QDir(dir).filePath(QStringLiteral("cert.pem"));
    const QString key = QDir(dir).filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "30",
                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // False covers both a timeout and an openssl that could not be started; in the second case
    // kill has nothing to end.
    if (!openssl.waitForFinished(60000)) {
        openssl.kill();
        openssl.waitForFinished(2000);
        return {};
    }
    if (openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) return {};
    // size() is 0 for a missing file as well as for an empty one, so this catches both.
    if (!QFileInfo(cert).size() || !QFileInfo(key).size()) return {};
    if (key_path) *key_path = key;
    return cert;
}

// ---- QuillbayServer ----

std::unique_ptr<QuillbayServer> QuillbayServer::start(QStringList extra_args, QString* error) {
    // Stores the reason if the caller asked for one and yields the null result. A child already
    // started is ended by the destructor when server goes out of scope.
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return std::unique_ptr<QuillbayServer>();
    };
    const QString binary = QStringLiteral(QUILLBAY_SERVER_BIN);
    if (binary.isEmpty()) return fail(QStringLiteral("this build has no quillbay-server"));

    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<QuillbayServer> server(new QuillbayServer);
    if (!server->folder_.isValid()) return fail(QStringLiteral("no temporary folder for the server"));
    // Port 0 lets the system pick a free port, so servers can run side by side; the number is
    // known only from what the child prints.
    QStringList args{"--port", "0", "--data", server->data_dir()};
    // Only an argument that is exactly "--packs" replaces the sample packs.
    if (!extra_args.contains(QStringLiteral("--packs"))) args << "--packs" << QStringLiteral(QUILLBAY_SAMPLE_PACKS);
    args << extra_args;

    server->process_ = std::make_unique<QProcess>();
    QProcess& process = *server->process_;
    // A file keeps the log current without the event loop having to read a pipe.
    process.setStandardErrorFile(server->folder_.filePath(QStringLiteral("server.log")));
    // A test that crashes or is killed must not leave its server running.
    const pid_t test_pid = getpid();
    // This runs in the child between fork and exec, so it may make only async-signal-safe calls.
    // The parent test covers a parent that died before prctl took effect: the child then has
    // another parent and the signal would not come. The signal is tied to the thread that started
    // the child, so that thread must outlive the server.
    process.setChildProcessModifier([test_pid] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != test_pid) _exit(1);
    });
    process.start(binary, args);
    if (!process.waitForStarted(5000)) return fail("cannot start " + binary + ": " + process.errorString());

    // Ends early when the child exits, so a server that refuses its arguments does not cost the
    // full ten seconds.
    wait_until(
        [&server] {
            server->take_output();
            return !server->url_.isEmpty() || !server->running();
        },
        10000);
    if (server->url_.isEmpty()) {
        // Read before stop(), after which running() is false in both cases.
        const bool ended = !server->running();
        server->stop();
        const QString how = ended ? QStringLiteral("it exited with status %1").arg(server->process_->exitCode())
                                  : QStringLiteral("no \"listening on\" line within ten seconds");
        return fail("quillbay-server did not come up (" + how + "): " + server->log());
    }
    return server;
}

// Stopping in the body ends the child before the members go, so its data folder is not removed
// under a running server.
QuillbayServer::~QuillbayServer() { stop(); }

QString QuillbayServer::data_dir() const { return folder_.filePath(QStringLiteral("data")); }

// Output piles up in stdout_ and is searched from its start until an address is found, so a line
// may arrive over several calls. A read that ends at "listening on http" leaves url_ empty; the
// call that brings the rest and the newline sets it.
void QuillbayServer::take_output() {
    if (!process_) return;
    stdout_ += process_->readAllStandardOutput();
    if (!url_.isEmpty()) return;
    for (const QByteArray& line : stdout_.split('\n')) {
        static const QByteArray prefix = "listening on ";
        // Only a whole line counts: the rest of it may still be on its way.
        if (line.startsWith(prefix) && stdout_.contains(line + '\n'))
            url_ = QString::fromUtf8(line.mid(prefix.size()).trimmed());
    }
}

// Opens the file afresh on each call, so it also works after stop(), as long as this object keeps
// the folder.
QString QuillbayServer::log() const {
    QFile file(folder_.filePath(QStringLiteral("server.log")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// QProcess notices an exit while the event loop runs or in a waitFor call, so a child that has
// just ended may still count as running until then.
bool QuillbayServer::running() const { return process_ && process_->state() != QProcess::NotRunning; }

// Can be called repeatedly, and may block for about seven seconds. process_ is kept, so the exit
// code can still be read.
void QuillbayServer::stop() {
    if (!running()) return;
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(2000);
    }
}

// ---- ScriptedServer ----

struct ScriptedServer::Connection {
    // The request as read so far; emptied once it is complete.
    QByteArray buffer;
    bool answered = false;  // later bytes on this connection are ignored
    qint64 large_left = 0;  // filler bytes still to write for a Large behaviour
    char fill = ' ';
};

QByteArray ScriptedServer::Received::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    // A null array fails toLongLong in on_ready_read, so a request without a Content-Length is
    // taken to have no body.
    return {};
}

// Nothing is added or checked, so the bytes may be a malformed or truncated response.
ScriptedServer::Behaviour ScriptedServer::raw(QByteArray whole_response) {
    Behaviour behaviour;
    behaviour.kind = Behaviour::Kind::Bytes;
    behaviour.bytes = std::move(whole_response);
    return behaviour;
}

// For status 404 and body "{}" the head says "404 Not Found" and "Content-Length: 2".
ScriptedServer::Behaviour ScriptedServer::answer(int status, QByteArray body, QByteArray content_type,
                                                 HeaderList extra_headers) {
    return raw(status_and_headers(status, content_type, extra_headers, body.size()) + body);
}

ScriptedServer::ScriptedServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &ScriptedServer::on_new_connection);
    server_->listen(QHostAddress::LocalHost, 0);
}

ScriptedServer::~ScriptedServer() {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        // abort() emits disconnected, whose handler removes the entry from connections_; cutting
        // the signals first keeps this loop's iterator valid.
        it.key()->disconnect(this);
        it.key()->abort();
    }
}

bool ScriptedServer::listening() const { return server_->isListening(); }

quint16 ScriptedServer::port() const { return server_->serverPort(); }

QString ScriptedServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + path;
}

void ScriptedServer::reply_raw(QByteArray whole_response) {
    // Fixed replies are stored as routers that ignore the request, so script_ holds one type and a
    // repeated entry gives the same behaviour again.
    script_.append([behaviour = raw(std::move(whole_response))](const Received&) { return behaviour; });
}

void ScriptedServer::reply(int status, QByteArray body, QByteArray content_type, HeaderList extra_headers) {
    script_.append([behaviour = answer(status, std::move(body), std::move(content_type), std::move(extra_headers))](
                       const Received&) { return behaviour; });
}

void ScriptedServer::reply_never_ending() {
    Behaviour behaviour;
    behaviour.kind = Behaviour::Kind::NeverEnding;
    // Promises 1073741824 bytes and sends six, so the client cannot take the body for finished.
    behaviour.bytes = status_and_headers(200, "application/json", {}, qint64(1) << 30) + "{\"ok\":";
    script_.append([behaviour](const Received&) { return behaviour; });
}

void ScriptedServer::reply_close_without_answer() {
    Behaviour behaviour;
    behaviour.kind = Behaviour::Kind::Close;
    script_.append([behaviour](const Received&) { return behaviour; });
}

void ScriptedServer::reply_large(qint64 body_size, QByteArray content_type, char fill) {
    Behaviour behaviour;
    behaviour.kind = Behaviour::Kind::Large;
    behaviour.bytes = status_and_headers(200, content_type, {}, body_size);
    behaviour.body_size = body_size;
    behaviour.fill = fill;
    script_.append([behaviour](const Received&) { return behaviour; });
}

void ScriptedServer::reply_with_path_router(Router router) { script_.append(std::move(router)); }

void ScriptedServer::clear_replies() {
    script_.clear();
    // Left at 3, the position would make a new script of two replies begin with its second.
    script_position_ = 0;
}

int ScriptedServer::open_connections() const { return int(connections_.size()); }

// With two entries, requests get entries 0, 1, 1 and so on. Repeats move the position on too.
ScriptedServer::Behaviour ScriptedServer::next_behaviour(const Received& request) {
    if (script_.isEmpty()) return answer(500, "{\"error\":\"no scripted answer\"}");
    // The reference points into script_, so a router must leave the script alone while it runs.
    const Router& router = script_[std::min(script_position_, script_.size() - 1)];
    ++script_position_;
    return router(request);
}

void ScriptedServer::on_new_connection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        connections_.insert(socket, std::make_shared<Connection>());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
        // Fires for every kind of reply; pump_large returns at once when no filler is left to
        // send.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump_large(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections_.remove(socket);
            // The socket is still emitting this signal, so it cannot be deleted on the spot.
            socket->deleteLater();
        });
        // Bytes that came before readyRead was connected might not be announced again.
        if (socket->bytesAvailable()) on_ready_read(socket);
    }
}

void ScriptedServer::on_ready_read(QTcpSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    const std::shared_ptr<Connection> held = found.value();  // a close below may drop the table's copy
    Connection& connection = *held;
    // Read ahead of the answered test, so late bytes are taken off the socket and dropped.
    const QByteArray incoming = socket->readAll();
    if (connection.answered) return;
    connection.buffer += incoming;

    const qsizetype head_end = connection.buffer.indexOf("\r\n\r\n");
    if (head_end < 0) {
        if (connection.buffer.size() > MAX_REQUEST_HEAD) socket->abort();
        return;
    }
    Received request;
    const QList<QByteArray> lines = connection.buffer.left(head_end).split('\n');
    // value() gives an empty array for a missing part, so a malformed request line yields an empty
    // method or target, not an index out of range.
    const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
    request.method = request_line.value(0);
    request.target = request_line.value(1);
    qint64 content_length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    bool ok = false;
    const qint64 declared = request.header("Content-Length").toLongLong(&ok);
    if (ok && declared > 0) content_length = declared;
    if (content_length > MAX_REQUEST_BODY) {
        socket->abort();
        return;
    }
    // With "POST /a HTTP/1.1" and "Content-Length: 5", head_end is 35 and the body starts at 39:
    // 42 buffered bytes wait, 44 complete the request. Until then each call parses the head again.
    const qsizetype body_start = head_end + 4;
    if (connection.buffer.size() - body_start < content_length) return;  // the rest is still coming
    request.body = connection.buffer.mid(body_start, content_length);
    connection.answered = true;
    connection.buffer.clear();
    // Recorded before answering, so a router that looks at received() finds this request there.
    received_.append(request);
    answer_request(socket, request);
}

void ScriptedServer::answer_request(QTcpSocket* socket, const Received& request) {
    const Behaviour behaviour = next_behaviour(request);
    switch (behaviour.kind) {
        case Behaviour::Kind::Bytes:
            socket->write(behaviour.bytes);
            socket->disconnectFromHost();  // after the bytes are out
            break;
        case Behaviour::Kind::NeverEnding:
            socket->write(behaviour.bytes);
            break;
        case Behaviour::Kind::Close:
            socket->disconnectFromHost();
            break;
        case Behaviour::Kind::Large: {
            // The reference stays valid because on_ready_read holds a share of the record
            // throughout this call.
            Connection& connection = *connections_.value(socket);
            connection.large_left = behaviour.body_size;
            connection.fill = behaviour.fill;
            socket->write(behaviour.bytes);
            pump_large(socket);
            break;
        }
    }
}

// Called once by answer_request, then on each bytesWritten. For a 10 MiB body with nothing drained
// yet, the first call queues four 1 MiB chunks and leaves 6 MiB for later calls.
void ScriptedServer::pump_large(QTcpSocket* socket) {
    const auto found = connections_.find(socket);
    if (found == connections_.end()) return;
    const std::shared_ptr<Connection> held = found.value();
    Connection& connection = *held;
    if (connection.large_left <= 0) return;
    // Keep a few chunks queued: enough to keep the client busy, never the whole body.
    while (connection.large_left > 0 && socket->bytesToWrite() < 4 * LARGE_CHUNK) {
        const qint64 size = std::min(connection.large_left, LARGE_CHUNK);
        socket->write(QByteArray(size, connection.fill));
        connection.large_left -= size;
    }
    // The socket closes after its queued bytes are out. Later calls return above, because
    // large_left is then 0.
    if (connection.large_left == 0) socket->disconnectFromHost();
}

}  // namespace nookery::testing
