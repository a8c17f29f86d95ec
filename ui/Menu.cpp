// The shared content menu and the picture preview.
#include "scripts/Main.h"
#include "ui/Widgets.h"

namespace nookery {

// Filled in with the menus.
void Main::_build_content_menu_panel() {}
void Main::_build_image_preview_panel() {}
void Main::_open_content_menu(const QString&) {}
void Main::_close_content_menu() {}
void Main::_add_menu_info(const QString&) {}
QPushButton* Main::_add_small_menu_button(QHBoxLayout*, const QString&, std::function<void()>) { return nullptr; }
void Main::_show_image_preview(const QString&) {}
void Main::_close_image_preview() {}

}  // namespace nookery
