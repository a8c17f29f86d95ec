#include "persistence/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nookery {

namespace {
// Reads an open file to its end in pieces, so a file that grew past its size is still bounded.
FileRead read_to_end(QFile& file, qint64 size_hint, qint64 limit) {
    constexpr qint64 PIECE = 1 << 20;
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(size_hint, limit) + 1));
    for (;;) {
        const QByteArray piece = file.read(std::min(PIECE, limit + 1 - bytes.size()));
        if (piece.isEmpty()) break;
        bytes += piece;
        if (bytes.size() > limit) return {FileReadOutcome::TooLarge, {}};
    }
    if (file.error() != QFileDevice::NoError) return {FileReadOutcome::Failed, {}};
    return {FileReadOutcome::Read, bytes};
}
}  // namespace

FileRead read_regular_file(const QString& path, qint64 limit) {
#ifdef Q_OS_UNIX
    // Opened without blocking and checked on the open descriptor: a FIFO put in place between a
    // check and the open cannot hold the read up.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int open_error = errno;
        struct stat info {};
        if (::stat(native.constData(), &info) != 0) {
            return {open_error == ENOENT ? FileReadOutcome::Missing : FileReadOutcome::NotRegular, {}};
        }
        return {S_ISREG(info.st_mode) ? FileReadOutcome::Failed : FileReadOutcome::NotRegular, {}};
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {FileReadOutcome::NotRegular, {}};
    }
    if (info.st_size > limit) {
        ::close(fd);
        return {FileReadOutcome::TooLarge, {}};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {FileReadOutcome::Failed, {}};
    }
    return read_to_end(file, info.st_size, limit);
#else
    const QFileInfo info(path);
    if (!info.exists()) return {FileReadOutcome::Missing, {}};
    if (!info.isFile()) return {FileReadOutcome::NotRegular, {}};
    if (info.size() > limit) return {FileReadOutcome::TooLarge, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {FileReadOutcome::Failed, {}};
    return read_to_end(file, info.size(), limit);
#endif
}

bool move_aside(const QString& path, const QString& aside_path) {
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(aside_path);
    if (std::rename(from.constData(), to.constData()) == 0) return true;  // POSIX replaces at once
#ifdef Q_OS_UNIX
    return false;
#else
    // Here rename refuses an existing target: the older copy goes first.
    if (!QFileInfo(aside_path).isFile() || !QFile::remove(aside_path)) return false;
    return std::rename(from.constData(), to.constData()) == 0;
#endif
}

bool may_save_over(const QString& path) {
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}

namespace {
QString failure_words(int error) {
    switch (error) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return QStringLiteral("disk full");
        case EROFS:
            return QStringLiteral("read-only file system");
        case EACCES:
        case EPERM:
            return QStringLiteral("permission denied");
        case ENOENT:
            return QStringLiteral("folder missing");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

// The file a save to `path` replaces: followed through links, also to a target not made yet.
QString save_target(const QString& path) {
    QFileInfo file(path);
    for (int depth = 0; depth < 40 && file.isSymLink(); ++depth) file.setFile(file.symLinkTarget());
    return file.filePath();
}

// Six letters and digits, as QSaveFile's temporary files have.
QByteArray temporary_suffix() {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(6, 'x');
    for (char& letter : suffix) letter = LETTERS[QRandomGenerator::global()->bounded(int(sizeof LETTERS - 1))];
    return suffix;
}
}  // namespace

std::optional<QString> replace_file(const QString& path, const QByteArray& bytes) {
    if (!may_save_over(path)) return QStringLiteral("not a regular file");
    const QString target = save_target(path);
#ifdef Q_OS_UNIX
    const QByteArray final_name = QFile::encodeName(target);
    struct stat existing {};
    const bool exists = ::stat(final_name.constData(), &existing) == 0;
    if (exists && ::access(final_name.constData(), W_OK) != 0) return failure_words(errno);
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = final_name + '.' + temporary_suffix();
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return failure_words(errno);
    }
    if (fd < 0) return failure_words(EEXIST);
    const auto fail = [&](int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.constData());
        return failure_words(error);
    };
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return fail(written < 0 ? errno : ENOSPC);
        done += written;
    }
    // The old file's permissions, as QSaveFile keeps them; a new one gets the usual ones.
    if (exists) ::fchmod(fd, existing.st_mode & 07777);
    if (::fsync(fd) != 0) return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(errno);
    if (::rename(temporary.constData(), final_name.constData()) != 0) return fail(errno);
    // The rename is in the folder's entries: without this a power loss could bring back the file
    // before.
    sync_directory(QFileInfo(target).absolutePath());
    return std::nullopt;
#else
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
#endif
}

int remove_save_leftovers(const QString& dir, const QString& file_name, qint64 min_age_seconds) {
    const QRegularExpression leftover(QRegularExpression::anchoredPattern(QRegularExpression::escape(file_name) +
                                                                          QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-min_age_seconds);
    int removed = 0;
    const QFileInfoList entries =
        QDir(dir).entryInfoList({file_name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isFile() || !leftover.match(entry.fileName()).hasMatch()) continue;
        if (entry.lastModified().toUTC() >= cutoff) continue;  // perhaps a save in flight
        if (QFile::remove(entry.filePath())) ++removed;
    }
    return removed;
}

bool sync_directory(const QString& dir) {
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(dir);
    return true;  // no directory handle to sync; the system's rename is all there is
#endif
}

}  // namespace nookery
