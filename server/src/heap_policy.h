#pragma once

namespace quillbay {

// Makes the allocator grow and give back its heaps in large steps, and serve
// blocks of up to 32 MiB from them, so the threads that answer requests
// seldom change the process's memory map. Each password hash maps, fills and
// unmaps 64 MiB of its own; every change to the map waits behind that, so a
// request whose allocation needed one waited for a hash. Call it first in
// main, before any thread starts, and again to end give_back_as_freed. False
// when the allocator refused.
bool keep_heap_headroom();

// For a burst of large requests: each heap gives back what is freed at its
// top, beyond a little, as it is freed. The freed memory of a burst would
// otherwise stay, a heap's worth for every thread that handled a part of it.
bool give_back_as_freed();

// Gives the free memory inside every heap back to the system (a heap's top
// goes back only as give_back_as_freed lets it). Slow, and allocations wait
// while it runs: call it on a thread of its own, while a burst lasts or once
// it is over.
void give_back_free_memory();

}  // namespace quillbay
