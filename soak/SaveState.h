#pragma once
// The states the kill test's save loop saves one after the other: every member of the progress
// file changes from one save to the next, so that a file holding members of two saves is seen.
#include <cstdint>

#include <QByteArray>

#include "persistence/Progress.h"
#include "scripts/Main.h"

namespace nookery::soak {

// What save `n` (n >= 1) holds. The completed list is a long-time player's, so that a kill often
// lands inside a write.
ProgressRecord save_state(std::int64_t n);

// Sets the game to save n's state, with two packs of which save n's are on.
void set_save_state(Main& game, std::int64_t n);

// The progress file of save n, as its writing form gives it.
QByteArray save_file_of(std::int64_t n);

}  // namespace nookery::soak
