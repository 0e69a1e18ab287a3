// The inspection settings dialog: shows the settings, gives back what its fields hold,
// and refuses values that do not fit together.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "CaptionTables.h"
#include "InspectionSettingsDialog.h"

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

TEST(InspectionSettingsDialog, CaptionsFollowTheLanguage) {
    QWidget window;
    SetLanguageIdx(&window, 1);
    InspectionSettingsDialog taiwan(StationSettings{}, &window);
    EXPECT_EQ(taiwan.windowTitle(), QString::fromUtf8("檢測設定"));
    SetLanguageIdx(&window, 2);
    InspectionSettingsDialog china(StationSettings{}, &window);
    EXPECT_EQ(china.windowTitle(), QString::fromUtf8("检测设置"));
}

}  // namespace
