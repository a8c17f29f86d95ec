// Saves that cannot be written: the message bar stays silent and play goes on, the file before
// stays whole, the reason goes to standard error and to the Account menu's Diagnostics, and the
// next save tries again. And a data folder deleted while the game runs is made again.
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "persistence/Files.h"
#include "tests/TestSupport.h"
#include "ui/Widgets.h"

namespace nookery::testing {
namespace {

const QString LEVEL_MESSAGE = QStringLiteral("Tap an exposed item, then tap its category bin.");
const QString GALLERY_PICTURE = QStringLiteral("res://image_packs/default/after.png");

// What the process writes to standard error while it lives.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        std::fclose(file_);
    }
    QByteArray text() {
        restore();
        std::rewind(file_);
        QByteArray bytes;
        char piece[4096];
        for (size_t got; (got = std::fread(piece, 1, sizeof piece, file_)) > 0;) bytes.append(piece, qsizetype(got));
        return bytes;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_ = -1;
};

class SaveFailureTest : public GameFixture {
protected:
    void TearDown() override {
        GameFixture::TearDown();
        if (mounted_) ::umount2(QFile::encodeName(data_dir()).constData(), MNT_DETACH);
    }
    // A small filesystem of its own as the data folder; false where the test may not mount one.
    // Unmounted at the end even if the test fails, lazily, as a game may still hold a file open.
    bool mount_data(const char* options) {
        mounted_ = ::mount("tmpfs", QFile::encodeName(data_dir()).constData(), "tmpfs", 0, options) == 0;
        return mounted_;
    }
    bool remount_data(unsigned long flags) {
        return ::mount("tmpfs", QFile::encodeName(data_dir()).constData(), "tmpfs", MS_REMOUNT | flags, "size=64k") ==
               0;
    }
    QString save_path() const { return data_dir() + "/" + SAVE_PATH; }
    // The save's bytes; nothing when no regular file is there (a FIFO is not opened).
    QByteArray saved() const { return read_regular_file(save_path(), MAX_SAVE_FILE_BYTES).bytes; }
    // The Diagnostics section as the Account menu shows it.
    static QString diagnostics(Main& game) {
        game._on_account_pressed();
        QString found;
        for (QWidget* entry : list_entries(game))
            if (auto* label = qobject_cast<QLabel*>(entry); label && label->text().startsWith("Diagnostics\n"))
                found = label->text();
        game._close_content_menu();
        return found;
    }
    static QString message(const Main& game) { return shown_message(game); }
    bool mounted_ = false;
};

class SaveFault;

struct Fault {
    const char* name;
    // Whether the data folder must be a small filesystem of its own (the case is skipped where
    // the test may not mount one).
    bool own_filesystem;
    // Puts the fault in place once the game has started and saved.
    std::function<bool(SaveFault&)> make;
    std::function<void(SaveFault&)> clear;
    const char* reason;
    bool file_before;  // whether the save before stays at the path
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class SaveFault : public SaveFailureTest, public ::testing::WithParamInterface<Fault> {
public:
    QString path() const { return save_path(); }
    QString data() const { return data_dir(); }
    bool remount(unsigned long flags) { return remount_data(flags); }
};

TEST_P(SaveFault, IsSilentKeepsTheFileBeforeTellsWhyAndTheNextSaveTriesAgain) {
    const Fault& fault = GetParam();
    if (fault.own_filesystem && !mount_data("size=64k")) GTEST_SKIP() << "mounting a filesystem needs privileges";
    Main& game = start_game();
    ASSERT_EQ(game.last_save_failure, QString());
    ASSERT_TRUE(fault.make(*this));
    const QByteArray before = saved();
    EXPECT_EQ(!before.isEmpty(), fault.file_before);

    game.saved_gallery_paths = {GALLERY_PICTURE};
    QByteArray told;
    {
        StderrCapture error;
        game._on_restart_pressed();  // starts the level again, and saves
        told = error.text();
    }
    EXPECT_EQ(game._count_pantry_items(), 24) << "play goes on";
    EXPECT_EQ(message(game), LEVEL_MESSAGE) << "the message bar stays silent";
    EXPECT_EQ(game.last_save_failure, fault.reason);
    EXPECT_TRUE(told.contains(QByteArray("progress not saved (") + fault.reason + ")")) << told.toStdString();
    EXPECT_TRUE(diagnostics(game).endsWith(QStringLiteral("\nLast save failed: ") + fault.reason))
        << diagnostics(game).toStdString();
    EXPECT_EQ(saved(), before) << "the file before stays as it was";
    EXPECT_EQ(QDir(data()).entryList({SAVE_PATH + ".*"}, QDir::Files | QDir::Hidden), QStringList())
        << "no temporary file left";

    // The same failure again is told once.
    {
        StderrCapture error;
        game._on_restart_pressed();
        EXPECT_EQ(error.text(), QByteArray());
    }

    fault.clear(*this);
    game._on_restart_pressed();
    EXPECT_EQ(game.last_save_failure, QString());
    EXPECT_TRUE(saved().contains(GALLERY_PICTURE.toUtf8())) << "the next save went through";
    EXPECT_FALSE(diagnostics(game).contains("Last save failed"));
}

bool fill(const QString& dir) {
    const int fd = ::open(QFile::encodeName(dir + "/filler").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

// The save made at the start gives way to the object.
bool replace_save(SaveFault& t, const std::function<bool(const QString&)>& make) {
    return QFile::remove(t.path()) && make(t.path());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SaveFault,
    ::testing::Values(Fault{"FifoAtTheSavePath", false,
                            [](SaveFault& t) {
                                return replace_save(t, [](const QString& at) {
                                    return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0;
                                });
                            },
                            [](SaveFault& t) { QFile::remove(t.path()); }, "not a regular file", false},
                      Fault{"FolderAtTheSavePath", false,
                            [](SaveFault& t) {
                                return replace_save(t, [](const QString& at) { return QDir().mkdir(at); });
                            },
                            [](SaveFault& t) { QDir().rmdir(t.path()); }, "not a regular file", false},
                      // Mounted read-only, so that the folder is read-only for every user, root as well.
                      Fault{"ReadOnlyDataFolder", true, [](SaveFault& t) { return t.remount(MS_RDONLY); },
                            [](SaveFault& t) { ASSERT_TRUE(t.remount(0)); }, "read-only file system", true},
                      Fault{"FullDisk", true, [](SaveFault& t) { return fill(t.data()); },
                            [](SaveFault& t) { ASSERT_TRUE(QFile::remove(t.data() + "/filler")); }, "disk full", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveFailureTest, ADataFolderDeletedWhileTheGameRunsIsMadeAgainAtTheNextSave) {
    Main& game = start_game();
    game.highest_level = 3;
    game._on_next_pressed();
    ASSERT_EQ(game.current_level, 2);
    ASSERT_TRUE(QDir(data_dir()).removeRecursively());

    game._on_next_pressed();  // level 3, saved
    EXPECT_EQ(game.last_save_failure, QString());
    EXPECT_EQ(message(game), LEVEL_MESSAGE);
    EXPECT_TRUE(QFileInfo(save_path()).isFile());
    game_.reset();
    EXPECT_EQ(start_game().current_level, 3) << "the next start goes on where the game was";
}

}  // namespace
}  // namespace nookery::testing
