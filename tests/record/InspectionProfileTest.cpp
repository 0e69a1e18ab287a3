// Inspection profiles between the window's settings file and the batch inspector: one set
// of keys, read and written in one place, so that each reads what the other wrote.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "FileBytes.h"
#include "InspectionProfile.h"
#include "InspectionReport.h"
#include "ProfileFile.h"
#include "SettingsFile.h"
#include "StationSettingsFile.h"

using namespace vistrel;
using vistrel::testing::FileBytes;
using vistrel::testing::WriteFileBytes;

namespace {

// Every setting away from its default.
InspectionProfile Tuned() {
    InspectionProfile p;
    InspectionSettings& i = p.inspection;
    i.zone.mode = ZoneMode::Auto;
    i.zone.margin = 0.08;
    i.zone.centreX = 0.48, i.zone.centreY = 0.52, i.zone.radius = 0.9;
    i.centreFraction = 0.4;
    i.criteria.minArea = 12;
    i.criteria.maxCentre = 1;
    i.criteria.maxOuter = 2;
    i.criteria.maxArea = 400;
    i.criteria.levelMin = 50;
    i.criteria.levelMax = 230.5;
    i.criteria.maxClippedPercent = 0.5;
    i.counting.minContrast = 13.7;
    i.counting.minDepthPercent = 1.25;
    i.counting.polarity = Polarity::Light;
    p.detector.GaussianBlurIdx = 4;
    p.detector.ThresholdValue = 6;
    return p;
}

// The settings as the report shows them: every field, compared at once.
nlohmann::ordered_json Shown(const InspectionProfile& p) {
    return SettingsJson(p.detector.GaussianBlurIdx, p.detector.ThresholdValue, p.inspection);
}

// What the window saves, the inspector reads as a profile (its Blur and Threshold are in
// the window's own [Parameter] section, so a profile read from it keeps the detector's).
TEST(InspectionProfile, TheWindowsSettingsFileReadsAsAProfile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Vistrel.ini");
    StationSettings station;
    station.inspection = Tuned().inspection;
    WriteSettings(path, ProgramSettings{}, [&](ProfileDocument& d) { WriteStationSettings(d, station); });

    InspectionProfile read;
    ASSERT_EQ(LoadInspectionProfile(path, read), "");
    InspectionProfile expected = Tuned();
    expected.detector = DetectorParameters{};
    EXPECT_EQ(Shown(read), Shown(expected));

    // And the inspector itself, given the file with --profile, inspects with them.
    QProcess inspector;
    inspector.start(VISTREL_INSPECT, {"--profile", path, "--report", "-", VISTREL_SAMPLES_DIR "/lens-dust.png"});
    ASSERT_TRUE(inspector.waitForFinished(60000));
    const auto report = nlohmann::ordered_json::parse(inspector.readAllStandardOutput().toStdString());
    EXPECT_EQ(report["settings"], Shown(expected));
}

// A profile saved for the inspector (by tune) reads in the window as the same settings,
// and back in the inspector with its Blur and Threshold.
TEST(InspectionProfile, ASavedProfileReadsInTheWindowAndBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("station.profile");
    ASSERT_EQ(SaveInspectionProfile(path, Tuned()), "");
    EXPECT_EQ(Shown({ReadStationSettings(path).inspection, Tuned().detector}), Shown(Tuned()));
    InspectionProfile read;
    ASSERT_EQ(LoadInspectionProfile(path, read), "");
    EXPECT_EQ(Shown(read), Shown(Tuned()));

    // The keys, as the window spells them.
    const ProfileDocument document = ProfileFile(path).Snapshot();
    const std::pair<const char*, const char*> keys[] = {
        {"Zone", "auto"},        {"ZoneCentreX", "0.48"}, {"ZoneCentreY", "0.52"},    {"ZoneRadius", "0.9"},
        {"ZoneMargin", "0.08"},  {"CentreFraction", "0.4"}, {"MinArea", "12"},        {"MaxCentre", "1"},
        {"MaxOuter", "2"},       {"MaxArea", "400"},      {"LevelMin", "50"},         {"LevelMax", "230.5"},
        {"MaxClipped", "0.5"},   {"MinContrast", "13.7"}, {"MinDepth", "1.25"},       {"Polarity", "light"},
        {"Blur", "4"},           {"Threshold", "6"}};
    for (const auto& [key, value] : keys) EXPECT_EQ(document.Value("Inspection", key), value) << key;

    // The defaults: contrast auto, no largest area, dark blemishes.
    ASSERT_EQ(SaveInspectionProfile(path, InspectionProfile{}), "");
    const ProfileDocument defaults = ProfileFile(path).Snapshot();
    EXPECT_EQ(defaults.Value("Inspection", "MinContrast"), "auto");
    EXPECT_EQ(defaults.Value("Inspection", "MaxArea"), "0");
    EXPECT_EQ(defaults.Value("Inspection", "Polarity"), "dark");
    EXPECT_EQ(defaults.Value("Inspection", "Blur"), "251");
}

// A profile that cannot be used says why and changes nothing; a file that is no profile
// is never written into.
TEST(InspectionProfile, UnusableFilesAreRefusedWithTheReason) {
    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.profile"), other = dir.filePath("notes.txt");
    WriteFileBytes(broken, "[Inspection]\nMinArea=5\nPolarity=sideways\nMinContrast=-2\n");
    WriteFileBytes(other, "a picture or a document\n");
    struct Case {
        QString path;
        const char* says;
    };
    for (const Case& c : {Case{dir.filePath("missing.profile"), "no such file"}, Case{dir.path(), "not a regular file"},
                          Case{other, "holds no [Inspection] settings"}, Case{broken, "Polarity: \"sideways\""},
                          Case{broken, "MinContrast: \"-2\""}}) {
        InspectionProfile profile = Tuned();
        const QString error = LoadInspectionProfile(c.path, profile);
        EXPECT_TRUE(error.contains(c.says)) << qPrintable(error);
        EXPECT_EQ(Shown(profile), Shown(Tuned())) << c.says;
    }

    // A value the settings dialog cannot show, or the detector cannot take, is refused by
    // its key with what it must be; nothing of the profile is taken.
    const struct {
        const char* text;
        const char* says;
    } outOfRange[] = {
        {"[Inspection]\nMinArea=0\n", "MinArea: \"0\" is not a whole number of at least 1"},
        {"[Inspection]\nBlur=301\n", "Blur: \"301\" is not a whole number from 0 to 300"},
        {"[Inspection]\nThreshold=2.5\n", "Threshold"},
        {"[Inspection]\nThreshold=-11\n", "Threshold"},
        {"[Inspection]\nZoneRadius=nan\n", "ZoneRadius"},
        {"[Inspection]\nZoneMargin=1\n", "ZoneMargin"},
        {"[Inspection]\nMinDepth=-0.5\n", "MinDepth"},
        {"[Inspection]\nMinContrast=300\n", "MinContrast"},
        {"[Inspection]\nMaxArea=-2\n", "MaxArea"},
    };
    for (const auto& c : outOfRange) {
        WriteFileBytes(broken, c.text);
        InspectionProfile profile = Tuned();
        const QString error = LoadInspectionProfile(broken, profile);
        EXPECT_TRUE(error.contains(c.says)) << c.text << qPrintable(error);
        EXPECT_EQ(Shown(profile), Shown(Tuned())) << c.text;
    }
    EXPECT_TRUE(SaveInspectionProfile(other, Tuned()).contains("holds something other than a profile"));
    EXPECT_EQ(FileBytes(other), "a picture or a document\n");

    // Written into an existing profile, only its keys change; the rest stays.
    const QString kept = dir.filePath("kept.profile");
    WriteFileBytes(kept, "; made by hand\n[Inspection]\nMinArea=3\n[Notes]\nlens=A12\n");
    ASSERT_EQ(SaveInspectionProfile(kept, Tuned()), "");
    const QByteArray text = FileBytes(kept);
    EXPECT_TRUE(text.startsWith("; made by hand\n[Inspection]\nMinArea=12\n")) << text.constData();
    EXPECT_TRUE(text.contains("[Notes]\nlens=A12\n"));
}

}  // namespace
