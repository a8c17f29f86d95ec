// The Packs menu, discovery and the gallery.
#include "scripts/Main.h"

namespace nookery {

// Filled in with the menus.
void Main::_on_packs_pressed() {}
void Main::_show_packs_menu() {}
void Main::_add_pack_row(const ImagePack&) {}
void Main::_on_toggle_pack_pressed(const QString&) {}
void Main::_on_gallery_pressed() {}
void Main::_show_gallery_menu() {}
void Main::_add_gallery_row(const QString&) {}
void Main::_on_remove_gallery_image(const QString&) {}
void Main::_mark_current_image_discovered() {}
void Main::_on_save_current_image_pressed() {}
void Main::_update_save_image_button() {}
void Main::_update_view_image_button() {}
void Main::_on_view_current_image_pressed() {}

}  // namespace nookery
