// Hold and the basket, Hint, Rearrange and Undo.
#include "scripts/Main.h"

namespace nookery {

// Filled in with the playable board.
void Main::_on_powerup_basket() {}
void Main::_hold_front_item(std::int64_t) {}
void Main::_on_basket_item_pressed(std::int64_t) {}
void Main::_on_powerup_labels() {}
void Main::_on_powerup_rearranger() {}
void Main::_on_powerup_vacuum() {}
void Main::_return_item_to_pantry(const PantryItem&) {}

}  // namespace nookery
