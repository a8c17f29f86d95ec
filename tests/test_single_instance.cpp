// A second launch on the same save raises the running copy's window: the request on the wire, the
// socket's name, and the exchange with a listening, a silent and an absent copy.
#include <cstring>
#include <functional>
#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include "platform/SingleInstance.h"
#include "tests/ServiceSupport.h"
#include "tests/TestSupport.h"

using namespace nookery;
using namespace nookery::testing;

namespace {

// Sets an environment variable for the length of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        if (had_) old_ = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid() && data_.isValid());
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTemporaryDir runtime_;
    QTemporaryDir data_;
    ScopedEnv runtime_env_{"XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit()};
};

// Runs the blocking ask on another thread while this one serves events, as two processes would.
bool ask_while_serving(const QString& data_dir, const StartupToken& token, int timeout_ms, qint64* took_ms = nullptr) {
    QElapsedTimer clock;
    clock.start();
    auto answer =
        std::async(std::launch::async, [&] { return ask_running_copy_to_raise(data_dir, token, timeout_ms); });
    while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (took_ms) *took_ms = clock.elapsed();
    return answer.get();
}

}  // namespace

TEST(RaiseRequest, RoundTripsEveryKindOfToken) {
    const QList<StartupToken> tokens = {
        {},
        {StartupToken::Kind::X11, "kde-launch-4242_TIME1234567"},
        {StartupToken::Kind::Wayland, "a1b2c3d4-e5f6"},
        {StartupToken::Kind::X11, QByteArray(MAX_STARTUP_TOKEN_BYTES, 'x')},
    };
    for (const StartupToken& token : tokens) {
        const QByteArray line = raise_request(token);
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.endsWith('\n'));
        EXPECT_EQ(line.count('\n'), 1);
        StartupToken read{StartupToken::Kind::X11, "stale"};
        ASSERT_TRUE(parse_raise_request(line, read));
        EXPECT_EQ(read, token);
    }
}

TEST(RaiseRequest, ATokenThatCannotTravelIsDroppedNotSent) {
    const QList<QByteArray> values = {"two words", "new\nline", QByteArray("nul\0byte", 8), "\xc3\xa9",
                                      QByteArray(MAX_STARTUP_TOKEN_BYTES + 1, 'x')};
    for (const QByteArray& value : values) {
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(raise_request({StartupToken::Kind::X11, value}), QByteArrayLiteral("raise\n"));
    }
}

TEST(RaiseRequest, LinesThatAreNotRequestsAreRefused) {
    const QList<QByteArray> lines = {
        "raise",  // no end of line
        "raised\n",
        "RAISE\n",
        "\n",
        "",                   // not the word
        "raise x11\n",        // a kind without its token
        "raise mir token\n",  // an unknown kind
        "raise x11 a b\n",    // a token with a space
        "raise x11 " + QByteArray(MAX_STARTUP_TOKEN_BYTES + 1, 'x') + "\n",
        "raise wayland \x01\n",
    };
    for (const QByteArray& line : lines) {
        SCOPED_TRACE(line.toStdString());
        StartupToken token;
        EXPECT_FALSE(parse_raise_request(line, token));
    }
}

TEST(StartupTokenFromEnvironment, TakesTheActivationTokenFirstAndIgnoresUnusableOnes) {
    struct Case {
        QByteArray activation, startup_id;
        StartupToken expected;
    };
    const QList<Case> cases = {
        {{}, {}, {}},
        {{}, "id_TIME5", {StartupToken::Kind::X11, "id_TIME5"}},
        {"wl-token", {}, {StartupToken::Kind::Wayland, "wl-token"}},
        {"wl-token", "id_TIME5", {StartupToken::Kind::Wayland, "wl-token"}},
        {"bad token", "id_TIME5", {StartupToken::Kind::X11, "id_TIME5"}},
        {{}, "bad id", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.activation.toStdString() + " / " + c.startup_id.toStdString());
        ScopedEnv activation("XDG_ACTIVATION_TOKEN", c.activation);
        ScopedEnv startup("DESKTOP_STARTUP_ID", c.startup_id);
        EXPECT_EQ(startup_token_from_environment(), c.expected);
    }
}

TEST_F(SingleInstanceTest, TheSocketIsNamedByTheDataFolderAndFitsAnAddress) {
    QTemporaryDir other;
    const QString path = instance_socket_path(data_.path());
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(runtime_.path() + '/')) << path.toStdString();
    EXPECT_LE(QFile::encodeName(path).size(), 107);
    EXPECT_EQ(instance_socket_path(data_.path() + QStringLiteral("/.")), path);  // the same folder spelt otherwise
    EXPECT_NE(instance_socket_path(other.path()), path);

    // A runtime folder too deep for a socket address: no socket, so no raise rather than a name in
    // a folder other users share.
    const QString deep = runtime_.path() + '/' + QString(120, 'd');
    ASSERT_TRUE(QDir().mkpath(deep));
    QFile::setPermissions(deep, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ScopedEnv deep_env("XDG_RUNTIME_DIR", deep.toLocal8Bit());
    EXPECT_TRUE(instance_socket_path(data_.path()).isEmpty());
    RaiseListener listener(data_.path());
    EXPECT_FALSE(listener.listening());
    EXPECT_FALSE(ask_running_copy_to_raise(data_.path(), {}, 500));
}

TEST_F(SingleInstanceTest, TheRunningCopyIsAskedToRaiseAndHearsTheToken) {
    RaiseListener listener(data_.path());
    ASSERT_TRUE(listener.listening());
    QList<StartupToken> heard;
    listener.on_raise = [&](const StartupToken& token) { heard.append(token); };

    const StartupToken token{StartupToken::Kind::X11, "launch-7_TIME99"};
    EXPECT_TRUE(ask_while_serving(data_.path(), token, 5000));
    EXPECT_TRUE(ask_while_serving(data_.path(), {}, 5000));
    EXPECT_EQ(heard, (QList<StartupToken>{token, {}}));
}

TEST_F(SingleInstanceTest, ACopyOfAnotherFolderIsNotAsked) {
    QTemporaryDir other;
    RaiseListener listener(other.path());
    ASSERT_TRUE(listener.listening());
    int raised = 0;
    listener.on_raise = [&](const StartupToken&) { ++raised; };
    EXPECT_FALSE(ask_while_serving(data_.path(), {}, 2000));
    EXPECT_EQ(raised, 0);
}

TEST_F(SingleInstanceTest, NobodyListeningOrASilentCopyIsNoAnswerWithinTheBound) {
    qint64 took = 0;
    EXPECT_FALSE(ask_while_serving(data_.path(), {}, 2000, &took));  // nothing there

    // A copy that is hung: the kernel takes the connection and nobody ever reads it.
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(instance_socket_path(data_.path())));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(ask_running_copy_to_raise(data_.path(), {}, 300));
    EXPECT_LT(clock.elapsed(), 5000) << "the ask outlived its bound";
}

TEST_F(SingleInstanceTest, ASocketLeftByADeadCopyIsTakenOverAndRemovedAtTheEnd) {
    // What a crash leaves: a bound socket's file whose process is gone.
    const QString path = instance_socket_path(data_.path());
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, file.constData(), file.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));
    {
        RaiseListener listener(data_.path());
        EXPECT_TRUE(listener.listening());
        EXPECT_TRUE(ask_while_serving(data_.path(), {}, 5000));
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "the socket stayed after the copy ended";
}

TEST_F(SingleInstanceTest, ACallerThatSaysNothingOrTooMuchIsCutOff) {
    RaiseListener listener(data_.path());
    int raised = 0;
    listener.on_raise = [&](const StartupToken&) { ++raised; };
    const QString path = instance_socket_path(data_.path());

    QLocalSocket flood;
    flood.connectToServer(path);
    ASSERT_TRUE(flood.waitForConnected(2000));
    flood.write(QByteArray(4096, 'x'));
    flood.flush();
    QLocalSocket silent;
    silent.connectToServer(path);
    ASSERT_TRUE(silent.waitForConnected(2000));

    EXPECT_TRUE(wait_until([&] { return flood.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(wait_until([&] { return silent.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(raised, 0);
}
