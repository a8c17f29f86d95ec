// Shelf columns, basket slots and bins, rebuilt whole from the model.
#include "scripts/Main.h"
#include "ui/Widgets.h"

namespace nookery {

QString Main::_pantry_item_image_path(const QString& category_id) const {
    return RES_PREFIX + QStringLiteral("assets/pantry_items/%1.png").arg(category_id);
}

QImage Main::_get_pantry_item_texture(const QString& category_id) {
    if (auto cached = pantry_item_texture_cache.constFind(category_id); cached != pantry_item_texture_cache.constEnd())
        return *cached;
    const QImage picture = _load_texture_compat(_pantry_item_image_path(category_id));
    if (!picture.isNull()) pantry_item_texture_cache.insert(category_id, picture);
    return picture;
}

// Filled in with the playable board.
Panel* Main::_make_item_tile(const PantryItem&, bool, bool, std::function<void()>) { return nullptr; }
bool Main::_on_item_tile_input(QEvent*, const std::function<void()>&) { return false; }
void Main::_rebuild_pantry_ui() {}
void Main::_rebuild_bins_ui() {}
void Main::_update_bins_highlight() {}
void Main::_rebuild_basket_ui() {}

}  // namespace nookery
