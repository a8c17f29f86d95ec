#pragma once
// Picture packs: ids, titles, folder listings and the level's fallback colour. Pure rules, no
// widgets, so they are tested on small fixture folders.
#include <cstdint>

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/Color.h"
#include "platform/Dirs.h"

namespace nookery {

struct ImagePack {
    QString id;
    QString title;
    QString folder;
    bool active = false;
    QStringList image_paths;
};

inline const QString DEFAULT_PACK_ID = QStringLiteral("default");
inline const QString DEFAULT_PACK_TITLE = QStringLiteral("Default Pack");
inline const QString SHIPPED_PACKS_DIR = QStringLiteral("image_packs");
inline const QString QB_DOWNLOADED_PACK_DIR = QStringLiteral("server_packs");

// Code-point order, which QString's UTF-16 comparison breaks above U+FFFF.
bool codepoint_less(const QString& a, const QString& b);
void sort_by_codepoint(QStringList& list);

QString _clean_pack_id(const QString& text);

// The longest pack id taken from the service, in UTF-8 bytes.
inline constexpr qsizetype MAX_SERVICE_PACK_ID_BYTES = 100;
// Whether a cleaned service slug may name a folder and an archive of ours: not empty, no slash,
// backslash or "..", not starting with "." (such folders are never scanned), at most 100 bytes,
// no control character, no line or paragraph separator (U+2028, U+2029) and no character that
// reorders the text around it (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069). Only for
// ids that come from the service: folder names on disk and saved choices are taken as they are.
bool is_safe_service_pack_id(const QString& id);

QString _title_from_pack_id(const QString& pack_id);
bool _is_starter_pack(const QString& text);
QStringList _normalize_pack_id_list(const QVariantList& list);

// Every picture below folder_path (an image path), at any depth, each once, sorted.
QStringList _collect_image_paths(const GameDirs& dirs, const QString& folder_path);

// Names of the sub-folders of an image-path folder, in our listing order (by name).
QStringList list_subfolders(const GameDirs& dirs, const QString& folder_path);

Color _fallback_background_color(std::int64_t level);

// Decodes a picture from either directory; a null image when it cannot be read.
QImage _load_texture_compat(const GameDirs& dirs, const QString& path);
// The same picture decoded to fit within bound, aspect ratio kept (never enlarged): thumbnails
// need not decode every pixel of a large picture.
QImage _load_texture_scaled(const GameDirs& dirs, const QString& path, QSize bound);
// The same for a file already resolved; safe on any thread.
QImage decode_picture_scaled(const QString& file, QSize bound);

}  // namespace nookery
