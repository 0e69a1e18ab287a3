#pragma once
// Where the program keeps its settings file. An installed program keeps it in the
// configuration folder of whoever runs it, root included: never in /usr/bin, a folder
// the package manager owns. The build folder and a copy of the program in a folder of
// one's own keep it beside the executable, when that folder can be written.

#include <QString>

namespace vistrel {

// Whether the program at `executablePath` is an installed one: it finds its help in its
// installed data folder (InstalledDataFolder, share/vistrel beside bin/), not beside
// itself. Installed where the help could not be built, the data folder is there all the
// same (the installation always makes it).
bool IsInstalledProgram(const QString& executablePath);

// The settings file of the program at `executablePath`: "Vistrel/Vistrel.ini" under
// `configHome` for an installed program or when the user may not write the program's
// folder, otherwise beside the program (SettingsPathFor).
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
