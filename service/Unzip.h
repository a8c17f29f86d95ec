#pragma once
// Unpacking a downloaded pack archive into its folder. The archive comes from the network, so
// every entry name is treated as hostile: nothing may land outside the folder, links are not
// followed or made, and an archive that would unpack to an absurd size is refused before any
// file is written. Pure file work, no widgets, tested on archives the tests build.
#include <QString>
#include <QStringList>

namespace nookery {

struct UnpackLimits {
    qint64 max_total_bytes = 1LL << 30;     // all unpacked entries together
    qint64 ratio_checked_from = 1LL << 20;  // entries this large must not compress better than:
    qint64 max_ratio = 200;
    qint64 max_entries = 20000;  // entries listed in the archive, skipped ones included
};

enum class UnpackOutcome {
    Unpacked,      // every allowed entry that could be written is in the folder
    NotAnArchive,  // not a ZIP archive, or unreadable
    Refused,       // too large by what it declares or by what it really held; nothing kept
};

struct UnpackResult {
    UnpackOutcome outcome = UnpackOutcome::NotAnArchive;
    QStringList written;  // names below the folder, in archive order, each once
    QStringList skipped;  // entry names left out, in archive order
};

// Whether an entry's name may become a file below the pack's folder at all: no directory
// entries, no "..", no absolute names, drive letters, backslashes or control characters.
bool qb_entry_name_allowed(const QString& name);

// Unpacks the archive at archive_path into folder (created when missing). The entries are first
// unpacked into a hidden folder beside it and moved in only when the whole archive passed, so a
// refused archive leaves the folder as it was.
UnpackResult qb_unpack_archive(const QString& archive_path, const QString& folder, const UnpackLimits& limits = {});

}  // namespace nookery
