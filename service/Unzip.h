#pragma once
// Unpacking a downloaded pack archive into its folder. The archive comes from the network, so
// every entry name is treated as hostile: nothing may land outside the folder, links are not
// followed or made, and an archive that would unpack to an absurd size, or fill the disk, is
// refused before any file is written. Pure file work, no widgets, tested on archives the tests
// build.
#include <functional>
#include <limits>

#include <QString>
#include <QStringList>

namespace nookery {

struct UnpackLimits {
    qint64 max_total_bytes = 1LL << 30;       // all unpacked entries together
    qint64 ratio_checked_from = 1LL << 20;    // entries, and whole archives, this large must not
    qint64 max_ratio = 200;                   // unpack to more than this many times their packed size
    qint64 max_entries = 20000;               // entries listed in the archive, skipped ones included
    qint64 max_downloaded_bytes = 4LL << 30;  // the files of every downloaded pack together
    qint64 keep_free_bytes = 1LL << 30;       // left free on the disk that holds them
};

// What the downloaded packs take on disk already and what is free for us beside them.
struct DiskRoom {
    qint64 used_bytes = 0;
    qint64 free_bytes = std::numeric_limits<qint64>::max();  // unknown counts as no bound
};

// The sizes of the files below packs_folder (links not followed) and the free space of its disk.
DiskRoom qb_measure_disk_room(const QString& packs_folder);
// The space free for us on the disk that holds path; the largest figure when it cannot be read.
qint64 qb_free_disk_bytes(const QString& path);
// Why writing `adding` bytes where free_bytes are free breaks the free-space rule; empty if not.
QString qb_free_space_refusal(qint64 free_bytes, qint64 adding, const UnpackLimits& limits);

enum class UnpackOutcome {
    Unpacked,      // every allowed entry that could be written is in the folder
    NotAnArchive,  // not a ZIP archive, or unreadable
    Refused,       // too large by what it declares or by what it really held; nothing kept
};

struct UnpackResult {
    UnpackOutcome outcome = UnpackOutcome::NotAnArchive;
    QStringList written;  // names below the folder, in archive order, each once
    QStringList skipped;  // entry names left out, in archive order
    QString reason;       // why it was refused, in words
};

// Whether an entry's name may become a file below the pack's folder at all: no directory
// entries, no "..", no absolute names, drive letters, backslashes or control characters.
bool qb_entry_name_allowed(const QString& name);

// Unpacks the archive at archive_path into folder (created when missing). The entries are first
// unpacked into a hidden folder beside it and moved in only when the whole archive passed, so a
// refused archive leaves the folder as it was. Every bound, the disk's included, is judged on
// what the archive declares before the first entry is written; `room` is asked only when the
// archive passed the other bounds, and without it the disk is not looked at.
UnpackResult qb_unpack_archive(const QString& archive_path, const QString& folder, const UnpackLimits& limits = {},
                               const std::function<DiskRoom()>& room = {});

}  // namespace nookery
