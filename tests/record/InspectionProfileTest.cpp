// Inspection profiles: the window's [Inspection] keys with the detector's Blur and
// Threshold, read strictly.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "InspectionProfile.h"
#include "ProfileDocument.h"
#include "SettingsFile.h"
#include "StationSettingsFile.h"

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

InspectionProfile Tuned() {
    InspectionProfile p;
    InspectionSettings& i = p.inspection;
    i.zone.mode = ZoneMode::Auto;
    i.zone.margin = 0.08;
    i.centreFraction = 0.4;
    i.criteria.minArea = 20;
    i.criteria.maxCentre = 0;
    i.criteria.maxOuter = 2;
    i.criteria.maxArea = 400;
    i.criteria.levelMin = 35;
    i.criteria.levelMax = 230.5;
    i.criteria.maxClippedPercent = 0.5;
    i.counting.minContrast = 8;
    i.counting.minDepthPercent = 1.5;
    i.counting.polarity = Polarity::Both;
    p.blur = 120;
    p.threshold = -3;
    return p;
}

void ExpectSame(const InspectionSettings& x, const InspectionSettings& y) {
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
}

TEST(InspectionProfile, RoundTrip) {
    QTemporaryDir dir;
    const QString path = dir.filePath("station.ini");
    const InspectionProfile written = Tuned();
    WriteInspectionProfile(path, written);
    const InspectionProfile read = ReadInspectionProfile(path);
    ExpectSame(read.inspection, written.inspection);
    EXPECT_EQ(read.blur, 120);
    EXPECT_EQ(read.threshold, -3);
    const QByteArray text = Read(path);
    EXPECT_TRUE(text.startsWith("[Inspection]\n")) << text.toStdString();
    for (const char* entry : {"Blur=120\n", "Threshold=-3\n", "MinContrast=8\n", "MinDepth=1.5\n", "Polarity=both\n",
                              "MinArea=20\n", "Zone=auto\n"})
        EXPECT_TRUE(text.contains(entry)) << entry << " in\n" << text.toStdString();
}

// The keys are the window's own: a profile reads as the settings file's section, and the
// settings file's section reads as a profile.
TEST(InspectionProfile, TheKeysAreThoseOfTheSettingsFilesSection) {
    QTemporaryDir dir;
    const QString profile = dir.filePath("profile.ini");
    WriteInspectionProfile(profile, Tuned());
    ExpectSame(ReadStationSettings(profile).inspection, Tuned().inspection);

    const QString settings = dir.filePath("Vistrel.ini");
    StationSettings station;
    station.inspection = Tuned().inspection;
    WriteSettings(settings, ProgramSettings{}, [&](ProfileDocument& d) { WriteStationSettings(d, station); });
    const InspectionProfile read = ReadInspectionProfile(settings);
    ExpectSame(read.inspection, station.inspection);
    EXPECT_FALSE(read.blur) << "the settings file keeps the detector's pair elsewhere";
    EXPECT_FALSE(read.threshold);
}

// A key a profile leaves out takes its default; so do Blur and Threshold, which stay
// with the sliders.
TEST(InspectionProfile, MissingKeysAreDefaults) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    Write(path, "; made by hand\n[Inspection]\nMinArea=20\nMinContrast=auto\n");
    const InspectionProfile p = ReadInspectionProfile(path);
    InspectionSettings expected;
    expected.criteria.minArea = 20;
    ExpectSame(p.inspection, expected);
    EXPECT_FALSE(p.blur);
    EXPECT_FALSE(p.threshold);
}

// Unlike the settings file, a profile that cannot be used is refused whole, with a message
// that names what is wrong.
TEST(InspectionProfile, AProfileThatCannotBeUsedIsRefusedWithTheReason) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.ini");
    const struct {
        QByteArray text;
        const char* named;
    } cases[] = {
        {"[Inspection]\nMinArea=abc\n", "MinArea"},
        {"[Inspection]\nMinArea=0\n", "MinArea"},
        {"[Inspection]\nBlur=301\n", "Blur"},
        {"[Inspection]\nThreshold=-11\n", "Threshold"},
        {"[Inspection]\nThreshold=2.5\n", "Threshold"},
        {"[Inspection]\nMinContrast=-1\n", "MinContrast"},
        {"[Inspection]\nMinDepth=-0.5\n", "MinDepth"},
        {"[Inspection]\nPolarity=sideways\n", "Polarity"},
        {"[Inspection]\nZone=hexagon\n", "Zone"},
        {"[Inspection]\nZoneRadius=nan\n", "ZoneRadius"},
        {"[Inspection]\nMaxArea=-2\n", "MaxArea"},
        {"[Inspection]\nLevelMin=200\nLevelMax=100\n", "gray level window"},
        {"[Records]\nStation=3\n", "no [Inspection]"},
        {"", "no [Inspection]"},
    };
    for (const auto& c : cases) {
        Write(path, c.text);
        try {
            ReadInspectionProfile(path);
            ADD_FAILURE() << "accepted: " << c.text.toStdString();
        } catch (const ProfileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
    for (const QString& missing : {dir.filePath("none.ini"), dir.path()})
        EXPECT_THROW(ReadInspectionProfile(missing), ProfileError) << missing.toStdString();
}

// Saving over a profile keeps what else it holds (its comments, the notes of the tool that
// made it); any other file is replaced whole, never added to.
TEST(InspectionProfile, SavingOverAProfileKeepsItsOtherLinesAndReplacesAnyOtherFile) {
    QTemporaryDir dir;
    const QString profile = dir.filePath("tuned.ini");
    Write(profile, "; tuned on 20 samples\n[Inspection]\nBlur=200\nMinArea=9\n[Tune]\nMargin=3.5\n");
    WriteInspectionProfile(profile, Tuned());
    const QByteArray text = Read(profile);
    EXPECT_TRUE(text.startsWith("; tuned on 20 samples\n[Inspection]\nBlur=120\nMinArea=20\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Tune]\nMargin=3.5")) << text.toStdString();
    EXPECT_EQ(ReadInspectionProfile(profile).blur, 120);

    const QString other = dir.filePath("notes.txt");
    Write(other, "shopping list\n[Groceries]\nMilk=2\n");
    WriteInspectionProfile(other, Tuned());
    const QByteArray replaced = Read(other);
    EXPECT_FALSE(replaced.contains("Milk")) << replaced.toStdString();
    EXPECT_TRUE(replaced.startsWith("[Inspection]\n"));
}

TEST(InspectionProfile, AFileThatCannotBeWrittenIsReportedAndLeftAlone) {
    QTemporaryDir dir;
    EXPECT_THROW(WriteInspectionProfile(dir.filePath("no/such/folder/p.ini"), Tuned()), ProfileError);
    const QString locked = dir.filePath("locked.ini");
    Write(locked, "[Inspection]\nMinArea=3\n");
    QFile::setPermissions(locked, QFile::ReadOwner);
    EXPECT_THROW(WriteInspectionProfile(locked, Tuned()), ProfileError);
    EXPECT_EQ(Read(locked), "[Inspection]\nMinArea=3\n");
}

}  // namespace
