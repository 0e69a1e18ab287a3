// The Inspection menu through the real window: results saved by hand and on each turn to
// FAIL, the station's settings kept across a restart.
#include <QAction>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QFile>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QSlider>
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

// Fixture over AppTest that drives the main window through its menu actions and its timer handler.
// The station's clock and free-space readings come from the fields nowMs and freeBytes, so a test
// sets time and disk room by assigning to them.
class MainWindowStationTest : public AppTest {
protected:
    // The folder lies in the test's scratch directory `files`; nothing here creates it, and tests
    // that need it before a save call mkpath themselves.
    QString ResultsFolder() const { return files.filePath("results"); }
    // The window, its station reading the test's clock and free space.
    TVistrel_Form& Open() {
        TVistrel_Form& form = AppTest::Open();
        // The lambdas capture this, so a later change to nowMs or freeBytes is seen at the next
        // read. They are set right after opening, before any Tick, so every automatic-save
        // decision reads the fixture's values.
        form.Station().SetAutoSaveSources(
            {[this] { return nowMs; }, [this](const QString&) { return freeBytes; }});
        return form;
    }
    TVistrel_Form& OpenWithResultsFolder(bool saveEveryFailure) {
        TVistrel_Form& form = Open();
        // A copy of the settings in force: only the records fields change here, so inspection and
        // view settings keep what they had, and nothing takes effect until Apply.
        StationSettings settings = form.Station().Settings();
        settings.records.folder = ResultsFolder();
        settings.records.saveEveryFailure = saveEveryFailure;
        settings.records.station = "Line 3";
        form.Station().Apply(settings);
        return form;
    }
    // One tick of the frame pump, `afterMs` after the one before.
    void Tick(qint64 afterMs = kTickMs) {
        // The fake clock advances before the handler runs, so the handler sees the new time.
        nowMs += afterMs;
        // With the real timer stopped, Timer1 cannot fire on its own, so frames are pumped only by
        // these calls and tick counts stay exact.
        window->Timer1->stop();
        // Calls the timer handler directly, as the timer would, with Timer1 as its sender.
        RunHandler([this] { window->Timer1Timer(window->Timer1); });
    }
    void Show(const QString& path) {
        // Queues the path as the answer to the next open dialog; Loadfile1 then loads it, so the
        // following ticks inspect this picture.
        dialogs.openAnswers.push_back(path);
        window->Loadfile1->trigger();
    }
    // Records are the *.json files in the results folder, sorted by name. A folder that does not
    // exist gives an empty list, which the tests read as nothing saved.
    QStringList Records() const { return QDir(ResultsFolder()).entryList({"*.json"}, QDir::Files, QDir::Name); }

    // Ticks this far apart let a FAIL hold long enough to count, and each turn come after
    // the shortest time between two automatic saves.
    static constexpr qint64 kTickMs = 3000;
    // Milliseconds on the station's clock; only Tick moves it.
    qint64 nowMs = 0;
    // Free bytes reported for any path, 1 << 40 by default; the full-disk test lowers it below
    // AutoSavePolicy::kMinFreeBytes.
    qint64 freeBytes = qint64(1) << 40;
    // The text of the first saved record.
    QByteArray FirstRecordText() const {
        // value(0) gives an empty name when nothing was saved, so a missing record shows up in the
        // EXPECT below rather than as indexing past the end of the list.
        QFile file(QDir(ResultsFolder()).filePath(Records().value(0)));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        return file.readAll();
    }
};

// Automatic saves happen once per turn to FAIL. A FAIL that lasts over many ticks saves once, and
// a PASS in between, or detection switched off and on, starts a new turn.
TEST_F(MainWindowStationTest, EveryTurnToFailSavesOnceAndOnlyThen) {
    OpenWithResultsFolder(true);
    const QString spotted = WritePicture("spot.png", SpotPicture());
    const QString clean = WritePicture("clean.png", Solid(64, 48, qRgb(128, 128, 128)));
    Show(spotted);
    Tick();  // detection off: no verdict, nothing saved
    EXPECT_TRUE(Records().isEmpty());
    // Switches detection on directly, as the Ctrl key does in the window.
    DetectEnabled() = 1;
    // The first of these ticks sees FAIL begin. The next, 3 s later, finds it held past 1 s and
    // saves. The last two stay in the same turn.
    for (int i = 0; i < 4; ++i) Tick();
    EXPECT_EQ(Records().size(), 1) << "one record while it stays FAIL";
    // Two ticks on the clean picture give a PASS that ends the turn. Then two on the spotted one,
    // FAIL seen and then held, save the second record.
    Show(clean);
    Tick();
    Tick();
    Show(spotted);
    Tick();
    Tick();
    EXPECT_EQ(Records().size(), 2) << "FAIL again after a PASS";
    // A tick with detection off gives no verdict, which also ends the turn.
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
    // Automatic saving is off, so the FAIL from this picture must leave the folder empty.
    OpenWithResultsFolder(false);
    Show(WritePicture("spot.png", SpotPicture()));
    DetectEnabled() = 1;
    Tick();
    EXPECT_TRUE(Records().isEmpty());
}

// A manual save asks for a serial number through the text dialog, names the record after it and
// proposes the next serial at the following prompt. It also writes the record and results.csv.
TEST_F(MainWindowStationTest, SaveResultAsksForTheSerialNumberAndProposesTheNext) {
    TVistrel_Form& form = OpenWithResultsFolder(false);
    const QString spotted = WritePicture("spot.png", SpotPicture());
    Show(spotted);
    DetectEnabled() = 1;
    Tick();
    // Answers for two prompts, in order: LENS-0041 for the first save, then nullopt, which cancels
    // the second.
    dialogs.textAnswers = {QString("LENS-0041"), std::nullopt};
    form.SaveResult1->trigger();
    ASSERT_EQ(Records().size(), 1);
    // Record names end in _<serial>.json; the test does not pin the part before it.
    EXPECT_TRUE(Records()[0].endsWith("_LENS-0041.json"));
    form.SaveResult1->trigger();  // cancelled
    EXPECT_EQ(Records().size(), 1);
    // The prompts as they were proposed: empty at the first, LENS-0042 at the second, the last
    // serial's trailing number plus one with its zeros kept, offered even though that prompt was
    // then cancelled.
    EXPECT_EQ(dialogs.textProposals, QStringList({"", "LENS-0042"}));

    const QByteArray json = FirstRecordText();
    // The record is JSON written with ": " after keys and names the picture by the exact path it
    // was loaded from.
    EXPECT_TRUE(json.contains("\"file\": \"" + spotted.toUtf8() + "\"")) << json.toStdString();
    EXPECT_TRUE(json.contains("\"verdict\": \"fail\""));
    EXPECT_TRUE(json.contains("\"station\": \"Line 3\""));
    EXPECT_TRUE(QFile::exists(QDir(ResultsFolder()).filePath("results.csv")));
}

// A saved record equals the picture entry in the command-line inspector's report for the same
// picture and settings, once the fields only the station adds are removed.
TEST_F(MainWindowStationTest, ASavedRecordIsTheInspectorsReportForTheSamePictureAndSettings) {
    TVistrel_Form& form = OpenWithResultsFolder(false);
    StationSettings settings = form.Station().Settings();
    // A circular zone of radius 0.9 and at most 3 outer blemishes; the inspector below gets the
    // same through its own options.
    settings.inspection.zone.mode = ZoneMode::Circle;
    settings.inspection.zone.radius = 0.9;
    settings.inspection.criteria.maxOuter = 3;
    form.Station().Apply(settings);
    // A fixed sample file rather than a generated picture, so the station and the inspector read
    // the same bytes.
    const QString sample = QString(VISTREL_SAMPLES_DIR) + "/lens-dust.png";
    Show(sample);
    DetectEnabled() = 1;
    Tick();
    dialogs.textAnswers = {QString("S1")};
    form.SaveResult1->trigger();
    ASSERT_EQ(Records().size(), 1) << dialogs.errors.join('\n').toStdString();
    auto record = nlohmann::ordered_json::parse(FirstRecordText().toStdString());
    // The record must say format 2; the field is then removed with the other station-only fields.
    EXPECT_EQ(record["format"], 2);
    // These fields come from the station and have no counterpart in a picture entry of the report.
    // With ordered_json, object equality also compares key order, so the comparison below checks
    // field order too.
    for (const char* added : {"format", "serial", "operator", "station", "time", "source", "program", "version",
                              "parameters"})
        record.erase(added);

    QProcess inspector;
    // Blur and threshold are read from the sliders' current pair, so the inspector runs with what
    // the live detector used. "--report -" sends the report to standard output.
    inspector.start(VISTREL_INSPECT, {"--blur", QString::number(GaussianBlurIdx()), "--threshold",
                                      QString::number(ThresholdValue()), "--zone", "circle:0.5,0.5,0.9",
                                      "--max-outer", "3", "--report", "-", sample});
    // Waits up to 60 s, so a hung inspector fails the test instead of blocking it.
    ASSERT_TRUE(inspector.waitForFinished(60000));
    const auto report = nlohmann::ordered_json::parse(inspector.readAllStandardOutput().toStdString());
    // With one input picture, its entry is at index 0 of "pictures".
    EXPECT_EQ(record, report["pictures"][0]);
}

// The Ctrl key in the real window brings the rings and the badge; pressed again, they go.
TEST_F(MainWindowStationTest, RingsAndBadgeFollowTheCtrlKeyInTheWindow) {
    TVistrel_Form& form = Open();
    // The form is shown and exposed so that grab() returns pixels as actually painted.
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    Show(WritePicture("spot.png", SpotPicture(160, 120)));
    // Grabs the view widget Form2 as drawn, in RGB32, so colours compare as plain qRgb values
    // against kRingColour and kFailColour.
    auto shown = [&] { return form.Form2().grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // Detection starts off, so neither the ring colour nor the badge colour appears.
    Tick();
    EXPECT_EQ(PixelsOf(shown(), kRingColour.rgb()), 0);
    EXPECT_EQ(PixelsOf(shown(), kFailColour.rgb()), 0);

    // Ctrl on BitBtn1 toggles detection on. The ASSERT checks the toggle before any pixels are
    // counted.
    KeyDown(form.BitBtn1, Qt::Key_Control, Qt::ControlModifier);
    ASSERT_EQ(DetectEnabled(), 1);
    Tick();
    const QImage on = shown();
    // Lower bounds only: the ring needs more than 20 pixels and the badge, a larger area, more
    // than 200.
    EXPECT_GT(PixelsOf(on, kRingColour.rgb()), 20) << "a ring around the spot";
    EXPECT_GT(PixelsOf(on, kFailColour.rgb()), 200) << "the red badge";

    // A second Ctrl press toggles detection back off, and the next tick removes both marks.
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
    // F9 goes to the active window, so the test waits until the form is active before sending the
    // key.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Show(WritePicture("spot.png", SpotPicture()));
    DetectEnabled() = 1;
    Tick();
    dialogs.textAnswers = {QString("F9-1")};
    // F9 with no modifier triggers the save; detection must still be 1 afterwards.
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
    // Reports a drifted camera on every call. The save with detection off runs the inspection then
    // and must attach these reasons.
    form.Form2().SetInvalidReasonsSource([] { return std::vector<std::string>{"camera settings changed"}; });
    DetectEnabled() = 0;
    Tick();
    dialogs.textAnswers = {QString("S2")};
    form.SaveResult1->trigger();
    ASSERT_EQ(Records().size(), 1) << dialogs.errors.join('\n').toStdString();
    const auto record = nlohmann::json::parse(FirstRecordText().toStdString());
    // The reasons make the verdict invalid even though the picture on its own passes.
    EXPECT_EQ(record["verdict"], "invalid");
    EXPECT_EQ(record["reasons"], nlohmann::json::array({"camera settings changed"}));
}

// Counted blemishes only: a record saved with detection off carries the marks as the
// view would show them, the counted spot's and no others.
TEST_F(MainWindowStationTest, ASavedPictureCarriesTheMarksAsShown) {
    TVistrel_Form& form = OpenWithResultsFolder(false);
    StationSettings settings = form.Station().Settings();
    // Only counted blemishes are painted onto the saved picture.
    settings.view.paint = MarkPainting::Counted;
    form.Station().Apply(settings);
    const QImage picture = NoisyPictureWithSpot(320, 240, 40);
    Show(WritePicture("noisy.png", picture));
    DetectEnabled() = 0;
    Tick();
    dialogs.textAnswers = {QString("N1")};
    form.SaveResult1->trigger();
    ASSERT_TRUE(form.Station().LastSaved()) << dialogs.errors.join('\n').toStdString();
    // LastSaved gives the path of the PNG saved with the record; ARGB32 lets its pixels be read
    // the same way as the original's.
    const QImage saved = QImage(form.Station().LastSaved()->picturePath).convertToFormat(QImage::Format_ARGB32);
    const auto record = nlohmann::json::parse(FirstRecordText().toStdString());
    ASSERT_EQ(record["counted"], 1);
    // The area of the counted blemish; with exactly one counted, the loop finds that one.
    long spotArea = 0;
    for (const auto& b : record["blemishes"])
        if (b["counted"]) spotArea = b["area"];
    long changed = 0;
    // Compares RGB only, dropping the saved image's alpha, against the original. Each changed
    // pixel must lie within 8 px of (160,120), and the number changed must equal the spot's area,
    // so the marks cover the counted spot and nothing else.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (qRgb(qRed(saved.pixel(x, y)), qGreen(saved.pixel(x, y)), qBlue(saved.pixel(x, y))) != picture.pixel(x, y)) {
                EXPECT_LT(std::hypot(x - 160, y - 120), 8) << x << "," << y << " marked away from the spot";
                ++changed;
            }
    EXPECT_EQ(changed, spotArea);
    EXPECT_GT(record["blemishes"].size(), 50u) << "the noise is listed, not painted";
}

// A results path that is a file makes every automatic save fail, yet the error is shown once
// across three turns.
TEST_F(MainWindowStationTest, AFolderThatCannotBeWrittenIsNamedOnceForAutomaticSaves) {
    TVistrel_Form& form = Open();
    // A plain file at the folder's path, so no folder can be created there.
    WriteText("occupied", "a file where the results folder should be");
    StationSettings settings = form.Station().Settings();
    settings.records.folder = files.filePath("occupied");
    settings.records.saveEveryFailure = true;
    form.Station().Apply(settings);
    const QString spotted = WritePicture("spot.png", SpotPicture());
    const QString clean = WritePicture("clean.png", Solid(64, 48, qRgb(128, 128, 128)));
    DetectEnabled() = 1;
    // Each turn: two ticks on the spotted picture (FAIL seen, then held) and one on the clean
    // picture to end the turn; three turns that would each save.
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
        // Spotted on even steps and clean on odd ones, 100 ms apart, so no FAIL lasts past 100 ms
        // and none reaches the 1 s hold.
        Show(i % 2 ? clean : spotted);
        Tick(100);
    }
    EXPECT_TRUE(Records().isEmpty()) << Records().join(' ').toStdString();
    Show(spotted);
    // FAIL is seen at the first of these ticks and has held 800 ms at the ninth.
    for (int i = 0; i < 9; ++i) Tick(100);
    EXPECT_TRUE(Records().isEmpty()) << "less than 1 s of FAIL is not yet a turn";
    // 900 ms held, then 1000 ms at the next tick: the hold reaches 1 s, and that tick saves.
    Tick(100);
    Tick(100);
    EXPECT_EQ(Records().size(), 1) << "a FAIL that held for 1 s";
}

// After an automatic save the next one waits at least 5 s. If the same FAIL turn is still on when
// the wait ends, it saves then, once.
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
    // The PASS at t = 1.5 s ends the first turn.
    Tick(500);
    Show(spotted);
    Tick(500);   // t = 2 s: FAIL again
    Tick(1000);  // t = 3 s: it held, but only 2 s after the last save
    Tick(2000);  // t = 5 s
    EXPECT_EQ(Records().size(), 1);
    Tick(1000);  // t = 6 s: 5 s after the last save, still FAIL: saved now
    EXPECT_EQ(Records().size(), 2);
    // Five more seconds of the same FAIL add nothing, because this turn is already saved.
    Tick(5000);
    EXPECT_EQ(Records().size(), 2) << "once per turn";
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

TEST_F(MainWindowStationTest, ANearlyFullDiskStopsAutomaticSavingWithOneMessage) {
    TVistrel_Form& form = OpenWithResultsFolder(true);
    // One byte below the floor, so every automatic save is refused.
    freeBytes = AutoSavePolicy::kMinFreeBytes - 1;
    const QString spotted = WritePicture("spot.png", SpotPicture());
    const QString clean = WritePicture("clean.png", Solid(64, 48, qRgb(128, 128, 128)));
    DetectEnabled() = 1;
    // The same three turns as in the unwritable-folder test: three chances to save and to
    // complain.
    for (int turn = 0; turn < 3; ++turn) {
        Show(spotted);
        Tick();
        Tick();
        Show(clean);
        Tick();
    }
    EXPECT_TRUE(Records().isEmpty());
    ASSERT_EQ(dialogs.errors.size(), 1) << dialogs.errors.join('\n').toStdString();
    // The one message names the folder and states the limit in the expected wording.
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
    // The clean tick ends any turn in progress, so the spotted ticks after it form a new turn that
    // saves.
    Show(clean);
    Tick();
    Show(spotted);
    Tick();
    Tick();
    EXPECT_EQ(Records().size(), 2);
    // The error count is unchanged, so the restart and this save add no message.
    EXPECT_EQ(dialogs.errors.size(), 1);
}

// A results.csv put in place of the file (a link to a device, say) is refused with a
// message; the device stays a device and nothing is saved.
TEST_F(MainWindowStationTest, SaveResultNeverWritesThroughALinkToADevice) {
    if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    TVistrel_Form& form = OpenWithResultsFolder(false);
    ASSERT_TRUE(QDir().mkpath(ResultsFolder()));
    const QString node = files.filePath("null");
    // A device node, and then results.csv made into a symbolic link to it.
    ASSERT_TRUE(MakeTestDeviceNode(node));
    ASSERT_TRUE(QFile::link(node, QDir(ResultsFolder()).filePath("results.csv")));
    Show(WritePicture("spot.png", SpotPicture()));
    dialogs.textAnswers = {QString("L1")};
    form.SaveResult1->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("results.csv")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains("device")) << dialogs.errors[0].toStdString();
    // The node is still a device node after the refused save.
    EXPECT_TRUE(IsTestDeviceNode(node));
    EXPECT_TRUE(Records().isEmpty());
    // No picture was left behind either; the failed save leaves nothing in the folder.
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
    // The message names the path that could not be used as a folder.
    EXPECT_TRUE(dialogs.errors[0].contains(files.filePath("occupied"))) << dialogs.errors[0].toStdString();
}

TEST_F(MainWindowStationTest, OpenResultsFolderHandsItToTheDesktop) {
    // Collects in `opened` the URLs the window hands to the desktop.
    RecordingDesktop desktop;
    TVistrel_Form& form = OpenWithResultsFolder(false);
    form.OpenResults1->trigger();
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened[0], QUrl::fromLocalFile(ResultsFolder()));
    // After the action the folder exists, though nothing in the test created it.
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
        settings.inspection.counting.minContrast = 9;
        settings.inspection.counting.polarity = Polarity::Both;
        settings.view.paint = MarkPainting::Counted;
        form.Station().Apply(settings);
        EXPECT_EQ(form.Form2().InspectionSettingsInForce().zone.mode, ZoneMode::Circle);
        EXPECT_EQ(form.Form2().MarkPaintingInForce(), MarkPainting::Counted);
        // Closing and destroying the window is the restart; the second Open must read the settings
        // back from storage.
        form.close();
        window.reset();
    }
    TVistrel_Form& form = Open();
    EXPECT_EQ(form.Station().Settings().inspection.zone.mode, ZoneMode::Circle);
    EXPECT_DOUBLE_EQ(form.Station().Settings().inspection.zone.radius, 0.5);
    EXPECT_EQ(form.Station().Settings().inspection.criteria.maxOuter, 2);
    EXPECT_EQ(form.Station().Settings().records.operatorName, "Ann");
    EXPECT_DOUBLE_EQ(form.Form2().InspectionSettingsInForce().zone.radius, 0.5);
    EXPECT_EQ(form.Form2().InspectionSettingsInForce().counting.minContrast, 9.0);
    EXPECT_EQ(form.Form2().InspectionSettingsInForce().counting.polarity, Polarity::Both);
    EXPECT_EQ(form.Station().Settings().view.paint, MarkPainting::Counted);
    EXPECT_EQ(form.Form2().MarkPaintingInForce(), MarkPainting::Counted);
    // Reads the settings file as raw text; a file that cannot be opened gives empty text.
    const QByteArray text = [&] {
        QFile file(SettingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // Paint must be the first line after [View], and the section must come after [Records]. A
    // missing line gives -1, which fails the check.
    EXPECT_GT(text.indexOf("[View]\nPaint=counted"), text.indexOf("[Records]")) << text.toStdString();
}

// Inspection / Save profile... writes the station's inspection with the sliders' pair;
// Load profile... brings both back: the settings to the detector, the pair onto the
// sliders of the selected preset.
TEST_F(MainWindowStationTest, AProfileSavedAndLoadedBringsBackTheInspectionAndTheSliders) {
    TVistrel_Form& form = Open();
    StationSettings tuned = form.Station().Settings();
    tuned.inspection.criteria.minArea = 20;
    tuned.inspection.counting.minContrast = 8;
    tuned.inspection.counting.polarity = Polarity::Light;
    tuned.records.station = "Line 3";
    form.Station().Apply(tuned);
    // Selects preset RadioButton2 and sets the slider pair to 140 and -2, the pair the profile
    // must carry.
    form.RadioButton2->click();
    form.TrackBar1->setValue(140);
    form.TrackBar2->setValue(-2);
    const QString profile = files.filePath("line3.ini");
    dialogs.saveFileAnswers = {profile};
    form.SaveProfile1->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(profile));

    // Everything changed since, in another preset.
    StationSettings other = form.Station().Settings();
    // Inspection settings back to defaults, so anything restored below can only come from the
    // profile.
    other.inspection = InspectionSettings{};
    form.Station().Apply(other);
    // Another preset is selected, so loading must write the pair onto RadioButton3.
    form.RadioButton3->click();
    dialogs.openFileAnswers = {profile};
    form.LoadProfile1->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    // openFileStarts records the folder or file each open dialog started at.
    EXPECT_EQ(dialogs.openFileStarts.value(0), profile) << "the dialog starts at the profile used last";
    const InspectionSettings& inForce = form.Form2().InspectionSettingsInForce();
    EXPECT_EQ(inForce.criteria.minArea, 20);
    EXPECT_EQ(inForce.counting.minContrast, 8.0);
    EXPECT_EQ(inForce.counting.polarity, Polarity::Light);
    // The records settings stay as they are, because loading a profile does not touch them.
    EXPECT_EQ(form.Station().Settings().records.station, "Line 3") << "a profile holds no records settings";
    EXPECT_EQ(GaussianBlurIdx(), 140);
    EXPECT_EQ(ThresholdValue(), -2);
    EXPECT_EQ(form.TrackBar1->value(), 140);
    EXPECT_EQ(form.RadioButton3->text(), "(140,-2)") << "the selected preset took the pair";
    EXPECT_EQ(form.RadioButton2->text(), "(140,-2)");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(MainWindowStationTest, WithTheDefaultPairSelectedAProfileSaysItsPairWasNotApplied) {
    TVistrel_Form& form = Open();
    // A profile whose pair, 100 and 4, differs from the default one.
    const QString profile = WriteText("p.ini", "[Inspection]\nBlur=100\nThreshold=4\nMinArea=7\n");
    // With RadioButton4 selected, the sliders keep the default pair whatever the profile holds.
    form.RadioButton4->click();
    dialogs.openFileAnswers = {profile};
    form.LoadProfile1->trigger();
    EXPECT_EQ(form.Form2().InspectionSettingsInForce().criteria.minArea, 7) << "the inspection settings apply";
    EXPECT_EQ(GaussianBlurIdx(), kDefaultBlur);
    EXPECT_EQ(ThresholdValue(), kDefaultThreshold);
    ASSERT_EQ(dialogs.messages.size(), 1);
    // The one message states the profile's pair that was left unapplied.
    EXPECT_TRUE(dialogs.messages[0].contains("100") && dialogs.messages[0].contains("4")) << dialogs.messages[0].toStdString();

    // A profile with the default pair itself has nothing to say.
    dialogs.openFileAnswers = {WriteText("q.ini", "[Inspection]\nBlur=251\nThreshold=2\n")};
    form.LoadProfile1->trigger();
    EXPECT_EQ(dialogs.messages.size(), 1);
}

TEST_F(MainWindowStationTest, AProfileThatCannotBeUsedChangesNothingAndSaysWhy) {
    TVistrel_Form& form = Open();
    // Blur and MinArea are valid, but the Polarity value is not, so the whole profile is refused.
    const QString bad = WriteText("bad.ini", "[Inspection]\nBlur=90\nMinArea=7\nPolarity=sideways\n");
    // The first open answers with the bad profile; the second is cancelled.
    dialogs.openFileAnswers = {bad, std::nullopt};
    form.LoadProfile1->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("bad.ini")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains("Polarity")) << dialogs.errors[0].toStdString();
    // Still the minArea in force before the load: no part of the bad profile was applied.
    EXPECT_EQ(form.Form2().InspectionSettingsInForce().criteria.minArea, 1);
    EXPECT_EQ(GaussianBlurIdx(), kDefaultBlur);
    form.LoadProfile1->trigger();  // cancelled
    EXPECT_EQ(dialogs.errors.size(), 1);

    // A folder that does not exist, so saving the profile fails and names the file.
    dialogs.saveFileAnswers = {files.filePath("no/such/folder/p.ini")};
    form.SaveProfile1->trigger();
    ASSERT_EQ(dialogs.errors.size(), 2);
    EXPECT_TRUE(dialogs.errors[1].contains("p.ini")) << dialogs.errors[1].toStdString();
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
        // A connection under its own name, so it does not collide with any other. The braces make
        // db go out of scope before removeDatabase is called below.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "station-results");
        db.setDatabaseName(QDir(ResultsFolder()).filePath("results.sqlite"));
        ASSERT_TRUE(db.open());
        // An empty string means success; the schema gives the insert its inspections table.
        ASSERT_EQ(EnsureResultsSchema(db), "");
        // One row with values in column order and a failing verdict, for the results window to
        // show.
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
    // English2 switches the language to kLanguageChineseTaiwan. The results window that is already
    // open retitles itself, and the menu item text changes too.
    form.English2->trigger();
    EXPECT_EQ(windows[0]->windowTitle(), ResultsTextOf(ResultsText::WindowTitle, kLanguageChineseTaiwan));
    EXPECT_EQ(form.OpenResultsWindow1->text(), QString::fromUtf8("檢測結果..."));
    windows[0]->close();
    // Switches the language back to English.
    form.English1->trigger();
}

}  // namespace
}  // namespace vistrel::testing

namespace vistrel::testing {

// The results database at its default: results.sqlite beside results.csv, one row a
// saved result, naming the files saved with it.
TEST_F(MainWindowStationTest, ASavedResultGoesIntoResultsSqliteBesideResultsCsv) {
    TVistrel_Form& form = OpenWithResultsFolder(false);
    Show(WritePicture("spot.png", SpotPicture()));
    DetectEnabled() = 1;
    Tick();
    dialogs.textAnswers = {QString("LENS-0041")};
    form.SaveResult1->trigger();
    ASSERT_EQ(Records().size(), 1);
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();

    const QDir folder(ResultsFolder());
    QStringList files = folder.entryList(QDir::Files, QDir::Name);
    files.removeAll("results.sqlite-wal");  // SQLite's own while the station is connected
    files.removeAll("results.sqlite-shm");
    // chopped(5) drops ".json", leaving the stem shared by the record and its picture.
    const QString stem = Records()[0].chopped(5);
    // Exactly four files: the record, its picture, results.csv and results.sqlite.
    EXPECT_EQ(files, QStringList({stem + ".json", stem + ".png", "results.csv", "results.sqlite"}));

    {
        // A separate connection name for checking the database the station wrote.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "station-check");
        db.setDatabaseName(folder.filePath("results.sqlite"));
        ASSERT_TRUE(db.open());
        // The inner query counts the blemish rows belonging to the one inspection row.
        QSqlQuery row("SELECT serial, station, verdict, counted, record_path, picture_path,"
                      " (SELECT count(*) FROM blemishes WHERE inspection_id = id) FROM inspections", db);
        ASSERT_TRUE(row.next());
        EXPECT_EQ(row.value(0).toString(), "LENS-0041");
        EXPECT_EQ(row.value(1).toString(), "Line 3");
        EXPECT_EQ(row.value(2).toString(), "fail");
        EXPECT_GT(row.value(3).toInt(), 0);
        EXPECT_EQ(row.value(4).toString(), folder.filePath(stem + ".json"));
        EXPECT_EQ(row.value(5).toString(), folder.filePath(stem + ".png"));
        // As many blemish rows as the record counts.
        EXPECT_EQ(row.value(6).toInt(), row.value(3).toInt());
        EXPECT_FALSE(row.next());
    }
    // Runs after the block, once db and the query are out of scope.
    QSqlDatabase::removeDatabase("station-check");
}

}  // namespace vistrel::testing
