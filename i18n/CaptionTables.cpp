/*
 * Holds the main window's captions in three languages and records which language each window uses.
 * SetLanguageIdx stores the language as a dynamic property on a window, and LanguageIdxOf finds it
 * by climbing from any widget through its parents. CaptionText reads one row of the fixed table in
 * the language LanguageOf makes of any number. StartText and StopText are rows 0 and 1 of that
 * table.
 */
#include "CaptionTables.h"

#include <QVariant>
#include <QWidget>

namespace vistrel {

namespace {
// The dynamic property of a window that holds its LanguageIdx.
constexpr const char* kLanguageProperty = "LanguageIdx";
}  // namespace

// Returns the first LanguageIdx found on the widget or on any parent above it; a null widget, or a
// chain where none is set, gives English(US).
int LanguageIdxOf(const QWidget* widget) {
    for (; widget; widget = widget->parentWidget()) {
        const QVariant language = widget->property(kLanguageProperty);
        if (language.isValid()) return language.toInt();
    }
    return kLanguageEnglishUS;
}

// The number goes through LanguageOf before it is stored, so a window set here reads back as 0, 1
// or 2; for example, 7 is stored as 2.
void SetLanguageIdx(QWidget* window, int language) { window->setProperty(kLanguageProperty, LanguageOf(language)); }

// Built once, on the first call, and returned by reference. Rows 0 and 1 both name BitBtn1, one
// row for each state of the Start/Stop button, so ApplyCaptions starts after them. kStartTextRow
// and kStopTextRow depend on this order.
const std::array<CaptionRow, kCaptionRowCount>& CaptionRows() {
    // English(US), Chinese(Taiwan), Chinese(China). "Contral List" is the program's own
    // spelling. Parentheses and commas are ASCII in every language.
    static const std::array<CaptionRow, kCaptionRowCount> rows{{
        {"BitBtn1", {"Start", "開始", "开始"}},
        {"BitBtn1", {"Stop", "結束", "结束"}},
        {"GroupBox1", {"Contral List", "控制選單", "控制选单"}},
        {"Label1", {"Camera", "相機", "相机"}},
        {"Label2", {"Picture Quality", "畫質", "画质"}},
        {"GroupBox5", {"Parameter Adjustment", "參數調整", "参数调整"}},
        {"Label4", {"Degree of Blur", "模糊程度", "模糊程度"}},
        {"Label7", {"Threshold", "閥值", "阀值"}},
        {"Label3", {"(Degree of Blur , Threshold)", "(模糊程度,閥值)", "(模糊程度,阀值)"}},
        {"GroupBox3", {"Video", "影像", "影像"}},
        {"Label8", {"Default Value", "預設值", "预设值"}},
        {"BitBtn2", {"Reset", "重置", "重置"}},
        {"Language1", {"Language", "語言", "语言"}},
        {"English1", {"English(US)", "英文(美)", "英文(美)"}},
        {"English2", {"Chinese(Taiwan)", "中文(繁)", "中文(繁)"}},
        {"ChineseChina1", {"Chinese(China)", "中文(簡)", "中文(简)"}},
        {"Help1", {"Help", "說明", "说明"}},
        {"File1", {"File", "檔案", "档案"}},
        {"Loadfile1", {"Load file", "開啟檔案", "开启档案"}},
        // The Inspection menu and the camera settings.
        {"Inspection1", {"Inspection", "檢測", "检测"}},
        {"CameraSettings1", {"Camera settings...", "相機設定...", "相机设置..."}},
        {"CameraDisconnected1", {"Camera disconnected", "相機已中斷連線", "相机已断开连接"}},
        {"CameraExposureLabel", {"Exposure", "曝光", "曝光"}},
        {"CameraExposureAuto", {"Automatic", "自動", "自动"}},
        {"CameraGainLabel", {"Gain", "增益", "增益"}},
        {"CameraWhiteBalanceLabel", {"White balance", "白平衡", "白平衡"}},
        {"CameraWhiteBalanceAuto", {"Automatic", "自動", "自动"}},
        {"CameraBrightnessLabel", {"Brightness", "亮度", "亮度"}},
        {"CameraContrastLabel", {"Contrast", "對比度", "对比度"}},
        {"CameraFocusLabel", {"Focus", "對焦", "对焦"}},
        {"CameraFocusAuto", {"Automatic", "自動", "自动"}},
        {"CameraSettingsLock", {"Lock for inspection", "鎖定以供檢測", "锁定以供检测"}},
        {"CameraSettingsNoNode", {"This camera is not a V4L2 device: its settings cannot be changed here.", "此相機不是 V4L2 裝置,無法在此變更其設定", "此相机不是 V4L2 设备,无法在此更改其设置"}},
        {"CameraSettingsNoCamera", {"Start a camera to see its settings.", "請先啟動相機以查看其設定", "请先启动相机以查看其设置"}},
        {"InspectionSettings1", {"Settings...", "設定...", "设置..."}},
        {"SaveResult1", {"Save result", "儲存結果", "保存结果"}},
        {"OpenResults1", {"Open results folder", "開啟結果資料夾", "打开结果文件夹"}},
        {"OpenResultsWindow1", {"Results...", "檢測結果...", "检测结果..."}},
        {"LoadProfile1", {"Load profile...", "載入設定檔...", "载入配置文件..."}},
        {"SaveProfile1", {"Save profile...", "儲存設定檔...", "保存配置文件..."}},
        // The tuning from sample pictures.
        {"TuneFromSamples1", {"Tune from samples...", "以樣本調校...", "以样本调校..."}},
    }};
    return rows;
}

// Every value other than 0 or 1, negatives included, maps to Chinese(China); for example, -1 gives
// 2.
int LanguageOf(int stored) {
    return (stored == kLanguageEnglishUS || stored == kLanguageChineseTaiwan) ? stored : kLanguageChineseChina;
}

// The language index is always 0..2 after LanguageOf, but at() throws std::out_of_range for a row
// outside 0..40; a negative row becomes a huge size_t and also throws.
QString CaptionText(int language, int row) {
    return QString::fromUtf8(CaptionRows().at(std::size_t(row)).text[std::size_t(LanguageOf(language))]);
}

QString StartText(int language) { return CaptionText(language, kStartTextRow); }
QString StopText(int language) { return CaptionText(language, kStopTextRow); }

}  // namespace vistrel
