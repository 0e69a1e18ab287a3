#pragma once
// The three caption tables of the main window: English (US), Traditional Chinese and
// Simplified Chinese, 37 texts each, built into the program: the main window, its
// Inspection menu and the camera settings.

#include <QString>
#include <array>

namespace vistrel {

// The caption table in force: 0 English(US), 1 Chinese(Taiwan), 2 Chinese(China).
// The language switch is its only writer once the main window has been created.
extern int LanguageIdx;

inline constexpr int kLanguageEnglishUS = 0;
inline constexpr int kLanguageChineseTaiwan = 1;
inline constexpr int kLanguageChineseChina = 2;
inline constexpr int kLanguageCount = 3;
inline constexpr int kCaptionRowCount = 37;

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

// The Start and Stop texts of the table in force (`LanguageIdx`): what every place that
// switches the Start/Stop button puts on it.
QString StartText();
QString StopText();

}  // namespace vistrel
