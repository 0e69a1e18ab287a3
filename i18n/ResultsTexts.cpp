/*
 * Looks up the texts of the results window and the report: ResultsTextOf picks a row by the
 * ResultsText value and a column by the language, and turns that UTF-8 literal into a QString.
 */
#include "ResultsTexts.h"

#include <array>

#include "CaptionTables.h"

namespace vistrel {

// The table is a function-local static, built on the first call and shared after that. Its row
// count is ResultsText::Count, so a surplus row fails to compile. Only a row's position links it
// to its enum value, so rows must keep the enum's order. For example, Pass is 18, so
// ResultsTextOf(Pass, 1) reads row 18, column 1, "合格". YieldChartTitle (22) and Yield (29) both
// read "Yield".
QString ResultsTextOf(ResultsText text, int language) {
    // English(US), Chinese(Taiwan), Chinese(China).
    static const std::array<std::array<const char*, kLanguageCount>, std::size_t(ResultsText::Count)> rows{{
        {"Results", "檢測結果", "检测结果"},
        {"From", "從", "从"},
        {"To", "到", "到"},
        {"Station", "工作站", "工作站"},
        {"Operator", "操作員", "操作员"},
        {"Verdict", "判定", "判定"},
        {"Serial", "序號", "序号"},
        {"All", "全部", "全部"},
        {"Serial contains", "序號包含", "序号包含"},
        {"Per hour", "每小時", "每小时"},
        {"Per day", "每天", "每天"},
        {"Export CSV...", "匯出 CSV...", "导出 CSV..."},
        {"Export report...", "匯出報告...", "导出报告..."},
        {"%1 inspections", "%1 筆檢測", "%1 条检测"},
        {"Time", "時間", "时间"},
        {"Counted", "瑕疵數", "瑕疵数"},
        {"Largest (px)", "最大面積 (像素)", "最大面积 (像素)"},
        {"Source", "來源", "来源"},
        {"PASS", "合格", "合格"},
        {"FAIL", "不合格", "不合格"},
        {"INVALID", "無效", "无效"},
        {"ERROR", "錯誤", "错误"},
        {"Yield", "良率", "良率"},
        {"Where the counted blemishes lie", "瑕疵分布", "瑕疵分布"},
        {"%1 blemishes", "%1 個瑕疵", "%1 个瑕疵"},
        {"Inspection report", "檢測報告", "检测报告"},
        {"Made %1", "製作於 %1", "制作于 %1"},
        {"Summary", "摘要", "摘要"},
        {"Inspections", "檢測數", "检测数"},
        {"Yield", "良率", "良率"},
        {"Yield = pass / (pass + fail + invalid); errors are not counted in it.",
         "良率 = 合格 / (合格 + 不合格 + 無效)；錯誤不計入。",
         "良率 = 合格 / (合格 + 不合格 + 无效)；错误不计入。"},
        {"Time range", "時間範圍", "时间范围"},
        {"Stations", "工作站", "工作站"},
        {"All stations", "所有工作站", "所有工作站"},
        {"%1 counted blemishes; the circle is the inspection zone.", "共 %1 個瑕疵；圓為檢測區域。",
         "共 %1 个瑕疵；圆为检测区域。"},
        {"Pictures", "影像", "影像"},
        {"%1 more results are not shown.", "另有 %1 筆結果未列出。", "另有 %1 条结果未列出。"},
        {"no picture", "無影像", "无影像"},
        {"The results database cannot be opened: %1", "無法開啟結果資料庫：%1", "无法打开结果数据库：%1"},
        {"The file cannot be written: %1", "無法寫入檔案：%1", "无法写入文件：%1"},
        {"The picture \"%1\" is not there.", "找不到影像「%1」。", "找不到影像“%1”。"},
        {"CSV files (*.csv)", "CSV 檔案 (*.csv)", "CSV 文件 (*.csv)"},
        {"HTML files (*.html)", "HTML 檔案 (*.html)", "HTML 文件 (*.html)"},
    }};
    // at() throws std::out_of_range for ResultsText::Count or anything larger. The column index is
    // not checked, so it rests on LanguageOf returning less than kLanguageCount.
    return QString::fromUtf8(rows.at(std::size_t(text))[std::size_t(LanguageOf(language))]);
}

}  // namespace vistrel
