#include "platform/Desktop.h"

#include <QDir>
#include <QFileInfo>

namespace nookery {

QIcon app_icon(const QString& executable_dir) {
    const QString file = QStringLiteral("hicolor/scalable/apps/") + APP_ID + QStringLiteral(".svg");
    const QString installed = QDir(executable_dir).filePath(QStringLiteral("../share/icons/") + file);
    const QString source = QStringLiteral(NOOKERY_SOURCE_DIR "/packaging/icons/") + file;
    QIcon fallback;
    for (const QString& path : {installed, source})
        if (QFileInfo(path).isFile()) {
            fallback = QIcon(path);
            break;
        }
    return QIcon::fromTheme(APP_ID, fallback);
}

}  // namespace nookery
