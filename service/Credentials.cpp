/*
 * Keeps one secret in the platform's credential store through QtKeychain jobs, which finish
 * asynchronously. Reading turns a job into a blocking call by spinning a local event loop up to a
 * time limit. The outcome of the read decides whether later writes may touch the entry, through
 * the shared writable flag. Writes are started and only counted, so a caller that needs them
 * finished, for instance before quitting, has to wait for the count to reach zero.
 */
#include "service/Credentials.h"

#include <functional>

#include <qt6keychain/keychain.h>
#include <QEventLoop>
#include <QTimer>

namespace nookery {

namespace {
// Spins a local event loop until done() holds or the time is up.
bool wait_for(const std::function<bool()>& done, int timeout_ms) {
    // Without work outstanding no event loop is entered at all.
    if (done()) return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    deadline.start(timeout_ms);
    poll.start(5);
    // Job signals are still delivered while clicks and keys are held back, so the player cannot
    // trigger other actions in the middle of a wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Asked again, because the loop may have ended through the deadline.
    return done();
}
}  // namespace

CredentialStore::CredentialStore(QString service, QString key, QObject* parent)
    : QObject(parent), service_(std::move(service)), key_(std::move(key)) {}

CredentialStore::ReadResult CredentialStore::read(QString* token, int timeout_ms) {
    auto* job = new QKeychain::ReadPasswordJob(service_, this);
    job->setKey(key_);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
    // A job that outlives the wait reports to nobody: the connection dies with the context.
    auto* context = new QObject(this);
    connect(job, &QKeychain::Job::finished, context, [&](QKeychain::Job* done) {
        finished = true;
        error = done->error();
        text = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
    });
    job->start();
    wait_for([&] { return finished; }, timeout_ms);
    // Must happen before returning: the lambda writes to this function's local variables, which a
    // late job would otherwise still reach.
    delete context;
    if (!finished) return ReadResult::Unavailable;
    switch (error) {
        case QKeychain::NoError:
            writable_ = true;
            *token = text;
            return ReadResult::Found;
        case QKeychain::EntryNotFound:
            // A store that answers "no entry" is readable, so a first token may be written.
            writable_ = true;
            token->clear();
            return ReadResult::Missing;
        default:
            return ReadResult::Unavailable;
    }
}

void CredentialStore::store(const QString& token) {
    if (!writable_) return;
    QKeychain::Job* job = nullptr;
    if (token.isEmpty()) {
        // An empty token is never stored as text; it means removal.
        job = new QKeychain::DeletePasswordJob(service_, this);
    } else {
        auto* write = new QKeychain::WritePasswordJob(service_, this);
        write->setTextData(token);
        job = write;
    }
    job->setKey(key_);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    ++jobs_running_;
    // Counts down on failure too, since finished reports both results.
    connect(job, &QKeychain::Job::finished, this, [this] { --jobs_running_; });
    job->start();
}

bool CredentialStore::wait_idle(int timeout_ms) {
    return wait_for([this] { return jobs_running_ == 0; }, timeout_ms);
}

}  // namespace nookery
