#include "platform/InstanceLock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace nookery {

namespace {

// A lock file that names no process is one a run was still writing, or garbage; after this
// long no run is still writing it.
constexpr qint64 UNREADABLE_LOCK_GRACE_MS = 5000;

}  // namespace

InstanceLock::InstanceLock(const QString& data_dir) : lock_(QDir(data_dir).filePath(INSTANCE_LOCK_NAME)) {
    // Held for the whole run, however long: only the owner's pid makes a lock stale, never its age.
    lock_.setStaleLockTime(0);
    if (lock_.tryLock(0)) {
        state_ = State::Held;
        return;
    }
    if (lock_.error() != QLockFile::LockFailedError) {
        state_ = State::Unprotected;
        return;
    }
    const QFileInfo file(QDir(data_dir).filePath(INSTANCE_LOCK_NAME));
    if (!file.isFile()) {  // a folder or a device in its place is no run's lock
        state_ = State::Unprotected;
        return;
    }
    qint64 pid = 0;
    QString host;
    QString app;
    const qint64 age = file.lastModified().msecsTo(QDateTime::currentDateTime());
    if (!lock_.getLockInfo(&pid, &host, &app) && age > UNREADABLE_LOCK_GRACE_MS && lock_.removeStaleLockFile() &&
        lock_.tryLock(0)) {
        state_ = State::Held;
        return;
    }
    state_ = State::HeldElsewhere;
}

}  // namespace nookery
