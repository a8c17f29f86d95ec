#pragma once
// File handling under the game's own JSON files: bounded reads of regular files only, keeping an
// unreadable file aside, and the care a save needs around QSaveFile.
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

// QSaveFile gives its temporary file the name `file_name.XXXXXX` and renames it over the file on
// commit; a process killed in between leaves it behind. Removes such regular files in `dir` that
// were last written more than `min_age_seconds` ago (a running save takes milliseconds), and
// returns how many went.
int remove_save_leftovers(const QString& dir, const QString& file_name, qint64 min_age_seconds = 60);

// Flushes the directory's entries, so a rename just made survives a power loss; false when the
// directory could not be synced.
bool sync_directory(const QString& dir);

}  // namespace nookery
