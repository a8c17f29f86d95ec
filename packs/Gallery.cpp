// The Packs menu, discovery and the gallery.
#include <memory>

#include <QEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "packs/Thumbnails.h"
#include "scripts/Main.h"
#include "ui/Palette.h"
#include "ui/Widgets.h"

namespace nookery {

namespace {

// Portrait, as the pictures are: they are made for the upright screen.
const QSize THUMBNAIL_FRAME(84, 132);
constexpr int THUMBNAIL_INSET = 4;
constexpr Color THUMBNAIL_FILL{0.10, 0.06, 0.03, 0.90};

// A path without a slash comes back whole, since lastIndexOf then gives -1 and the copy starts at
// 0.
QString file_name_of(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

// Makes the loader at first use and hands it to the game object as its parent. When the platform
// names no cache folder the loader gets an empty path, not "/thumbnails" at the root of the disk.
ThumbnailLoader& thumbnails_of(Main& game) {
    if (!game.gallery_thumbnails) {
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        game.gallery_thumbnails =
            new ThumbnailLoader(cache.isEmpty() ? QString() : cache + QStringLiteral("/thumbnails"), &game);
    }
    return *game.gallery_thumbnails;
}

// One framed entry of a menu list.
MenuRow* make_row() {
    // The row has no parent yet; it gets one when the caller adds it to the menu's layout.
    auto* row = new MenuRow(nullptr, QStringLiteral("MenuRow"));
    row->set_box_style(_make_style(DEEP_SURFACE_FILL, 14, SURFACE_BORDER, 1));
    return row;
}

QPushButton* make_row_button(const QString& text, int min_height) {
    auto* button = new QPushButton(text);
    button->setMinimumHeight(min_height);
    // The same answer as outside a dialog, without looking for one at every size query.
    button->setAutoDefault(false);
    return button;
}

constexpr int GALLERY_TEXT_SIZE = 15;
constexpr int GALLERY_BUTTON_HEIGHT = 38;

// The picture's place inside its frame: 84 by 132 less 4 on each side leaves 76 by 124. Requests
// and the view's geometry both use it, so pictures are decoded at the size they are shown.
QRect thumbnail_area() {
    return QRect(QPoint(0, 0), THUMBNAIL_FRAME)
        .adjusted(THUMBNAIL_INSET, THUMBNAIL_INSET, -THUMBNAIL_INSET, -THUMBNAIL_INSET);
}

// The size a gallery row's button takes in its row, measured once on a button of its own.
QSize row_button_size(const QString& text) {
    // Kept for the life of the process, one entry per caption. A gallery of thousands of rows thus
    // builds two probe buttons and not two for each row.
    static QHash<QString, QSize> sizes;
    auto known = sizes.constFind(text);
    if (known != sizes.cend()) return *known;
    const std::unique_ptr<QPushButton> probe(make_row_button(text, GALLERY_BUTTON_HEIGHT));
    const QSize hint = probe->sizeHint();
    // A size hint leaves out the minimum set by hand, so the larger of the two counts: a hint 30
    // high becomes 38.
    const QSize size(std::max(hint.width(), probe->minimumWidth()), std::max(hint.height(), probe->minimumHeight()));
    sizes.insert(text, size);
    return size;
}

}  // namespace

void Main::_on_packs_pressed() { _show_packs_menu(); }

void Main::_show_packs_menu() {
    // Must be a named local made before the menu opens, so that it lasts until the last entry is
    // in.
    const ShownTogether entries(content_menu_vbox);
    _open_content_menu(QStringLiteral("Image Packs"));
    _add_menu_info(
        QStringLiteral("Active packs decide which pantry reveal images appear behind levels. "
                       "Bundled starter packs work offline."));
    for (const ImagePack& pack : image_packs) _add_pack_row(pack);
}

void Main::_add_pack_row(const ImagePack& pack) {
    if (!content_menu_vbox) return;
    MenuRow* row = make_row();
    const QString state = pack.active ? QStringLiteral("Active") : QStringLiteral("Inactive");
    row->set_text(_make_wrapped_text(
        QStringLiteral("%1\n%2 images \u2022 %3").arg(pack.title).arg(pack.image_paths.size()).arg(state), 16));

    QPushButton* toggle = make_row_button(pack.active ? QStringLiteral("Deactivate") : QStringLiteral("Activate"), 40);
    // The row keeps the id, not the pack: a rescan may have replaced the record by then.
    const QString pack_id = pack.id;
    connect(toggle, &QPushButton::clicked, this, [this, pack_id] { _on_toggle_pack_pressed(pack_id); });
    row->add_button(toggle);
    content_menu_vbox->addWidget(row);
}

// Flips one pack and carries the change through the saved ids, the picture list, the level on show
// and the menu. An id that no longer has a pack is ignored.
void Main::_on_toggle_pack_pressed(const QString& pack_id) {
    ImagePack* pack = _get_pack(pack_id);
    if (!pack) return;
    if (pack->active) {
        // The last active pack cannot be switched off. Without this check the refresh below would
        // find no pictures and switch the default pack on by itself, perhaps the very one just
        // pressed.
        bool other_active = false;
        for (const ImagePack& other : image_packs)
            if (&other != pack && other.active) other_active = true;
        if (!other_active) {
            _show_message(QStringLiteral("Keep at least one pack active."), 1.4);
            return;
        }
    }
    pack->active = !pack->active;
    if (pack->active) {
        if (!saved_active_pack_ids.contains(pack_id)) saved_active_pack_ids.append(pack_id);
    } else {
        saved_active_pack_ids.removeAll(pack_id);
    }
    // The order matters: the level picks its picture from the refreshed list, and the menu is
    // rebuilt last so that it also shows a default pack the refresh has switched on.
    _refresh_active_background_image_paths();
    _apply_level_background(current_level);
    _save_progress();
    _show_packs_menu();
}

void Main::_on_gallery_pressed() { _show_gallery_menu(); }

void Main::_show_gallery_menu() {
    const ShownTogether entries(content_menu_vbox);
    _open_content_menu(QStringLiteral("Gallery"));
    _add_menu_info(
        QStringLiteral("Unlocked images are discovered when you clear levels. "
                       "Save your favorites into gallery slots."));
    _add_menu_info(QStringLiteral("Saved %1 / %2 slots \u2022 Discovered %3 images")
                       .arg(saved_gallery_paths.size())
                       .arg(gallery_slots)
                       .arg(discovered_image_paths.size()));
    // The hint replaces the list when nothing is saved.
    if (saved_gallery_paths.isEmpty()) {
        _add_menu_info(
            QStringLiteral("No saved images yet. Clear a level, then tap Save Image on the completion screen."));
        return;
    }
    // A copy: a row's handlers change the gallery, and rebuild the menu when they do.
    const QStringList paths = saved_gallery_paths;
    for (const QString& path : paths) _add_gallery_row(path);
}

// Adds a row that knows its measures but has no pieces yet. The frame size, text, text size and
// button captions given here must match what _build_gallery_row_pieces makes, or the space set
// aside would not fit. The builder runs later, so it keeps its own copies of path and text.
void Main::_add_gallery_row(const QString& path) {
    if (!content_menu_vbox) return;
    MenuRow* row = make_row();
    const QString text = QStringLiteral("%1\nTap thumbnail or View to enlarge.").arg(file_name_of(path));
    // A gallery holds up to thousands of rows: each makes its pieces only near the visible part
    // of the list, in the same order and with the same texts.
    row->defer_pieces({THUMBNAIL_FRAME,
                       text,
                       GALLERY_TEXT_SIZE,
                       {row_button_size(QStringLiteral("View")), row_button_size(QStringLiteral("Remove"))}},
                      [this, path, text](MenuRow& built) { _build_gallery_row_pieces(built, path, text); });
    content_menu_vbox->addWidget(row);
}

// Makes the real pieces in the order the row was described: frame, text, View, Remove. A change to
// a size or caption here belongs in _add_gallery_row too.
void Main::_build_gallery_row_pieces(MenuRow& row, const QString& path, const QString& text) {
    auto* frame = new Panel(nullptr, QStringLiteral("GalleryThumbnail"));
    frame->set_box_style(_make_style(THUMBNAIL_FILL, 10, GOLDEN_BORDER, 2));
    frame->setFixedSize(THUMBNAIL_FRAME);
    // Without this attribute Qt delivers no touch events to the frame, and the TouchBegin branch
    // below would not run.
    frame->setAttribute(Qt::WA_AcceptTouchEvents);
    // A child of the frame, so the two are destroyed together.
    auto* thumbnail = new PictureView(PictureView::Mode::Fit, frame);
    thumbnail->setGeometry(thumbnail_area());
    // The frame shows at once, empty until its picture is ready, and stays empty when the
    // picture cannot be read.
    thumbnails_of(*this).request(settings.dirs.resolve(path), thumbnail_area().size(), thumbnail,
                                 [thumbnail](const QImage& image) { thumbnail->set_image(image); });
    frame->on_input = [this, path](QEvent* event) {
        // The type is tested before the cast, as only a mouse event may be read as one.
        const bool primary_press =
            event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (!primary_press && event->type() != QEvent::TouchBegin) return false;
        // Accepting the touch keeps Qt from making a mouse press out of it, which would open the
        // preview a second time.
        event->accept();
        _show_image_preview(path);
        return true;
    };
    row.set_front(frame);

    row.set_text(_make_wrapped_text(text, GALLERY_TEXT_SIZE));

    QPushButton* view = make_row_button(QStringLiteral("View"), GALLERY_BUTTON_HEIGHT);
    QPushButton* remove = make_row_button(QStringLiteral("Remove"), GALLERY_BUTTON_HEIGHT);
    // Both handlers hold their own copy of the path, since the argument may be gone by the time a
    // button is clicked.
    connect(view, &QPushButton::clicked, this, [this, path] { _show_image_preview(path); });
    connect(remove, &QPushButton::clicked, this, [this, path] { _on_remove_gallery_image(path); });
    row.add_button(view);
    row.add_button(remove);
    // A small picture shows with its row.
    thumbnails_of(*this).finish_small_requests();
}

// Frees one slot. The image stays in discovered_image_paths, so the menu's discovered count does
// not fall. A path that is not saved changes nothing, yet the menu is still rebuilt.
void Main::_on_remove_gallery_image(const QString& path) {
    saved_gallery_paths.removeOne(path);
    _save_progress();
    _show_gallery_menu();
}

// Keeps each path once, so clearing or saving the same picture again does not raise the discovered
// count.
void Main::_mark_current_image_discovered() {
    if (!current_level_image_path.isEmpty() && !discovered_image_paths.contains(current_level_image_path))
        discovered_image_paths.append(current_level_image_path);
}

void Main::_on_save_current_image_pressed() {
    if (current_level_image_path.isEmpty()) {
        _show_message(QStringLiteral("No level image to save."), 1.3);
        return;
    }
    // Done before the checks below, so the image counts as discovered even when the gallery
    // refuses it.
    _mark_current_image_discovered();
    if (saved_gallery_paths.contains(current_level_image_path)) {
        _show_message(QStringLiteral("Already saved in gallery."), 1.3);
        return;
    }
    // Not a test for equality: should the gallery hold more images than slots, say 6 with 5 slots,
    // it still counts as full.
    if (saved_gallery_paths.size() >= gallery_slots) {
        _show_message(QStringLiteral("Gallery is full (%1/%2). Remove an image first.")
                          .arg(saved_gallery_paths.size())
                          .arg(gallery_slots),
                      2.0);
        return;
    }
    saved_gallery_paths.append(current_level_image_path);
    // The gallery will want its thumbnail: a large photo or a scene takes a worker tens of
    // milliseconds to decode, better spent now than when a long gallery is opened or scrolled.
    thumbnails_of(*this).prepare(settings.dirs.resolve(current_level_image_path), thumbnail_area().size());
    _save_progress();
    // Follows the append, so the button finds the path in the gallery, turns to "Saved" and is
    // disabled.
    _update_save_image_button();
    _show_message(QStringLiteral("Image saved to gallery."), 1.5);
}

// With 3 of 10 slots used a new image reads "Save Image (3/10)", and after saving "Saved (4/10)".
// A full gallery does not disable the button, so that a press can explain that an image must be
// removed first.
void Main::_update_save_image_button() {
    if (!save_image_button) return;
    const qsizetype saved = saved_gallery_paths.size();
    if (current_level_image_path.isEmpty()) {
        save_image_button->setText(QStringLiteral("No Image"));
        save_image_button->setEnabled(false);
    } else if (saved_gallery_paths.contains(current_level_image_path)) {
        save_image_button->setText(QStringLiteral("Saved (%1/%2)").arg(saved).arg(gallery_slots));
        save_image_button->setEnabled(false);
    } else {
        save_image_button->setText(QStringLiteral("Save Image (%1/%2)").arg(saved).arg(gallery_slots));
        save_image_button->setEnabled(true);
    }
}

void Main::_update_view_image_button() {
    if (view_image_button) view_image_button->setEnabled(!current_level_image_path.isEmpty());
}

// Checks the path again at the press, so the call is harmless even if the button was left enabled
// on a level without a picture.
void Main::_on_view_current_image_pressed() {
    if (current_level_image_path.isEmpty()) {
        _show_message(QStringLiteral("No level image to view."), 1.4);
        return;
    }
    _show_image_preview(current_level_image_path);
}

}  // namespace nookery
