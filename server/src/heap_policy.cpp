#include "heap_policy.h"

#include <malloc.h>

namespace quillbay {

namespace {

// Larger than any body a route takes, so a big save is heap memory and not a
// mapping of its own.
constexpr int kMapThreshold = 32 * 1024 * 1024;
// What a heap keeps beyond its need, both when it grows and when it could
// give memory back. Only touched pages count towards the resident size.
constexpr int kTopPad = 64 * 1024 * 1024;
// The same while large requests come in a burst.
constexpr int kBurstTopPad = 1024 * 1024;

}  // namespace

bool keep_heap_headroom() { return mallopt(M_MMAP_THRESHOLD, kMapThreshold) == 1 && mallopt(M_TOP_PAD, kTopPad) == 1; }

bool give_back_as_freed() { return mallopt(M_TOP_PAD, kBurstTopPad) == 1; }

void give_back_free_memory() { malloc_trim(0); }

}  // namespace quillbay
