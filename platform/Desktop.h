#pragma once
// The game as the desktop knows it: its application id (the desktop entry's, the metainfo's and
// the icons' name) and its icon.
#include <QIcon>
#include <QString>

namespace nookery {

inline const QString APP_ID = QStringLiteral("io.nookery.Nookery");
inline const QString ALREADY_RUNNING_TEXT =
    QStringLiteral("Nookery is already running. Only one copy can play on one save.");

// The icon theme's icon of the game; beside an installed binary or in the source tree, the
// scalable icon itself.
QIcon app_icon(const QString& executable_dir);

}  // namespace nookery
