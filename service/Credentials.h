#pragma once
// The session token's one entry in the platform's credential store. Reading waits a bounded time,
// because a locked store can prompt and block for ever; writes run in the background, in order.
// When the entry could not be read, this run leaves it alone unless a sign-in brings a new token.
#include <QObject>
#include <QString>

namespace nookery {

class CredentialStore : public QObject {
    Q_OBJECT
public:
    enum class ReadResult { Found, Missing, Unavailable };

    CredentialStore(QString service, QString key, QObject* parent = nullptr);

    ReadResult read(QString* token, int timeout_ms);
    // A new token from a sign-in may always be stored, also when the old entry could not be read.
    void claim() { writable_ = true; }
    bool writable() const { return writable_; }
    // Sets the entry, or removes it for an empty token; does nothing unless writable.
    void store(const QString& token);
    // Waits until every write has finished, or the time is up; true when none is left.
    bool wait_idle(int timeout_ms);

private:
    const QString service_;
    const QString key_;
    bool writable_ = false;
    int jobs_running_ = 0;
};

}  // namespace nookery
