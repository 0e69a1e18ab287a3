// The Inspection menu through the real window: results saved by hand and on each turn to
// FAIL, the station's settings kept across a restart.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "AppFixture.h"
#include "DetectorParameters.h"
#include "ErrorReport.h"
#include "InspectionOverlay.h"
#include "InspectionStation.h"
#include "InspectionTableModel.h"
#include "ResultsSchema.h"
#include "ResultsTexts.h"
#include "ResultsWindow.h"
#include "RecordingDesktop.h"
#include "TestDeviceNode.h"

namespace vistrel::testing {
namespace {

class MainWindowStationTest : public AppTest {
protected:
    QString ResultsFolder() const { return files.filePath("results"); }
    // The window, its station reading the test's clock and free space.
    TVistrel_Form& Open() {
        TVistrel_Form& form = AppTest::Open();
        form.Station().SetAutoSaveSources(
            {[this] { return nowMs; }, [this](const QString&) { return freeBytes; }});
        return form;
    }
    TVistrel_Form& OpenWithResultsFolder(bool saveEveryFailure) {
        TVistrel_Form& form = Open();
        StationSettings settings = form.Station().Settings();
        settings.records.folder = ResultsFolder();
        settings.records.saveEveryFailure = saveEveryFailure;
        settings.records.station = "Line 3";
        form.Station().Apply(settings);
        return form;
    }
    // One tick of the frame pump, `afterMs` after the one before.
    void Tick(qint64 afterMs = kTickMs) {
        nowMs += afterMs;
        window->Timer1->stop();
        RunHandler([this] { window->Timer1Timer(window->Timer1); });
    }
    void Show(const QString& path) {
        dialogs.openAnswers.push_back(path);
        window->Loadfile1->trigger();
    }
    QStringList Records() const { return QDir(ResultsFolder()).entryList({"*.json"}, QDir::Files, QDir::Name); }

    // Ticks this far apart let a FAIL hold long enough to count, and each turn come after
    // the shortest time between two automatic saves.
    static constexpr qint64 kTickMs = 3000;
    qint64 nowMs = 0;
    qint64 freeBytes = qint64(1) << 40;
    // The text of the first saved record.
    QByteArray FirstRecordText() const {
        QFile file(QDir(ResultsFolder()).filePath(Records().value(0)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        return file.readAll();
    }
};

TEST_F(MainWindowStationTest, EveryTurnToFailSavesOnceAndOnlyThen) {
    OpenWithResultsFolder(true);
    const QString spotted = WritePicture("spot.png", SpotPicture());
    const QString clean = WritePicture("clean.png", Solid(64, 48, qRgb(128, 128, 128)));
    Show(spotted);
    Tick();  // detection off: no verdict, nothing saved
    EXPECT_TRUE(Records().isEmpty());
    DetectEnabled() = 1;
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_EQ(Records().size(), 1) << "one record while it stays FAIL";
    Show(clean);
    Tick();
    Tick();
    Show(spotted);
    Tick();
    Tick();
    EXPECT_EQ(Records().size(), 2) << "FAIL again after a PASS";
    DetectEnabled() = 0;
    Tick();
    DetectEnabled() = 1;
    Tick();
    Tick();
    EXPECT_EQ(Records().size(), 3) << "switching detection off and on again is a new turn";
    EXPECT_TRUE(dialogs.textProposals.isEmpty()) << "saved without asking for a serial number";
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

TEST_F(MainWindowStationTest, NoAutomaticSaveUnlessAsked) {
    OpenWithResultsFolder(false);
    Show(WritePicture("spot.png", SpotPicture()));
    DetectEnabled() = 1;
    Tick();
    EXPECT_TRUE(Records().isEmpty());
}

TEST_F(MainWindowStationTest, SaveResultAsksForTheSerialNumberAndProposesTheNext) {
    TVistrel_Form& form = OpenWithResultsFolder(false);
    const QString spotted = WritePicture("spot.png", SpotPicture());
    Show(spotted);
    DetectEnabled() = 1;
    Tick();
    dialogs.textAnswers = {QString("LENS-0041"), std::nullopt};
    form.SaveResult1->trigger();
    ASSERT_EQ(Records().size(), 1);
    EXPECT_TRUE(Records()[0].endsWith("_LENS-0041.json"));
    form.SaveResult1->trigger();  // cancelled
    EXPECT_EQ(Records().size(), 1);
    EXPECT_EQ(dialogs.textProposals, QStringList({"", "LENS-0042"}));

    const QByteArray json = FirstRecordText();
    EXPECT_TRUE(json.contains("\"file\": \"" + spotted.toUtf8() + "\"")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"verdict\": \"fail\""));
    EXPECT_TRUE(json.contains("\"station\": \"Line 3\""));
    EXPECT_TRUE(QFile::exists(QDir(ResultsFolder()).filePath("results.csv")));
}

TEST_F(MainWindowStationTest, ASavedRecordIsTheInspectorsReportForTheSamePictureAndSettings) {
    TVistrel_Form& form = OpenWithResultsFolder(false);
    StationSettings settings = form.Station().Settings();
    settings.inspection.zone.mode = ZoneMode::Circle;
    settings.inspection.zone.radius = 0.9;
    settings.inspection.criteria.maxOuter = 3;
    form.Station().Apply(settings);
    const QString sample = QString(VISTREL_SAMPLES_DIR) + "/lens-dust.png";
    Show(sample);
    DetectEnabled() = 1;
    Tick();
    dialogs.textAnswers = {QString("S1")};
    form.SaveResult1->trigger();
    ASSERT_EQ(Records().size(), 1) << dialogs.errors.join('\n').toStdString();
    auto record = nlohmann::ordered_json::parse(FirstRecordText().toStdString());
    EXPECT_EQ(record["format"], 2);
    for (const char* added : {"format", "serial", "operator", "station", "time", "source", "program", "version",
                              "parameters"})
        record.erase(added);

    QProcess inspector;
    inspector.start(VISTREL_INSPECT, {"--blur", QString::number(GaussianBlurIdx()), "--threshold",
                                      QString::number(ThresholdValue()), "--zone", "circle:0.5,0.5,0.9",
                                      "--max-outer", "3", "--report", "-", sample});
    ASSERT_TRUE(inspector.waitForFinished(60000));
    const auto report = nlohmann::ordered_json::parse(inspector.readAllStandardOutput().toStdString());
    EXPECT_EQ(record, report["pictures"][0]);
}

// The Ctrl key in the real window brings the rings and the badge; pressed again, they go.
TEST_F(MainWindowStationTest, RingsAndBadgeFollowTheCtrlKeyInTheWindow) {
    TVistrel_Form& form = Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Show(WritePicture("spot.png", SpotPicture(160, 120)));
    auto shown = [&] { return form.Form2().grab().toImage().convertToFormat(QImage::Format_RGB32); };
    Tick();
    EXPECT_EQ(PixelsOf(shown(), kRingColour.rgb()), 0);
    EXPECT_EQ(PixelsOf(shown(), kFailColour.rgb()), 0);

    KeyDown(form.BitBtn1, Qt::Key_Control, Qt::ControlModifier);
    ASSERT_EQ(DetectEnabled(), 1);
    Tick();
    const QImage on = shown();
    EXPECT_GT(PixelsOf(on, kRingColour.rgb()), 20) << "a ring around the spot";
    EXPECT_GT(PixelsOf(on, kFailColour.rgb()), 200) << "the red badge";

    KeyDown(form.BitBtn1, Qt::Key_Control, Qt::ControlModifier);
    ASSERT_EQ(DetectEnabled(), 0);
    Tick();
    const QImage off = shown();
    EXPECT_EQ(PixelsOf(off, kRingColour.rgb()), 0);
    EXPECT_EQ(PixelsOf(off, kFailColour.rgb()), 0);
}

// F9 saves without Ctrl (every key pressed with Ctrl switches detection instead).
TEST_F(MainWindowStationTest, F9SavesAResultAndLeavesDetectionAlone) {
    TVistrel_Form& form = OpenWithResultsFolder(false);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Show(WritePicture("spot.png", SpotPicture()));
    DetectEnabled() = 1;
    Tick();
    dialogs.textAnswers = {QString("F9-1")};
    QTest::keyClick(&form, Qt::Key_F9);
    EXPECT_EQ(DetectEnabled(), 1);
    ASSERT_EQ(Records().size(), 1) << dialogs.errors.join('\n').toStdString();
    EXPECT_TRUE(Records()[0].endsWith("_F9-1.json"));
}

// With detection off the frame is inspected when it is saved; a camera whose settings
// drifted must make that record invalid as it makes the live verdict.
TEST_F(MainWindowStationTest, ASaveWithDetectionOffCarriesTheInvalidReasonsOfTheLiveVerdict) {
    TVistrel_Form& form = OpenWithResultsFolder(false);
    QImage clean(64, 48, QImage::Format_RGB32);
    clean.fill(qRgb(150, 150, 150));  // passes on its own
    Show(WritePicture("clean.png", clean));
    form.Form2().SetInvalidReasonsSource([] { return std::vector<std::string>{"camera settings changed"}; });
    DetectEnabled() = 0;
    Tick();
    dialogs.textAnswers = {QString("S2")};
    form.SaveResult1->trigger();
    ASSERT_EQ(Records().size(), 1) << dialogs.errors.join('\n').toStdString();
    const auto record = nlohmann::json::parse(FirstRecordText().toStdString());
    EXPECT_EQ(record["verdict"], "invalid");
    EXPECT_EQ(record["reasons"], nlohmann::json::array({"camera settings changed"}));
}

TEST_F(MainWindowStationTest, AFolderThatCannotBeWrittenIsNamedOnceForAutomaticSaves) {
    TVistrel_Form& form = Open();
    WriteText("occupied", "a file where the results folder should be");
    StationSettings settings = form.Station().Settings();
    settings.records.folder = files.filePath("occupied");
    settings.records.saveEveryFailure = true;
    form.Station().Apply(settings);
    const QString spotted = WritePicture("spot.png", SpotPicture());
    const QString clean = WritePicture("clean.png", Solid(64, 48, qRgb(128, 128, 128)));
    DetectEnabled() = 1;
    for (int turn = 0; turn < 3; ++turn) {
        Show(spotted);
        Tick();
        Tick();
        Show(clean);
        Tick();
    }
    EXPECT_EQ(dialogs.errors.size(), 1) << "one message, not one at every turn to FAIL";
}

TEST_F(MainWindowStationTest, AFlickeringVerdictSavesNothingAndAFailThatHoldsSavesOnce) {
    OpenWithResultsFolder(true);
    const QString spotted = WritePicture("spot.png", SpotPicture());
    const QString clean = WritePicture("clean.png", Solid(64, 48, qRgb(128, 128, 128)));
    DetectEnabled() = 1;
    // A noisy camera: FAIL and PASS by turns, ten times a second, for 20 s.
    for (int i = 0; i < 200; ++i) {
        Show(i % 2 ? clean : spotted);
        Tick(100);
    }
    EXPECT_TRUE(Records().isEmpty()) << Records().join(' ').toStdString();
    Show(spotted);
    for (int i = 0; i < 9; ++i) Tick(100);
    EXPECT_TRUE(Records().isEmpty()) << "less than 1 s of FAIL is not yet a turn";
    Tick(100);
    Tick(100);
    EXPECT_EQ(Records().size(), 1) << "a FAIL that held for 1 s";
}

TEST_F(MainWindowStationTest, AtMostOneAutomaticSaveInFiveSeconds) {
    OpenWithResultsFolder(true);
    const QString spotted = WritePicture("spot.png", SpotPicture());
    const QString clean = WritePicture("clean.png", Solid(64, 48, qRgb(128, 128, 128)));
    DetectEnabled() = 1;
    Show(spotted);
    Tick(0);
    Tick(1000);  // t = 1 s: FAIL held for 1 s, saved
    ASSERT_EQ(Records().size(), 1);
    Show(clean);
    Tick(500);
    Show(spotted);
    Tick(500);   // t = 2 s: FAIL again
    Tick(1000);  // t = 3 s: it held, but only 2 s after the last save
    Tick(2000);  // t = 5 s
    EXPECT_EQ(Records().size(), 1);
    Tick(1000);  // t = 6 s: 5 s after the last save, still FAIL: saved now
    EXPECT_EQ(Records().size(), 2);
    Tick(5000);
    EXPECT_EQ(Records().size(), 2) << "once per turn";
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

TEST_F(MainWindowStationTest, ANearlyFullDiskStopsAutomaticSavingWithOneMessage) {
    TVistrel_Form& form = OpenWithResultsFolder(true);
    freeBytes = AutoSavePolicy::kMinFreeBytes - 1;
    const QString spotted = WritePicture("spot.png", SpotPicture());
    const QString clean = WritePicture("clean.png", Solid(64, 48, qRgb(128, 128, 128)));
    DetectEnabled() = 1;
    for (int turn = 0; turn < 3; ++turn) {
        Show(spotted);
        Tick();
        Tick();
        Show(clean);
        Tick();
    }
    EXPECT_TRUE(Records().isEmpty());
    ASSERT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join('\n').toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains(ResultsFolder())) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains("256 MB")) << dialogs.errors[0].toStdString();
    // Saving by hand still works.
    Show(spotted);
    dialogs.textAnswers = {QString("BY-HAND")};
    form.SaveResult1->trigger();
    EXPECT_EQ(Records().size(), 1);
    // Confirmed settings with room again start it again.
    freeBytes = AutoSavePolicy::kMinFreeBytes;
    form.Station().Apply(form.Station().Settings());
    Show(clean);
    Tick();
    Show(spotted);
    Tick();
    Tick();
    EXPECT_EQ(Records().size(), 2);
    EXPECT_EQ(dialogs.errors.size(), 1);
}

// A results.csv put in place of the file (a link to a device, say) is refused with a
// message; the device stays a device and nothing is saved.
TEST_F(MainWindowStationTest, SaveResultNeverWritesThroughALinkToADevice) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    TVistrel_Form& form = OpenWithResultsFolder(false);
    ASSERT_TRUE(QDir().mkpath(ResultsFolder()));
    const QString node = files.filePath("null");
    ASSERT_TRUE(MakeTestDeviceNode(node));
    ASSERT_TRUE(QFile::link(node, QDir(ResultsFolder()).filePath("results.csv")));
    Show(WritePicture("spot.png", SpotPicture()));
    dialogs.textAnswers = {QString("L1")};
    form.SaveResult1->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("results.csv")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains("device")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(IsTestDeviceNode(node));
    EXPECT_TRUE(Records().isEmpty());
    EXPECT_TRUE(QDir(ResultsFolder()).entryList({"*.png"}).isEmpty());
}

TEST_F(MainWindowStationTest, AFolderThatCannotBeWrittenIsNamedInTheMessage) {
    TVistrel_Form& form = Open();
    WriteText("occupied", "a file where the results folder should be");
    StationSettings settings = form.Station().Settings();
    settings.records.folder = files.filePath("occupied");
    form.Station().Apply(settings);
    Show(WritePicture("spot.png", SpotPicture()));
    dialogs.textAnswers = {QString("A1")};
    form.SaveResult1->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(files.filePath("occupied"))) << dialogs.errors[0].toStdString();
}

TEST_F(MainWindowStationTest, OpenResultsFolderHandsItToTheDesktop) {
    RecordingDesktop desktop;
    TVistrel_Form& form = OpenWithResultsFolder(false);
    form.OpenResults1->trigger();
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(ResultsFolder()));
    EXPECT_TRUE(QDir(ResultsFolder()).exists());
}

TEST_F(MainWindowStationTest, SettingsSurviveARestartAndTheDetectorUsesThem) {
    {
        TVistrel_Form& form = Open();
        StationSettings settings = form.Station().Settings();
        settings.inspection.zone.mode = ZoneMode::Circle;
        settings.inspection.zone.radius = 0.5;
        settings.inspection.criteria.maxOuter = 2;
        settings.records.operatorName = "Ann";
        form.Station().Apply(settings);
        EXPECT_EQ(form.Form2().InspectionSettingsInForce().zone.mode, ZoneMode::Circle);
        form.close();
        window.reset();
    }
    TVistrel_Form& form = Open();
    EXPECT_EQ(form.Station().Settings().inspection.zone.mode, ZoneMode::Circle);
    EXPECT_DOUBLE_EQ(form.Station().Settings().inspection.zone.radius, 0.5);
    EXPECT_EQ(form.Station().Settings().inspection.criteria.maxOuter, 2);
    EXPECT_EQ(form.Station().Settings().records.operatorName, "Ann");
    EXPECT_DOUBLE_EQ(form.Form2().InspectionSettingsInForce().zone.radius, 0.5);
}

// ---- the results window ------------------------------------------------------------

TEST_F(MainWindowStationTest, ResultsOpensTheStationsDatabaseOnceAndSpeaksTheWindowsLanguage) {
    TVistrel_Form& form = OpenWithResultsFolder(false);
    // No database yet: one message naming where it was looked for, no window.
    form.OpenResultsWindow1->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("results.sqlite")) << dialogs.errors[0].toStdString();
    EXPECT_EQ(form.findChild<ResultsWindow*>(), nullptr);

    ASSERT_TRUE(QDir().mkpath(ResultsFolder()));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "station-results");
        db.setDatabaseName(QDir(ResultsFolder()).filePath("results.sqlite"));
        ASSERT_TRUE(db.open());
        ASSERT_EQ(EnsureResultsSchema(db), "");
        ASSERT_TRUE(QSqlQuery(db).exec(
            "INSERT INTO inspections VALUES ('a', '2026-12-14T09:30:00+01:00', 1797237000000, 'Line 3', 'op', 'L-1',"
            " 'f.png', 'fail', 0, 0, 1.5, 640, 480, NULL, NULL, NULL, '1', '{}', '', '')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("station-results");
    form.OpenResultsWindow1->trigger();
    form.OpenResultsWindow1->trigger();  // raises the one open
    const QList<ResultsWindow*> windows = form.findChildren<ResultsWindow*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->Table().TotalRows(), 1);
    EXPECT_EQ(windows[0]->windowTitle(), "Results");
    form.English2->trigger();
    EXPECT_EQ(windows[0]->windowTitle(), ResultsTextOf(ResultsText::WindowTitle, kLanguageChineseTaiwan));
    EXPECT_EQ(form.OpenResultsWindow1->text(), QString::fromUtf8("檢測結果..."));
    windows[0]->close();
    form.English1->trigger();
}

}  // namespace
}  // namespace vistrel::testing
