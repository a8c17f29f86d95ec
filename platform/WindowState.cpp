#include "platform/WindowState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace nookery {

namespace {

// A few lines; anything larger is not ours.
constexpr qint64 MAX_STATE_BYTES = 64 * 1024;
// Far beyond any screen, so a coordinate past it is garbage, not a place.
constexpr int MAX_COORDINATE = 1 << 20;

std::optional<int> bounded_int(const QSettings& settings, const QString& key, int min, int max) {
    bool ok = false;
    const qlonglong value = settings.value(key).toString().trimmed().toLongLong(&ok);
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
    if (QFile file(path); !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) return std::nullopt;

    const auto x = bounded_int(settings, QStringLiteral("window/x"), -MAX_COORDINATE, MAX_COORDINATE);
    const auto y = bounded_int(settings, QStringLiteral("window/y"), -MAX_COORDINATE, MAX_COORDINATE);
    const auto width = bounded_int(settings, QStringLiteral("window/width"), 1, MAX_COORDINATE);
    const auto height = bounded_int(settings, QStringLiteral("window/height"), 1, MAX_COORDINATE);
    if (!x || !y || !width || !height) return std::nullopt;
    const QString full = settings.value(QStringLiteral("window/full_screen")).toString().trimmed().toLower();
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
    if (!geometry.isValid() || geometry.width() < minimum.width() || geometry.height() < minimum.height())
        return false;
    for (const QRect& area : screen_areas)
        if (area.contains(geometry)) return true;
    return false;
}

void restore_window(QWidget& window, const QString& path) {
    const std::optional<WindowState> state = read_window_state(path);
    if (!state) return;
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) areas.append(screen->availableGeometry());
    if (!window_fits(state->geometry, areas, window.minimumSize())) return;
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
