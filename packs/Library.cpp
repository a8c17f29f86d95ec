#include "packs/Library.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>

namespace nookery {

namespace {
// UTF-16 units sort surrogates (U+D800..U+DFFF) below U+E000..U+FFFF, though the characters
// they make lie above; moving the two ranges past each other gives code-point order, which is
// the order of the UTF-8 bytes, without converting anything at each comparison.
char16_t in_codepoint_order(char16_t unit) {
    if (unit < 0xD800) return unit;
    return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
}
}  // namespace

bool codepoint_less(const QString& a, const QString& b) {
    const char16_t* left = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* right = reinterpret_cast<const char16_t*>(b.constData());
    const qsizetype common = std::min(a.size(), b.size());
    const auto [at_left, at_right] = std::mismatch(left, left + common, right);
    if (at_left == left + common) return a.size() < b.size();
    return in_codepoint_order(*at_left) < in_codepoint_order(*at_right);
}

void sort_by_codepoint(QStringList& list) { std::sort(list.begin(), list.end(), codepoint_less); }

QString _clean_pack_id(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 32) ++start;
    while (end > start && text[end - 1].unicode() <= 32) --end;
    QString id = text.mid(start, end - start).toLower();
    id.replace(' ', '_');
    if (id.startsWith(QLatin1String("starter_"))) id = QStringLiteral("starter-") + id.mid(8);
    return id;
}

bool is_safe_service_pack_id(const QString& id) {
    if (id.isEmpty() || id.startsWith('.') || id.contains('/') || id.contains('\\') || id.contains(QLatin1String("..")))
        return false;
    // Every character refused below lies in the basic plane, so UTF-16 units are enough.
    for (const QChar c : id) {
        const char16_t unit = c.unicode();
        // Controls, and the line and paragraph separators, which break a line as a newline does.
        const bool control = unit < 0x20 || (unit >= 0x7f && unit <= 0x9f) || unit == 0x2028 || unit == 0x2029;
        const bool reorders = unit == 0x061c || unit == 0x200e || unit == 0x200f ||
                              (unit >= 0x202a && unit <= 0x202e) || (unit >= 0x2066 && unit <= 0x2069);
        if (control || reorders) return false;
    }
    return id.toUtf8().size() <= MAX_SERVICE_PACK_ID_BYTES;
}

QString _title_from_pack_id(const QString& pack_id) {
    QString text = pack_id;
    text.replace('-', '_');
    QStringList words;
    for (const QString& piece : text.split('_', Qt::SkipEmptyParts)) {
        // The first character may be a surrogate pair; upper-case it whole.
        const QList<uint> chars = piece.toUcs4();
        QString first = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 1);
        words.append(first.toUpper() + piece.mid(first.size()));
    }
    return words.join(' ');
}

bool _is_starter_pack(const QString& text) {
    const QString id = _clean_pack_id(text);
    return id == DEFAULT_PACK_ID || id.startsWith(QLatin1String("starter-")) || id.startsWith(QLatin1String("free_"));
}

QStringList _normalize_pack_id_list(const QVariantList& list) {
    QStringList ids;
    QSet<QString> kept;  // beside the ordered list, so a long list is not searched per entry
    for (const QVariant& value : list) {
        const QString id = _clean_pack_id(value.toString());
        if (id.isEmpty() || kept.contains(id)) continue;
        kept.insert(id);
        ids.append(id);
    }
    return ids;
}

namespace {

const QStringList ACCEPTED_EXTENSIONS = {"png", "jpg", "jpeg", "webp", "bmp", "svg"};
const QStringList SKIPPED_NAMES = {"cover.jpg", "preview.jpg", "thumbnail.jpg"};

QFileInfoList listing(const QString& dir) {
    // Sorted by name so every device lists a folder the same way.
    return QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// One walk below a pack folder. Each real folder is walked at most once, however many links
// lead to it, and the walk stops at a fixed depth: a link to the folder itself or to a parent
// would otherwise list the same pictures for ever, and the scan runs at every start.
constexpr int MAX_FOLDER_DEPTH = 32;

struct Walk {
    QSet<QString> visited;  // canonical paths of the folders walked
    QStringList paths;
    QSet<QString> listed;  // the same paths, for the repeat check
};

void collect_into(Walk& walk, const QString& file_dir, const QString& folder_path, int depth) {
    for (const QFileInfo& entry : listing(file_dir)) {
        const QString name = entry.fileName();
        if (name.startsWith('.')) continue;
        if (entry.isDir()) {
            if (name.toLower() == QLatin1String("thumbnails")) continue;
            if (depth >= MAX_FOLDER_DEPTH) continue;
            const QString real = entry.canonicalFilePath();
            if (real.isEmpty() || walk.visited.contains(real)) continue;
            walk.visited.insert(real);
            collect_into(walk, entry.filePath(), folder_path + '/' + name, depth + 1);
            continue;
        }
        QString picture = name;
        if (picture.endsWith(QLatin1String(".import")))
            picture.chop(7);
        else if (picture.endsWith(QLatin1String(".remap")))
            picture.chop(6);
        const qsizetype dot = picture.lastIndexOf('.');
        const QString extension = dot < 0 ? QString() : picture.mid(dot + 1).toLower();
        if (!ACCEPTED_EXTENSIONS.contains(extension)) continue;
        if (picture.contains(QLatin1String("_thumb")) || SKIPPED_NAMES.contains(picture)) continue;
        const QString path = folder_path + '/' + picture;
        if (walk.listed.contains(path)) continue;
        walk.listed.insert(path);
        walk.paths.append(path);
    }
}

}  // namespace

QStringList _collect_image_paths(const GameDirs& dirs, const QString& folder_path) {
    const QString dir = dirs.resolve(folder_path);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return {};
    Walk walk;
    walk.visited.insert(QFileInfo(dir).canonicalFilePath());
    collect_into(walk, dir, folder_path, 0);
    sort_by_codepoint(walk.paths);
    return walk.paths;
}

QStringList list_subfolders(const GameDirs& dirs, const QString& folder_path) {
    QStringList names;
    const QString dir = dirs.resolve(folder_path);
    if (dir.isEmpty()) return names;
    for (const QFileInfo& entry : listing(dir))
        if (entry.isDir() && !entry.fileName().startsWith('.')) names.append(entry.fileName());
    return names;
}

Color _fallback_background_color(std::int64_t level) {
    double whole = 0;
    const double hue = std::modf(double(level) * 0.07, &whole);
    const double h = (hue < 0 ? hue + 1 : hue) * 6.0;
    const double s = 0.28;
    const double v = 0.72;
    const int sector = int(std::floor(h)) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    switch (sector) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

QImage _load_texture_compat(const GameDirs& dirs, const QString& path) {
    // Our resource directory holds real files, so both of the loader's ways come down to
    // decoding the file behind the path; a picture present only as a companion entry fails.
    const QString file = dirs.resolve(path);
    if (file.isEmpty() || !QFileInfo(file).isFile()) return {};
    QImageReader reader(file);
    reader.setAutoTransform(true);
    return reader.read();
}

QImage decode_picture_scaled(const QString& file, QSize bound) {
    if (file.isEmpty() || !QFileInfo(file).isFile() || bound.isEmpty()) return {};
    QImageReader reader(file);
    reader.setAutoTransform(true);
    // The reader scales before it turns the picture upright, so a quarter turn swaps the bound.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) bound.transpose();
    const QSize full = reader.size();
    // A JPEG asked for a smaller size decodes at a half, a quarter or an eighth at once.
    if (full.isValid() && (full.width() > bound.width() || full.height() > bound.height()))
        reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture = reader.read();
    if (!picture.isNull() && !full.isValid() && (picture.width() > bound.width() || picture.height() > bound.height()))
        picture = picture.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QImage _load_texture_scaled(const GameDirs& dirs, const QString& path, QSize bound) {
    return decode_picture_scaled(dirs.resolve(path), bound);
}

}  // namespace nookery
