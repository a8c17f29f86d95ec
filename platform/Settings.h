#pragma once
// The game's settings file: where the Quillbay service lives. It is an INI file the player edits
// by hand, so anything in it may be wrong; a value that cannot be used leaves the built-in one.
#include <QString>

namespace nookery {

struct ServiceSettings {
    QString api_base;  // no trailing slash
    QString ca_file;   // PEM file of extra certificate authorities, or ""
};

// The address built into this binary (the CMake cache variable NOOKERY_QB_API_BASE).
QString default_api_base();
// $XDG_CONFIG_HOME/nookery/nookery.conf, normally ~/.config/nookery/nookery.conf.
QString settings_file_path();
// Group [quillbay], keys api_base and ca_file. Never fails: a file that is missing, not a plain
// file, unreadable, oversized or malformed, and an empty value, all give the defaults. A relative
// ca_file is taken from the settings file's folder; "~/" is the home folder.
ServiceSettings read_service_settings(const QString& path);

}  // namespace nookery
