#pragma once
// Where the program keeps its settings file. A program run from a folder the user can
// write (the build folder, a portable copy) keeps it beside the executable; an installed
// program, whose folder (/usr/bin) the user cannot write, keeps it in the user's
// configuration folder, so that closing the window can always write it.

#include <QString>

namespace vistrel {

// The settings file of the program at `executablePath`: beside it (SettingsPathFor) when
// the user may write its folder, otherwise "Vistrel/Vistrel.ini" under `configHome`.
QString SettingsPathForProgram(const QString& executablePath, const QString& configHome);

// The user's configuration folder: $XDG_CONFIG_HOME, or ~/.config.
QString UserConfigFolder();

// The settings file of the running program.
QString ChosenSettingsPath();

// Creates the folders leading to the settings file at `path` that do not exist yet,
// readable by the user only. False when one cannot be created; the write that follows
// then reports the failure as any other.
bool MakeSettingsFolder(const QString& path);

}  // namespace vistrel
