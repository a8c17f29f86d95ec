// A test-only build of the service: SQLite's own file layer with a disk sync
// that takes as long as the file named by QUILLBAY_TEST_SYNC_DELAY_FILE says
// (a number of milliseconds, read at every sync; no file, no delay). Tests and
// the load run use it to watch the service while a commit waits for the disk.
// It is linked into its own binary, so the service people run never has it.
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_slow;

// Our file, with the real layer's file right behind it in the same block.
struct SlowFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real_of(sqlite3_file* file) { return reinterpret_cast<SlowFile*>(file)->real; }

int delay_ms() {
    const char* path = std::getenv("QUILLBAY_TEST_SYNC_DELAY_FILE");
    if (!path) return 0;
    std::ifstream in(path);
    int ms = 0;
    in >> ms;
    return in ? ms : 0;
}

int file_close(sqlite3_file* f) { return real_of(f)->pMethods->xClose(real_of(f)); }
int file_read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    return real_of(f)->pMethods->xRead(real_of(f), buffer, amount, offset);
}
int file_write(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    return real_of(f)->pMethods->xWrite(real_of(f), buffer, amount, offset);
}
int file_truncate(sqlite3_file* f, sqlite3_int64 size) { return real_of(f)->pMethods->xTruncate(real_of(f), size); }
int file_sync(sqlite3_file* f, int flags) {
    if (const int ms = delay_ms(); ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return real_of(f)->pMethods->xSync(real_of(f), flags);
}
int file_size(sqlite3_file* f, sqlite3_int64* size) { return real_of(f)->pMethods->xFileSize(real_of(f), size); }
int file_lock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xLock(real_of(f), level); }
int file_unlock(sqlite3_file* f, int level) { return real_of(f)->pMethods->xUnlock(real_of(f), level); }
int file_reserved(sqlite3_file* f, int* out) { return real_of(f)->pMethods->xCheckReservedLock(real_of(f), out); }
int file_control(sqlite3_file* f, int op, void* arg) { return real_of(f)->pMethods->xFileControl(real_of(f), op, arg); }
int file_sector(sqlite3_file* f) { return real_of(f)->pMethods->xSectorSize(real_of(f)); }
int file_traits(sqlite3_file* f) { return real_of(f)->pMethods->xDeviceCharacteristics(real_of(f)); }
int file_shm_map(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    const auto* m = real_of(f)->pMethods;
    return m->iVersion >= 2 ? m->xShmMap(real_of(f), region, size, extend, out) : SQLITE_IOERR;
}
int file_shm_lock(sqlite3_file* f, int offset, int n, int flags) {
    const auto* m = real_of(f)->pMethods;
    return m->iVersion >= 2 ? m->xShmLock(real_of(f), offset, n, flags) : SQLITE_IOERR;
}
void file_shm_barrier(sqlite3_file* f) {
    const auto* m = real_of(f)->pMethods;
    if (m->iVersion >= 2) m->xShmBarrier(real_of(f));
}
int file_shm_unmap(sqlite3_file* f, int remove) {
    const auto* m = real_of(f)->pMethods;
    return m->iVersion >= 2 ? m->xShmUnmap(real_of(f), remove) : SQLITE_OK;
}
int file_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    const auto* m = real_of(f)->pMethods;
    if (m->iVersion >= 3) return m->xFetch(real_of(f), offset, amount, out);
    *out = nullptr;
    return SQLITE_OK;
}
int file_unfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    const auto* m = real_of(f)->pMethods;
    return m->iVersion >= 3 ? m->xUnfetch(real_of(f), offset, page) : SQLITE_OK;
}

const sqlite3_io_methods kMethods = {
    3,
    file_close,
    file_read,
    file_write,
    file_truncate,
    file_sync,
    file_size,
    file_lock,
    file_unlock,
    file_reserved,
    file_control,
    file_sector,
    file_traits,
    file_shm_map,
    file_shm_lock,
    file_shm_barrier,
    file_shm_unmap,
    file_fetch,
    file_unfetch,
};

int vfs_open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out_flags) {
    auto* slow = reinterpret_cast<SlowFile*>(file);
    slow->real = reinterpret_cast<sqlite3_file*>(slow + 1);
    const int rc = g_real->xOpen(g_real, name, slow->real, flags, out_flags);
    // SQLite closes a file whose methods are set, even after a failed open.
    slow->base.pMethods = slow->real->pMethods ? &kMethods : nullptr;
    return rc;
}
int vfs_delete(sqlite3_vfs*, const char* name, int sync_dir) { return g_real->xDelete(g_real, name, sync_dir); }
int vfs_access(sqlite3_vfs*, const char* name, int flags, int* out) {
    return g_real->xAccess(g_real, name, flags, out);
}
int vfs_full_path(sqlite3_vfs*, const char* name, int size, char* out) {
    return g_real->xFullPathname(g_real, name, size, out);
}

// Made the default before main runs, so every connection the service opens has it.
[[maybe_unused]] const bool kRegistered = [] {
    sqlite3_initialize();
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real) return false;
    g_slow = *g_real;
    g_slow.zName = "quillbay-slow-sync";
    g_slow.szOsFile = static_cast<int>(sizeof(SlowFile)) + g_real->szOsFile;
    g_slow.pNext = nullptr;
    g_slow.xOpen = vfs_open;
    g_slow.xDelete = vfs_delete;
    g_slow.xAccess = vfs_access;
    g_slow.xFullPathname = vfs_full_path;
    return sqlite3_vfs_register(&g_slow, 1) == SQLITE_OK;
}();

}  // namespace
