#include "platform/Dirs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace nookery {

QString GameDirs::resolve(const QString& image_path) const {
    QString base;
    QString rest;
    if (image_path.startsWith(RES_PREFIX)) {
        base = resource_dir;
        rest = image_path.mid(RES_PREFIX.size());
    } else if (image_path.startsWith(USER_PREFIX)) {
        base = data_dir;
        rest = image_path.mid(USER_PREFIX.size());
    } else {
        return {};
    }
    if (base.isEmpty()) return {};
    if (rest.startsWith('/') || rest.contains('\\')) return {};
    for (const QString& segment : rest.split('/'))
        if (segment == QLatin1String("..")) return {};
    return rest.isEmpty() ? base : base + '/' + rest;
}

QString find_resource_dir(const QString& executable_dir) {
    const QString installed = QDir(executable_dir).filePath(QStringLiteral("../" NOOKERY_DATA_SUBDIR));
    if (QFileInfo(installed + "/assets").isDir() || QFileInfo(installed + "/image_packs").isDir())
        return QDir::cleanPath(installed);
    return QStringLiteral(NOOKERY_SOURCE_DIR);
}

QString default_data_dir() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir;
}

}  // namespace nookery
