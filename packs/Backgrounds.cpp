// The pack library on the controller: scanning, activity and the level's background.
#include <QSet>

#include "scripts/Main.h"
#include "ui/Widgets.h"

namespace nookery {

QStringList Main::_collect_image_paths(const QString& folder_path) const {
    return nookery::_collect_image_paths(settings.dirs, folder_path);
}

QImage Main::_load_texture_compat(const QString& path) const {
    return nookery::_load_texture_compat(settings.dirs, path);
}

void Main::_scan_background_images() {
    image_packs.clear();
    background_image_paths.clear();

    const QString shipped = RES_PREFIX + SHIPPED_PACKS_DIR;
    const QString default_folder = shipped + "/" + DEFAULT_PACK_ID;
    _add_image_pack(DEFAULT_PACK_ID, DEFAULT_PACK_TITLE, default_folder, true,
                    _collect_image_paths(default_folder));

    for (const QString& name : list_subfolders(settings.dirs, shipped)) {
        if (name == DEFAULT_PACK_ID) continue;
        const QString id = _clean_pack_id(name);
        const QString folder = shipped + "/" + name;
        _add_image_pack(id, _title_from_pack_id(id), folder, false, _collect_image_paths(folder));
    }

    const QString downloaded = USER_PREFIX + QB_DOWNLOADED_PACK_DIR;
    for (const QString& name : list_subfolders(settings.dirs, downloaded)) {
        const QString id = _clean_pack_id(name);
        const QString folder = downloaded + "/" + name;
        _add_image_pack(id, _title_from_pack_id(id), folder, true, _collect_image_paths(folder));
    }

    _refresh_active_background_image_paths();
}

void Main::_add_image_pack(const QString& pack_id, const QString& title, const QString& folder,
                           bool default_active, const QStringList& image_paths) {
    const bool starter = default_active || _is_starter_pack(pack_id);
    auto activity = [&] {
        return saved_active_pack_ids.isEmpty() ? starter : saved_active_pack_ids.contains(pack_id);
    };
    if (ImagePack* pack = _get_pack(pack_id)) {
        if (!title.isEmpty()) pack->title = title;
        if (!folder.isEmpty()) pack->folder = folder;
        QSet<QString> held(pack->image_paths.cbegin(), pack->image_paths.cend());
        for (const QString& path : image_paths) {
            if (held.contains(path)) continue;
            held.insert(path);
            pack->image_paths.append(path);
        }
        sort_by_codepoint(pack->image_paths);
        pack->active = activity();
        return;
    }
    image_packs.append(ImagePack{pack_id, title, folder, activity(), image_paths});
}

void Main::_apply_pack_active_state(ImagePack& pack, const QString& pack_id) {
    pack.active = saved_active_pack_ids.isEmpty() ? _is_starter_pack(pack_id)
                                                  : saved_active_pack_ids.contains(pack_id);
}

void Main::_refresh_active_background_image_paths() {
    background_image_paths.clear();
    QSet<QString> dealt;
    for (const ImagePack& pack : image_packs) {
        if (!pack.active) continue;
        for (const QString& path : pack.image_paths) {
            if (dealt.contains(path)) continue;
            dealt.insert(path);
            background_image_paths.append(path);
        }
    }
    sort_by_codepoint(background_image_paths);
    if (!background_image_paths.isEmpty()) return;
    if (ImagePack* fallback = _get_pack(DEFAULT_PACK_ID)) {
        fallback->active = true;
        background_image_paths = fallback->image_paths;
        sort_by_codepoint(background_image_paths);
    }
}

void Main::_apply_level_background(std::int64_t level) {
    current_level_image_path.clear();
    const QColor fallback = to_qcolor(_fallback_background_color(level));
    auto show_fallback = [&] {
        if (!bg_texture_rect) return;
        bg_texture_rect->set_image({});
        bg_texture_rect->set_fill(fallback);
    };
    if (background_image_paths.isEmpty()) {
        show_fallback();
        return;
    }
    const std::int64_t count = background_image_paths.size();
    const std::int64_t index = (((level - 1) % count) + count) % count;
    current_level_image_path = background_image_paths[index];
    const QImage picture = _load_texture_compat(current_level_image_path);
    if (picture.isNull()) {
        show_fallback();
        return;
    }
    if (bg_texture_rect) {
        bg_texture_rect->set_fill(Qt::transparent);
        bg_texture_rect->set_image(picture);
    }
}

void Main::_normalize_saved_pack_ids() {
    QVariantList values;
    for (const QString& id : saved_active_pack_ids) values.append(id);
    saved_active_pack_ids = _normalize_pack_id_list(values);
}

ImagePack* Main::_get_pack(const QString& pack_id) {
    for (ImagePack& pack : image_packs)
        if (pack.id == pack_id) return &pack;
    return nullptr;
}

QStringList Main::_current_active_pack_ids() const {
    QStringList ids;
    for (const ImagePack& pack : image_packs)
        if (pack.active) ids.append(pack.id);
    return ids;
}

}  // namespace nookery
