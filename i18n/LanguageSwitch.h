#pragma once
// The language switch of the main window and the two forms of its Start/Stop button.

#include <QFont>

class QPushButton;
class QWidget;

namespace vistrel {

// A button's "kind": its standard icon and role. OK: the dialog OK icon and the window's
// default button. No: the dialog No icon and the cancel role (Escape anywhere in the
// window clicks it), not the default. Like the platform's kinds, setting one also puts
// its standard caption ("OK", "&No") on the button; callers then write their own. The
// kind is also the button's "vistrelButtonKind" property ("OK" or "No"), which style
// sheets can select on.
enum class ButtonKind { OK, No };
void SetButtonKind(QPushButton* button, ButtonKind kind);
ButtonKind KindOf(const QPushButton* button);

// The Start form (kind OK, then the Start text of the table in force for the button,
// LanguageIdxOf) and the Stop form (kind No, then the Stop text). Every place that switches the Start/Stop button uses
// these two.
void ShowStartForm(QPushButton* button);
void ShowStopForm(QPushButton* button);

// The language switch, run by the Language menu's items: on `window` (the main window,
// whose descendants carry the objectNames of the tables)
//  1. "BitBtn1" gets the Stop form while "FireMonkeyContainer1" is enabled, the Start
//     form otherwise (kind first, then the text of table `language`);
//  2. the window's LanguageIdx := `language` (SetLanguageIdx);
//  3. the captions of the group boxes, labels and buttons, then of the menus and menu
//     items, from table `language`.
// `language` is 0, 1 or 2; any other value counts as 2 (LanguageOf). Items the window
// does not have are passed over.
void SwitchLanguage(QWidget* window, int language);

// Step 3 alone, on the descendants of `root`: what a window made after the switch (the
// camera settings dialog) runs to show the captions of the table in force.
void ApplyCaptions(QWidget* root, int language);

// objectName of the Language menu item whose click applies a stored language: "English1"
// for 0, "English2" for 1, "ChineseChina1" for any other value.
const char* LanguageMenuItemFor(int stored);

// The font of the three group boxes: "微軟正黑體", bold, 11 pixels, falling back to a
// family that has both Traditional and Simplified Chinese (Noto Sans CJK).
QFont GroupBoxFont();

}  // namespace vistrel
