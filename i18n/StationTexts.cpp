#include "StationTexts.h"

#include <array>

#include "CaptionTables.h"

namespace vistrel {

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
    return QString::fromUtf8(rows.at(std::size_t(text))[std::size_t(LanguageOf(language))]);
}


}  // namespace vistrel
