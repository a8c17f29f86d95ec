#pragma once
// A second launch on the same data folder brings the running window to the front instead of
// starting a second game. The running copy listens on a local socket named after its data folder;
// the new one passes on the launcher's startup token, so the desktop allows the raise and ends its
// launch feedback, and exits.
#include <functional>

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

namespace nookery {

// The token a launcher hands a program so that the window it shows may take the focus.
struct StartupToken {
    enum class Kind { None, X11, Wayland };
    Kind kind = Kind::None;
    QByteArray value;  // printable ASCII without spaces, at most MAX_STARTUP_TOKEN_BYTES
    bool operator==(const StartupToken&) const = default;
};

inline constexpr int MAX_STARTUP_TOKEN_BYTES = 512;
// How long a second launch waits for the running copy before it says the game is already running.
inline constexpr int RAISE_ANSWER_MS = 2000;

// The token this process was started with (XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID). Read
// it before the application object exists: the toolkit takes the variables for its own first window.
StartupToken startup_token_from_environment();

// One request line and back: "raise\n", "raise x11 TOKEN\n" or "raise wayland TOKEN\n". A token
// that is not printable ASCII or is too long is dropped: the window is raised without it.
QByteArray raise_request(const StartupToken& token);
// The request read back; false when the line is not a raise request.
bool parse_raise_request(const QByteArray& line, StartupToken& token);

// The socket of the copy playing on data_dir: in the user's runtime folder, named by a hash of the
// folder; empty when that folder is unusable or so deep that the path passes the 107 bytes a socket
// address holds (a second launch then says the game is already running, as it always did).
QString instance_socket_path(const QString& data_dir);

// Asks the copy playing on data_dir to raise its window; true once it said it did, within
// timeout_ms. False when nothing listens (an older build, a copy still starting) or it is hung.
bool ask_running_copy_to_raise(const QString& data_dir, const StartupToken& token, int timeout_ms = RAISE_ANSWER_MS);

// Listens for raise requests for the copy that holds the data folder's lock.
class RaiseListener : public QObject {
    Q_OBJECT
public:
    explicit RaiseListener(const QString& data_dir, QObject* parent = nullptr);
    ~RaiseListener() override;
    bool listening() const;
    // Runs on the main thread for each request, before the answer goes back.
    std::function<void(const StartupToken&)> on_raise;

private:
    void serve_next();
    QLocalServer* server_ = nullptr;
};

// Brings the window to the front: shown again if hidden or minimised, raised, given the focus, with
// the token handed to the platform so that the raise is allowed and the launch feedback ends.
void raise_window(QWidget* window, const StartupToken& token);

}  // namespace nookery
