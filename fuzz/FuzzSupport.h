#pragma once
// What the game's targets share: one application for the whole process, a data folder of its own
// emptied before each input, and a controller on it without its views, as the long runs use it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "scripts/Main.h"

namespace nookery::fuzz {

// Creates the application on first use, offscreen, with no credential store to reach: a job
// for one fails at once instead of waiting on a keyring. The LLVMFuzzerInitialize that
// every game target links (beside it) calls it.
void init_application();

// Its folders live on a tmpfs where there is one: each input saves, and syncs, several times.
class Sandbox {
public:
    Sandbox();
    // The data folder, emptied; the resources folder stays empty.
    QString fresh_data_dir();
    QString data_dir() const { return root_.path() + "/data"; }
    QString root() const { return root_.path(); }
    // A controller on the sandbox's folders, no views built, a credential store that never
    // reaches a keyring (nothing is readable, so nothing is written).
    std::unique_ptr<Main> make_game() const;

private:
    QTemporaryDir root_;
};

// The fault a target found: printed, then the process aborts so the fuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

// Writes the input where the game will read it.
void write_file(const QString& path, const QByteArray& bytes);
// The whole file when it is a regular file; fails the input otherwise.
QByteArray read_file(const QString& path);
// Fails the input unless the file is missing (when that is allowed) or reads as a JSON object.
void check_json_object_file(const QString& path, bool missing_allowed);

inline QByteArray bytes_of(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

}  // namespace nookery::fuzz
