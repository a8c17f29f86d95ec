#include "platform/InstanceLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace nookery {

namespace {

// A lock file that names no process is one an older build (which writes the file before it
// locks it) was still writing, or garbage; after this long no run is still writing it.
constexpr qint64 UNREADABLE_LOCK_GRACE_MS = 5000;

// What QLockFile writes: the holder's pid, its program's name, the host, the machine's and the
// boot's ids, a line each.
QByteArray lock_contents() {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() +
           '\n';
}

// Anything but a regular file where the lock goes is no game's lock, and opening it could block
// (a FIFO) or read for ever (a link to a device): it makes way. A folder is renamed beside it,
// so that nothing in it is lost; anything else is removed. False when it cannot make way.
bool clear_odd_object(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) return errno == ENOENT;
    if (S_ISREG(info.st_mode)) return true;
    if (!S_ISDIR(info.st_mode)) return ::unlink(path.constData()) == 0 || errno == ENOENT;
    if (::rmdir(path.constData()) == 0) return true;
    const QByteArray aside = path + ".moved-" + QByteArray::number(QCoreApplication::applicationPid());
    return ::rename(path.constData(), aside.constData()) == 0;
}

// The pid an unreadable lock file lacks.
bool names_a_process(int fd) {
    char head[32] = {};
    const ssize_t got = ::pread(fd, head, sizeof head - 1, 0);
    if (got <= 0) return false;
    const QByteArray first = QByteArray(head, int(got)).split('\n').front();
    bool ok = false;
    return first.toLongLong(&ok) > 0 && ok;
}

bool younger_than(const struct stat& info, qint64 ms) {
    const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return QDateTime::currentMSecsSinceEpoch() - modified < ms;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

InstanceLock::InstanceLock(const QString& data_dir) : path_(QDir(data_dir).filePath(INSTANCE_LOCK_NAME)) {
    state_ = take();
}

InstanceLock::~InstanceLock() {
    if (fd_ < 0) return;
    // Removed while still locked, and only when it is still ours: a copy that opened it meanwhile
    // finds, once it has the lock, that the path names another file, and starts over.
    const QByteArray native = QFile::encodeName(path_);
    struct stat held {};
    struct stat there {};
    if (::fstat(fd_, &held) == 0 && ::lstat(native.constData(), &there) == 0 && same_file(held, there))
        ::unlink(native.constData());
    ::close(fd_);
}

InstanceLock::State InstanceLock::take() {
    const QByteArray native = QFile::encodeName(path_);
    // Without following a link and without waiting on whatever is there; what is not a regular
    // file makes way. A few rounds, as another copy may be doing the same at the same time.
    for (int round = 0; round < 4; ++round) {
        if (!clear_odd_object(native)) return State::Unprotected;
        constexpr int FLAGS = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        bool made = true;
        int fd = ::open(native.constData(), FLAGS | O_CREAT | O_EXCL, 0666);
        if (fd < 0 && errno == EEXIST) {
            made = false;
            fd = ::open(native.constData(), FLAGS);
        }
        if (fd < 0) {
            // Replaced by an odd object or removed between the look and the open: look again.
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == ENOENT || errno == EEXIST) continue;
            return State::Unprotected;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(fd);
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? State::HeldElsewhere : State::Unprotected;
        }
        // The run that held it may have removed it after it was opened here.
        struct stat there {};
        if (::lstat(native.constData(), &there) != 0 || !same_file(info, there)) {
            ::close(fd);
            continue;
        }
        if (!made && !names_a_process(fd) && younger_than(info, UNREADABLE_LOCK_GRACE_MS)) {
            ::close(fd);
            return State::HeldElsewhere;
        }
        // Held even when this write fails: the lock is the kernel's, the contents only tell older
        // builds who holds it.
        const QByteArray contents = lock_contents();
        [[maybe_unused]] const bool written =
            ::ftruncate(fd, 0) == 0 && ::pwrite(fd, contents.constData(), contents.size(), 0) == contents.size();
        fd_ = fd;
        return State::Held;
    }
    return State::Unprotected;
}

}  // namespace nookery
