// Reveal strips over the picture, sort pops, the bin exit and the completion panel.
#include "scripts/Main.h"
#include "ui/Widgets.h"

namespace nookery {

void Main::_on_bin_completed(const QString& category_id) {
    _reveal_next_strip();
    _show_message(QStringLiteral("%1 bin full! Shelf cleared.").arg(_category_def(category_id).label), 1.4);
}

// Filled in with the playable board.
void Main::_build_reveal_overlay() {}
void Main::_reveal_next_strip() {}
void Main::_reveal_all_strips() {}
void Main::_show_sort_pop(const QString&, const QString&, bool) {}
void Main::_build_complete_panel() {}

}  // namespace nookery
