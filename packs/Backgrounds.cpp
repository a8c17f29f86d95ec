// The pack library on the controller: scanning, activity and the level's background.
#include <algorithm>
#include <functional>
#include <limits>

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <QSet>

#include "packs/Pictures.h"
#include "scripts/Main.h"
#include "ui/Pixels.h"
#include "ui/Widgets.h"

namespace nookery {

namespace {

// Bytes of one picture decoded at a size.
qint64 picture_bytes(QSize size) { return 4 * qint64(size.width()) * size.height(); }
// Larger than a portrait 4K screen shows; beyond it the view's own scaling looks the same.
constexpr double MAX_BACKGROUND_SIDE = 4096;

// A null picture stands for "plain colour": the old picture is cleared as well and the fallback
// fills the view. With a picture the fill turns transparent, so no colour shows around it.
void show_background(PictureView* view, const QImage& picture, const QColor& fallback) {
    view->set_fill(picture.isNull() ? fallback : QColor(Qt::transparent));
    view->set_image(picture);
}

// Calls back once a watched window has changed size and scaled the canvas to it: the filter sees
// the resize before the window handles it, so the call waits for the next turn of the loop.
class SizeWatcher : public QObject {
public:
    SizeWatcher(QObject* parent, std::function<void()> on_resize) : QObject(parent), on_resize_(std::move(on_resize)) {}
    // May be called again for the same window at each level. Windows destroyed meanwhile have
    // become null pointers and are dropped first, so the list does not grow with dead entries.
    void watch(QObject* target) {
        watched_.removeAll(nullptr);
        if (watched_.contains(target)) return;
        target->installEventFilter(this);
        watched_.append(target);
    }
    // Returns the base class's answer, so the window still gets its resize. While one call is
    // queued further resizes add none: dragging a window edge through ten sizes within one turn of
    // the loop gives one call.
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Resize && !queued_) {
            queued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // Cleared before the callback, so that a resize caused by the callback itself
                    // queues a new call and is not lost.
                    queued_ = false;
                    on_resize_();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(target, event);
    }

private:
    std::function<void()> on_resize_;
    QList<QPointer<QObject>> watched_;
    bool queued_ = false;
};

}  // namespace

QStringList Main::_collect_image_paths(const QString& folder_path) const {
    return nookery::_collect_image_paths(settings.dirs, folder_path);
}

QImage Main::_load_texture_compat(const QString& path) const {
    return nookery::_load_texture_compat(settings.dirs, path);
}

// Rebuilds the pack list from disk in a fixed order: default, shipped, downloaded. A later folder
// whose cleaned id is already known is merged into the earlier record. Pointers from _get_pack do
// not survive this call.
void Main::_scan_background_images() {
    image_packs.clear();
    background_image_paths.clear();

    const QString shipped = RES_PREFIX + SHIPPED_PACKS_DIR;
    const QString default_folder = shipped + "/" + DEFAULT_PACK_ID;
    // The default pack gets its record even when its folder holds no pictures, so the fallback in
    // _refresh_active_background_image_paths can find it.
    _add_image_pack(DEFAULT_PACK_ID, DEFAULT_PACK_TITLE, default_folder, true, _collect_image_paths(default_folder));

    for (const QString& name : list_subfolders(settings.dirs, shipped)) {
        if (name == DEFAULT_PACK_ID) continue;
        // The id is cleaned, but the folder keeps its name on disk: "Starter_Cozy" becomes the id
        // "starter-cozy" while its pictures are still read from "Starter_Cozy".
        const QString id = _clean_pack_id(name);
        const QString folder = shipped + "/" + name;
        _add_image_pack(id, _title_from_pack_id(id), folder, false, _collect_image_paths(folder));
    }

    const QString downloaded = USER_PREFIX + QB_DOWNLOADED_PACK_DIR;
    for (const QString& name : list_subfolders(settings.dirs, downloaded)) {
        const QString id = _clean_pack_id(name);
        const QString folder = downloaded + "/" + name;
        // Downloaded packs start active whatever their id, as long as the player has no saved
        // choice.
        _add_image_pack(id, _title_from_pack_id(id), folder, true, _collect_image_paths(folder));
    }

    _refresh_active_background_image_paths();
}

void Main::_add_image_pack(const QString& pack_id, const QString& title, const QString& folder, bool default_active,
                           const QStringList& image_paths) {
    const bool starter = default_active || _is_starter_pack(pack_id);
    // An empty saved list means no choice was recorded, and the defaults decide. Once it holds a
    // single id it decides alone, and even a starter pack missing from it is inactive.
    auto activity = [&] { return saved_active_pack_ids.isEmpty() ? starter : saved_active_pack_ids.contains(pack_id); };
    if (ImagePack* pack = _get_pack(pack_id)) {
        if (!title.isEmpty()) pack->title = title;
        if (!folder.isEmpty()) pack->folder = folder;
        // Merging keeps the pictures already held and adds only new paths. Each added path joins
        // the set too, so a repeat inside the incoming list is also skipped.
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
    pack.active = saved_active_pack_ids.isEmpty() ? _is_starter_pack(pack_id) : saved_active_pack_ids.contains(pack_id);
}

// Joins the pictures of the active packs, each path once. The sorted order decides which level
// gets which picture, so switching a pack on or off can change the picture of any level.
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
    // Reached when no pack is active or the active ones hold no pictures. The default pack is then
    // switched on in memory; saved_active_pack_ids is left alone. If it has no pictures either,
    // levels show a plain colour.
    if (ImagePack* fallback = _get_pack(DEFAULT_PACK_ID)) {
        fallback->active = true;
        background_image_paths = fallback->image_paths;
        sort_by_codepoint(background_image_paths);
    }
}

void Main::_apply_level_background(std::int64_t level) {
    // Set at once, before any picture is in: saving, viewing and discovering go by the path.
    current_level_image_path = _background_path_for_level(level);
    if (!bg_texture_rect) return;
    if (current_level_image_path.isEmpty()) {
        if (background_pictures) background_pictures->withdraw(bg_texture_rect);
        show_background(bg_texture_rect, {}, to_qcolor(_fallback_background_color(level)));
        return;
    }
    // This must come first: it creates the loader and sets the picture size, and the two calls
    // after it use both without checking.
    _request_background_picture(level);
    _prefetch_neighbour_backgrounds(level);
    _watch_background_view_size();
}

// Levels count from 1 and wrap round the list. With 5 pictures level 7 gives index 1. The second
// modulo keeps the index in range below level 1, where C++ remainders are negative: level 0 gives
// (-1 + 5) % 5 = 4.
QString Main::_background_path_for_level(std::int64_t level) const {
    if (background_image_paths.isEmpty()) return {};
    const std::int64_t count = background_image_paths.size();
    return background_image_paths[(((level - 1) % count) + count) % count];
}

QSize Main::_background_shown_size() const {
    if (!bg_texture_rect) return {};
    // The device pixels the view covers on the largest window showing it, edges snapped as its
    // painting snaps them, so that the picture is copied there without being resampled again.
    QSize pixels = (QSizeF(bg_texture_rect->size()) * bg_texture_rect->devicePixelRatioF()).toSize();
    const QWidget* top = bg_texture_rect->window();
    // Inside a graphics scene the widget's own pixel ratio says nothing of the view's scaling, so
    // each view's transform is applied. The factors work from left to right: place in the window,
    // scene, viewport, device pixels.
    if (const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget(); proxy && proxy->scene()) {
        const QPoint offset = bg_texture_rect->mapTo(top, QPoint(0, 0));
        QSize largest;
        for (const QGraphicsView* view : proxy->scene()->views()) {
            const double ratio = view->devicePixelRatioF();
            const QTransform to_device = QTransform::fromTranslate(offset.x(), offset.y()) * proxy->sceneTransform() *
                                         view->viewportTransform() * QTransform::fromScale(ratio, ratio);
            QSize shown;
            snap_to_pixels(to_device, QRectF(bg_texture_rect->rect()), &shown);
            if (shown.width() > largest.width()) largest = shown;
        }
        // Without a view on the scene nothing was measured, and the widget's own size stays in
        // use.
        if (!largest.isEmpty()) pixels = largest;
    }
    const double longest = std::max(pixels.width(), pixels.height());
    // Both sides shrink by one factor, which keeps the shape: 5120 by 2880 becomes 4096 by 2304.
    if (longest > MAX_BACKGROUND_SIDE) pixels = (QSizeF(pixels) * (MAX_BACKGROUND_SIDE / longest)).toSize();
    return pixels.expandedTo({1, 1});
}

// With refresh set, the picture on show stays until a sharper copy arrives, and also when decoding
// that copy fails. Without it a failed picture leaves the fallback colour.
void Main::_request_background_picture(std::int64_t level, bool refresh) {
    if (!background_pictures)
        background_pictures = new PictureLoader(decode_picture_covering, background_memory_bytes, this);
    background_pictures->withdraw(bg_texture_rect);
    background_picture_size = _background_shown_size();
    // The picture on show always fits, whatever the budget.
    background_pictures->set_memory_bytes(std::max(background_memory_bytes, picture_bytes(background_picture_size)));
    PictureView* view = bg_texture_rect;
    const QColor fallback = to_qcolor(_fallback_background_color(level));
    const bool shown =
        background_pictures->request(settings.dirs.resolve(current_level_image_path), background_picture_size, view,
                                     [view, fallback, refresh](const QImage& picture) {
                                         if (!refresh || !picture.isNull()) show_background(view, picture, fallback);
                                     });
    // The strips cover the board's colour until the picture is in; a sharper copy of the
    // picture on show replaces it only once it is in.
    if (!shown && !refresh) show_background(view, {}, fallback);
}

void Main::_prefetch_neighbour_backgrounds(std::int64_t level) {
    // Beside the picture on show, as many neighbours as the budget holds, the next level's first.
    const qint64 each = picture_bytes(background_picture_size);
    // The picture on show is paid for first. With 8 MB pictures and a 20 MB budget 12 MB are left:
    // the next level fits, and the 4 MB then remaining are too few for the previous one. A
    // negative rest prefetches nothing.
    qint64 room = background_memory_bytes - each;
    const auto ahead = [&](std::int64_t neighbour) {
        if (room < each) return;
        room -= each;
        background_pictures->prefetch(settings.dirs.resolve(_background_path_for_level(neighbour)),
                                      background_picture_size);
    };
    // The bounds keep level + 1 from overflowing and leave out a level before the first.
    if (level < std::numeric_limits<std::int64_t>::max()) ahead(level + 1);
    if (level > 1) ahead(level - 1);
}

// The watcher is a child of the loader and goes with it. SizeWatcher has no Q_OBJECT macro, so it
// is looked up by name as a plain QObject and cast; nothing else may take that name.
void Main::_watch_background_view_size() {
    const QString name = QStringLiteral("BackgroundSizeWatcher");
    auto* watcher =
        static_cast<SizeWatcher*>(background_pictures->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    if (!watcher) {
        watcher = new SizeWatcher(background_pictures, [this] {
            // The call arrives a turn of the loop later, when the level may have lost its picture
            // or the view may be gone.
            if (current_level_image_path.isEmpty() || !bg_texture_rect) return;
            const QSize wanted = _background_shown_size();
            // Only growth asks for a new decode. A picture made for 1080 by 1920 is kept at 900 by
            // 1600, but 1200 by 1800 needs a new one for its width.
            if (wanted.width() <= background_picture_size.width() &&
                wanted.height() <= background_picture_size.height())
                return;
            _request_background_picture(current_level, true);
            _prefetch_neighbour_backgrounds(current_level);
        });
        watcher->setObjectName(name);
    }
    // Repeated at each level with a picture, so views added since are watched as well.
    for (QGraphicsView* view : scene()->views()) watcher->watch(view);
}

// Goes through the shared list helper, which cleans the ids and drops empty ones and repeats,
// keeping the first of each in its place.
void Main::_normalize_saved_pack_ids() {
    QVariantList values;
    for (const QString& id : saved_active_pack_ids) values.append(id);
    saved_active_pack_ids = _normalize_pack_id_list(values);
}

// The pointer leads into image_packs and holds only until that list is rebuilt or grows. An
// unknown id gives null, which callers must check.
ImagePack* Main::_get_pack(const QString& pack_id) {
    for (ImagePack& pack : image_packs)
        if (pack.id == pack_id) return &pack;
    return nullptr;
}

// Lists ids in scan order, including a default pack that the fallback switched on.
QStringList Main::_current_active_pack_ids() const {
    QStringList ids;
    for (const ImagePack& pack : image_packs)
        if (pack.active) ids.append(pack.id);
    return ids;
}

}  // namespace nookery
