// The station's settings through the settings file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "ProfileDocument.h"
#include "SettingsFile.h"
#include "StationSettingsFile.h"
#include "ViewSettingsFile.h"

using namespace vistrel;

namespace {

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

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
    s.inspection.counting.minContrast = 8.5;
    s.inspection.counting.minDepthPercent = 2.5;
    s.inspection.counting.polarity = Polarity::Both;
    s.records.folder = "/srv/results";
    s.records.station = "Line 3 = east";
    s.records.operatorName = QString::fromUtf8("王小明");
    s.records.saveEveryFailure = true;
    s.records.lastSerial = "LENS-0041";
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
}

TEST(StationSettingsFile, RoundTripAfterTheProgramsOwnEntries) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Vistrel.ini");
    const StationSettings written = Changed();
    WriteSettings(path, ProgramSettings{}, [&](ProfileDocument& d) { WriteStationSettings(d, written); });
    ExpectSame(ReadStationSettings(path), written);

    // The sixteen entries come first, in their sections; the new sections follow Language.
    const QByteArray text = Read(path);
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
    Write(path, "[Language]\nlanguage=1\n");
    ExpectSame(ReadStationSettings(path), StationSettings{});

    struct Case {
        const char* text;
        const char* what;
    };
    for (const Case c : {Case{"[Inspection]\nMinArea=abc\n", "not a number"},
                         Case{"[Inspection]\nLevelMin=200\nLevelMax=100\n", "a window upside down"},
                         Case{"[Inspection]\nZoneRadius=nan\n", "not finite"},
                         Case{"[Inspection]\nMaxCentre=-4\n", "negative count"},
                         Case{"[Inspection]\nZone=hexagon\n", "unknown zone"}}) {
        Write(path, c.text);
        ExpectSame(ReadStationSettings(path), StationSettings{});
    }
    Write(path, "[Inspection]\nZone=auto\nZoneMargin=0.2\n[Records]\nSaveEveryFailure=1\n");
    const StationSettings s = ReadStationSettings(path);
    EXPECT_EQ(s.inspection.zone.mode, ZoneMode::Auto);
    EXPECT_DOUBLE_EQ(s.inspection.zone.margin, 0.2);
    EXPECT_TRUE(s.records.saveEveryFailure);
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
        Write(path, QByteArray("[Inspection]\n") + c.entries);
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
    const QByteArray text = Read(path);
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
    const QByteArray text = Read(path);
    EXPECT_TRUE(text.contains("[View]\nPaint=counted")) << text.toStdString();
    EXPECT_GT(text.indexOf("[View]"), text.indexOf("[Records]"));
    for (const char* entries : {"[View]\nPaint=all\n", "[View]\nPaint=marks\n", "[Inspection]\nPaint=counted\n"}) {
        Write(path, entries);
        EXPECT_EQ(ReadViewSettings(path).paint, MarkPainting::All) << entries;
    }
    Write(path, "[View]\nPaint=Counted\n");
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
