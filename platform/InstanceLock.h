#pragma once
// One game per save: a lock file in the data directory held for the whole run.
#include <QLockFile>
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
    State state() const { return state_; }

private:
    QLockFile lock_;
    State state_ = State::Unprotected;
};

}  // namespace nookery
