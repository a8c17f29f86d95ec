#pragma once
// Where the game's files live. Image paths name their directory in a device-independent way,
// "res://" below the read-only resource directory and "user://" below the per-user data
// directory, because saves and cloud saves carry them from device to device.
#include <QString>

namespace nookery {

struct GameDirs {
    QString resource_dir;  // read-only: assets/, image_packs/
    QString data_dir;      // per-user: progress, account, downloaded packs

    // The file behind an image path, or empty when the path is not one of ours or tries to
    // climb out of its directory (paths arrive from save files and the service).
    QString resolve(const QString& image_path) const;
};

inline const QString RES_PREFIX = QStringLiteral("res://");
inline const QString USER_PREFIX = QStringLiteral("user://");

// The resource directory of this executable: share/nookery beside an installed binary, else the
// source tree it was built from.
QString find_resource_dir(const QString& executable_dir);
// Qt's AppDataLocation for the application "nookery" (no organisation), created when missing.
QString default_data_dir();

}  // namespace nookery
