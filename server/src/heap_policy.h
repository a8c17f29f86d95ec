#pragma once

namespace quillbay {

// Makes the allocator grow and give back its heaps in large steps, and serve
// blocks of up to 32 MiB from them, so the threads that answer requests
// seldom change the process's memory map. Each password hash maps, fills and
// unmaps 64 MiB of its own; every change to the map waits behind that, so a
// request whose allocation needed one waited for a hash. Call it first in
// main, before any thread starts. False when the allocator refused.
bool keep_heap_headroom();

}  // namespace quillbay
