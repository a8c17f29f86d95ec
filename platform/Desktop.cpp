#include "platform/Desktop.h"

#include <QDir>
#include <QFileInfo>

namespace nookery {

QIcon app_icon(const QString& executable_dir) {
    const QStringList roots = {QDir(executable_dir).filePath(QStringLiteral("../share/icons/hicolor/")),
                               QStringLiteral(NOOKERY_SOURCE_DIR "/packaging/icons/hicolor/")};
    for (const QString& root : roots) {
        QIcon icon;
        for (const int size : APP_ICON_SIZES) {
            const QString file = root + QStringLiteral("%1x%1/apps/").arg(size) + APP_ID + QStringLiteral(".png");
            if (QFileInfo(file).isFile()) icon.addFile(file, QSize(size, size));
        }
        if (!icon.isNull()) return icon;
    }
    return {};
}

}  // namespace nookery
