// The Language, Help and Version menus of the real main window, and the Help click on
// the parameter group box.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include "AboutBox.h"
#include "AboutState.h"
#include "AppFixture.h"
#include "CaptionTables.h"
#include "LanguageSwitch.h"
#include "RecordingDesktop.h"

namespace vistrel::testing {
namespace {

// Caption of a table item on the window: menus by title, actions, group boxes, buttons
// and labels by text.
QString CaptionOf(TVistrel_Form& form, const char* item) {
    // Looks up the name as a menu, then an action, a group box, a button and a label, and returns
    // the first match's caption. Because findChild stops at the first hit, a name shared by two of
    // these types always yields the earlier type's text.
    const QString name = QString::fromLatin1(item);
    if (auto* menu = form.findChild<QMenu*>(name)) return menu->title();
    if (auto* action = form.findChild<QAction*>(name)) return action->text();
    if (auto* group = form.findChild<QGroupBox*>(name)) return group->title();
    if (auto* button = form.findChild<QAbstractButton*>(name)) return button->text();
    if (auto* label = form.findChild<QLabel*>(name)) return label->text();
    // When no child of the five types has the name, the test is marked failed but keeps running.
    // The empty string returned then also shows up in the caller's comparison.
    ADD_FAILURE() << "no item " << item;
    return {};
}

// Every row but the Stop text (the window is idle) is on its item in `language`.
void ExpectTable(TVistrel_Form& form, int language) {
    EXPECT_EQ(LanguageIdxOf(&form), language);
    // Walks every caption row of the table. The Stop row is skipped because an idle window shows
    // the Start text on BitBtn1, so comparing that row would always fail.
    for (int row = 0; row < kCaptionRowCount; ++row) {
        if (row == kStopTextRow) continue;
        EXPECT_EQ(CaptionOf(form, CaptionRows()[std::size_t(row)].item), CaptionText(language, row))
            << "language " << language << ", row " << row;
    }
    // An idle window keeps BitBtn1 in its OK kind whichever table is in force.
    EXPECT_EQ(KindOf(form.BitBtn1), ButtonKind::OK);
    // Never translated.
    EXPECT_EQ(form.Version1->text(), "Version");
    EXPECT_EQ(form.windowTitle(), "Vistrel_Form");
    EXPECT_EQ(form.RadioButton4->text(), "(251 , 2)");
}

class MainWindowMenusTest : public AppTest {
protected:
    // Truncates the settings file and leaves only a [Language] section in it. It is called before
    // Open so that creation reads that value.
    void StoreLanguage(int stored) const {
        QFile file(SettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[Language]\nlanguage=") + QByteArray::number(stored) + "\n");
    }
};

// ---- Language ---------------------------------------------------------------------------

TEST_F(MainWindowMenusTest, StoredLanguageIsAppliedAtCreation) {
    // Stored 0, 1 and 2 pick their own tables, while 7 and -1 both end at table 2. For example,
    // stored 7 gives LanguageIdxOf 2 and the Start text of table 2.
    const struct {
        int stored;
        int language;
        const char* start;
    } cases[] = {{0, 0, "Start"}, {1, 1, "開始"}, {2, 2, "开始"}, {7, 2, "开始"}, {-1, 2, "开始"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        StoreLanguage(c.stored);
        TVistrel_Form& form = Open();
        ExpectTable(form, c.language);
        EXPECT_EQ(form.BitBtn1->text(), QString::fromUtf8(c.start));
        EXPECT_TRUE(form.BitBtn1->isDefault());
        // Destroys the window so that the next case's Open reads the newly stored file.
        window.reset();
    }
}

TEST_F(MainWindowMenusTest, MenuItemsSwitchTheWholeWindowAndBackAgain) {
    TVistrel_Form& form = Open();
    ExpectTable(form, 0);
    form.ChineseChina1->trigger();
    ExpectTable(form, 2);
    EXPECT_EQ(form.GroupBox5->title(), QString::fromUtf8("参数调整"));
    form.English2->trigger();
    ExpectTable(form, 1);
    EXPECT_EQ(form.Loadfile1->text(), QString::fromUtf8("開啟檔案"));
    // Triggering the item of the language already in force must leave every text unchanged.
    form.English2->trigger();  // the language in force again: the same texts
    ExpectTable(form, 1);
    form.English1->trigger();
    ExpectTable(form, 0);
    EXPECT_EQ(form.GroupBox1->title(), "Contral List");
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(MainWindowMenusTest, ClientAreaKeepsItsSizeInEveryLanguage) {
    TVistrel_Form& form = Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QSize client = form.centralWidget()->size();
    // 1039 x 609 is the client size the window is created with. Each switch below must keep it,
    // whatever length the new captions have.
    EXPECT_EQ(client, QSize(1039, 609));
    for (QAction* item : {form.English2, form.ChineseChina1, form.English1}) {
        item->trigger();
        // Lets any layout work queued by the switch run before the size is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(form.centralWidget()->size(), client) << item->objectName().toStdString();
    }
}

TEST_F(MainWindowMenusTest, StartStopFormsFollowTheTableInForce) {
    TVistrel_Form& form = Open();
    form.ChineseChina1->trigger();
    // Sets the Stop form directly without any camera running. RunStopSequence then returns the
    // button to the Start form, and both take their text from the table in force.
    form.SetStartStopForm(StartStopForm::Stop);
    EXPECT_EQ(form.BitBtn1->text(), QString::fromUtf8("结束"));
    EXPECT_EQ(KindOf(form.BitBtn1), ButtonKind::No);
    EXPECT_FALSE(form.BitBtn1->isDefault());
    form.RunStopSequence();
    EXPECT_EQ(form.BitBtn1->text(), QString::fromUtf8("开始"));
    EXPECT_EQ(KindOf(form.BitBtn1), ButtonKind::OK);
    EXPECT_TRUE(form.BitBtn1->isDefault());
}

TEST_F(MainWindowMenusTest, AfterALoadWithNoCameraTheSwitchShowsTheStopForm) {
    TVistrel_Form& form = Open();
    form.English2->trigger();
    dialogs.openAnswers.push_back(WritePicture("spot.png", SpotPicture()));
    form.Loadfile1->trigger();
    // Timer1 is stopped so that no tick changes the view during the switches. FireMonkeyContainer1
    // stays enabled from the load.
    form.Timer1->stop();
    ASSERT_TRUE(form.FireMonkeyContainer1->isEnabled());
    // Loading with no camera leaves the button alone ...
    EXPECT_EQ(form.BitBtn1->text(), QString::fromUtf8("開始"));
    // ... and a switch then reads the view's enabling: the Stop form of the new table.
    for (QAction* item : {form.ChineseChina1, form.English1}) {
        // Each switch chooses the button form from the view's enabling, not from the camera, so an
        // enabled view gives the No kind.
        item->trigger();
        EXPECT_EQ(KindOf(form.BitBtn1), ButtonKind::No);
    }
    EXPECT_EQ(form.BitBtn1->text(), "Stop");
    EXPECT_EQ(form.GroupBox3->title(), "Video");
    // Back to the Start form, in table 0 this time.
    form.RunStopSequence();
    EXPECT_EQ(form.BitBtn1->text(), "Start");
}

// ---- Help -------------------------------------------------------------------------------

class MainWindowHelpTest : public MainWindowMenusTest {
protected:
    // Creates an empty Help.chm in the test folder, since only its existence matters. EXPECT is
    // used rather than ASSERT because ASSERT cannot be used in a function that returns a value.
    QString PlaceHelpFile() const {
        const QString path = files.filePath(QStringLiteral("Help.chm"));
        QFile help(path);
        EXPECT_TRUE(help.open(QIODevice::WriteOnly));
        return path;
    }
    // Collects in opened each URL the window asks the desktop to open. The Help tests compare that
    // list.
    RecordingDesktop desktop;
};

TEST_F(MainWindowHelpTest, HelpMenuAndAClickOnTheParameterBoxOpenTheHelpFile) {
    const QUrl help = QUrl::fromLocalFile(PlaceHelpFile());
    TVistrel_Form& form = Open();
    // The switch to Chinese shows that the help path is the same file in every language.
    form.ChineseChina1->trigger();  // the same file in every language
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    form.Help1->trigger();
    EXPECT_EQ(desktop.opened, QList<QUrl>({help}));
    // The box's empty space below the presets, then its caption.
    QTest::mouseClick(form.GroupBox5, Qt::LeftButton, {}, QPoint(88, form.GroupBox5->height() - 8));
    // After the menu item and these two clicks, opened holds the same URL three times.
    QTest::mouseClick(form.GroupBox5, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(desktop.opened, QList<QUrl>({help, help, help}));
    // Controls inside the box keep their clicks.
    QTest::mouseClick(form.TrackBar1, Qt::LeftButton, {}, QPoint(75, 12));
    // Clicks on controls inside the box must reach those controls: opened stays at three entries
    // and RadioButton2 becomes checked.
    QTest::mouseClick(form.Label4, Qt::LeftButton);
    QTest::mouseClick(form.RadioButton2, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(desktop.opened.size(), 3);
    EXPECT_TRUE(form.RadioButton2->isChecked());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainWindowHelpTest, MissingHelpFileIsReportedFromBothPlaces) {
    TVistrel_Form& form = Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Help1->trigger();
    QTest::mouseClick(form.GroupBox5, Qt::LeftButton, {}, QPoint(88, form.GroupBox5->height() - 8));
    EXPECT_TRUE(desktop.opened.isEmpty());
    // No Help.chm was placed, so nothing is opened. Each of the two places reports the same
    // message, including its leading space.
    EXPECT_EQ(dialogs.messages, QStringList({" Help.chm not found.", " Help.chm not found."}));
}

// ---- Version ----------------------------------------------------------------------------

TEST_F(MainWindowMenusTest, VersionShowsAModalAboutBoxOverTheWindow) {
    TVistrel_Form& form = Open();
    form.ChineseChina1->trigger();  // the About box has no translations
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    struct Seen {
        QString title;
        bool modal = false;
        QWidget* parent = nullptr;
    };
    QList<Seen> seen;
    // Scans the top-level widgets for a visible TAboutBox, records its title, modality and parent,
    // then closes it.
    auto closeTheBox = [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<TAboutBox*>(top); box && box->isVisible()) {
                seen << Seen{box->windowTitle(), box->isModal(), box->parentWidget()};
                box->close();
            }
    };
    for (int opening = 0; opening < 2; ++opening) {
        // The close is queued before the trigger so that it runs from inside the box's modal loop.
        // Without it, trigger would never return.
        QTimer::singleShot(0, closeTheBox);
        form.Version1->trigger();  // returns once the box is closed
    }
    ASSERT_EQ(seen.size(), 2) << "each Version shows one box";
    for (const Seen& s : seen) {
        EXPECT_EQ(s.title, "About " + form.About().ProgramName);
        EXPECT_TRUE(s.modal);
        EXPECT_EQ(s.parent, &form);
    }
    // After both closes no TAboutBox remains among the top-level widgets, so a closed box must be
    // destroyed, not just hidden.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TAboutBox*>(top)) << "a closed box is destroyed";
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

}  // namespace
}  // namespace vistrel::testing
