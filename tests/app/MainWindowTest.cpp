/*
 * Checks the main window built by the AppTest fixture's Open(): where each control sits, its
 * caption and whether it shows, the menus, the idle state after start-up, the size on a small
 * desktop, the Start/Stop button forms, the view size under pixel density and resizing, and the
 * refusal of a second window. The fixture owns the open form in `window`, keeps the detector
 * globals (DetectEnabled, GaussianBlurIdx and others) behind accessors, and records every error
 * box in `dialogs.errors`, so a test reads these instead of real dialogs. CtrlKeyTest opens and
 * shows the form before each case and checks that a Ctrl key press flips detection. The last cases
 * check the general error report for handlers that throw and the applying of the glossy style
 * sheet.
 */
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <stdexcept>

#include "AppFixture.h"
#include "DetectorParameters.h"
#include "ErrorReport.h"
#include "GlossyStyle.h"
#include "LanguageSwitch.h"

namespace vistrel::testing {
namespace {

using MainWindowTest = AppTest;

// One row of the expected layout, found in the form by object name, so each name must be unique
// among the form's children.
struct ControlCase {
    const char* name;
    QRect geometry;  // relative to the parent group box; empty size: only the position is checked
    // An empty text skips the caption check, which is needed for controls that TextOf has no
    // caption for; `visible` is compared after the form is shown, so false means hidden on
    // purpose.
    const char* text;
    bool visible;
};

// The layout of the client area (1039 x 609 below the menu bar) after creation, which
// puts the English table and the preset captions on the design layout.
const ControlCase kControls[] = {
    {"GroupBox1", {8, 8, 179, 209}, "Contral List", true},
    {"Label1", {16, 19, 0, 0}, "Camera", true},
    {"ComboBox1", {16, 40, 145, 23}, "None", true},
    {"Label2", {16, 67, 0, 0}, "Picture Quality", true},
    {"ComboBox2", {16, 86, 145, 23}, "None", true},
    {"BitBtn1", {45, 128, 82, 41}, "Start", true},
    {"Button2", {45, 175, 82, 26}, "Synchronize", false},
    {"GroupBox3", {191, 8, 840, 593}, "Video", true},
    {"pnlVideo", {2, 17, 836, 574}, "", false},
    {"FireMonkeyContainer1", {2, 17, 836, 574}, "", false},
    {"GroupBox5", {10, 223, 177, 378}, "Parameter Adjustment", true},
    {"Label4", {16, 24, 0, 0}, "Degree of Blur", true},
    {"TrackBar1", {11, 40, 150, 25}, "", true},
    {"Label5", {70, 71, 0, 0}, "251", true},
    {"Label7", {16, 90, 0, 0}, "Threshold", true},
    {"TrackBar2", {11, 111, 150, 26}, "", true},
    {"Label6", {84, 143, 0, 0}, "2", true},
    {"Label3", {3, 170, 0, 0}, "(Degree of Blur , Threshold)", true},
    {"RadioButton1", {37, 191, 113, 17}, "(251,2)", true},
    {"RadioButton2", {37, 223, 113, 17}, "(20,1)", true},
    {"RadioButton3", {37, 256, 113, 17}, "(100,3)", true},
    {"Label8", {14, 283, 0, 0}, "Default Value", true},
    {"RadioButton4", {37, 304, 113, 17}, "(251 , 2)", true},
    {"BitBtn2", {16, 340, 75, 25}, "Reset", false},
    {"Edit1", {97, 343, 49, 23}, "0", false},
};

// Picks the caption property by widget type, trying group box, label, button, combo box and line
// edit in that order; a combo box gives its current item ("None" in the table), and any other type
// gives an empty string.
QString TextOf(QWidget* widget) {
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* list = qobject_cast<QComboBox*>(widget)) return list->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    return {};
}

// The form is shown and exposed first because isVisible() and the layout-driven geometry only hold
// their final values once the window is on screen.
TEST_F(MainWindowTest, EveryControlStandsAtItsDesignPlaceWithItsCaption) {
    TVistrel_Form& form = Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.centralWidget()->size(), QSize(1039, 609));
    EXPECT_EQ(form.windowTitle(), "Vistrel_Form");
    EXPECT_EQ(form.objectName(), "Vistrel_Form");
    for (const ControlCase& c : kControls) {
        auto* widget = form.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        // Rows with an empty size, used for the labels, check the top-left corner only.
        if (c.geometry.size().isEmpty()) {
            EXPECT_EQ(widget->pos(), c.geometry.topLeft()) << c.name;
        } else {
            EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        }
        // `*c.text` is the first character, so an empty caption in the table leaves the text
        // unchecked.
        if (*c.text) {
            EXPECT_EQ(TextOf(widget), QString::fromUtf8(c.text)) << c.name;
        }
        EXPECT_EQ(widget->isVisible(), c.visible) << c.name;
    }
    EXPECT_TRUE(form.ComboBox1->isEditable());
    EXPECT_EQ(form.TrackBar1->minimum(), 0);
    EXPECT_EQ(form.TrackBar1->maximum(), 300);
    EXPECT_EQ(form.TrackBar2->minimum(), -10);
    EXPECT_EQ(form.TrackBar2->maximum(), 10);
    // All three group boxes share GroupBoxFont(), which the next lines pin to 11 pixels and bold.
    for (QGroupBox* group : {form.GroupBox1, form.GroupBox3, form.GroupBox5}) EXPECT_EQ(group->font(), GroupBoxFont());
    EXPECT_EQ(form.GroupBox1->font().pixelSize(), 11);
    EXPECT_TRUE(form.GroupBox5->font().bold());
    // Label4 sits in GroupBox5 and sets no font of its own, so Qt's font propagation makes it bold
    // too.
    EXPECT_TRUE(form.Label4->font().bold()) << "controls take their group box's font";
    EXPECT_EQ(form.font().family(), "Tahoma");
    EXPECT_EQ(form.font().pixelSize(), 11);
}

TEST_F(MainWindowTest, MenuHoldsFileLanguageHelpVersionThenInspection) {
    TVistrel_Form& form = Open();
    EXPECT_EQ(form.menuBar(), form.MainMenu1);
    QStringList top;
    for (QAction* action : form.MainMenu1->actions()) top << action->text();
    EXPECT_EQ(top, QStringList({"File", "Language", "Help", "Version", "Inspection"}));
    // Separators are dropped so the comparison below is about the order of the commands alone.
    QList<QAction*> inspection = form.Inspection1->actions();
    inspection.removeIf([](QAction* item) { return item->isSeparator(); });
    EXPECT_EQ(inspection, QList<QAction*>({form.CameraSettings1, form.InspectionSettings1, form.SaveResult1,
                                           form.OpenResults1, form.OpenResultsWindow1, form.LoadProfile1,
                                           form.SaveProfile1, form.TuneFromSamples1}));
    EXPECT_EQ(form.OpenResultsWindow1->text(), "Results...");
    EXPECT_EQ(form.LoadProfile1->text(), "Load profile...");
    EXPECT_EQ(form.SaveProfile1->text(), "Save profile...");
    EXPECT_EQ(form.TuneFromSamples1->text(), "Tune from samples...");
    EXPECT_EQ(form.SaveResult1->shortcut(), QKeySequence(Qt::Key_F9)) << "saving needs no Ctrl";
    EXPECT_EQ(form.File1->actions(), QList<QAction*>({form.Loadfile1}));
    EXPECT_EQ(form.Loadfile1->text(), "Load file");
    // The Language menu holds exactly these three actions, in this order.
    EXPECT_EQ(form.Language1->actions(), QList<QAction*>({form.English1, form.English2, form.ChineseChina1}));
    EXPECT_EQ(form.English2->text(), "Chinese(Taiwan)");
    // Looking the action and the menu up by object name gives the same objects as the members, so
    // their object names match the member names.
    EXPECT_EQ(form.findChild<QAction*>("Version1"), form.Version1);
    EXPECT_EQ(form.findChild<QMenu*>("Language1"), form.Language1);
    EXPECT_EQ(form.CameraSettings1->text(), "Camera settings...");
}

TEST_F(MainWindowTest, StartsIdleWithTheViewHiddenAndDetectionOff) {
    TVistrel_Form& form = Open();
    EXPECT_FALSE(form.Refused());
    EXPECT_FALSE(form.FireMonkeyContainer1->isEnabled());
    EXPECT_TRUE(form.FireMonkeyContainer1->isHidden());
    EXPECT_FALSE(form.Timer1->isActive());
    // A 34 ms interval is set, but the timer waits for Start.
    EXPECT_EQ(form.Timer1->interval(), 34);
    // The detector globals start at detection off, source mode 0, blur 251 and threshold 2, the
    // pair shown as the default by RadioButton4.
    EXPECT_EQ(DetectEnabled(), 0);
    EXPECT_EQ(SourceMode(), 0);
    EXPECT_EQ(GaussianBlurIdx(), 251);
    EXPECT_EQ(ThresholdValue(), 2);
    EXPECT_EQ(form.BitBtn1->text(), "Start");
    EXPECT_TRUE(form.BitBtn1->isDefault());
    EXPECT_EQ(form.BoundsRect().topLeft(), QPoint(0, 0));
    // The window is the 1039 x 609 client area plus the menu bar's minimum height.
    EXPECT_EQ(form.size(), QSize(1039, 609 + form.MainMenu1->minimumHeight()));
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_FALSE(form.CameraRunning());
}

// On an 800 x 600 desktop the 1039-wide design is cut to the desktop's whole size, placed at the
// origin.
TEST_F(MainWindowTest, WindowIsCutToASmallDesktop) {
    TVistrel_Form& form = Open({800, 600});
    EXPECT_EQ(form.BoundsRect(), QRect(0, 0, 800, 600));
}

// Stop gives the button the No kind and takes away its default role; Start gives back the OK kind,
// the default role and the "Start" text.
TEST_F(MainWindowTest, StartStopFormSetsKindThenText) {
    TVistrel_Form& form = Open();
    form.SetStartStopForm(StartStopForm::Stop);
    EXPECT_EQ(form.BitBtn1->text(), "Stop");
    EXPECT_FALSE(form.BitBtn1->isDefault());
    EXPECT_EQ(KindOf(form.BitBtn1), ButtonKind::No);
    form.SetStartStopForm(StartStopForm::Start);
    EXPECT_EQ(form.BitBtn1->text(), "Start");
    EXPECT_TRUE(form.BitBtn1->isDefault());
    EXPECT_EQ(KindOf(form.BitBtn1), ButtonKind::OK);
}

TEST_F(MainWindowTest, ViewSizeFollowsTheDensityAndEveryResize) {
    TVistrel_Form& form = Open({1920, 1080}, 120);
    // At 120 ppi one view pixel is 1.25 screen pixels: 836 / 1.25 = 668.8 rounds to 669 and 574 /
    // 1.25 = 459.2 to 459.
    EXPECT_EQ(QSize(ViewWidth(), ViewHeight()), QSize(669, 459)) << "836 x 574 at 120 ppi";
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.resize(form.width() + 100, form.height() + 50);
    // The layout answers the resize through the event loop, so the test waits until GroupBox3
    // reaches 840 + 100 = 940 before checking.
    ASSERT_TRUE(ProcessUntil([&] { return form.GroupBox3->width() == 940; }));
    // GroupBox3 follows all four sides, GroupBox5 left, top and bottom; the view fills GroupBox3.
    EXPECT_EQ(form.GroupBox3->geometry(), QRect(191, 8, 940, 643));
    // GroupBox5 keeps its left and top and only grows in height, 378 + 50 = 428; GroupBox1 stays
    // as it was.
    EXPECT_EQ(form.GroupBox5->geometry(), QRect(10, 223, 177, 428));
    EXPECT_EQ(form.GroupBox1->geometry(), QRect(8, 8, 179, 209));
    EXPECT_EQ(form.FireMonkeyContainer1->geometry(), QRect(2, 17, 936, 624));
    EXPECT_EQ(QSize(ViewWidth(), ViewHeight()), QSize(749, 499));  // 936 / 1.25 = 748.8, 624 / 1.25 = 499.2
}

TEST_F(MainWindowTest, SecondWindowIsRefusedAndTouchesNothing) {
    TVistrel_Form& first = Open();
    ASSERT_FALSE(first.Refused());
    // 17 is a marker: had the second window run its start-up, the blur would be back at its own
    // value.
    GaussianBlurIdx() = 17;
    // Built directly rather than through Open(), so it is not the fixture's `window` and the first
    // window stays open.
    TVistrel_Form second(Options());
    EXPECT_TRUE(second.Refused());
    EXPECT_EQ(dialogs.errors, QStringList({"Only one Vistrel allow"}));
    EXPECT_EQ(GaussianBlurIdx(), 17) << "nothing of the start-up ran";
    EXPECT_FALSE(second.isVisible());
    EXPECT_FALSE(first.Refused());

    window.reset();  // the first program ends: the next one may start
    TVistrel_Form third(Options());
    EXPECT_FALSE(third.Refused());
    // The third window reports nothing, so the error list still holds only the refusal.
    EXPECT_EQ(dialogs.errors.size(), 1);
}

// ---- Ctrl switches detection --------------------------------------------------------

class CtrlKeyTest : public AppTest {
protected:
    // The window is shown and exposed before every case so key events go to a live window.
    void SetUp() override {
        AppTest::SetUp();
        Open().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
};

// Each Ctrl key-down flips detection, with or without the Ctrl modifier and on auto-repeats too:
// from 0 the repeats give 1, 0, 1, which is `repeat % 2`.
TEST_F(CtrlKeyTest, CtrlKeyAloneFlipsDetectionOnEveryKeyDownAndRepeat) {
    TVistrel_Form& form = *window;
    KeyDown(form.BitBtn1, Qt::Key_Control, Qt::NoModifier);  // reported without the modifier on some systems
    EXPECT_EQ(DetectEnabled(), 1);
    KeyDown(form.BitBtn1, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(DetectEnabled(), 0);
    for (int repeat = 1; repeat <= 3; ++repeat) {
        KeyDown(form.BitBtn1, Qt::Key_Control, Qt::ControlModifier, true);
        EXPECT_EQ(DetectEnabled(), repeat % 2) << "repeat " << repeat;
    }
}

// keyClick with Ctrl sends Ctrl down and C down; the Ctrl press flips detection to 1 and the C
// press flips it back to 0, so the chord leaves it unchanged.
TEST_F(CtrlKeyTest, ChordFlipsTwiceAndPlainKeysDoNothing) {
    TVistrel_Form& form = *window;
    form.BitBtn1->setFocus();
    QTest::keyClick(form.BitBtn1, Qt::Key_C, Qt::ControlModifier);  // Ctrl down, C down with Ctrl
    EXPECT_EQ(DetectEnabled(), 0);
    QTest::keyPress(form.BitBtn1, Qt::Key_Control);
    // A lone Ctrl press flips once, from 0 to 1.
    EXPECT_EQ(DetectEnabled(), 1);
    QTest::keyPress(form.BitBtn1, Qt::Key_C, Qt::ControlModifier);  // presses Ctrl again, then C
    // Two more flips, so the value is back at 1.
    EXPECT_EQ(DetectEnabled(), 1);
    QTest::keyClick(form.BitBtn1, Qt::Key_A);
    QTest::keyClick(form.BitBtn1, Qt::Key_Space, Qt::ShiftModifier);
    // Keys without Ctrl, plain or with Shift, leave detection alone.
    EXPECT_EQ(DetectEnabled(), 1);
}

// Each Ctrl chord flips detection once, whichever widget gets it, including the combo box's line
// edit and the form itself; `expected` follows with XOR, so after seven receivers times two keys
// it ends at 0.
TEST_F(CtrlKeyTest, CountsOnceWhateverControlHasTheKey) {
    TVistrel_Form& form = *window;
    QWidget* receivers[] = {form.BitBtn1, form.ComboBox1, form.ComboBox1->lineEdit(), form.TrackBar1,
                            form.RadioButton3, form.GroupBox5, &form};
    int expected = 0;
    for (QWidget* receiver : receivers) {
        // Keys the control ignores travel up to the window; those it takes stop there.
        KeyDown(receiver, Qt::Key_F7, Qt::ControlModifier);
        expected ^= 1;
        EXPECT_EQ(DetectEnabled(), expected) << receiver->objectName().toStdString() << " F7";
        KeyDown(receiver, Qt::Key_A, Qt::ControlModifier);
        expected ^= 1;
        EXPECT_EQ(DetectEnabled(), expected) << receiver->objectName().toStdString() << " A";
    }
}

// Ctrl keys sent to a separate dialog window, even one parented to the form, do not flip
// detection.
TEST_F(CtrlKeyTest, KeysOfOtherWindowsDoNotCount) {
    QDialog dialog(window.get());
    QLineEdit edit(&dialog);
    KeyDown(&edit, Qt::Key_Control, Qt::ControlModifier);
    KeyDown(&dialog, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(DetectEnabled(), 0);
}

TEST_F(CtrlKeyTest, MouseEnteringTheWindowFocusesStartStop) {
    TVistrel_Form& form = *window;
    form.ComboBox1->setFocus();
    // QEnterEvent takes the local, window and screen positions; the same point is given for all
    // three.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&form, &enter);
    // Entering moves the focus from ComboBox1 to the Start/Stop button.
    EXPECT_EQ(form.focusWidget(), form.BitBtn1);
}

// ---- general error report and style ---------------------------------------------------

class Thrower : public QObject {
public:
    // Throws a std::runtime_error from its event handler for QEvent::User, so sendEvent exercises
    // the application-wide catch.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw std::runtime_error("handler failed");
        return QObject::event(event);
    }
};

TEST_F(MainWindowTest, GeneralErrorReportShowsWhatAHandlerThrowsAndGoesOn) {
    Thrower thrower;
    QEvent event(QEvent::User);
    QApplication::sendEvent(&thrower, &event);
    RunHandler([] { throw 42; });
    RunHandler([] {});
    // A std::exception is reported with its what() text, a thrown int with the generic sentence,
    // and the handler that throws nothing adds no entry, so exactly two errors appear in this
    // order.
    EXPECT_EQ(dialogs.errors, QStringList({"handler failed", "An unexpected error occurred."}));
}

// The default style resource applies and brings QPushButton rules; a missing file returns false,
// reports one error, and leaves the previous style sheet untouched.
TEST_F(MainWindowTest, GlossyStyleAppliesAndAMissingOneIsReported) {
    auto* app = qApp;
    const QString before = app->styleSheet();
    EXPECT_TRUE(ApplyGlossyStyle(*app));
    EXPECT_TRUE(app->styleSheet().contains("QPushButton"));
    // Restoring the style sheet gives the failing call a known `before` to compare against.
    app->setStyleSheet(before);
    EXPECT_FALSE(ApplyGlossyStyle(*app, ":/glossy/missing.qss"));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("The style \"Glossy\" cannot be applied"));
    EXPECT_EQ(app->styleSheet(), before);
}

}  // namespace
}  // namespace vistrel::testing
