#pragma once
// The window's size, position and full screen, kept between runs as state of the desktop, apart
// from the settings file (which only the player writes).
#include <optional>

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace nookery {

struct WindowState {
    QRect geometry;  // the normal (not full-screen) frame's inner rectangle
    bool full_screen = false;
    bool operator==(const WindowState&) const = default;
};

// $XDG_STATE_HOME/nookery/window.ini, normally ~/.local/state/nookery/window.ini. A relative
// XDG_STATE_HOME is ignored, as the base directory rules ask.
QString window_state_path();

// Group [window], keys x, y, width, height, full_screen. Nothing for a file that is missing, not a
// plain file, oversized, malformed or out of range.
std::optional<WindowState> read_window_state(const QString& path);
// Written whole through a temporary file; false when it cannot be.
bool write_window_state(const QString& path, const WindowState& state);

// Whether the rectangle lies wholly on one of the screens' available areas and is not smaller
// than the window may be there: the minimum, or that area where it is smaller.
bool window_fits(const QRect& geometry, const QList<QRect>& screen_areas, const QSize& minimum);

// Gives the window its remembered state when it still fits a screen (minimum as for window_fits);
// otherwise it keeps the size and place it has (the first run's). Call before the window is shown.
void restore_window(QWidget& window, const QString& path, const QSize& minimum);
void remember_window(const QWidget& window, const QString& path);

}  // namespace nookery
