/*
 * Unpacks a downloaded zip into a pack folder in three stages. The archive is first judged by its
 * directory: names, entry types, declared sizes, packing ratios and the room on the disk. Accepted
 * entries are then copied into a temporary folder beside the target while the real bytes are
 * counted, and at the end the files are moved into place one by one. An unsuitable entry is
 * skipped and listed, while a breached limit refuses the whole archive before the target's files
 * are touched.
 */
#include "service/Unzip.h"

#include <memory>
#include <vector>

#include <fts.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <zip.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>

namespace nookery {

namespace {

// File types in the upper half of a Unix entry's external attributes.
constexpr zip_uint32_t UNIX_TYPE_MASK = 0170000;
constexpr zip_uint32_t UNIX_REGULAR = 0100000;
constexpr zip_uint32_t DOS_DIRECTORY = 0x10;

// Discarding closes the archive without writing anything back, which suits one opened only for
// reading.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

// Only plain files: a link entry would point anywhere once made, and devices or pipes have no
// place in a picture pack. Archives that say nothing of the type hold plain files.
bool is_plain_file(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
    if (opsys == ZIP_OPSYS_UNIX) {
        // The Unix mode sits in the upper 16 bits. A link with mode 0120777 masks to 0120000 and
        // is turned away; a file with 0100644 masks to 0100000 and passes.
        const zip_uint32_t type = (attributes >> 16) & UNIX_TYPE_MASK;
        return type == 0 || type == UNIX_REGULAR;
    }
    if (opsys == ZIP_OPSYS_DOS) return (attributes & DOS_DIRECTORY) == 0;
    return true;
}

// The added slash matters: for the folder "/packs/cat" the path "/packs/cat2/a.png" fails, and so
// does the folder itself. The folder must already be in clean form, because this compares text.
bool strictly_inside(const QString& folder, const QString& path) {
    return QDir::cleanPath(path).startsWith(folder + '/');
}

// Creates the folders of relative_dir below root one by one, refusing to pass through a link
// or a file, so that nothing is ever made outside root.
bool make_folders_below(const QString& root, const QString& relative_dir) {
    // An empty relative_dir leaves the loop unentered and succeeds, which is the case for files at
    // the top level. Folders made before a failing segment are left in place.
    QString path = root;
    for (const QString& segment : relative_dir.split('/', Qt::SkipEmptyParts)) {
        path += '/' + segment;
        const QFileInfo info(path);
        if (info.isSymLink()) return false;
        if (info.exists()) {
            if (!info.isDir()) return false;
        } else if (!QDir().mkdir(path)) {
            return false;
        }
    }
    return true;
}

// "a/b/c.png" gives "a/b", and "c.png" gives an empty string.
QString parent_of(const QString& relative) {
    const qsizetype slash = relative.lastIndexOf('/');
    return slash < 0 ? QString() : relative.left(slash);
}

// The C locale keeps the number format in refusal texts the same on every system.
QString size_text(qint64 bytes) { return QLocale::c().formattedDataSize(bytes, 0, QLocale::DataSizeIecFormat); }

struct PlannedEntry {
    zip_uint64_t index;
    QString name;
    zip_uint64_t declared_size;
};

enum class Copy { Done, Failed, TooLarge };

// Copies one entry's bytes, counting what really comes out: an archive may declare small sizes
// and hold far more.
Copy copy_entry(zip_t* archive, const PlannedEntry& entry, const QString& target, qint64& total_written,
                qint64 max_total) {
    QFile out(target);
    // Truncating lets a later entry of the same name replace the earlier one.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return Copy::Failed;
    std::unique_ptr<zip_file_t, EntryCloser> in(zip_fopen_index(archive, entry.index, 0));
    if (!in) {
        out.remove();
        return Copy::Failed;
    }
    std::vector<char> buffer(64 * 1024);
    zip_uint64_t entry_bytes = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            out.remove();
            return Copy::Failed;
        }
        if (got == 0) break;
        // One counter belongs to this entry, the other runs on through the whole archive.
        entry_bytes += zip_uint64_t(got);
        total_written += got;
        // Tested before the write, so surplus bytes never reach the disk. An entry that declares
        // 100 bytes but yields 65536 in its first read is stopped here.
        if (entry_bytes > entry.declared_size || total_written > max_total) {
            out.remove();
            return Copy::TooLarge;
        }
        if (out.write(buffer.data(), got) != got) {
            out.remove();
            return Copy::Failed;
        }
    }
    // QFile buffers its writes, so a full disk may show only at this point.
    if (!out.flush()) {
        out.remove();
        return Copy::Failed;
    }
    return Copy::Done;
}

}  // namespace

// Sums the lengths of regular files below the folder; links and folders add nothing.
DiskRoom qb_measure_disk_room(const QString& packs_folder) {
    DiskRoom room;
    room.free_bytes = qb_free_disk_bytes(packs_folder);
    // One lstat per entry, links never followed; this runs at every installation.
    QByteArray root = QFile::encodeName(packs_folder);
    // fts_open wants writable strings and a null at the end of the list. FTS_NOCHDIR keeps the
    // walk from changing the working directory of the whole process.
    char* roots[] = {root.data(), nullptr};
    FTS* walk = fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!walk) return room;
    while (const FTSENT* entry = fts_read(walk))
        if (entry->fts_info == FTS_F) room.used_bytes += qint64(entry->fts_statp->st_size);
    fts_close(walk);
    return room;
}

qint64 qb_free_disk_bytes(const QString& path) {
    struct statvfs disk {};
    // When the file system gives no figure, the largest value stands in, so an installation is not
    // refused for want of a number.
    if (statvfs(QFile::encodeName(path).constData(), &disk) != 0) return std::numeric_limits<qint64>::max();
    // Widened before multiplying: 2,000,000 free blocks of 4096 bytes make 8,192,000,000, more
    // than 32 bits can hold. f_bavail counts what an ordinary user may fill.
    const unsigned long long free_bytes = (unsigned long long)disk.f_bavail * disk.f_frsize;
    return free_bytes > (unsigned long long)std::numeric_limits<qint64>::max() ? std::numeric_limits<qint64>::max()
                                                                               : qint64(free_bytes);
}

// An empty string means there is room. With 500 bytes free, 450 to add and 100 to keep, 50 would
// remain and the text is returned; with 550 free exactly 100 remain and it passes.
QString qb_free_space_refusal(qint64 free_bytes, qint64 adding, const UnpackLimits& limits) {
    if (free_bytes >= adding && free_bytes - adding >= limits.keep_free_bytes) return {};
    return QStringLiteral("it would leave less than %1 free on the disk").arg(size_text(limits.keep_free_bytes));
}

// A name ending in a slash is a folder entry. Those can be dropped, because folders are made from
// the names of the files in them.
bool qb_entry_name_allowed(const QString& name) {
    if (name.isEmpty() || name.endsWith('/')) return false;
    // Rejects two dots anywhere, not just as a path segment, so "a..b.png" is turned away too.
    if (name.contains(QLatin1String(".."))) return false;
    if (name.startsWith('/') || name.contains('\\')) return false;
    // Drive letters, and the stream names that a colon makes on some file systems.
    if (name.contains(':')) return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

UnpackResult qb_unpack_archive(const QString& archive_path, const QString& folder_in, const UnpackLimits& limits,
                               const std::function<DiskRoom()>& room) {
    UnpackResult result;
    // Made absolute and clean once, because strictly_inside compares plain text prefixes.
    const QString folder = QDir::cleanPath(QDir(folder_in).absolutePath());

    int error = 0;
    // ZIP_CHECKCONS has libzip check the archive's structure for consistency while opening. The
    // deleter closes it on every return below.
    std::unique_ptr<zip_t, ArchiveCloser> archive(
        zip_open(QFile::encodeName(archive_path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) return result;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) return result;
    // Set in advance, so the refuse helper has only the reason to fill in. The outcome changes
    // once unpacking goes ahead.
    result.outcome = UnpackOutcome::Refused;
    const auto refuse = [&](const QString& reason) {
        result.reason = reason;
        return result;
    };
    // Checked before the loop, which also bounds the length of the plan.
    if (count > limits.max_entries)
        return refuse(QStringLiteral("it holds more than %1 entries").arg(limits.max_entries));
    const QString too_large = QStringLiteral("it would unpack to more than %1").arg(size_text(limits.max_total_bytes));

    // Judged by what the archive declares, before anything is written.
    std::vector<PlannedEntry> planned;
    zip_uint64_t declared_total = 0;
    for (zip_uint64_t index = 0; index < zip_uint64_t(count); ++index) {
        const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Both sizes must be known, since the ratio test below divides the work between them and
        // the totals rely on the unpacked one.
        const bool sized = zip_stat_index(archive.get(), index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
                           (stat.valid & ZIP_STAT_COMP_SIZE);
        // These entries are skipped rather than refused, so one stray item does not cost the
        // player the pack. They count towards no total.
        if (!qb_entry_name_allowed(name) || !strictly_inside(folder, folder + '/' + name) ||
            !is_plain_file(archive.get(), index) || !sized) {
            result.skipped.append(name);
            continue;
        }
        // Testing the single size before adding it also keeps the sum from wrapping around: both
        // parts are then at most the limit.
        if (stat.size > zip_uint64_t(limits.max_total_bytes)) return refuse(too_large);
        declared_total += stat.size;
        if (declared_total > zip_uint64_t(limits.max_total_bytes)) return refuse(too_large);
        // The floor spares small files, which can pack very tightly by nature. The product form
        // avoids dividing by a packed size of zero: at a ratio limit of 100, 20,000 packed bytes
        // may become at most 2,000,000.
        if (stat.size >= zip_uint64_t(limits.ratio_checked_from) &&
            stat.size > stat.comp_size * zip_uint64_t(limits.max_ratio))
            return refuse(
                QStringLiteral("an entry would unpack to more than %1 times its packed size").arg(limits.max_ratio));
        planned.push_back({index, name, stat.size});
    }
    // Many entries each below the ratio's floor can still make a bomb together.
    const qint64 archive_size = QFileInfo(archive_path).size();
    if (declared_total >= zip_uint64_t(limits.ratio_checked_from) &&
        declared_total > zip_uint64_t(archive_size) * zip_uint64_t(limits.max_ratio))
        return refuse(QStringLiteral("it would unpack to more than %1 times its size").arg(limits.max_ratio));
    // Asked only now because measuring walks every file of the installed packs.
    if (room && !planned.empty()) {
        const DiskRoom disk = room();
        // declared_total is within max_total_bytes here, so it fits the signed type. With a limit
        // of 1000 and 300 declared, 700 bytes in use still pass and 701 do not.
        if (disk.used_bytes > limits.max_downloaded_bytes - qint64(declared_total))
            return refuse(
                QStringLiteral("downloaded packs would take more than %1").arg(size_text(limits.max_downloaded_bytes)));
        const QString no_room = qb_free_space_refusal(disk.free_bytes, qint64(declared_total), limits);
        if (!no_room.isEmpty()) return refuse(no_room);
    }

    if (!QDir().mkpath(folder)) {
        result.outcome = UnpackOutcome::Unpacked;
        for (const PlannedEntry& entry : planned) result.skipped.append(entry.name);
        return result;
    }
    const QFileInfo folder_info(folder);
    // Placed beside the target so that the later renames normally stay on one file system.
    // QTemporaryDir deletes itself with its contents on every return, so a refused archive leaves
    // no half-unpacked files.
    QTemporaryDir staging(folder_info.path() + "/." + folder_info.fileName() + "-unpacking-XXXXXX");

    QStringList staged;
    QSet<QString> staged_names;  // beside the ordered list, so a long archive is not searched per entry
    qint64 total_written = 0;
    for (const PlannedEntry& entry : planned) {
        if (!staging.isValid() || !make_folders_below(staging.path(), parent_of(entry.name))) {
            result.skipped.append(entry.name);
            continue;
        }
        switch (copy_entry(archive.get(), entry, staging.path() + '/' + entry.name, total_written,
                           limits.max_total_bytes)) {
            // Files copied so far exist only in staging, so the whole archive can still be dropped
            // without a trace in the pack folder.
            case Copy::TooLarge:
                result.written.clear();
                return refuse(QStringLiteral("it held more than it declared"));
            case Copy::Failed:
                // A repeated name may already have been staged, and the failed copy can have
                // truncated or removed that file, so the name is withdrawn.
                if (staged_names.remove(entry.name)) staged.removeAll(entry.name);
                result.skipped.append(entry.name);
                break;
            case Copy::Done:
                // A repeated name is listed once. Its second move would find the staged file gone
                // and report the name as skipped.
                if (!staged_names.contains(entry.name)) {
                    staged_names.insert(entry.name);
                    staged.append(entry.name);
                }
                break;
        }
    }

    result.outcome = UnpackOutcome::Unpacked;
    // The real path with links resolved, since the data directory may itself be reached through a
    // link.
    const QString canonical_folder = folder_info.canonicalFilePath();
    for (const QString& name : staged) {
        const QString target = folder + '/' + name;
        const QString parent = QFileInfo(target).path();
        // The target may hold folders from an earlier installation, so each level is checked again
        // here and not only in staging.
        bool moved = make_folders_below(folder, parent_of(name));
        if (moved) {
            const QString real_parent = QFileInfo(parent).canonicalFilePath();
            // Compares resolved paths, so a parent that really lies elsewhere is caught even if
            // its text looks right. Equality covers files at the top level.
            moved = real_parent == canonical_folder || real_parent.startsWith(canonical_folder + '/');
        }
        const QFileInfo existing(target);
        // A link or folder in the file's place is left alone and the entry is skipped.
        if (moved) moved = !existing.isSymLink() && !existing.isDir();
        // QFile::rename does not overwrite, so an older file of that name has to go first.
        if (moved && existing.exists()) moved = QFile::remove(target);
        if (moved) moved = QFile::rename(staging.path() + '/' + name, target);
        (moved ? result.written : result.skipped).append(name);
    }
    return result;
}

}  // namespace nookery
