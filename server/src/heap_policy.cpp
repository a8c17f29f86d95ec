#include "heap_policy.h"

#include <malloc.h>

#include <limits>

namespace quillbay {

namespace {

// Larger than any body a route takes, so a big save is heap memory and not a
// mapping of its own.
constexpr int kMapThreshold = 32 * 1024 * 1024;
// What the heap keeps beyond its need when it grows. Only touched pages count
// towards the resident size.
constexpr int kTopPad = 64 * 1024 * 1024;

}  // namespace

bool keep_heap_headroom() {
    return mallopt(M_MMAP_THRESHOLD, kMapThreshold) == 1 && mallopt(M_TOP_PAD, kTopPad) == 1 &&
           // Freed memory is never handed back by a free, on a thread that answers requests...
           mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max()) == 1 &&
           // ... but by give_back_free_memory, which can reach all of it only in the first
           // heap: a thread's own heap keeps its top however it is trimmed.
           mallopt(M_ARENA_MAX, 1) == 1;
}

void give_back_free_memory() { malloc_trim(0); }

}  // namespace quillbay
