// The About box: texts, layout, the About state it fills, and the icon.
#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "QStringPrinter.h"

#include "AboutBox.h"
#include "AboutState.h"
#include "LoopbackHttpServer.h"
#include "MainIcon.h"
#include "RecordingDialogs.h"

namespace vistrel {
namespace {

// A copy of the version fixture under a chosen name, modified on a chosen day.
QString PlaceExecutable(const QTemporaryDir& dir, const QString& name, const char* fixture = VISTREL_NOTE_FIXTURE,
                        QDate modified = QDate(2021, 11, 30)) {
    // The copy's modification time is what the box shows as the release day. The file is opened
    // first because setFileTime acts on an open file.
    const QString path = dir.filePath(name);
    EXPECT_TRUE(QFile::copy(QString::fromLocal8Bit(fixture), path));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_TRUE(file.setFileTime(QDateTime(modified, QTime(12, 0)), QFileDevice::FileModificationTime));
    return path;
}

// Nothing listens at the update address, so activation finds no update.
AboutBoxOptions OptionsFor(const QString& executable) {
    AboutBoxOptions options;
    options.executablePath = executable;
    // The update folder lies under an address nothing answers on, so no download reply can reach
    // the box.
    options.updateServerBaseUrl = testing::UnreachableBaseUrl() + QStringLiteral("NAS_file_Share/");
    return options;
}

class LocaleGuard {
public:
    // saved_ is constructed before this body runs, so it holds the earlier default, which the
    // destructor puts back.
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// The cases trace one rule: a name without a dot stays whole, and otherwise the last four
// characters go. So "Q.exe" (5 characters) leaves "Q" and "a.bc" (4 characters) leaves nothing.
TEST(ProgramNameOf, KeepsExtensionlessNamesAndDropsFourCharactersOtherwise) {
    const struct {
        const char* fileName;
        const char* programName;
    } cases[] = {
        {"Vistrel", "Vistrel"},         // Linux executable: taken whole
        {"Vistrel.exe", "Vistrel"},
        {"Q.exe", "Q"},
        {"lens.html", "lens."},         // four-letter extension: the dot stays
        {"lens.sh", "len"},             // two-letter extension: one more letter goes
        {"a.bc", ""},                   // four characters or fewer: empty
        {"Q", "Q"},                     // short, but without a dot: whole
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramNameOf(QString::fromUtf8(c.fileName)), QString::fromUtf8(c.programName)) << c.fileName;
}

// Only the separator follows the locale; the year, month, day order is the same in every case.
TEST(VersionLine, UsesTheLocalesDateSeparator) {
    const QDate day(2021, 11, 30);
    const struct {
        const char* locale;
        const char* line;
    } cases[] = {
        {"en_US", "Ver: 20.21.11.30, Released on 2021/11/30"},
        {"sv_SE", "Ver: 20.21.11.30, Released on 2021-11-30"},
        {"nl_NL", "Ver: 20.21.11.30, Released on 2021-11-30"},
        {"de_DE", "Ver: 20.21.11.30, Released on 2021.11.30"},
        {"hu_HU", "Ver: 20.21.11.30, Released on 2021.11.30"},  // "yyyy. MM. dd.": the mark, not the blank
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionLine(QStringLiteral("20.21.11.30"), day, QLocale(QString::fromLatin1(c.locale))),
                  QString::fromUtf8(c.line))
            << c.locale;
    // A year below 1000 is padded to four digits, and an unknown version string is shown as given.
    EXPECT_EQ(VersionLine(QStringLiteral("?.?.?.?"), QDate(987, 1, 2), QLocale(QStringLiteral("en_US"))),
              QStringLiteral("Ver: ?.?.?.?, Released on 0987/01/02"));
}

TEST(AboutBox, ShowsNameVersionAndDateOfTheExecutable) {
    QTemporaryDir dir;
    const QString exe = PlaceExecutable(dir, QStringLiteral("Vistrel"));
    // The Swedish locale gives the dashed date that the expected UpdateDate text shows.
    const LocaleGuard dashes(QLocale(QStringLiteral("sv_SE")));
    const AboutBoxOptions options = OptionsFor(exe);
    AboutState state;
    TAboutBox box(state, nullptr, options);

    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Vistrel"));
    auto* label1 = box.findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_TRUE(label1);
    EXPECT_EQ(label1->text(), QStringLiteral("Vistrel"));
    // The program name's tooltip carries the full executable path.
    EXPECT_EQ(label1->toolTip(), exe);
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("UpdateDate"))->text(),
              QStringLiteral("Ver: 3.0.65535.7, Released on 2021-11-30"));
    EXPECT_EQ(box.findChild<QToolButton*>(QStringLiteral("SpeedButton_download"))->text(),
              QStringLiteral("Check for Update"));
    EXPECT_EQ(box.findChild<QToolButton*>(QStringLiteral("SpeedButton_web"))->text(),
              QStringLiteral("More Online information "));
    EXPECT_FALSE(box.findChild<QLabel*>(QStringLiteral("Copyright"))->text().isEmpty());

    // The box fills the AboutState while it is built. ServerFolderUrl is the base URL, then the
    // program name, then a slash.
    EXPECT_EQ(state.ProgramName, QStringLiteral("Vistrel"));
    EXPECT_EQ(state.CurrentVersion, QStringLiteral("3.0.65535.7"));
    EXPECT_EQ(state.UpdateFileName, QStringLiteral("Vistrel"));
    EXPECT_EQ(state.ServerFolderUrl, options.updateServerBaseUrl + QStringLiteral("Vistrel/"));
}

TEST(AboutBox, ExecutableWithoutRecordShowsQuestionMarks) {
    QTemporaryDir dir;
    // The plain fixture has no version record, so the version shows question marks while the date
    // still comes from the file's time.
    const QString exe = PlaceExecutable(dir, QStringLiteral("Q.exe"), VISTREL_PLAIN_FIXTURE, QDate(2022, 1, 5));
    const LocaleGuard slashes(QLocale(QStringLiteral("en_US")));
    AboutState state;
    TAboutBox box(state, nullptr, OptionsFor(exe));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About Q"));
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("UpdateDate"))->text(),
              QStringLiteral("Ver: ?.?.?.?, Released on 2022/01/05"));
    EXPECT_EQ(state.CurrentVersion, QStringLiteral("?.?.?.?"));
    // UpdateFileName keeps the ".exe" that the program name drops.
    EXPECT_EQ(state.UpdateFileName, QStringLiteral("Q.exe"));
}

TEST(AboutBox, ShortNameGivesEmptyProgramNameAndBareServerFolder) {
    QTemporaryDir dir;
    const QString exe = PlaceExecutable(dir, QStringLiteral("a.bc"));
    const AboutBoxOptions options = OptionsFor(exe);
    AboutState state;
    TAboutBox box(state, nullptr, options);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About "));
    // "a.bc" gives an empty program name, so the folder is the base URL followed by a lone slash.
    EXPECT_EQ(state.ServerFolderUrl, options.updateServerBaseUrl + QStringLiteral("/"));
}

TEST(AboutBox, HasTheFixedDialogLayout) {
    QTemporaryDir dir;
    AboutState state;
    TAboutBox box(state, nullptr, OptionsFor(PlaceExecutable(dir, QStringLiteral("Vistrel"))));
    EXPECT_EQ(box.size(), QSize(666, 165));
    // Equal minimum and maximum sizes make the box fixed in size.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(box.windowFlags() & Qt::WindowMaximizeButtonHint);

    const struct {
        const char* name;
        QRect geometry;
    } items[] = {
        {"Image1", QRect(8, 8, 128, 128)},  // sized to its 128 x 128 picture
        {"Label1", QRect(178, 8, 405, 32)},
        {"UpdateDate", QRect(142, 57, 473, 23)},
        {"SpeedButton_web", QRect(225, 98, 321, 22)},
        {"SpeedButton_download", QRect(8, 136, 211, 27)},
        {"Copyright", QRect(225, 144, 276, 13)},
    };
    // Every named child must exist and sit at its exact rectangle.
    for (const auto& item : items) {
        auto* widget = box.findChild<QWidget*>(QString::fromLatin1(item.name));
        ASSERT_TRUE(widget) << item.name;
        EXPECT_EQ(widget->geometry(), item.geometry) << item.name;
    }
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("Label1"))->font().pixelSize(), 27);
    EXPECT_TRUE(box.findChild<QLabel*>(QStringLiteral("Label1"))->font().bold());
    EXPECT_EQ(box.findChild<QLabel*>(QStringLiteral("UpdateDate"))->font().pixelSize(), 16);
    // The box itself uses an 11 px font, while its two labels carry their own larger sizes.
    EXPECT_EQ(box.font().pixelSize(), 11);
    for (const char* button : {"SpeedButton_web", "SpeedButton_download"})
        EXPECT_EQ(box.findChild<QWidget*>(QString::fromLatin1(button))->focusPolicy(), Qt::NoFocus) << button;
}

TEST(MainIcon, IsA128PixelPictureWithAlpha) {
    const QImage icon = MainIconPixmap().toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.size(), QSize(128, 128));
    EXPECT_TRUE(icon.hasAlphaChannel());
    // The corner pixel must be fully transparent.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);  // round lens on a clear background
    EXPECT_FALSE(MainIcon().isNull());
}

TEST(ShowAboutBox, ShowsAModalBoxAndDestroysItOnClose) {
    QTemporaryDir dir;
    const QString exe = PlaceExecutable(dir, QStringLiteral("Vistrel"));
    testing::RecordingDialogs dialogs;
    QString seenTitle;
    bool wasModal = false;
    // The zero-delay timer fires once ShowAboutBox's modal run processes events. It records the
    // visible box's title and modality, then closes it, which lets ShowAboutBox return.
    QTimer::singleShot(0, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<TAboutBox*>(window); box && box->isVisible()) {
                seenTitle = box->windowTitle();
                wasModal = box->isModal();
                box->close();
            }
        }
    });
    AboutState state;
    ShowAboutBox(state, nullptr, OptionsFor(exe));
    EXPECT_EQ(seenTitle, QStringLiteral("About Vistrel"));
    EXPECT_TRUE(wasModal);
    // After the call no TAboutBox remains among the top-level widgets, so closing destroyed the
    // box rather than only hiding it.
    for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<TAboutBox*>(window));
}

TEST(CreateStartupAboutBox, FillsTheAboutStateWithoutShowing) {
    AboutState state;  // empty until the box fills it
    QWidget owner;
    // The box gets the owner as its parent and fills the state while staying hidden.
    TAboutBox* box = CreateStartupAboutBox(state, &owner);
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->parent(), &owner);
    // The test program itself is the running executable here.
    EXPECT_EQ(state.ProgramName, QCoreApplication::applicationFilePath().section(u'/', -1));
    // The test program carries no version record, so the version falls back to question marks.
    EXPECT_EQ(state.CurrentVersion, QStringLiteral("?.?.?.?"));
}

}  // namespace
}  // namespace vistrel
