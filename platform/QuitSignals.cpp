#include "platform/QuitSignals.h"

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>

namespace nookery {

namespace {

constexpr int SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

int signal_pipe[2] = {-1, -1};
// The signal being answered; 0 before any came.
volatile std::sig_atomic_t asked = 0;

// The signal's own default action: the process ends as killed by it, as its sender expects.
void end_by(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signal);
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Only what is safe inside a signal handler: the alarm that bounds the answer, and one write to
// the pipe that the event loop reads.
void on_signal(int signal) {
    if (asked == 0) {
        asked = signal;
        ::alarm(QUIT_GRACE_SECONDS);
    }
    if (signal_pipe[0] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(signal_pipe[0], &byte, 1);
    }
}

void on_grace_over(int) { end_by(asked != 0 ? int(asked) : SIGTERM); }

}  // namespace

void end_on_termination_signals() {
    if (signal_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signal_pipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : SIGNALS) ::sigaction(signal, &action, nullptr);
    struct sigaction grace {};
    grace.sa_handler = on_grace_over;
    sigemptyset(&grace.sa_mask);
    ::sigaction(SIGALRM, &grace, nullptr);
}

void close_windows_on_termination_signals() {
    end_on_termination_signals();
    static QPointer<QSocketNotifier> notifier;
    if (notifier || signal_pipe[1] < 0 || !qApp) return;
    notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read_bytes = ::read(signal_pipe[1], &byte, 1);
        QApplication::closeAllWindows();
        QApplication::quit();
    });
}

bool termination_asked() { return asked != 0; }

}  // namespace nookery
