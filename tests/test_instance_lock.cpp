// The lock that keeps one game per save: what it does with whatever stands at its path, that it
// is the kernel's (gone with its process, never faked by a pid used again), and that an older
// build, locking through QLockFile, reads it as a running game.
#include <csignal>
#include <cstring>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/InstanceLock.h"
#include "tests/TestSupport.h"

namespace nookery::testing {
namespace {

// Runs InstanceLock against real files, sockets and processes in a temporary folder that each
// fixture test gets for itself. The parameterised cases put an odd object at the lock's path, take
// the lock, inspect the folder while it is held, then let it go. Other cases set InstanceLock and
// QLockFile against each other on one path, in both directions. For the crash case the binary
// starts itself again with this environment variable naming the parent's folder; the child takes
// the lock there, reports on stdout and is killed.
const char* const CHILD_DIR = "NOOKERY_LOCK_TEST_DIR";

class LockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name = INSTANCE_LOCK_NAME) const { return dir_.filePath(name); }
    QByteArray native(const QString& name = INSTANCE_LOCK_NAME) const { return QFile::encodeName(path(name)); }
    // Gives an empty array when the file can't be opened, so a comparison with a pid or with
    // expected contents then fails instead of passing by chance.
    QByteArray lock_bytes() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool lock_is_regular_file() const {
        struct stat info {};
        // lstat looks at the entry itself. With stat, a link still standing at the path and
        // leading to a regular file would pass as the lock.
        return ::lstat(native().constData(), &info) == 0 && S_ISREG(info.st_mode);
    }
    QTemporaryDir dir_;
};

// What QLockFile writes for this process.
QByteArray qlockfile_contents(const QString& dir) {
    // The probe has its own name, so it never touches the lock's path. It is read while held,
    // because its destructor unlocks and removes the file when the function returns.
    QLockFile probe(dir + "/probe.lock");
    if (!probe.tryLock(0)) return {};
    QFile file(dir + "/probe.lock");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One thing that may stand at the lock's path. An ASSERT inside these functions leaves only the
// function itself, not the test that called it.
struct OddObject {
    const char* name;
    // Puts it at the lock's path, in the test's folder.
    std::function<void(const QString& lock, const QString& dir)> make;
    // What must hold afterwards beside the lock, in the folder.
    std::function<void(const QString& dir)> check;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the object's raw
// bytes.
void PrintTo(const OddObject& c, std::ostream* out) { *out << c.name; }

class OddLockPath : public LockTest, public ::testing::WithParamInterface<OddObject> {};

// The inner block ends the lock's life before the last check, which needs its destructor to have
// run. The object's own check runs while the lock is still held.
TEST_P(OddLockPath, IsReplacedByALockWithoutBlockingOrFollowingIt) {
    GetParam().make(path(), dir_.path());
    {
        const InstanceLock lock(dir_.path());
        EXPECT_EQ(lock.state(), InstanceLock::State::Held);
        EXPECT_TRUE(lock_is_regular_file());
        // The newline closes the number: without it, pid 123 would also match a file that starts
        // with 1234.
        EXPECT_TRUE(lock_bytes().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
        GetParam().check(dir_.path());
    }
    EXPECT_FALSE(QFileInfo::exists(path())) << "a lock let go leaves no file";
}

// Makes a socket file at the path and hands the descriptor to the caller, who must close it.
int bound_socket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Copies at most one byte less than sun_path holds. The structure was zeroed, so the name
    // stays terminated; with Linux's 108 bytes, up to 107 are copied.
    std::memcpy(address.sun_path, name.constData(), std::min(size_t(name.size()), sizeof address.sun_path - 1));
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return fd;
}

// Stands in where the folder needs no further check. The test calls check without testing it, and
// an empty std::function would throw.
const auto nothing_else = [](const QString&) {};

INSTANTIATE_TEST_SUITE_P(
    Objects, OddLockPath,
    ::testing::Values(
        OddObject{"Fifo",
                  [](const QString& lock, const QString&) {
                      // Opening a FIFO for reading normally blocks until a writer comes, and none
                      // ever does here.
                      ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
                  },
                  nothing_else},
        OddObject{"LinkToAnEndlessDevice",
                  [](const QString& lock, const QString&) { ASSERT_TRUE(QFile::link("/dev/zero", lock)); },
                  nothing_else},
        OddObject{
            "LinkToNothing",
            [](const QString& lock, const QString& dir) { ASSERT_TRUE(QFile::link(dir + "/gone", lock)); },
            [](const QString& dir) { EXPECT_FALSE(QFileInfo::exists(dir + "/gone")) << "made through the link"; }},
        OddObject{"LinkToAFile",
                  [](const QString& lock, const QString& dir) {
                      // The target lies outside the lock's path, so its text shows whether
                      // anything was written through the link.
                      write_text(dir, "precious.txt", "keep me");
                      ASSERT_TRUE(QFile::link(dir + "/precious.txt", lock));
                  },
                  [](const QString& dir) {
                      QFile file(dir + "/precious.txt");
                      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                      EXPECT_EQ(file.readAll(), "keep me") << "written through the link";
                  }},
        OddObject{"EmptyFolder", [](const QString& lock, const QString&) { ASSERT_TRUE(QDir().mkdir(lock)); },
                  nothing_else},
        OddObject{"FolderWithAFile",
                  [](const QString& lock, const QString& dir) {
                      write_text(dir, INSTANCE_LOCK_NAME + "/inside.txt", "kept");
                      // The case depends on write_text having made the parent folder at the lock's
                      // path, so that is confirmed first.
                      ASSERT_TRUE(QFileInfo(lock).isDir());
                  },
                  [](const QString& dir) {
                      // The pattern accepts whatever follows ".moved-", and the Dirs filter leaves
                      // plain files out of the count.
                      const QStringList moved = QDir(dir).entryList({INSTANCE_LOCK_NAME + ".moved-*"}, QDir::Dirs);
                      ASSERT_EQ(moved.size(), 1) << "the folder is kept beside the lock";
                      EXPECT_TRUE(QFileInfo::exists(dir + "/" + moved[0] + "/inside.txt"));
                  }},
        OddObject{"Socket",
                  [](const QString& lock, const QString&) {
                      // Closing the descriptor does not remove the socket's file, so a socket
                      // nobody listens on is left at the path.
                      const int fd = bound_socket(lock);
                      ASSERT_GE(fd, 0);
                      ::close(fd);
                  },
                  nothing_else}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LockTest, ALockNamingALiveProcessThatHoldsNoLockIsTaken) {
    // A lock file as a run left it, naming a process that runs now under the game's own name (this
    // one): a pid used again after a crash. Only a held lock counts.
    const QByteArray contents = qlockfile_contents(dir_.path());
    // Empty contents would mean the probe failed, and the case would then test an empty file
    // instead of one naming a live pid.
    ASSERT_FALSE(contents.isEmpty());
    write_text(dir_.path(), INSTANCE_LOCK_NAME, contents);
    const InstanceLock lock(dir_.path());
    EXPECT_EQ(lock.state(), InstanceLock::State::Held);
}

TEST_F(LockTest, ItsFileIsWhatQLockFileWritesAndAnOlderBuildSeesItHeld) {
    const QByteArray expected = qlockfile_contents(dir_.path());
    ASSERT_FALSE(expected.isEmpty());
    {
        const InstanceLock lock(dir_.path());
        ASSERT_EQ(lock.state(), InstanceLock::State::Held);
        // Compared byte for byte with what QLockFile itself wrote a moment earlier in this same
        // process.
        EXPECT_EQ(lock_bytes(), expected);
        QLockFile older(path());
        EXPECT_FALSE(older.tryLock(0));
        // This error means that the lock is held. A permission or other file error would also make
        // tryLock fail, but for the wrong reason.
        EXPECT_EQ(older.error(), QLockFile::LockFailedError);
        qint64 pid = 0;
        QString host;
        QString program;
        ASSERT_TRUE(older.getLockInfo(&pid, &host, &program));
        EXPECT_EQ(pid, QCoreApplication::applicationPid());
        EXPECT_EQ(program, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }
    // And a lock an older build holds is respected.
    QLockFile older(path());
    // Works only because the block above has ended and released the InstanceLock at this path.
    ASSERT_TRUE(older.tryLock(0));
    // The temporary lock is destroyed at the end of this statement, so it does not linger into the
    // next attempt.
    EXPECT_EQ(InstanceLock(dir_.path()).state(), InstanceLock::State::HeldElsewhere);
    older.unlock();
    EXPECT_EQ(InstanceLock(dir_.path()).state(), InstanceLock::State::Held);
}

// The holder of the next case: takes the lock, says so, and waits to be killed.
TEST(LockHolderChild, HoldsTheLock) {
    const QByteArray dir = qgetenv(CHILD_DIR);
    // In an ordinary run of the suite the variable is unset; without this skip the endless loop
    // below would hang the run.
    if (dir.isEmpty()) GTEST_SKIP() << "runs only as the child of the case below";
    const InstanceLock lock(QString::fromLocal8Bit(dir));
    std::printf("lock %s\n", lock.state() == InstanceLock::State::Held ? "held" : "not held");
    // Stdout is a pipe here and so is buffered; unflushed, the line would stay in the child while
    // the parent waits for it.
    std::fflush(stdout);
    // Never returns, so the lock's destructor does not run and only the kill ends the hold.
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// If an assertion returns early, QProcess's destructor kills the child, so its endless loop does
// not outlive the test.
TEST_F(LockTest, TheLockGoesWithItsProcess) {
    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(CHILD_DIR, dir_.path());
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=LockHolderChild.HoldsTheLock"});
    ASSERT_TRUE(holder.waitForStarted(10000));
    QByteArray output;
    while (!output.contains("lock ") && holder.waitForReadyRead(30000)) output += holder.readAllStandardOutput();
    while (!output.contains('\n') && holder.waitForReadyRead(1000)) output += holder.readAllStandardOutput();
    // The loops above first wait for the report to begin, then for a line end. "lock not held"
    // does not contain "lock held", so a child that failed to take the lock stops the test here.
    ASSERT_TRUE(output.contains("lock held")) << output.toStdString();

    EXPECT_EQ(InstanceLock(dir_.path()).state(), InstanceLock::State::HeldElsewhere);
    QLockFile older(path());
    EXPECT_FALSE(older.tryLock(0)) << "an older build would run beside it";

    holder.kill();  // SIGKILL: nothing of its own runs
    // Waits until the child is really gone; kill only sends the signal, and the lock could still
    // be held just after it.
    ASSERT_TRUE(holder.waitForFinished(10000));
    // Without a leftover file the next step would only show that a free path can be locked.
    ASSERT_TRUE(QFileInfo::exists(path())) << "the killed holder's file is still there";
    const InstanceLock after(dir_.path());
    EXPECT_EQ(after.state(), InstanceLock::State::Held);
    // The leftover file named the child; it must now name this process.
    EXPECT_TRUE(lock_bytes().startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
}

}  // namespace
}  // namespace nookery::testing
