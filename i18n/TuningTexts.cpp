/*
 * Returns the texts of the tuning from sample pictures by TuningText value and language. Its
 * table's rows follow the enum's order, and its columns are English(US), Traditional Chinese and
 * Simplified Chinese.
 */
#include "TuningTexts.h"

#include <array>

#include "CaptionTables.h"

namespace vistrel {

// A function-local static, built on the first call. A placeholder's number, not its position,
// binds the value: Closest reads "%1 of %2" in English but puts %2 first in Chinese, and
// QString::arg still puts the right count in each. QString::arg replaces only a % followed by a
// digit. In RuleDepth the % after "%1 " is followed by a space, so it stays as text. Likewise the
// %v and %m of Progress pass through arg untouched. Chosen carries the same five numbered
// placeholders in every column.
QString TuningTextOf(TuningText text, int language) {
    // English(US), Chinese(Taiwan), Chinese(China).
    static const std::array<std::array<const char*, kLanguageCount>, std::size_t(TuningText::Count)> rows{{
        {"Tune from samples", "以樣本調校", "以样本调校"},
        {"Sample pictures", "樣本影像", "样本影像"},
        {"OK pictures (must pass)", "OK 影像 (須合格)", "OK 影像 (须合格)"},
        {"NG pictures (must fail)", "NG 影像 (須不合格)", "NG 影像 (须不合格)"},
        {"Choose folder...", "選擇資料夾...", "选择文件夹..."},
        {"Folder of OK pictures", "OK 影像資料夾", "OK 影像文件夹"},
        {"Folder of NG pictures", "NG 影像資料夾", "NG 影像文件夹"},
        {"No folder chosen", "未選擇資料夾", "未选择文件夹"},
        {"%1 pictures", "%1 張影像", "%1 张影像"},
        {"Run", "執行", "执行"},
        {"Cancel", "取消", "取消"},
        {"%v of %m pictures", "%v / %m 張影像", "%v / %m 张影像"},
        {"Tuning on %1 OK and %2 NG pictures...", "正在以 %1 張 OK 與 %2 張 NG 影像調校...",
         "正在以 %1 张 OK 与 %2 张 NG 影像调校..."},
        {"Tuning cancelled: nothing has changed.", "已取消調校: 未變更任何設定", "已取消调校: 未更改任何设置"},
        {"\"%1\" is both an OK and an NG picture: choose other folders.", "「%1」同時是 OK 與 NG 影像: 請選擇其他資料夾",
         "“%1”同时是 OK 与 NG 影像: 请选择其他文件夹"},
        {"Pictures that could not be read, left out:", "無法讀取的影像 (已略過):", "无法读取的影像 (已略过):"},
        {"Nothing tuned: it takes at least one OK and one NG picture that can be read.",
         "未調校: 至少需要一張可讀取的 OK 影像與一張 NG 影像", "未调校: 至少需要一张可读取的 OK 影像与一张 NG 影像"},
        {"Chosen setting: blur %1, threshold %2; blemishes %3, from %4 pixels; %5.",
         "選定設定: 模糊程度 %1, 閥值 %2; 瑕疵%3, 面積至少 %4 像素; %5",
         "选定设置: 模糊程度 %1, 阀值 %2; 瑕疵%3, 面积至少 %4 像素; %5"},
        {"darker than their surroundings", "比周圍暗", "比周围暗"},
        {"lighter than their surroundings", "比周圍亮", "比周围亮"},
        {"darker or lighter", "較暗或較亮", "较暗或较亮"},
        {"counted when clear of the picture's noise (clearance %1)", "高於影像雜訊時計入 (雜訊餘裕 %1)",
         "高于影像噪声时计入 (噪声余裕 %1)"},
        {"counted from a contrast of %1 gray levels", "對比達 %1 灰階時計入", "对比达 %1 灰阶时计入"},
        {"counted from a depth of %1 % of the background", "深度達背景的 %1 % 時計入", "深度达背景的 %1 % 时计入"},
        {"Margin x%1: the pictures nearest the line stand that factor from it, on either side.",
         "餘裕 x%1: 最接近界線的影像在兩側與界線相差此倍數", "余裕 x%1: 最接近界线的影像在两侧与界线相差此倍数"},
        {"No setting passes every OK picture and fails every NG one.", "沒有任何設定能使所有 OK 影像合格且所有 NG 影像不合格",
         "没有任何设置能使所有 OK 影像合格且所有 NG 影像不合格"},
        {"%1 (OK) fails in every setting.", "%1 (OK) 在任何設定下皆不合格", "%1 (OK) 在任何设置下皆不合格"},
        {"%1 (NG) passes in every setting: nothing in it counts.", "%1 (NG) 在任何設定下皆合格: 其中沒有可計入的瑕疵",
         "%1 (NG) 在任何设置下皆合格: 其中没有可计入的瑕疵"},
        {"%1 is invalid whatever the setting: %2", "%1 在任何設定下皆無效: %2", "%1 在任何设置下皆无效: %2"},
        {"Pictures that no setting judges right together:", "沒有任何設定能同時正確判定的影像:",
         "没有任何设置能同时正确判定的影像:"},
        {"%1 (OK) and %2 (NG)", "%1 (OK) 與 %2 (NG)", "%1 (OK) 与 %2 (NG)"},
        {"and %1 more pairs", "另有 %1 組", "另有 %1 组"},
        {"The closest setting judges %1 of %2 pictures right.", "最接近的設定正確判定 %2 張中的 %1 張",
         "最接近的设置正确判定 %2 张中的 %1 张"},
        {"Picture", "影像", "影像"},
        {"Sample", "樣本", "样本"},
        {"Verdict", "判定", "判定"},
        {"Counted", "計入數", "计入数"},
        {"Deciding strength", "決定強度", "决定强度"},
        {"Margin", "餘裕", "余裕"},
        {"nearest the line", "最接近界線", "最接近界线"},
        {"pass", "合格", "合格"},
        {"fail", "不合格", "不合格"},
        {"invalid", "無效", "无效"},
        {"clearance", "雜訊餘裕", "噪声余裕"},
        {"gray levels", "灰階", "灰阶"},
        {"% deep", "% 深度", "% 深度"},
        {"Counted blemishes", "計入的瑕疵數", "计入的瑕疵数"},
        {"Line (%1)", "界線 (%1)", "界线 (%1)"},
        {"Apply", "套用", "套用"},
        {"Save profile...", "儲存設定檔...", "保存配置文件..."},
        {"Close", "關閉", "关闭"},
        {"%1 (OK) fails under it.", "%1 (OK) 在此設定下不合格", "%1 (OK) 在此设置下不合格"},
        {"%1 (NG) passes under it.", "%1 (NG) 在此設定下合格", "%1 (NG) 在此设置下合格"},
    }};
    // at() throws std::out_of_range for TuningText::Count. The column is not checked and relies on
    // LanguageOf. For example, TuningTextOf(TuningText::Run, 1) reads row 9, column 1, "執行".
    return QString::fromUtf8(rows.at(std::size_t(text))[std::size_t(LanguageOf(language))]);
}

}  // namespace vistrel
