#pragma once

namespace quillbay {

// Makes the allocator grow its heap in large steps, serve blocks of up to
// 32 MiB from it and keep what is freed, so the threads that answer requests
// seldom change the process's memory map. Each password hash maps, fills and
// unmaps 64 MiB of its own; every change to the map waits behind that, so a
// request whose allocation needed one waited for a hash. All threads share
// the one heap, so that what a burst of requests freed anywhere can be given
// back below. Call it first in main, before any thread starts. False when the
// allocator refused.
bool keep_heap_headroom();

// Gives the heap's free memory back to the system. Slow, and allocations wait
// while it runs: call it on a thread of its own once a burst of large
// requests is over.
void give_back_free_memory();

}  // namespace quillbay
