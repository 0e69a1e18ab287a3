#pragma once
// Texts of the program's own questions and messages that follow the language in force,
// in the three languages of the caption tables (English(US), Traditional Chinese,
// Simplified Chinese). Message texts that stand in English in every language are not
// here.

#include <QString>

namespace vistrel {

enum class MessageText {
    // Asked when closing fails again because the settings cannot be written.
    CloseWithoutSavingSettings,
};

// The text of `message` in table `language` (LanguageOf applies).
QString Message(MessageText message, int language);

}  // namespace vistrel
