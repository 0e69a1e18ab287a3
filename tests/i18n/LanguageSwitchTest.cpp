// The caption tables and the language switch, on a window that carries the main
// window's objectNames.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRawFont>
#include <QTest>

#include "CaptionTables.h"
#include "LanguageSwitch.h"

// Makes Google Test print a QString as quoted UTF-8 text in failure messages instead of as raw
// bytes. It sits in Qt's namespace so that argument-dependent lookup finds it next to QString.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vistrel {
namespace {

// The tables as the program must show them, written independently of the program's
// own copy (escaped, so that no editor can change a character unnoticed).
struct ExpectedRow {
    // objectName of the widget or action that the row captions. Two rows name BitBtn1: its Start
    // form and its Stop form.
    const char* item;
    // One caption per language, indexed as the tests pass the language. 0 is the English text, and
    // 1 and 2 are the captions shown for the menu items English2 and ChineseChina1, as
    // StoredLanguagesMapToTables pairs them.
    const char16_t* text[3];
};
// Row order is part of the check. The first test compares row by row, and other tests index rows
// by number: 0 and 1 are BitBtn1's Start and Stop, 2 is GroupBox1 and 8 is Label3. Inserting or
// moving a row shifts those numbers.
const ExpectedRow kExpected[] = {
    {"BitBtn1", {u"Start", u"\u958B\u59CB", u"\u5F00\u59CB"}},
    {"BitBtn1", {u"Stop", u"\u7D50\u675F", u"\u7ED3\u675F"}},
    {"GroupBox1", {u"Contral List", u"\u63A7\u5236\u9078\u55AE", u"\u63A7\u5236\u9009\u5355"}},
    {"Label1", {u"Camera", u"\u76F8\u6A5F", u"\u76F8\u673A"}},
    {"Label2", {u"Picture Quality", u"\u756B\u8CEA", u"\u753B\u8D28"}},
    {"GroupBox5", {u"Parameter Adjustment", u"\u53C3\u6578\u8ABF\u6574", u"\u53C2\u6570\u8C03\u6574"}},
    {"Label4", {u"Degree of Blur", u"\u6A21\u7CCA\u7A0B\u5EA6", u"\u6A21\u7CCA\u7A0B\u5EA6"}},
    {"Label7", {u"Threshold", u"\u95A5\u503C", u"\u9600\u503C"}},
    {"Label3", {u"(Degree of Blur , Threshold)", u"(\u6A21\u7CCA\u7A0B\u5EA6,\u95A5\u503C)",
                u"(\u6A21\u7CCA\u7A0B\u5EA6,\u9600\u503C)"}},
    {"GroupBox3", {u"Video", u"\u5F71\u50CF", u"\u5F71\u50CF"}},
    {"Label8", {u"Default Value", u"\u9810\u8A2D\u503C", u"\u9884\u8BBE\u503C"}},
    {"BitBtn2", {u"Reset", u"\u91CD\u7F6E", u"\u91CD\u7F6E"}},
    {"Language1", {u"Language", u"\u8A9E\u8A00", u"\u8BED\u8A00"}},
    {"English1", {u"English(US)", u"\u82F1\u6587(\u7F8E)", u"\u82F1\u6587(\u7F8E)"}},
    {"English2", {u"Chinese(Taiwan)", u"\u4E2D\u6587(\u7E41)", u"\u4E2D\u6587(\u7E41)"}},
    {"ChineseChina1", {u"Chinese(China)", u"\u4E2D\u6587(\u7C21)", u"\u4E2D\u6587(\u7B80)"}},
    {"Help1", {u"Help", u"\u8AAA\u660E", u"\u8BF4\u660E"}},
    {"File1", {u"File", u"\u6A94\u6848", u"\u6863\u6848"}},
    {"Loadfile1", {u"Load file", u"\u958B\u555F\u6A94\u6848", u"\u5F00\u542F\u6863\u6848"}},
    {"Inspection1", {u"Inspection", u"\u6AA2\u6E2C", u"\u68C0\u6D4B"}},
    {"CameraSettings1", {u"Camera settings...", u"\u76F8\u6A5F\u8A2D\u5B9A...", u"\u76F8\u673A\u8BBE\u7F6E..."}},
    {"CameraDisconnected1", {u"Camera disconnected", u"\u76F8\u6A5F\u5DF2\u4E2D\u65B7\u9023\u7DDA", u"\u76F8\u673A\u5DF2\u65AD\u5F00\u8FDE\u63A5"}},
    {"CameraExposureLabel", {u"Exposure", u"\u66DD\u5149", u"\u66DD\u5149"}},
    {"CameraExposureAuto", {u"Automatic", u"\u81EA\u52D5", u"\u81EA\u52A8"}},
    {"CameraGainLabel", {u"Gain", u"\u589E\u76CA", u"\u589E\u76CA"}},
    {"CameraWhiteBalanceLabel", {u"White balance", u"\u767D\u5E73\u8861", u"\u767D\u5E73\u8861"}},
    {"CameraWhiteBalanceAuto", {u"Automatic", u"\u81EA\u52D5", u"\u81EA\u52A8"}},
    {"CameraBrightnessLabel", {u"Brightness", u"\u4EAE\u5EA6", u"\u4EAE\u5EA6"}},
    {"CameraContrastLabel", {u"Contrast", u"\u5C0D\u6BD4\u5EA6", u"\u5BF9\u6BD4\u5EA6"}},
    {"CameraFocusLabel", {u"Focus", u"\u5C0D\u7126", u"\u5BF9\u7126"}},
    {"CameraFocusAuto", {u"Automatic", u"\u81EA\u52D5", u"\u81EA\u52A8"}},
    {"CameraSettingsLock", {u"Lock for inspection", u"\u9396\u5B9A\u4EE5\u4F9B\u6AA2\u6E2C", u"\u9501\u5B9A\u4EE5\u4F9B\u68C0\u6D4B"}},
    {"CameraSettingsNoNode", {u"This camera is not a V4L2 device: its settings cannot be changed here.", u"\u6B64\u76F8\u6A5F\u4E0D\u662F V4L2 \u88DD\u7F6E,\u7121\u6CD5\u5728\u6B64\u8B8A\u66F4\u5176\u8A2D\u5B9A", u"\u6B64\u76F8\u673A\u4E0D\u662F V4L2 \u8BBE\u5907,\u65E0\u6CD5\u5728\u6B64\u66F4\u6539\u5176\u8BBE\u7F6E"}},
    {"CameraSettingsNoCamera", {u"Start a camera to see its settings.", u"\u8ACB\u5148\u555F\u52D5\u76F8\u6A5F\u4EE5\u67E5\u770B\u5176\u8A2D\u5B9A", u"\u8BF7\u5148\u542F\u52A8\u76F8\u673A\u4EE5\u67E5\u770B\u5176\u8BBE\u7F6E"}},
    {"InspectionSettings1", {u"Settings...", u"\u8A2D\u5B9A...", u"\u8BBE\u7F6E..."}},
    {"SaveResult1", {u"Save result", u"\u5132\u5B58\u7D50\u679C", u"\u4FDD\u5B58\u7ED3\u679C"}},
    {"OpenResults1", {u"Open results folder", u"\u958B\u555F\u7D50\u679C\u8CC7\u6599\u593E",
                      u"\u6253\u5F00\u7ED3\u679C\u6587\u4EF6\u5939"}},
    {"OpenResultsWindow1", {u"Results...", u"\u6AA2\u6E2C\u7D50\u679C...", u"\u68C0\u6D4B\u7ED3\u679C..."}},
    {"LoadProfile1", {u"Load profile...", u"\u8F09\u5165\u8A2D\u5B9A\u6A94...", u"\u8F7D\u5165\u914D\u7F6E\u6587\u4EF6..."}},
    {"SaveProfile1", {u"Save profile...", u"\u5132\u5B58\u8A2D\u5B9A\u6A94...", u"\u4FDD\u5B58\u914D\u7F6E\u6587\u4EF6..."}},
    {"TuneFromSamples1", {u"Tune from samples...", u"\u4EE5\u6A23\u672C\u8ABF\u6821...", u"\u4EE5\u6837\u672C\u8C03\u6821..."}},
};

// No range check: row must be below the number of rows in kExpected and language must be 0, 1 or
// 2.
QString Expected(int row, int language) { return QString::fromUtf16(kExpected[row].text[language]); }

// The items the switch writes, named as in the main window, with design captions that
// differ from every table so that an item left out shows.
struct Window {
    // Owns every widget and action built below, since each is parented to it. findChild on it
    // searches all descendants, so Caption also reaches menus under the menu bar and labels inside
    // group boxes.
    QMainWindow window;
    // The FireMonkeyContainer1 host inside GroupBox3. The tests set its own enabled flag to decide
    // whether a switch shows BitBtn1 as Start or as Stop.
    QWidget* view = nullptr;
    // BitBtn1, the button whose text, kind, default flag and icon the switch and the form
    // functions set.
    QPushButton* startStop = nullptr;

    // Every captioned item starts as "design" (or, for Button2, BitBtn2 and Version1, as shown
    // below), which no table holds, so an item the switch skips keeps a caption that fails the
    // comparison.
    Window() {
        window.setObjectName("Vistrel_Form");
        auto* central = new QWidget(&window);
        window.setCentralWidget(central);
        // The widget is created without a parent, so setParent here hands ownership to the given
        // parent. The lambda returns the widget as its own type, so a caller can keep the pointer
        // or hide it.
        auto add = [&](QWidget* parent, auto* widget, const char* name) {
            widget->setObjectName(name);
            widget->setParent(parent);
            return widget;
        };
        auto* group1 = add(central, new QGroupBox("design"), "GroupBox1");
        auto* group3 = add(central, new QGroupBox("design"), "GroupBox3");
        auto* group5 = add(central, new QGroupBox("design "), "GroupBox5");
        add(group1, new QLabel("design"), "Label1");
        add(group1, new QLabel("design"), "Label2");
        startStop = add(group1, new QPushButton("design"), "BitBtn1");
        // Button2 is hidden and has no table row. EachTableReachesEveryItem checks that it keeps
        // "Synchronize".
        add(group1, new QPushButton("Synchronize"), "Button2")->hide();
        // A plain QWidget with no caption. It serves only as the view host and as the parent of
        // CameraDisconnected1.
        view = add(group3, new QWidget, "FireMonkeyContainer1");
        // Label5 and Label6 have no table row. Label5 is checked to stay "design".
        for (const char* label : {"Label3", "Label4", "Label5", "Label6", "Label7", "Label8"})
            add(group5, new QLabel("design"), label);
        // Hidden and without text at design time. The table still gives it the Reset caption, so
        // the switch must also write hidden items.
        add(group5, new QPushButton, "BitBtn2")->hide();

        auto* bar = window.menuBar();
        bar->setObjectName("MainMenu1");
        // addMenu parents the QMenu to the bar, which belongs to the window, so findChild on the
        // window finds the menu by the objectName set next.
        auto* file = bar->addMenu("design");
        file->setObjectName("File1");
        auto* language = bar->addMenu("design");
        language->setObjectName("Language1");
        // Each action is parented to the window rather than to the menu it is added to. findChild
        // on the window therefore finds it directly.
        auto action = [&](QWidget* host, const char* name) {
            auto* item = new QAction("design", &window);
            item->setObjectName(name);
            host->addAction(item);
            return item;
        };
        action(file, "Loadfile1");
        action(language, "English1");
        action(language, "English2");
        action(language, "ChineseChina1");
        action(bar, "Help1");
        // Version1 has no table row, so it must keep the non-design caption "Version".
        action(bar, "Version1")->setText("Version");

        // The Inspection menu, the view's "Camera disconnected" and the camera settings
        // dialog, which is a child of the main window.
        auto* inspection = bar->addMenu("design");
        inspection->setObjectName("Inspection1");
        action(inspection, "CameraSettings1");
        action(inspection, "InspectionSettings1");
        action(inspection, "SaveResult1");
        action(inspection, "OpenResults1");
        action(inspection, "LoadProfile1");
        action(inspection, "SaveProfile1");
        action(inspection, "OpenResultsWindow1");
        action(inspection, "TuneFromSamples1");
        add(view, new QLabel("design"), "CameraDisconnected1");
        // A plain child widget of the window rather than a separate window. A switch that walks
        // the window's descendants reaches the labels, check boxes and lock button inside it.
        auto* dialog = add(&window, new QWidget, "CameraSettingsDialog");
        for (const char* label : {"CameraExposureLabel", "CameraGainLabel", "CameraWhiteBalanceLabel",
                                  "CameraBrightnessLabel", "CameraContrastLabel", "CameraFocusLabel",
                                  "CameraSettingsNoNode", "CameraSettingsNoCamera"})
            add(dialog, new QLabel("design"), label);
        for (const char* box : {"CameraExposureAuto", "CameraWhiteBalanceAuto", "CameraFocusAuto"})
            add(dialog, new QCheckBox("design"), box);
        add(dialog, new QPushButton("design"), "CameraSettingsLock");
    }

    // The lookup tries types in a fixed order and returns the first match: menu title, action
    // text, group box title, button or check box text, then label text. Every name passed in must
    // exist in the window, since the final label lookup is used without a check.
    QString Caption(const char* name) const {
        if (auto* menu = window.findChild<QMenu*>(name)) return menu->title();
        if (auto* item = window.findChild<QAction*>(name)) return item->text();
        if (auto* group = window.findChild<QGroupBox*>(name)) return group->title();
        if (auto* button = window.findChild<QAbstractButton*>(name)) return button->text();
        return window.findChild<QLabel*>(name)->text();
    }
};

// Holds no state. Each test builds its own Window.
class LanguageSwitchTest : public ::testing::Test {};

// The ASSERT on the size stops the test before the loops could index past the end of kExpected.
// Failure messages number rows from 1.
TEST_F(LanguageSwitchTest, ProgramTablesAreTheTablesCharacterForCharacter) {
    ASSERT_EQ(CaptionRows().size(), std::size(kExpected));
    for (int row = 0; row < kCaptionRowCount; ++row) {
        EXPECT_STREQ(CaptionRows()[row].item, kExpected[row].item) << "row " << row + 1;
        for (int language = 0; language < kLanguageCount; ++language)
            EXPECT_EQ(CaptionText(language, row), Expected(row, language))
                << "row " << row + 1 << " language " << language;
    }
}

TEST_F(LanguageSwitchTest, EachTableReachesEveryItem) {
    // Each pass builds a fresh Window. The second 0 repeats the English pass on new widgets rather
    // than switching back on the same ones.
    for (int language : {0, 1, 2, 0}) {
        Window w;
        // With the view host disabled, the switch shows BitBtn1 in its Start form, so the Start
        // row is the one to compare.
        w.view->setEnabled(false);
        SwitchLanguage(&w.window, language);
        // LanguageIdxOf reads back the language that the switch recorded on the button.
        EXPECT_EQ(LanguageIdxOf(w.startStop), language);
        EXPECT_EQ(w.Caption("BitBtn1"), Expected(kStartTextRow, language));
        // Starts after the Stop row, because rows 0 and 1 both caption BitBtn1 and only one of its
        // forms shows at a time.
        for (int row = kStopTextRow + 1; row < kCaptionRowCount; ++row)
            EXPECT_EQ(w.Caption(kExpected[row].item), Expected(row, language))
                << kExpected[row].item << " in language " << language;
        // Items no table touches.
        EXPECT_EQ(w.Caption("Version1"), "Version");
        EXPECT_EQ(w.Caption("Button2"), "Synchronize");
        EXPECT_EQ(w.Caption("Label5"), "design");
    }
}

// A stored value outside 0 to 2 (7, -1 and 3 here) maps to language 2, checks the ChineseChina1
// menu item and gives GroupBox1 the language 2 caption.
TEST_F(LanguageSwitchTest, StoredLanguagesMapToTables) {
    const struct {
        int stored;
        int language;
        const char* item;
    } cases[] = {{0, 0, "English1"}, {1, 1, "English2"}, {2, 2, "ChineseChina1"},
                 {7, 2, "ChineseChina1"}, {-1, 2, "ChineseChina1"}, {3, 2, "ChineseChina1"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageOf(c.stored), c.language) << c.stored;
        EXPECT_STREQ(LanguageMenuItemFor(c.stored), c.item) << c.stored;
        Window w;
        w.view->setEnabled(false);
        SwitchLanguage(&w.window, c.stored);
        EXPECT_EQ(LanguageIdxOf(w.startStop), c.language) << c.stored;
        // Row 2 is GroupBox1.
        EXPECT_EQ(w.Caption("GroupBox1"), Expected(2, c.language)) << c.stored;
    }
}

TEST_F(LanguageSwitchTest, ButtonFormFollowsTheViewHostsOwnEnabledFlag) {
    Window w;
    // At start the view host is disabled: Start form, kind OK.
    w.view->setEnabled(false);
    SwitchLanguage(&w.window, 2);
    EXPECT_EQ(w.startStop->text(), Expected(kStartTextRow, 2));
    EXPECT_EQ(KindOf(w.startStop), ButtonKind::OK);
    EXPECT_TRUE(w.startStop->isDefault());

    // A picture loaded with no camera enables the host; the next switch shows Stop.
    w.view->setEnabled(true);
    SwitchLanguage(&w.window, 1);
    EXPECT_EQ(w.startStop->text(), Expected(kStopTextRow, 1));
    EXPECT_EQ(KindOf(w.startStop), ButtonKind::No);
    EXPECT_FALSE(w.startStop->isDefault());
    SwitchLanguage(&w.window, 1);  // the same language again: the same result
    EXPECT_EQ(w.startStop->text(), Expected(kStopTextRow, 1));
    // Row 8 is Label3. This checks that the other captions also follow the second switch.
    EXPECT_EQ(w.Caption("Label3"), Expected(8, 1));

    // A disabled ancestor does not make the host itself disabled.
    w.view->parentWidget()->setEnabled(false);
    SwitchLanguage(&w.window, 0);
    // The host's own flag is still set, so the switch shows Stop. It goes by that flag, not by the
    // disabled state that GroupBox3 passes down to the host.
    EXPECT_EQ(w.startStop->text(), "Stop");
}

TEST_F(LanguageSwitchTest, StartAndStopFormsUseTheTableInForce) {
    Window w;
    for (int language : {0, 1, 2}) {
        // Sets the language in force without a full switch. ShowStopForm and ShowStartForm then
        // take their text from it, as this loop checks for each language.
        SetLanguageIdx(&w.window, language);
        ShowStopForm(w.startStop);
        EXPECT_EQ(w.startStop->text(), Expected(kStopTextRow, language));
        EXPECT_EQ(KindOf(w.startStop), ButtonKind::No);
        // The Stop form carries an icon.
        EXPECT_FALSE(w.startStop->icon().isNull());
        ShowStartForm(w.startStop);
        EXPECT_EQ(w.startStop->text(), Expected(kStartTextRow, language));
        EXPECT_EQ(KindOf(w.startStop), ButtonKind::OK);
        EXPECT_TRUE(w.startStop->isDefault());
        // StartText and StopText give the same two captions directly by language, without a
        // button.
        EXPECT_EQ(StartText(language), Expected(kStartTextRow, language));
        EXPECT_EQ(StopText(language), Expected(kStopTextRow, language));
    }
}

// The window is shown, exposed and activated first so that the Escape key sent to it is handled as
// it is in use. Escape must click BitBtn1 only while the button shows its Stop form.
TEST_F(LanguageSwitchTest, EscapeClicksTheButtonOnlyInItsStopForm) {
    Window w;
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    w.window.activateWindow();
    QApplication::setActiveWindow(&w.window);
    int clicks = 0;
    // Counts each clicked signal from BitBtn1, whichever way it was triggered.
    QObject::connect(w.startStop, &QPushButton::clicked, [&] { ++clicks; });

    ShowStartForm(w.startStop);
    QTest::keyClick(&w.window, Qt::Key_Escape);
    EXPECT_EQ(clicks, 0);
    ShowStopForm(w.startStop);
    QTest::keyClick(&w.window, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);
    // Going back to the Start form removes the Escape binding again, so the count stays at 1.
    ShowStartForm(w.startStop);
    QTest::keyClick(&w.window, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);
}

// The expected first family is given as an escaped literal, like the tables, so that no editor can
// change it unnoticed.
TEST_F(LanguageSwitchTest, GroupBoxFontShowsEveryChineseCaption) {
    const QFont font = GroupBoxFont();
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(font.families().value(0), QString::fromUtf16(u"\u5FAE\u8EDF\u6B63\u9ED1\u9AD4"));

    // The family actually used must hold a glyph for every character of both Chinese
    // tables: no boxes.
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid()) << QFontInfo(font).family().toStdString();
    // Checks every character of languages 1 and 2 in every row, including the spaces, commas,
    // brackets and dots they contain.
    for (int row = 0; row < kCaptionRowCount; ++row)
        for (int language : {1, 2})
            for (const QChar c : Expected(row, language))
                EXPECT_TRUE(raw.supportsCharacter(c))
                    << "U+" << std::hex << int(c.unicode()) << " in font " << raw.familyName().toStdString();
}

}  // namespace
}  // namespace vistrel
