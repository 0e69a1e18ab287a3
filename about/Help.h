#pragma once
// Opening the operator's help, "Help.chm" in the executable's folder or, for an installed
// program, in its data folder (share/vistrel beside bin/).

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include "DocumentLauncher.h"

class QWidget;

namespace vistrel {

// The help file's name.
inline constexpr QLatin1StringView kHelpFileName("Help.chm");

struct HelpOptions {
    QString folder;  // where Help.chm lies; empty: the executable's folder
    // The X display on which an earlier viewer window is closed first.
    // Unset: the program's own display when it runs on X11, otherwise that step is skipped.
    std::optional<QByteArray> x11Display;
    // Where Help.chm lies when `folder` has none; empty: the installed data folder.
    QString dataFolder;
};

// The installed data folder of the program whose executable lies in `executableFolder`.
QString InstalledDataFolder(const QString& executableFolder);

// Help1Click and GroupBox5Click: closes an earlier viewer (the top-level window titled
// "Help", and the windows of processes started to show this Help.chm), then hands
// Help.chm to the desktop's viewer. Shows " Help.chm not found." when the file is
// missing, and why and what to install when it cannot be shown.
void OpenHelp(const HelpOptions& options = {});

// The message for a Help.chm that exists but could not be shown.
QString HelpNotShownMessage(const DocumentLaunchError& error);

// Calls `onClick` when the left mouse button is pressed and released on `widget`'s own
// area (its frame, caption or empty space), not on one of its child widgets. This is how
// GroupBox5Click is bound.
void CallOnOwnAreaClick(QWidget* widget, std::function<void()> onClick);

}  // namespace vistrel
