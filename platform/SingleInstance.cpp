/*
 * Lets a second launch find the running copy through a local socket and have its window raised.
 * Both sides derive the socket's path from the data folder, so they need no other shared state to
 * meet. The new process turns its launcher's token into one request line and blocks for the
 * answer; the listener collects that line from its event loop, parses it, runs the callback and
 * only then answers. The callback's token is meant for raise_window, which passes it to X11 or
 * Wayland so that the focus change is granted.
 */
#include "platform/SingleInstance.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace nookery {

namespace {

// sockaddr_un holds 108 bytes with the terminating NUL.
constexpr int MAX_SOCKET_PATH_BYTES = 107;
// A request is one short line; anything longer is not one of ours.
constexpr int MAX_REQUEST_BYTES = 16 + MAX_STARTUP_TOKEN_BYTES;
// The asker compares the answer with these 7 bytes exactly and uses their count to bound its read.
const QByteArray RAISED_ANSWER = QByteArrayLiteral("raised\n");

// Accepts '!' to '~' only. Leaving out space and newline is what keeps a token one word of a
// one-line request; bytes from 0x80 up fail whether char is signed or not.
bool token_allowed(const QByteArray& value) {
    if (value.isEmpty() || value.size() > MAX_STARTUP_TOKEN_BYTES) return false;
    return std::all_of(value.begin(), value.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// Writer and parser both take the word from here, so the two spellings cannot drift apart. None
// gives an empty word, which neither of them uses.
QByteArray kind_word(StartupToken::Kind kind) {
    switch (kind) {
        case StartupToken::Kind::X11:
            return QByteArrayLiteral("x11");
        case StartupToken::Kind::Wayland:
            return QByteArrayLiteral("wayland");
        case StartupToken::Kind::None:
            break;
    }
    return {};
}

#if QT_CONFIG(xcb)
// Blocks for a round trip to the X server, which creates the atom if it is new. The reply is ours
// to free; without one the result is XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// The startup-notification message that ends the launcher's feedback, in 20-byte pieces.
void send_startup_remove(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, const QByteArray& id) {
    QByteArray value = id;
    if (value.contains('"') || value.contains('\\')) {
        // Backslashes are doubled first; the other way round, those added before the quotes would
        // be doubled too. The token a"b goes out as "a\"b".
        value.replace('\\', "\\\\").replace('"', "\\\"");
        value = '"' + value + '"';
    }
    QByteArray message = QByteArrayLiteral("remove: ID=") + value;
    // The NUL is part of what is sent: it tells the receiver where the message ends. A plain
    // 20-byte id gives 11 + 20 + 1 = 32 bytes, so two events carrying 20 and 12.
    message.append('\0');
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    for (qsizetype at = 0; at < message.size(); at += 20) {
        // Zeroed for each piece, so a short last one is padded with NULs.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, message.constData() + at, std::min<qsizetype>(20, message.size() - at));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

// Tells the window manager that the user asked for this window at the launch's time, which is what
// lets it take the focus from the window the user was in.
void hand_token_to_x11(QWidget* window, const QByteArray& id) {
    // Null when the application does not run on X11; there is then no window manager to tell.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto handle = xcb_window_t(window->winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, handle, atom(connection, "_NET_STARTUP_ID"),
                        atom(connection, "UTF8_STRING"), 8, id.size(), id.constData());
    send_startup_remove(connection, root, handle, id);
    // An id ending in _TIME12345 yields the launch time 12345. Without that ending the property
    // and the remove message above still go out, but no activation request does.
    const QRegularExpressionMatch time =
        QRegularExpression(QStringLiteral("_TIME([0-9]+)$")).match(QString::fromLatin1(id));
    if (time.hasMatch()) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = handle;
        event.type = atom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1;  // from an application
        event.data.data32[1] = time.captured(1).toUInt();
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    // Sending only queues an event, and no reply is awaited after the last one, so without the
    // flush it could stay in the buffer.
    xcb_flush(connection);
}
#endif

}  // namespace

StartupToken startup_token_from_environment() {
    // A value that token_allowed refuses counts as absent, so a malformed Wayland token still lets
    // the X11 one be used.
    if (const QByteArray value = qgetenv("XDG_ACTIVATION_TOKEN"); token_allowed(value))
        return {StartupToken::Kind::Wayland, value};
    if (const QByteArray value = qgetenv("DESKTOP_STARTUP_ID"); token_allowed(value))
        return {StartupToken::Kind::X11, value};
    return {};
}

QByteArray raise_request(const StartupToken& token) {
    if (token.kind == StartupToken::Kind::None || !token_allowed(token.value)) return QByteArrayLiteral("raise\n");
    // The longest line is "raise wayland " with 14 bytes, a token of 512 and the newline: 527,
    // within the 528 of MAX_REQUEST_BYTES. A longer kind word needs that limit raised.
    return QByteArrayLiteral("raise ") + kind_word(token.kind) + ' ' + token.value + '\n';
}

// Splits at single spaces, so a doubled space makes an extra word and the line is refused. On
// false the token may already have been reset; use it only after true.
bool parse_raise_request(const QByteArray& line, StartupToken& token) {
    if (!line.endsWith('\n')) return false;
    const QList<QByteArray> words = line.chopped(1).split(' ');
    if (words.value(0) != "raise") return false;
    token = {};
    if (words.size() == 1) return true;
    if (words.size() != 3 || !token_allowed(words[2])) return false;
    for (const auto kind : {StartupToken::Kind::X11, StartupToken::Kind::Wayland})
        if (words[1] == kind_word(kind)) {
            token = {kind, words[2]};
            return true;
        }
    return false;
}

QString instance_socket_path(const QString& data_dir) {
    const QFileInfo folder(data_dir);
    // The canonical path resolves links, so two spellings of one folder lead to the same socket.
    // It is empty for a folder that does not exist, hence the absolute path instead.
    const QString key = folder.canonicalFilePath().isEmpty() ? folder.absoluteFilePath() : folder.canonicalFilePath();
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    // The runtime folder is the user's own (mode 0700); a shared one such as /tmp would let another
    // user take the name first and answer for the game.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    const QString path = runtime + QStringLiteral("/nookery-") + hash + QStringLiteral(".sock");
    // Measured in encoded bytes, since a non-ASCII character takes several. The file name with its
    // slash takes 9 + 16 + 5 = 30, which leaves 77 for the runtime folder.
    return QFile::encodeName(path).size() <= MAX_SOCKET_PATH_BYTES ? path : QString();
}

bool ask_running_copy_to_raise(const QString& data_dir, const StartupToken& token, int timeout_ms) {
    const QString path = instance_socket_path(data_dir);
    if (path.isEmpty()) return false;
    QElapsedTimer clock;
    clock.start();
    // One clock covers connecting, writing and reading: if connecting took 300 of 2000 ms, 1700
    // remain. Clamped at 0 because Qt's wait calls take -1 as no time limit.
    const auto left = [&] { return std::max<qint64>(0, timeout_ms - clock.elapsed()); };
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(int(left()))) return false;
    socket.write(raise_request(token));
    if (!socket.waitForBytesWritten(int(left()))) return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        // A copy that is hung has its connection accepted by the kernel and never answers.
        if (left() == 0 || !socket.waitForReadyRead(int(left()))) return false;
        // Reads at most 8 bytes in total, one more than the right answer, so an overlong reply is
        // noticed without being read whole.
        answer += socket.read(RAISED_ANSWER.size() + 1 - answer.size());
        if (answer.size() > RAISED_ANSWER.size()) return false;
    }
    return answer == RAISED_ANSWER;
}

// Failure is quiet: with no usable path or a failed listen the object exists but listening() is
// false.
RaiseListener::RaiseListener(const QString& data_dir, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    const QString path = instance_socket_path(data_dir);
    if (path.isEmpty()) return;
    // Must be set before listen(), which applies it when it creates the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the holder of the data folder's lock listens, so a socket found there is a dead copy's.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) return;
    connect(server_, &QLocalServer::newConnection, this, &RaiseListener::serve_next);
}

RaiseListener::~RaiseListener() { server_->close(); }

bool RaiseListener::listening() const { return server_->isListening(); }

void RaiseListener::serve_next() {
    // One signal may stand for several waiting connections, so all are taken. Nothing here blocks:
    // each socket goes on through its own handlers.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A caller that says nothing is not waited for.
        QTimer::singleShot(RAISE_ANSWER_MS, socket, [socket] { socket->abort(); });
        // Shared with the handler because a request may arrive in pieces, long after this function
        // has returned.
        auto line = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, line] {
            *line += socket->read(MAX_REQUEST_BYTES + 1 - line->size());
            const qsizetype end = line->indexOf('\n');
            if (end < 0) {
                if (line->size() > MAX_REQUEST_BYTES) socket->abort();
                return;
            }
            StartupToken token;
            // A refused request is cut off without an answer, which the asker reports as false.
            if (!parse_raise_request(line->left(end + 1), token)) {
                socket->abort();
                return;
            }
            if (on_raise) on_raise(token);
            socket->write(RAISED_ANSWER);
            // Unlike abort(), this lets the answer just written go out before the connection
            // closes.
            socket->disconnectFromServer();
        });
    }
}

void raise_window(QWidget* window, const StartupToken& token) {
    if (!window) return;
    // The compositor takes the token from the variable at the next activation.
    if (token.kind == StartupToken::Kind::Wayland) qputenv("XDG_ACTIVATION_TOKEN", token.value);
    // Clears only the minimised bit, so a maximised or full-screen window comes back as it was.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // Unmapped behind the toolkit's back (no window manager to minimise it): map it again.
    if (window->isVisible() && window->windowHandle() && !window->windowHandle()->isExposed()) window->hide();
    window->show();
    window->raise();
    window->activateWindow();
#if QT_CONFIG(xcb)
    // Comes after show(), so the messages name a window that has been mapped.
    if (token.kind == StartupToken::Kind::X11) hand_token_to_x11(window, token.value);
#endif
}

}  // namespace nookery
