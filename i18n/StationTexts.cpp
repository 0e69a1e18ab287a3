/*
 * Holds the texts of the inspection settings dialog, the serial number prompt, the station's
 * messages and the inspection profiles, and returns one by StationText value and language. Each
 * row gives English(US), Traditional Chinese and Simplified Chinese, in that order. A row's place
 * in the list must match its enum value, for nothing else ties the two together.
 */
#include "StationTexts.h"

#include <array>

#include "CaptionTables.h"

namespace vistrel {

// Built once, on the first call, as a function-local static, which C++ initialises once even when
// several threads call together. Long rows are written as adjacent string literals, which the
// compiler joins into one. Only the commas between the languages separate the columns, so a lost
// comma merges two languages and leaves the row one column short. Placeholders keep their numbers
// in every column: DatabaseAway takes %1 the database, %2 the reason and %3 the folder in each
// language, so the caller's arg() calls fill all three languages alike.
QString StationTextOf(StationText text, int language) {
    // English(US), Chinese(Taiwan), Chinese(China).
    static const std::array<std::array<const char*, kLanguageCount>, std::size_t(StationText::Count)> rows{{
        {"Inspection settings", "檢測設定", "检测设置"},
        {"Inspection zone", "檢測區域", "检测区域"},
        {"Whole picture", "整張影像", "整张影像"},
        {"Image circle (automatic)", "影像圓 (自動)", "影像圆 (自动)"},
        {"Circle", "圓形", "圆形"},
        {"Margin (share of the radius)", "邊距 (半徑比例)", "边距 (半径比例)"},
        {"Centre X (share of the width)", "中心 X (寬度比例)", "中心 X (宽度比例)"},
        {"Centre Y (share of the height)", "中心 Y (高度比例)", "中心 Y (高度比例)"},
        {"Radius (1: inscribed circle)", "半徑 (1: 內切圓)", "半径 (1: 内切圆)"},
        {"Centre region (share of the radius)", "中心區域 (半徑比例)", "中心区域 (半径比例)"},
        {"Criteria", "判定條件", "判定条件"},
        {"Smallest counted area (px)", "計入的最小面積 (像素)", "计入的最小面积 (像素)"},
        {"Most blemishes in the centre", "中心區域最多瑕疵數", "中心区域最多瑕疵数"},
        {"Most blemishes in the outer region", "外圍區域最多瑕疵數", "外围区域最多瑕疵数"},
        {"Largest area allowed (px, 0: no limit)", "允許的最大面積 (像素, 0: 不限)", "允许的最大面积 (像素, 0: 不限)"},
        {"Picture check", "影像檢查", "影像检查"},
        {"Lowest mean gray level", "平均灰階下限", "平均灰阶下限"},
        {"Highest mean gray level", "平均灰階上限", "平均灰阶上限"},
        {"Clipped pixels at most (%)", "過曝或全黑像素上限 (%)", "过曝或全黑像素上限 (%)"},
        {"Records", "記錄", "记录"},
        {"Results folder", "結果資料夾", "结果文件夹"},
        {"Browse...", "瀏覽...", "浏览..."},
        {"Station", "工作站", "工作站"},
        {"Operator", "操作員", "操作员"},
        {"Save every failing lens automatically", "自動儲存每個不合格鏡頭", "自动保存每个不合格镜头"},
        {"Save result", "儲存結果", "保存结果"},
        {"Serial number of the lens:", "鏡頭序號:", "镜头序号:"},
        {"Automatic saving has stopped: the disk of the results folder \"%1\" has less than %2 MB free. "
         "Results can still be saved by hand; automatic saving starts again when the inspection settings "
         "are confirmed.",
         "自動儲存已停止：結果資料夾「%1」所在磁碟的可用空間不足 %2 MB。仍可手動儲存結果；確認檢測設定後，自動儲存會重新開始。",
         "自动保存已停止：结果文件夹“%1”所在磁盘的可用空间不足 %2 MB。仍可手动保存结果；确认检测设置后，自动保存会重新开始。"},
        {"Counting", "計入條件", "计入条件"},
        {"Smallest contrast automatic: clear of the picture's noise", "最小對比自動: 高於影像雜訊",
         "最小对比自动: 高于影像噪声"},
        {"Smallest contrast (gray levels)", "最小對比 (灰階)", "最小对比 (灰阶)"},
        {"Smallest depth (% of the background)", "最小深度 (背景的 %)", "最小深度 (背景的 %)"},
        {"Blemishes looked for", "檢出的瑕疵", "检出的瑕疵"},
        {"Darker than their surroundings", "比周圍暗", "比周围暗"},
        {"Lighter than their surroundings", "比周圍亮", "比周围亮"},
        {"Darker or lighter", "較暗或較亮", "较暗或较亮"},
        {"View", "顯示", "显示"},
        {"Marks shown", "顯示的標記", "显示的标记"},
        {"All detector marks", "所有偵測標記", "所有检测标记"},
        {"Counted blemishes only", "僅計入的瑕疵", "仅计入的瑕疵"},
        {"Load profile", "載入設定檔", "载入配置文件"},
        {"Save profile", "儲存設定檔", "保存配置文件"},
        {"Inspection profiles (*.ini)", "檢測設定檔 (*.ini)", "检测配置文件 (*.ini)"},
        {"All files (*)", "所有檔案 (*)", "所有文件 (*)"},
        {"The profile \"%1\" could not be loaded.", "無法載入設定檔 \"%1\"", "无法载入配置文件 \"%1\""},
        {"The profile \"%1\" could not be saved.", "無法儲存設定檔 \"%1\"", "无法保存配置文件 \"%1\""},
        {"The profile's inspection settings apply. Its blur %1 and threshold %2 do not: the sliders stay at the "
         "Default Value while it is selected. Select another pair and load the profile again to take them.",
         "設定檔的檢測設定已套用, 但其模糊程度 %1 與閥值 %2 未套用: 選取預設值時滑桿固定. 請選取其他組參數後再次載入設定檔",
         "配置文件的检测设置已套用, 但其模糊程度 %1 与阀值 %2 未套用: 选取预设值时滑杆固定. 请选取其他组参数后再次载入配置文件"},
        // The results database.
        {"Database", "資料庫", "数据库"},
        {"Empty: results.sqlite in the results folder; or postgresql://host/database?user=name",
         "空白：結果資料夾中的 results.sqlite；或 postgresql://主機/資料庫?user=名稱",
         "空白：结果文件夹中的 results.sqlite；或 postgresql://主机/数据库?user=名称"},
        {"The results database \"%1\" cannot be reached: %2\n"
         "Results are still saved as files, and are kept in \"%3\" until the database takes them.",
         "無法連線結果資料庫「%1」：%2\n結果仍會儲存為檔案，並暫存於「%3」，直到資料庫可以接收。",
         "无法连接结果数据库“%1”：%2\n结果仍会保存为文件，并暂存于“%3”，直到数据库可以接收。"},
        {"The results database \"%1\" can be reached again; the results kept meanwhile are in it now.",
         "結果資料庫「%1」已恢復連線；期間暫存的結果已存入資料庫。",
         "结果数据库“%1”已恢复连接；期间暂存的结果已存入数据库。"},
        {"A result could not be put into the results database. %1",
         "有一筆結果無法存入結果資料庫。%1",
         "有一条结果无法存入结果数据库。%1"},
        {"Results database password", "結果資料庫密碼", "结果数据库密码"},
        {"Password for the results database \"%1\":", "結果資料庫「%1」的密碼：", "结果数据库“%1”的密码："},
    }};
    // The row comes from at(), which throws std::out_of_range for StationText::Count. The column,
    // LanguageOf(language), is not checked and must stay below kLanguageCount. For example,
    // StationTextOf(StationText::Browse, 2) reads row 21, column 2, "浏览...". ProfileFilter and
    // AllFilesFilter keep the same parenthesised patterns in every column, so the files they name
    // do not change with the language.
    return QString::fromUtf8(rows.at(std::size_t(text))[std::size_t(LanguageOf(language))]);
}


}  // namespace vistrel
