#pragma once
// One game per save: a lock file in the data directory held for the whole run. The lock is the
// kernel's (flock), held for as long as the process lives, so a crash leaves nothing that stops
// the next start and a process that took a dead game's pid cannot pass for it. The file names its
// holder in QLockFile's format (pid, program, host, machine and boot ids), which an older build,
// locking through QLockFile, reads as a running game.
#include <QString>

namespace nookery {

inline const QString INSTANCE_LOCK_NAME = QStringLiteral("nookery.lock");

class InstanceLock {
public:
    enum class State {
        Held,           // this run owns the save
        HeldElsewhere,  // another running copy does
        Unprotected,    // the lock cannot be made there (read-only or odd folder): play on
    };
    explicit InstanceLock(const QString& data_dir);
    // Lets go of the lock and removes its file.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }

private:
    State take();

    QString path_;
    int fd_ = -1;
    State state_ = State::Unprotected;
};

}  // namespace nookery
