#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#ifndef NOOKERY_QB_API_BASE
#define NOOKERY_QB_API_BASE ""
#endif

namespace nookery {

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr qint64 MAX_SETTINGS_BYTES = 1 << 20;

QString without_trailing_slashes(QString text) {
    while (text.endsWith('/')) text.chop(1);
    return text;
}

// INI values with a comma come back as a list; the player meant the text as written.
QString text_value(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(',').trimmed();
    return value.toString().trimmed();
}

}  // namespace

QString default_api_base() { return without_trailing_slashes(QStringLiteral(NOOKERY_QB_API_BASE)); }

QString settings_file_path() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/nookery/nookery.conf");
}

ServiceSettings read_service_settings(const QString& path) {
    ServiceSettings result{default_api_base(), QString()};
    // Only a plain, readable file of sane size: QSettings would wait forever on a pipe and read
    // a device or a huge file whole.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > MAX_SETTINGS_BYTES) return result;
    if (QFile file(path); !file.open(QIODevice::ReadOnly)) return result;

    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return result;
    const QString api_base = without_trailing_slashes(text_value(settings, QStringLiteral("quillbay/api_base")));
    if (!api_base.isEmpty()) result.api_base = api_base;
    QString ca_file = text_value(settings, QStringLiteral("quillbay/ca_file"));
    if (ca_file.startsWith(QLatin1String("~/"))) ca_file = QDir::homePath() + ca_file.mid(1);
    if (!ca_file.isEmpty()) result.ca_file = QDir::cleanPath(info.absoluteDir().absoluteFilePath(ca_file));
    return result;
}

}  // namespace nookery
