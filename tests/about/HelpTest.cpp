// Opening the help file and the click on a group box's own area.
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include "Help.h"
#include "RecordingDesktop.h"
#include "RecordingDialogs.h"

namespace vistrel {
namespace {

// The text the recording dialogs should hold whenever no usable help file is found, leading space
// included. HelpNotShownMessage also returns it for DocumentFailure::FileMissing, so a file that
// is missing before the open and one that vanishes during it read the same.
const QString kNotFound = QStringLiteral(" Help.chm not found.");

// No X display is involved in these tests.
HelpOptions InFolder(const QString& folder) { return HelpOptions{folder, std::nullopt, {}}; }

// An empty Help.chm in a fresh temporary folder is enough here. The recording desktop accepts by
// default (handlerStarts is true), so the file's URL is recorded once and no dialog text appears.
TEST(OpenHelp, HandsTheHelpFileToTheDesktop) {
    QTemporaryDir dir;
    QFile help(dir.filePath(QStringLiteral("Help.chm")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    testing::RecordingDialogs dialogs;
    // RecordingDesktop registers itself through SetAppDesktop when constructed and unregisters
    // when destroyed, so it must exist before OpenHelp runs and stay alive until the checks end.
    testing::RecordingDesktop desktop;

    OpenHelp(InFolder(dir.path()));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("Help.chm")))});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The three steps share one dialogs recorder, so messages pile up: one kNotFound after the empty
// folder, a second after the folder named Help.chm, and a third, different message when the viewer
// fails. That is why the size 3 check below holds.
TEST(OpenHelp, ReportsAMissingFileOrViewer) {
    QTemporaryDir dir;
    testing::RecordingDialogs dialogs;
    testing::RecordingDesktop desktop;

    OpenHelp(InFolder(dir.path()));  // no file
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_EQ(dialogs.messages, QStringList{kNotFound});

    // A directory that carries the help file's name must count as missing: the desktop is not
    // asked to open it, and a second kNotFound is recorded.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Help.chm")));  // a folder of that name
    OpenHelp(InFolder(dir.path()));
    EXPECT_TRUE(desktop.opened.isEmpty());

    // The directory is removed first, because QFile cannot create a regular file where a directory
    // of that name exists.
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("Help.chm")));
    QFile help(dir.filePath(QStringLiteral("Help.chm")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    // With handlerStarts false, OpenUrl still records the URL but returns false. So opened gains
    // exactly one entry, and the failure is reported as "cannot be shown" rather than "not found".
    desktop.handlerStarts = false;  // no viewer for the file
    OpenHelp(InFolder(dir.path()));
    EXPECT_EQ(desktop.opened.size(), 1);
    ASSERT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(dialogs.messages.mid(0, 2), (QStringList{kNotFound, kNotFound}));
    // The reason after the prefix is not fixed by this test, so only the prefix is checked. The
    // full text is printed when the check fails.
    EXPECT_TRUE(dialogs.messages[2].startsWith(" Help.chm cannot be shown: ")) << dialogs.messages[2].toStdString();
}

// ASSERT_TRUE inside a void helper only returns from the helper on failure. The QFile is closed by
// its destructor at the end of the scope, so the contents are on disk before the caller goes on.
void WriteFile(const QString& path, const QByteArray& contents = {}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// The first HelpOptions member is the folder beside the program and the third is the installed
// data folder. With the file only in data, data is opened. Once beside also has one, the second
// open (opened.value(1)) takes beside, which has priority.
TEST(OpenHelp, BesideTheProgramElseInTheInstalledDataFolder) {
    QTemporaryDir beside, data;
    testing::RecordingDialogs dialogs;
    testing::RecordingDesktop desktop;
    const HelpOptions options{beside.path(), std::nullopt, data.path()};

    WriteFile(data.filePath("Help.chm"));
    OpenHelp(options);
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(data.filePath("Help.chm"))});

    WriteFile(beside.filePath("Help.chm"));
    OpenHelp(options);
    EXPECT_EQ(desktop.opened.value(1), QUrl::fromLocalFile(beside.filePath("Help.chm")));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The last bin folder is replaced by share/ plus the program's folder name. For example,
// /opt/lens/bin becomes /opt/lens/share/ followed by that name.
TEST(OpenHelp, TheInstalledDataFolderIsShareVistrelBesideBin) {
    EXPECT_EQ(InstalledDataFolder("/usr/bin"), "/usr/share/vistrel");
    EXPECT_EQ(InstalledDataFolder("/opt/lens/bin"), "/opt/lens/share/vistrel");
}

TEST(OpenHelp, SaysWhyTheHelpCannotBeShownAndWhatToInstall) {
    struct Case {
        DocumentFailure failure;
        const char* says;
    };
    const Case cases[] = {
        {DocumentFailure::NoLauncher, "no program to open documents is installed (D). Install the package xdg-utils."},
        {DocumentFailure::NoViewer, "no viewer for CHM help files is installed (D). Install one, for example the package xchm."},
        {DocumentFailure::ViewerFailed, "could not show it (D). Install another one, for example the package xchm."},
        {DocumentFailure::LauncherFailed, "the document launcher failed (D)."},
    };
    // For each failure kind, the message keeps the common prefix and carries the detail ("D") in
    // parentheses inside its reason. Only the reason text is matched with contains, so wording
    // around it may change.
    for (const Case& c : cases) {
        const QString message = HelpNotShownMessage({c.failure, QStringLiteral("D")});
        EXPECT_TRUE(message.startsWith(" Help.chm cannot be shown: ")) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
    }
    // The file went away before the viewer could open it.
    EXPECT_EQ(HelpNotShownMessage({DocumentFailure::FileMissing, QStringLiteral("D")}), kNotFound);
}

TEST(OpenHelp, TheBuiltHelpFileLiesBesideTheProgram) {
    // VISTREL_APP_FOLDER is a compile-time string naming the built program's folder. The help file
    // only exists there when the build could compile it, hence the skip.
    const QString help = QStringLiteral(VISTREL_APP_FOLDER "/Help.chm");
    if (!QFile::exists(help)) GTEST_SKIP() << "built without chmcmd";
    QFile file(help);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), QByteArray("ITSF"));  // the signature of a compiled HTML help file
}

// CallOnOwnAreaClick must count only left-button clicks whose press and release both land on the
// box itself. Clicks on child widgets, right clicks and drags that start on a child are ignored.
TEST(CallOnOwnAreaClick, CountsClicksOnTheBoxButNotOnItsControls) {
    QGroupBox box(QStringLiteral("Parameter Adjustment "));
    box.resize(177, 378);
    auto* label = new QLabel(QStringLiteral("Degree of Blur"), &box);
    label->setGeometry(16, 24, 100, 14);
    auto* slider = new QSlider(Qt::Horizontal, &box);
    slider->setGeometry(11, 40, 150, 25);
    int clicks = 0;
    CallOnOwnAreaClick(&box, [&] { ++clicks; });
    box.show();
    // Mouse events from QTest only reach the box once it is shown and exposed, even on the
    // offscreen platform that QtTestMain selects.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

    // (80, 200) is below the slider, which ends at y = 40 + 25 = 65, so no child widget covers
    // that point.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(80, 200));  // empty space
    EXPECT_EQ(clicks, 1);
    // y = 5 lies above the label, which starts at y = 24, in the caption strip that still belongs
    // to the box.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(80, 5));  // the caption
    EXPECT_EQ(clicks, 2);
    // These clicks are delivered straight to the child widgets, so the box's counter must stay at
    // 2.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 2);
    QTest::mouseClick(&box, Qt::RightButton, {}, QPoint(80, 200));
    EXPECT_EQ(clicks, 2);
    // Pressed on a control, released on the box: not a click on the box.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(80, 200));
    EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace vistrel
