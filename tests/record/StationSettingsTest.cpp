// The station's settings through the settings file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "FileBytes.h"
#include "ProfileDocument.h"
#include "ProfileFile.h"
#include "SettingsFile.h"
#include "StationSettingsFile.h"
#include "ViewSettingsFile.h"

using namespace vistrel;
using vistrel::testing::FileBytes;
using vistrel::testing::WriteFileBytes;

namespace {

StationSettings Changed() {
    StationSettings s;
    s.inspection.zone.mode = ZoneMode::Circle;
    s.inspection.zone.centreX = 0.45, s.inspection.zone.centreY = 0.55, s.inspection.zone.radius = 0.8;
    s.inspection.zone.margin = 0.1;
    s.inspection.centreFraction = 0.3;
    s.inspection.criteria.minArea = 4;
    s.inspection.criteria.maxCentre = 1;
    s.inspection.criteria.maxOuter = 3;
    s.inspection.criteria.maxArea = 50;
    s.inspection.criteria.levelMin = 40.5;
    s.inspection.criteria.levelMax = 220;
    s.inspection.criteria.maxClippedPercent = 0.25;
    s.inspection.counting.minContrast = 9.5;
    s.inspection.counting.minDepthPercent = 2.5;
    s.inspection.counting.polarity = Polarity::Both;
    s.records.folder = "/srv/results";
    s.records.station = "Line 3 = east";
    s.records.operatorName = QString::fromUtf8("王小明");
    s.records.saveEveryFailure = true;
    s.records.lastSerial = "LENS-0041";
    s.records.database = "postgresql://db.line/results?user=station";
    return s;
}

void ExpectSame(const StationSettings& a, const StationSettings& b) {
    const InspectionSettings &x = a.inspection, &y = b.inspection;
    EXPECT_EQ(x.zone.mode, y.zone.mode);
    EXPECT_DOUBLE_EQ(x.zone.centreX, y.zone.centreX);
    EXPECT_DOUBLE_EQ(x.zone.centreY, y.zone.centreY);
    EXPECT_DOUBLE_EQ(x.zone.radius, y.zone.radius);
    EXPECT_DOUBLE_EQ(x.zone.margin, y.zone.margin);
    EXPECT_DOUBLE_EQ(x.centreFraction, y.centreFraction);
    EXPECT_EQ(x.criteria.minArea, y.criteria.minArea);
    EXPECT_EQ(x.criteria.maxCentre, y.criteria.maxCentre);
    EXPECT_EQ(x.criteria.maxOuter, y.criteria.maxOuter);
    EXPECT_EQ(x.criteria.maxArea, y.criteria.maxArea);
    EXPECT_DOUBLE_EQ(x.criteria.levelMin, y.criteria.levelMin);
    EXPECT_DOUBLE_EQ(x.criteria.levelMax, y.criteria.levelMax);
    EXPECT_DOUBLE_EQ(x.criteria.maxClippedPercent, y.criteria.maxClippedPercent);
    EXPECT_EQ(x.counting.minContrast, y.counting.minContrast);
    EXPECT_DOUBLE_EQ(x.counting.minDepthPercent, y.counting.minDepthPercent);
    EXPECT_EQ(x.counting.polarity, y.counting.polarity);
    EXPECT_EQ(a.records.folder, b.records.folder);
    EXPECT_EQ(a.records.station, b.records.station);
    EXPECT_EQ(a.records.operatorName, b.records.operatorName);
    EXPECT_EQ(a.records.saveEveryFailure, b.records.saveEveryFailure);
    EXPECT_EQ(a.records.lastSerial, b.records.lastSerial);
    EXPECT_EQ(a.records.database, b.records.database);
}

TEST(StationSettingsFile, TheDatabaseKeyIsWrittenOnlyOnceSetAndClearedWhenEmptiedAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Vistrel.ini");
    WriteSettings(path, ProgramSettings{}, [&](ProfileDocument& d) { WriteStationSettings(d, StationSettings{}); });
    EXPECT_FALSE(FileBytes(path).contains("Database")) << "a file of default settings is as before";

    StationSettings s;
    s.records.database = "postgresql:///results?host=/run/pg&user=station";
    WriteSettings(path, ProgramSettings{}, [&](ProfileDocument& d) { WriteStationSettings(d, s); });
    EXPECT_EQ(ReadStationSettings(path).records.database, s.records.database);
    const QByteArray text = FileBytes(path);
    EXPECT_GT(text.indexOf("Database="), text.indexOf("[Records]"));

    s.records.database.clear();  // back to results.sqlite
    ProfileFile::Rewrite(path, [&](ProfileDocument& d) { WriteStationSettings(d, s); });
    EXPECT_EQ(ReadStationSettings(path).records.database, "");
}

TEST(StationSettingsFile, RoundTripAfterTheProgramsOwnEntries) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Vistrel.ini");
    const StationSettings written = Changed();
    WriteSettings(path, ProgramSettings{}, [&](ProfileDocument& d) { WriteStationSettings(d, written); });
    ExpectSame(ReadStationSettings(path), written);

    // The sixteen entries come first, in their sections; the new sections follow Language.
    const QByteArray text = FileBytes(path);
    const qsizetype language = text.indexOf("[Language]");
    ASSERT_GE(language, 0);
    EXPECT_LT(text.indexOf("[WebCam]"), language);
    EXPECT_GT(text.indexOf("[Inspection]"), language);
    EXPECT_GT(text.indexOf("[Records]"), text.indexOf("[Inspection]"));
}

TEST(StationSettingsFile, MissingSectionsAndUnusableValuesReadAsTheDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Vistrel.ini");
    ExpectSame(ReadStationSettings(path), StationSettings{});  // no file at all
    WriteFileBytes(path, "[Language]\nlanguage=1\n");
    ExpectSame(ReadStationSettings(path), StationSettings{});

    struct Case {
        const char* text;
        const char* what;
    };
    for (const Case c : {Case{"[Inspection]\nMinArea=abc\n", "not a number"},
                         Case{"[Inspection]\nLevelMin=200\nLevelMax=100\n", "a window upside down"},
                         Case{"[Inspection]\nZoneRadius=nan\n", "not finite"},
                         Case{"[Inspection]\nMaxCentre=-4\n", "negative count"},
                         Case{"[Inspection]\nZone=hexagon\n", "unknown zone"},
                         Case{"[Inspection]\nMinContrast=-3\n", "negative contrast"},
                         Case{"[Inspection]\nMinContrast=some\n", "neither auto nor a number"},
                         Case{"[Inspection]\nMinDepth=deep\n", "not a number"},
                         Case{"[Inspection]\nPolarity=sideways\n", "unknown polarity"}}) {
        WriteFileBytes(path, c.text);
        ExpectSame(ReadStationSettings(path), StationSettings{});
    }
    WriteFileBytes(path, "[Inspection]\nZone=auto\nZoneMargin=0.2\n[Records]\nSaveEveryFailure=1\n");
    const StationSettings s = ReadStationSettings(path);
    EXPECT_EQ(s.inspection.zone.mode, ZoneMode::Auto);
    EXPECT_DOUBLE_EQ(s.inspection.zone.margin, 0.2);
    EXPECT_TRUE(s.records.saveEveryFailure);
}

TEST(StationSettingsFile, AnUnusableValueReadsAsItsDefaultAndTheOthersAreKept) {
    // Each file holds good values beside one that cannot be used: out of the range the
    // settings dialog shows, not a number, or a level window upside down.
    QTemporaryDir dir;
    const QString path = dir.filePath("Vistrel.ini");
    const auto with = [](auto change) {
        StationSettings s;
        change(s.inspection);
        return s;
    };
    const struct {
        const char* text;
        StationSettings expected;
    } cases[] = {
        {"[Inspection]\nMinArea=9223372036854775807\nMaxOuter=2\n", with([](InspectionSettings& i) { i.criteria.maxOuter = 2; })},
        {"[Inspection]\nMinArea=2147483648\nMaxCentre=1\n", with([](InspectionSettings& i) { i.criteria.maxCentre = 1; })},
        {"[Inspection]\nMinArea=2147483647\nMaxOuter=2\n",
         with([](InspectionSettings& i) { i.criteria.minArea = 2147483647, i.criteria.maxOuter = 2; })},
        {"[Inspection]\nMaxOuter=2\nMaxCentre=4294967297\n", with([](InspectionSettings& i) { i.criteria.maxOuter = 2; })},
        {"[Inspection]\nMaxArea=2147483648\nMinArea=3\n", with([](InspectionSettings& i) { i.criteria.minArea = 3; })},
        {"[Inspection]\nMaxArea=-5\nMinArea=3\n", with([](InspectionSettings& i) { i.criteria.minArea = 3; })},
        {"[Inspection]\nMaxOuter=2\nMinArea=abc\n", with([](InspectionSettings& i) { i.criteria.maxOuter = 2; })},
        {"[Inspection]\nMaxOuter=2\nMaxCentre=-4\n", with([](InspectionSettings& i) { i.criteria.maxOuter = 2; })},
        {"[Inspection]\nZone=circle\nZoneRadius=nan\nZoneCentreX=0.3\n",
         with([](InspectionSettings& i) { i.zone.mode = ZoneMode::Circle, i.zone.centreX = 0.3; })},
        {"[Inspection]\nZone=circle\nZoneRadius=0.001\nZoneCentreY=0.7\n",
         with([](InspectionSettings& i) { i.zone.mode = ZoneMode::Circle, i.zone.centreY = 0.7; })},
        {"[Inspection]\nZone=auto\nZoneMargin=0.99999\nCentreFraction=0.25\n",
         with([](InspectionSettings& i) { i.zone.mode = ZoneMode::Auto, i.centreFraction = 0.25; })},
        {"[Inspection]\nLevelMin=200\nLevelMax=100\nMaxClipped=5\n",
         with([](InspectionSettings& i) { i.criteria.maxClippedPercent = 5; })},
        {"[Inspection]\nMaxClipped=100.5\nLevelMax=250\n", with([](InspectionSettings& i) { i.criteria.levelMax = 250; })},
        // Kept at the precision the dialog shows.
        {"[Inspection]\nZoneMargin=0.123456\nLevelMin=30.00049\n",
         with([](InspectionSettings& i) { i.zone.margin = 0.1235, i.criteria.levelMin = 30; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteFileBytes(path, c.text);
        const StationSettings read = ReadStationSettings(path);
        ExpectSame(read, c.expected);

        // What is written back is what is used.
        WriteSettings(path, ProgramSettings{}, [&](ProfileDocument& d) { WriteStationSettings(d, read); });
        ExpectSame(ReadStationSettings(path), c.expected);
    }
    WriteFileBytes(path, "[Inspection]\nMinArea=9223372036854775807\n");
    WriteSettings(path, ProgramSettings{}, [&](ProfileDocument& d) { WriteStationSettings(d, ReadStationSettings(path)); });
    const QByteArray text = FileBytes(path);
    EXPECT_TRUE(text.contains("\nMinArea=1\n")) << text.toStdString();
}

// The counting keys as a user or another program may write them: the minimum contrast is
// "auto" or a number of gray levels, the polarity a word; anything else reads as the
// default of that key alone.
TEST(StationSettingsFile, CountingKeysAndTheirDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Vistrel.ini");
    const CountingSettings defaults;
    EXPECT_FALSE(defaults.minContrast) << "automatic";
    EXPECT_EQ(defaults.minDepthPercent, 0);
    EXPECT_EQ(defaults.polarity, Polarity::Dark);
    const struct {
        const char* entries;
        std::optional<double> minContrast;
        double minDepth;
        Polarity polarity;
    } cases[] = {
        {"MinContrast=auto\nMinDepth=0\nPolarity=dark\n", std::nullopt, 0, Polarity::Dark},
        {"MinContrast=12\nMinDepth=3.5\nPolarity=light\n", 12.0, 3.5, Polarity::Light},
        {"MinContrast = AUTO \nPolarity=Both\n", std::nullopt, 0, Polarity::Both},
        {"MinContrast=0\n", 0.0, 0, Polarity::Dark},
        {"MinContrast=-3\nMinDepth=-1\nPolarity=sideways\n", std::nullopt, 0, Polarity::Dark},
        {"MinContrast=eight\nMinDepth=2%\nPolarity=\n", std::nullopt, 0, Polarity::Dark},
        {"MinArea=5\n", std::nullopt, 0, Polarity::Dark},
    };
    for (const auto& c : cases) {
        WriteFileBytes(path, QByteArray("[Inspection]\n") + c.entries);
        const CountingSettings read = ReadStationSettings(path).inspection.counting;
        EXPECT_EQ(read.minContrast, c.minContrast) << c.entries;
        EXPECT_DOUBLE_EQ(read.minDepthPercent, c.minDepth) << c.entries;
        EXPECT_EQ(read.polarity, c.polarity) << c.entries;
    }

    // Written as the keys say.
    StationSettings s;
    s.inspection.counting.minDepthPercent = 4;
    s.inspection.counting.polarity = Polarity::Light;
    WriteSettings(path, ProgramSettings{}, [&](ProfileDocument& d) { WriteStationSettings(d, s); });
    const QByteArray text = FileBytes(path);
    EXPECT_TRUE(text.contains("MinContrast=auto\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("MinDepth=4\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Polarity=light\n")) << text.toStdString();
}

// The view's section comes after the station's; "counted" is the only other value.
TEST(ViewSettingsFile, PaintIsAllUnlessTheFileSaysCounted) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Vistrel.ini");
    EXPECT_EQ(ReadViewSettings(path).paint, MarkPainting::All) << "no file";
    StationSettings s;
    s.view.paint = MarkPainting::Counted;
    WriteSettings(path, ProgramSettings{}, [&](ProfileDocument& d) {
        WriteStationSettings(d, s);
        WriteViewSettings(d, s.view);
    });
    EXPECT_EQ(ReadViewSettings(path).paint, MarkPainting::Counted);
    const QByteArray text = FileBytes(path);
    EXPECT_TRUE(text.contains("[View]\nPaint=counted")) << text.toStdString();
    EXPECT_GT(text.indexOf("[View]"), text.indexOf("[Records]"));
    for (const char* entries : {"[View]\nPaint=all\n", "[View]\nPaint=marks\n", "[Inspection]\nPaint=counted\n"}) {
        WriteFileBytes(path, entries);
        EXPECT_EQ(ReadViewSettings(path).paint, MarkPainting::All) << entries;
    }
    WriteFileBytes(path, "[View]\nPaint=Counted\n");
    EXPECT_EQ(ReadViewSettings(path).paint, MarkPainting::Counted);
}

TEST(StationSettingsFile, TextsThatWouldBreakTheLineAreKeptOnOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Vistrel.ini");
    StationSettings s;
    s.records.station = "first\nsecond";
    s.records.operatorName = "[Parameter]";
    WriteSettings(path, ProgramSettings{}, [&](ProfileDocument& d) { WriteStationSettings(d, s); });
    const StationSettings back = ReadStationSettings(path);
    EXPECT_EQ(back.records.station, "first second");
    EXPECT_EQ(back.records.operatorName, "[Parameter]");
}

}  // namespace
