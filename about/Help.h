#pragma once
// Opening the operator's help, "Help.chm" in the executable's folder.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace vistrel {

struct HelpOptions {
    QString folder;  // where Help.chm lies; empty: the executable's folder
    // The X display on which an earlier viewer window titled "Help" is closed first.
    // Unset: the program's own display when it runs on X11, otherwise that step is skipped.
    std::optional<QByteArray> x11Display;
};

// Help1Click and GroupBox5Click: closes an earlier viewer window titled "Help", then
// hands Help.chm to the desktop's handler; shows " Help.chm not found." when the file
// is missing or no handler could be started.
void OpenHelp(const HelpOptions& options = {});

// Calls `onClick` when the left mouse button is pressed and released on `widget`'s own
// area (its frame, caption or empty space), not on one of its child widgets. This is how
// GroupBox5Click is bound.
void CallOnOwnAreaClick(QWidget* widget, std::function<void()> onClick);

}  // namespace vistrel
