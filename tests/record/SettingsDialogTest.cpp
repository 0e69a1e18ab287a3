// The inspection settings dialog: shows the settings, gives back what its fields hold,
// and refuses values that do not fit together.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "CaptionTables.h"
#include "InspectionFieldRanges.h"
#include "InspectionSettingsDialog.h"
#include "StationSettingsFile.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vistrel;

namespace {

TEST(InspectionSettingsDialog, GivesBackWhatItShowsAndWhatWasChanged) {
    StationSettings s;
    s.inspection.zone.mode = ZoneMode::Auto;
    s.inspection.zone.margin = 0.1;
    s.inspection.criteria.maxArea = 30;
    s.records.station = "Line 3";
    InspectionSettingsDialog dialog(s);
    StationSettings back = dialog.Settings();
    EXPECT_EQ(back.inspection.zone.mode, ZoneMode::Auto);
    EXPECT_DOUBLE_EQ(back.inspection.zone.margin, 0.1);
    EXPECT_EQ(back.inspection.criteria.maxArea, 30);
    EXPECT_EQ(back.records.station, "Line 3");
    EXPECT_TRUE(back.records.folder.isEmpty()) << "the default folder stays the default";
    EXPECT_FALSE(dialog.findChild<QDoubleSpinBox*>("ZoneRadius")->isEnabled()) << "circle fields only for a circle";

    auto* mode = dialog.findChild<QComboBox*>("ZoneMode");
    mode->setCurrentIndex(mode->findData(int(ZoneMode::Circle)));
    EXPECT_TRUE(dialog.findChild<QDoubleSpinBox*>("ZoneRadius")->isEnabled());
    dialog.findChild<QDoubleSpinBox*>("ZoneRadius")->setValue(0.75);
    dialog.findChild<QSpinBox*>("MaxArea")->setValue(0);
    dialog.findChild<QSpinBox*>("MaxOuter")->setValue(3);
    dialog.findChild<QLineEdit*>("ResultsFolder")->setText("/srv/lens");
    dialog.findChild<QCheckBox*>("SaveEveryFailure")->setChecked(true);
    back = dialog.Settings();
    EXPECT_EQ(back.inspection.zone.mode, ZoneMode::Circle);
    EXPECT_DOUBLE_EQ(back.inspection.zone.radius, 0.75);
    EXPECT_FALSE(back.inspection.criteria.maxArea) << "0: no limit";
    EXPECT_EQ(back.inspection.criteria.maxOuter, 3);
    EXPECT_EQ(back.records.folder, "/srv/lens");
    EXPECT_TRUE(back.records.saveEveryFailure);
    EXPECT_TRUE(dialog.Problem().isEmpty());
}

// Counting and the marks shown: what the dialog is given comes back untouched, and each
// field changes its own setting.
TEST(InspectionSettingsDialog, CountingAndPaintComeBackAsShownAndAsChanged) {
    const struct {
        std::optional<double> minContrast;
        double minDepth;
        Polarity polarity;
        MarkPainting paint;
    } cases[] = {{std::nullopt, 0, Polarity::Dark, MarkPainting::All},
                 {8.5, 2.5, Polarity::Light, MarkPainting::Counted},
                 {0.0, 0, Polarity::Both, MarkPainting::All}};
    for (const auto& c : cases) {
        StationSettings s;
        s.inspection.counting.minContrast = c.minContrast;
        s.inspection.counting.minDepthPercent = c.minDepth;
        s.inspection.counting.polarity = c.polarity;
        s.view.paint = c.paint;
        InspectionSettingsDialog dialog(s);
        const StationSettings back = dialog.Settings();
        EXPECT_EQ(back.inspection.counting.minContrast, c.minContrast);
        EXPECT_DOUBLE_EQ(back.inspection.counting.minDepthPercent, c.minDepth);
        EXPECT_EQ(back.inspection.counting.polarity, c.polarity);
        EXPECT_EQ(back.view.paint, c.paint);
        EXPECT_EQ(dialog.findChild<QCheckBox*>("MinContrastAuto")->isChecked(), !c.minContrast);
        EXPECT_EQ(dialog.findChild<QDoubleSpinBox*>("MinContrast")->isEnabled(), bool(c.minContrast))
            << "gray levels only when not automatic";
    }

    InspectionSettingsDialog dialog(StationSettings{});
    auto* automatic = dialog.findChild<QCheckBox*>("MinContrastAuto");
    auto* contrast = dialog.findChild<QDoubleSpinBox*>("MinContrast");
    automatic->setChecked(false);
    EXPECT_TRUE(contrast->isEnabled());
    contrast->setValue(12);
    dialog.findChild<QDoubleSpinBox*>("MinDepth")->setValue(3);
    auto* polarity = dialog.findChild<QComboBox*>("Polarity");
    polarity->setCurrentIndex(polarity->findData(int(Polarity::Both)));
    auto* paint = dialog.findChild<QComboBox*>("Paint");
    paint->setCurrentIndex(paint->findData(int(MarkPainting::Counted)));
    StationSettings back = dialog.Settings();
    EXPECT_EQ(back.inspection.counting.minContrast, 12.0);
    EXPECT_DOUBLE_EQ(back.inspection.counting.minDepthPercent, 3);
    EXPECT_EQ(back.inspection.counting.polarity, Polarity::Both);
    EXPECT_EQ(back.view.paint, MarkPainting::Counted);
    automatic->setChecked(true);
    EXPECT_FALSE(dialog.Settings().inspection.counting.minContrast) << "automatic again";

    // The fields keep to their ranges.
    contrast->setValue(-4);
    EXPECT_DOUBLE_EQ(contrast->value(), 0);
    contrast->setValue(1000);
    EXPECT_DOUBLE_EQ(contrast->value(), field_range::kMinContrast.max);
    auto* depth = dialog.findChild<QDoubleSpinBox*>("MinDepth");
    depth->setValue(-1);
    EXPECT_DOUBLE_EQ(depth->value(), 0);
    depth->setValue(500);
    EXPECT_DOUBLE_EQ(depth->value(), field_range::kMinDepth.max);
}

TEST(InspectionSettingsDialog, FieldsKeepToTheirRangesAndOkChecksTheWhole) {
    InspectionSettingsDialog dialog(StationSettings{});
    auto* minArea = dialog.findChild<QSpinBox*>("MinArea");
    minArea->setValue(-5);
    EXPECT_EQ(minArea->value(), 1);
    auto* clipped = dialog.findChild<QDoubleSpinBox*>("MaxClipped");
    clipped->setValue(500);
    EXPECT_DOUBLE_EQ(clipped->value(), 100);
    dialog.findChild<QDoubleSpinBox*>("LevelMin")->setValue(200);
    dialog.findChild<QDoubleSpinBox*>("LevelMax")->setValue(100);
    EXPECT_FALSE(dialog.Problem().isEmpty());
}

TEST(InspectionSettingsDialog, TheDatabaseFieldTakesAFileOrAUrlButNoPassword) {
    InspectionSettingsDialog dialog(StationSettings{});
    auto* database = dialog.findChild<QLineEdit*>("Database");
    ASSERT_TRUE(database);
    EXPECT_EQ(database->text(), "") << "empty: results.sqlite in the results folder";
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"/srv/line/results.sqlite", true},
        {"postgresql://db.line/results?user=station", true},
        {"postgresql://station:secret@db.line/results", false},
        {"postgresql://db.line/results?password=secret", false},
    };
    for (const auto& [text, usable] : cases) {
        database->setText(text);
        EXPECT_EQ(dialog.Settings().records.database, QString(text).trimmed());
        EXPECT_EQ(dialog.Problem().isEmpty(), usable) << text;
    }
}

TEST(InspectionSettingsDialog, CaptionsFollowTheLanguage) {
    QWidget window;
    SetLanguageIdx(&window, 1);
    InspectionSettingsDialog taiwan(StationSettings{}, &window);
    EXPECT_EQ(taiwan.windowTitle(), QString::fromUtf8("檢測設定"));
    SetLanguageIdx(&window, 2);
    InspectionSettingsDialog china(StationSettings{}, &window);
    EXPECT_EQ(china.windowTitle(), QString::fromUtf8("检测设置"));
    // The new choices too, each language in its own script.
    auto* paint = china.findChild<QComboBox*>("Paint");
    EXPECT_EQ(paint->itemText(1), QString::fromUtf16(u"\u4EC5\u8BA1\u5165\u7684\u7455\u75B5"));
    EXPECT_EQ(taiwan.findChild<QComboBox*>("Paint")->itemText(1), QString::fromUtf16(u"\u50C5\u8A08\u5165\u7684\u7455\u75B5"));
    EXPECT_EQ(taiwan.findChild<QComboBox*>("Polarity")->itemText(1), QString::fromUtf16(u"\u6BD4\u5468\u570D\u4EAE"));
    EXPECT_EQ(china.findChild<QComboBox*>("Polarity")->itemText(1), QString::fromUtf16(u"\u6BD4\u5468\u56F4\u4EAE"));
}

TEST(InspectionSettingsDialog, ShowsTheValuesReadFromTheSettingsFileAsTheyAreUsed) {
    // Whatever the file gives, the dialog shows as it is: OK without a change keeps it.
    QTemporaryDir dir;
    const QString path = dir.filePath("Vistrel.ini");
    const char* files[] = {
        "[Inspection]\nZone=circle\nZoneCentreX=1\nZoneCentreY=0\nZoneRadius=10\nZoneMargin=0.9999\n"
        "CentreFraction=0.123456\nMinArea=2147483647\nMaxCentre=2147483647\nMaxOuter=0\nMaxArea=2147483647\n"
        "LevelMin=0.0004\nLevelMax=255\nMaxClipped=99.9996\n",
        "[Inspection]\nZone=auto\nZoneMargin=0.00004\nZoneRadius=0.005\nMinArea=9223372036854775807\n"
        "MaxCentre=99999999999\nMaxOuter=7\nMaxArea=9223372036854775807\nMaxClipped=0.0004\n",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        const InspectionSettings read = ReadStationSettings(path).inspection;
        const InspectionSettings shown = InspectionSettingsDialog(ReadStationSettings(path)).Settings().inspection;
        EXPECT_EQ(shown.zone.mode, read.zone.mode);
        EXPECT_EQ(shown.zone.centreX, read.zone.centreX);
        EXPECT_EQ(shown.zone.centreY, read.zone.centreY);
        EXPECT_EQ(shown.zone.radius, read.zone.radius);
        EXPECT_EQ(shown.zone.margin, read.zone.margin);
        EXPECT_EQ(shown.centreFraction, read.centreFraction);
        EXPECT_EQ(shown.criteria.minArea, read.criteria.minArea);
        EXPECT_EQ(shown.criteria.maxCentre, read.criteria.maxCentre);
        EXPECT_EQ(shown.criteria.maxOuter, read.criteria.maxOuter);
        EXPECT_EQ(shown.criteria.maxArea, read.criteria.maxArea);
        EXPECT_EQ(shown.criteria.levelMin, read.criteria.levelMin);
        EXPECT_EQ(shown.criteria.levelMax, read.criteria.levelMax);
        EXPECT_EQ(shown.criteria.maxClippedPercent, read.criteria.maxClippedPercent);
    }
}

}  // namespace
