#pragma once
// Memory the game is done with, handed back to the system.

namespace nookery {

// Returns the free memory that the allocator keeps for later use (after a burst of decoding on
// worker threads it keeps megabytes in their arenas); does nothing where the C library cannot.
void give_back_free_memory();

}  // namespace nookery
