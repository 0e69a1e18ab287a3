/*
 * Maps each ViewText value and language to the badge and legend texts drawn over the picture.
 */
#include "ViewTexts.h"

#include <array>

#include "CaptionTables.h"

namespace vistrel {

QString ViewTextOf(ViewText text, int language) {
    // English(US), Chinese(Taiwan), Chinese(China); commas ASCII as in the caption tables.
    static const std::array<std::array<const char*, kLanguageCount>, std::size_t(ViewText::Count)> rows{{
        {"PASS", "合格", "合格"},
        {"FAIL", "不合格", "不合格"},
        {"INVALID", "無效", "无效"},
        {"%1 blemishes, largest %2 px", "%1 個瑕疵, 最大 %2 像素", "%1 个瑕疵, 最大 %2 像素"},
        {"1 blemish, %2 px", "1 個瑕疵, %2 像素", "1 个瑕疵, %2 像素"},
        {"Red: darker than its surroundings", "紅色: 比周圍暗", "红色: 比周围暗"},
        {"Cyan: lighter than its surroundings", "青色: 比周圍亮", "青色: 比周围亮"},
    }};
    // The row comes from at(), which throws std::out_of_range for ViewText::Count.
    // ViewTextOf(ViewText::Fail, 2) reads row 1, column 2, "不合格".
    return QString::fromUtf8(rows.at(std::size_t(text))[std::size_t(LanguageOf(language))]);
}


}  // namespace vistrel
