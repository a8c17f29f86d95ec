#pragma once
// The game as the desktop knows it: its application id (the desktop entry's, the metainfo's and
// the icons' name) and its icon.
#include <QIcon>
#include <QString>

namespace nookery {

inline const QString APP_ID = QStringLiteral("io.nookery.Nookery");
inline const QString ALREADY_RUNNING_TEXT =
    QStringLiteral("Nookery is already running. Only one copy can play on one save.");

// The sizes of the drawn icon a window hands the desktop (title bars, task bars, switchers).
inline constexpr int APP_ICON_SIZES[] = {16, 32, 48, 64, 128};

// The game's window icon from its drawn PNG files, beside an installed binary
// (../share/icons/hicolor) or in the source tree: rendering the scalable icon, or looking it up in
// the icon theme, would cost the first frame milliseconds.
QIcon app_icon(const QString& executable_dir);

}  // namespace nookery
