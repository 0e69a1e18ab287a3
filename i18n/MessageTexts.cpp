#include "MessageTexts.h"

#include <array>

#include "CaptionTables.h"

namespace vistrel {

namespace {

// English(US), Chinese(Taiwan), Chinese(China), as UTF-8, in the order of MessageText.
constexpr std::array<std::array<const char*, kLanguageCount>, 1> kMessages{{
    {"Close without saving the settings?", "要關閉而不儲存設定嗎？", "要关闭而不保存设置吗？"},
}};

}  // namespace

QString Message(MessageText message, int language) {
    return QString::fromUtf8(kMessages.at(std::size_t(message))[std::size_t(LanguageOf(language))]);
}


}  // namespace vistrel
