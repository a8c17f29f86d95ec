#pragma once
// File handling under the game's own JSON files: bounded reads of regular files only, keeping an
// unreadable file aside, and saves that replace a file whole or leave it as it was.
#include <optional>

#include <QByteArray>
#include <QString>

namespace nookery {

// Far above any real save; the bound keeps a wrong file from taking the memory.
inline constexpr qint64 MAX_SAVE_FILE_BYTES = 64 * 1024 * 1024;

enum class FileReadOutcome {
    Read,
    Missing,     // nothing there, or a link to nothing
    NotRegular,  // a folder, a FIFO, a device, a socket, a link loop: never opened for reading
    TooLarge,    // a regular file of more than the limit
    Failed,      // a regular file that could not be opened or read
};

struct FileRead {
    FileReadOutcome outcome = FileReadOutcome::Missing;
    QByteArray bytes;  // the whole file when Read
};

// Reads a whole file, following links, when it is a regular file of at most `limit` bytes. A
// FIFO cannot block it and a device cannot flood it.
FileRead read_regular_file(const QString& path, qint64 limit);

// Moves the file at `path` to `aside_path`, replacing what was there; false when it cannot.
bool move_aside(const QString& path, const QString& aside_path);

// A save may go to `path` when nothing is there or, after links, a regular file: a save never
// replaces a folder, a FIFO or a device, nor anything a link points to that is not a file.
bool may_save_over(const QString& path);

// Writes `bytes` in place of the file at `path`, whole or not at all: into a temporary file beside
// it, synced, then renamed over it, and the folder synced, so that a crash, a kill or a full disk
// leaves the file before. A link is followed to its file; nothing is written where may_save_over
// says no, nor over a file that may not be written. Gives why it failed, in a few words for a
// person ("disk full", "not a regular file", ...), or nothing when it was written.
std::optional<QString> replace_file(const QString& path, const QByteArray& bytes);

// QSaveFile, and replace_file, give the temporary file the name `file_name.XXXXXX` and rename it
// over the file at the end; a process killed in between leaves it behind. Removes such regular files in `dir` that
// were last written more than `min_age_seconds` ago (a running save takes milliseconds), and
// returns how many went.
int remove_save_leftovers(const QString& dir, const QString& file_name, qint64 min_age_seconds = 60);

// Flushes the directory's entries, so a rename just made survives a power loss; false when the
// directory could not be synced.
bool sync_directory(const QString& dir);

}  // namespace nookery
