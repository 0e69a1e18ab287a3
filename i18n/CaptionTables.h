#pragma once
// The three caption tables of the main window: English (US), Traditional Chinese and
// Simplified Chinese, 41 texts each, built into the program: the main window, its
// Inspection menu and the camera settings.

#include <QString>
#include <array>

class QWidget;

namespace vistrel {

// The caption table in force (LanguageIdx: 0 English(US), 1 Chinese(Taiwan), 2
// Chinese(China)) belongs to a window: the language switch sets it on the window it
// switches, and every widget inside, dialogs and their children included, writes its
// texts in the table of the nearest window above it that has one; English(US) where
// none has.
int LanguageIdxOf(const QWidget* widget);
void SetLanguageIdx(QWidget* window, int language);

inline constexpr int kLanguageEnglishUS = 0;
inline constexpr int kLanguageChineseTaiwan = 1;
inline constexpr int kLanguageChineseChina = 2;
inline constexpr int kLanguageCount = 3;
inline constexpr int kCaptionRowCount = 41;

// Row numbers (0-based) of the two texts of the Start/Stop button.
inline constexpr int kStartTextRow = 0;
inline constexpr int kStopTextRow = 1;

// One row of the tables: the objectName of the item it goes to and its text in each
// language, as UTF-8.
struct CaptionRow {
    const char* item;
    std::array<const char*, kLanguageCount> text;
};

// The rows in the order the language switch assigns them.
const std::array<CaptionRow, kCaptionRowCount>& CaptionRows();

// The language a stored or requested number stands for: 0 and 1 as they are, any other
// value Chinese(China).
int LanguageOf(int stored);

// Text of `row` in table `language` (LanguageOf applies to `language`).
QString CaptionText(int language, int row);

// The Start and Stop texts of table `language`: what every place that switches the
// Start/Stop button puts on it.
QString StartText(int language);
QString StopText(int language);

}  // namespace vistrel
