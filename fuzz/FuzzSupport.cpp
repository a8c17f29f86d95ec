/*
 * Prepares the process and folders that fuzz targets run in, and checks the files they leave.
 * LLVMFuzzerInitialize builds the QApplication before the first input. A target working on disk
 * then empties its Sandbox's data folder, places its input there and gets a controller from
 * make_game. A failed check ends in fail, which aborts.
 */
#include "fuzz/FuzzSupport.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "persistence/Files.h"
#include "persistence/Json.h"
#include "service/Credentials.h"

namespace nookery::fuzz {

void init_application() {
    if (QCoreApplication::instance()) return;
    // Qt picks its platform plugin while QApplication is constructed, so the environment must be
    // set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No session bus: a credential job fails at once, and no keyring of the developer's is touched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nookery-fuzz-bus");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    // QApplication keeps referring to argc and argv after its constructor returns, so they must
    // not be plain locals.
    static int argc = 1;
    static char name[] = "nookery-fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives for the whole process
    // Qt's warnings about what a hostile input asked for would drown the fuzzer's own output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) fail("Qt fatal message", text);
    });
}

namespace {
QString sandbox_template() {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    // QTemporaryDir replaces the template's X's, so parallel runs get separate folders.
    const QString root = shm.isDir() && shm.isWritable() ? shm.absoluteFilePath() : QDir::tempPath();
    return root + QStringLiteral("/nookery-fuzz-XXXXXX");
}
}  // namespace

void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) fail("cannot write the input", path);
}

QByteArray read_file(const QString& path) {
    const FileRead read = read_regular_file(path, MAX_SAVE_FILE_BYTES);
    if (read.outcome != FileReadOutcome::Read) fail("the game wrote no readable file", path);
    return read.bytes;
}

void check_json_object_file(const QString& path, bool missing_allowed) {
    const FileRead read = read_regular_file(path, MAX_SAVE_FILE_BYTES);
    if (missing_allowed && read.outcome == FileReadOutcome::Missing) return;
    // An array or a bare number fails too, though it is valid JSON.
    if (read.outcome != FileReadOutcome::Read || !parse_json(read.bytes).is_object())
        fail("a file the game wrote does not read as a JSON object", path);
}

Sandbox::Sandbox() : root_(sandbox_template()) {
    if (!root_.isValid()) fail("no temporary folder");
    QDir().mkpath(root_.path() + "/resources");
    QDir().mkpath(data_dir());
}

QString Sandbox::fresh_data_dir() {
    QDir data(data_dir());
    // Targets reuse one static Sandbox, so this drops the previous input's files; calling it after
    // write_file would delete the new input.
    data.removeRecursively();
    QDir().mkpath(data_dir());
    return data_dir();
}

std::unique_ptr<Main> Sandbox::make_game() const {
    MainSettings settings;
    settings.dirs.resource_dir = root_.path() + "/resources";
    settings.dirs.data_dir = data_dir();
    settings.credential_service = QStringLiteral("Quillbay fuzz");
    settings.credential_read_ms = 200;
    settings.api_base = QStringLiteral("http://127.0.0.1:9/quillbay/api/v1");
    // Settings are fixed at construction, so they are filled in first. A second call gives a fresh
    // controller on the same folder, which lets a target read back what the first saved.
    auto game = std::make_unique<Main>(settings);
    game->qb_credentials = new CredentialStore(settings.credential_service, QB_APP_SLUG, game.get());
    return game;
}

}  // namespace nookery::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    nookery::fuzz::init_application();
    return 0;
}
