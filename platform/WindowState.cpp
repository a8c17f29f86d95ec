#include "platform/WindowState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

namespace nookery {

namespace {

// A few lines; anything larger is not ours.
constexpr qint64 MAX_STATE_BYTES = 64 * 1024;
// Far beyond any screen, so a coordinate past it is garbage, not a place.
constexpr int MAX_COORDINATE = 1 << 20;

// The "key=value" lines of the file's [window] group. Read by hand rather than through QSettings,
// whose process-wide cache can miss a rewrite of the same size within the same millisecond.
QHash<QString, QString> window_group(const QByteArray& bytes) {
    QHash<QString, QString> values;
    bool in_window = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            in_window = line == QLatin1String("[window]");
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (in_window && equals > 0) values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

std::optional<int> bounded_int(const QHash<QString, QString>& values, const QString& key, int min, int max) {
    bool ok = false;
    const qlonglong value = values.value(key).toLongLong(&ok);
    if (!ok || value < min || value > max) return std::nullopt;
    return int(value);
}

}  // namespace

QString window_state_path() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/nookery/window.ini");
}

std::optional<WindowState> read_window_state(const QString& path) {
    // Only a plain, readable file of sane size: QSettings would wait on a pipe and read a
    // device or a huge file whole.
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > MAX_STATE_BYTES) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QHash<QString, QString> values = window_group(file.read(MAX_STATE_BYTES));

    const auto x = bounded_int(values, QStringLiteral("x"), -MAX_COORDINATE, MAX_COORDINATE);
    const auto y = bounded_int(values, QStringLiteral("y"), -MAX_COORDINATE, MAX_COORDINATE);
    const auto width = bounded_int(values, QStringLiteral("width"), 1, MAX_COORDINATE);
    const auto height = bounded_int(values, QStringLiteral("height"), 1, MAX_COORDINATE);
    if (!x || !y || !width || !height) return std::nullopt;
    const QString full = values.value(QStringLiteral("full_screen")).toLower();
    if (full != QLatin1String("true") && full != QLatin1String("false")) return std::nullopt;
    return WindowState{QRect(*x, *y, *width, *height), full == QLatin1String("true")};
}

bool write_window_state(const QString& path, const WindowState& state) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    const QRect& g = state.geometry;
    const QString text = QStringLiteral("[window]\nx=%1\ny=%2\nwidth=%3\nheight=%4\nfull_screen=%5\n")
                             .arg(g.x())
                             .arg(g.y())
                             .arg(g.width())
                             .arg(g.height())
                             .arg(state.full_screen ? QStringLiteral("true") : QStringLiteral("false"));
    file.write(text.toUtf8());
    return file.commit();
}

bool window_fits(const QRect& geometry, const QList<QRect>& screen_areas, const QSize& minimum) {
    if (!geometry.isValid()) return false;
    for (const QRect& area : screen_areas) {
        const QSize least = minimum.boundedTo(area.size());
        if (area.contains(geometry) && geometry.width() >= least.width() && geometry.height() >= least.height())
            return true;
    }
    return false;
}

void restore_window(QWidget& window, const QString& path, const QSize& minimum) {
    const std::optional<WindowState> state = read_window_state(path);
    if (!state) return;
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
    if (!window_fits(state->geometry, areas, minimum)) return;
    window.setGeometry(state->geometry);
    if (state->full_screen) window.setWindowState(window.windowState() | Qt::WindowFullScreen);
}

void remember_window(const QWidget& window, const QString& path) {
    // Full screen, the window's own geometry is the screen's: keep the size it returns to.
    const bool full = window.isFullScreen();
    const QRect normal = full ? window.normalGeometry() : window.geometry();
    if (!normal.isValid()) return;
    write_window_state(path, WindowState{normal, full});
}

}  // namespace nookery
