// The parameter panel on sliders, labels and preset buttons built as in the main window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSlider>
#include <QTest>
#include <memory>

#include "DetectorParameters.h"
#include "ParameterPanel.h"
#include "PresetParameters.h"

// Puts PrintTo in Qt's namespace so GoogleTest finds it by argument-dependent lookup and prints a
// failing QString comparison as quoted text instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vistrel {
namespace {

// The panel's controls as the window lays them out: sliders at their design position 0,
// value labels with their design texts, no preset button checked.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override { Build(); }

    // A new set of controls and a new panel on them, with the start-up values.
    void Build() {
        // The old panel goes first: it was built on controls found in the old box, and replacing
        // the box deletes every one of those controls with it. Build runs again per case in
        // StoredSelectionIsAppliedAsAClick.
        panel.reset();
        box = std::make_unique<QWidget>();
        // FindControls looks each control up by these object names; MissingControlIsNamed shows
        // that a missing one is reported by its name.
        box->setObjectName("GroupBox5");
        auto make = [this](auto* widget, const char* name) {
            widget->setObjectName(name);
            widget->setParent(box.get());
            return widget;
        };
        blur = make(new QSlider(Qt::Horizontal), "TrackBar1");
        // Blur 0..300 and threshold -10..10; stored presets beyond these are cut to them when put
        // on the sliders, e.g. a blur of 500 becomes 300.
        blur->setRange(0, 300);
        threshold = make(new QSlider(Qt::Horizontal), "TrackBar2");
        threshold->setRange(-10, 10);
        blurLabel = make(new QLabel("251"), "Label5");
        thresholdLabel = make(new QLabel("2"), "Label6");
        // The fourth caption is the default pair's and keeps its spaced design text; the panel
        // rewrites only the first three, e.g. "(251 , 2)" becomes "(251,2)".
        const char* captions[] = {"(251 , 2)", "(20 , 1)", "(100, 3)", "(251 , 2)"};
        const char* names[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"};
        for (int i = 0; i < 4; ++i) {
            buttons[i] = make(new QRadioButton(captions[i]), names[i]);
            // A real size lets QTest::mouseClick at (6, half the height) land on the button in
            // ClickingTheSelectedPresetRunsNothing.
            buttons[i]->setGeometry(37, 191 + 33 * i, 113, 17);
        }
        panel = std::make_unique<ParameterPanel>(ParameterPanel::FindControls(box.get()));
        // Fills the parameters and presets with the start-up values: presets (251,2), (20,1),
        // (100,3), as FreshStartSelectsPresetOneWithTheDefaultPair expects.
        SetDefaultParameters(panel->Parameters(), panel->Presets());
    }

    // The window's creation steps: preset 1 checked, the settings read (done by the
    // test in between through `stored`), the stored preset applied, the captions.
    void StartUp(const std::function<void()>& stored = {}) {
        // This order matters: ApplyStoredPreset must see whatever `stored` wrote, and the captions
        // are written from the presets as applied.
        panel->CheckPreset1();
        if (stored) stored();
        panel->ApplyStoredPreset();
        panel->WritePresetCaptions();
    }

    // Checks the slider, the panel's parameter and the value label agree, for both blur and
    // threshold.
    void ExpectParameters(int expectedBlur, int expectedThreshold) {
        EXPECT_EQ(blur->value(), expectedBlur);
        EXPECT_EQ(panel->Parameters().GaussianBlurIdx, expectedBlur);
        EXPECT_EQ(blurLabel->text(), QString::number(expectedBlur));
        EXPECT_EQ(threshold->value(), expectedThreshold);
        EXPECT_EQ(panel->Parameters().ThresholdValue, expectedThreshold);
        EXPECT_EQ(thresholdLabel->text(), QString::number(expectedThreshold));
    }

    QStringList Captions() const {
        return {buttons[0]->text(), buttons[1]->text(), buttons[2]->text(), buttons[3]->text()};
    }

    std::unique_ptr<QWidget> box;
    QSlider* blur = nullptr;
    QSlider* threshold = nullptr;
    QLabel* blurLabel = nullptr;
    QLabel* thresholdLabel = nullptr;
    // Index i is the preset RadioButtonIdx i selects; index 3 is the fixed default pair (251, 2).
    QRadioButton* buttons[4] = {};
    std::unique_ptr<ParameterPanel> panel;
};

TEST_F(PanelTest, FreshStartSelectsPresetOneWithTheDefaultPair) {
    StartUp();
    ExpectParameters(251, 2);
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_EQ(panel->Presets().RadioButtonIdx, 0);
    EXPECT_EQ(Captions(), QStringList({"(251,2)", "(20,1)", "(100,3)", "(251 , 2)"}));
}

TEST_F(PanelTest, DefaultValueHoldsTheSliders) {
    StartUp();
    // With the default pair selected, every slider move below is undone and the parameters stay
    // (251, 2).
    buttons[3]->click();
    EXPECT_EQ(panel->Presets().RadioButtonIdx, 3);
    // From code, by the keyboard, and while the operator drags the handle.
    blur->setValue(120);
    ExpectParameters(251, 2);
    threshold->setValue(-7);
    ExpectParameters(251, 2);
    blur->setFocus();
    QTest::keyClick(blur, Qt::Key_PageDown);
    ExpectParameters(251, 2);
    // Holding the handle down covers changes made during a drag, not only released ones.
    blur->setSliderDown(true);
    blur->setSliderPosition(40);
    ExpectParameters(251, 2);
    blur->setSliderDown(false);
    ExpectParameters(251, 2);
    EXPECT_EQ(Captions(), QStringList({"(251,2)", "(20,1)", "(100,3)", "(251 , 2)"}));
}

TEST_F(PanelTest, SliderMovesAreRecordedInTheSelectedPresetOnly) {
    StartUp();
    buttons[1]->click();
    // Only preset 2 records the move; the other presets and captions stay as they were.
    blur->setValue(35);
    EXPECT_EQ(panel->Presets().PresetBlur2, 35);
    EXPECT_EQ(Captions(), QStringList({"(251,2)", "(35,1)", "(100,3)", "(251 , 2)"}));
    ExpectParameters(35, 1);
    EXPECT_EQ(panel->Presets().PresetBlur1, 251);
    EXPECT_EQ(panel->Presets().PresetThreshold1, 2);
    EXPECT_EQ(panel->Presets().PresetBlur3, 100);
    EXPECT_EQ(panel->Presets().PresetThreshold3, 3);

    buttons[2]->click();
    threshold->setValue(-3);
    EXPECT_EQ(buttons[2]->text(), "(100,-3)");
    EXPECT_EQ(panel->Presets().PresetThreshold3, -3);
}

// A loaded profile moves the sliders as the operator would: the selected preset takes
// the pair, its caption follows; the default pair refuses and nothing moves.
TEST_F(PanelTest, MovingTheSlidersFromAProfileGoesIntoTheSelectedPresetOnly) {
    StartUp();
    buttons[1]->click();
    // True: the selected preset 2 takes the profile's pair and its caption becomes "(120,-4)".
    EXPECT_TRUE(panel->MoveSliders(120, -4));
    ExpectParameters(120, -4);
    EXPECT_EQ(Captions(), QStringList({"(251,2)", "(120,-4)", "(100,3)", "(251 , 2)"}));
    EXPECT_TRUE(panel->MoveSliders(std::nullopt, 5)) << "a profile without Blur leaves the blur";
    ExpectParameters(120, 5);

    buttons[3]->click();
    // False: the default pair cannot be changed, so the sliders stay at (251, 2) and preset 2
    // keeps (120, 5).
    EXPECT_FALSE(panel->MoveSliders(40, 1));
    ExpectParameters(251, 2);
    EXPECT_EQ(Captions(), QStringList({"(251,2)", "(120,5)", "(100,3)", "(251 , 2)"}));
}

TEST_F(PanelTest, SwitchingPresetsPutsThePairOnTheSliders) {
    StartUp();
    blur->setValue(100);
    threshold->setValue(3);
    // Preset 1 is selected after StartUp, so the slider moves land in it and its caption follows.
    EXPECT_EQ(buttons[0]->text(), "(100,3)");
    buttons[1]->click();
    ExpectParameters(20, 1);
    EXPECT_EQ(panel->Presets().PresetBlur1, 100);
    EXPECT_EQ(panel->Presets().PresetThreshold1, 3);
    buttons[0]->click();
    ExpectParameters(100, 3);
    buttons[3]->click();
    ExpectParameters(251, 2);
    buttons[1]->click();
    ExpectParameters(20, 1);
    EXPECT_EQ(Captions(), QStringList({"(100,3)", "(20,1)", "(100,3)", "(251 , 2)"}));
}

TEST_F(PanelTest, ClickingTheSelectedPresetRunsNothing) {
    StartUp();
    buttons[1]->click();
    // Were the handler to run, the sliders would take these values.
    panel->Presets().PresetBlur2 = 99;
    panel->Presets().PresetThreshold2 = -9;
    box->show();
    // A mouse click, click() and setChecked(true) are three separate routes into the already
    // selected button, and none may apply a preset.
    QTest::mouseClick(buttons[1], Qt::LeftButton, {}, QPoint(6, buttons[1]->height() / 2));
    buttons[1]->click();
    buttons[1]->setChecked(true);
    EXPECT_TRUE(buttons[1]->isChecked());
    ExpectParameters(20, 1);
    // An operator's click on another button does run its handler.
    QTest::mouseClick(buttons[2], Qt::LeftButton, {}, QPoint(6, buttons[2]->height() / 2));
    EXPECT_TRUE(buttons[2]->isChecked());
    ExpectParameters(100, 3);
}

TEST_F(PanelTest, PresetWithTheSameBlurMovesOnlyTheThreshold) {
    StartUp();
    // Preset 2 now shares blur 251 with the sliders, so clicking it moves only the threshold
    // slider.
    panel->Presets().PresetBlur2 = 251;  // as preset 1 and the blur slider
    // A sentinel text: the blur label is rewritten only by the blur slider's change handler, so it
    // survives if that handler never runs.
    blurLabel->setText("untouched");
    buttons[1]->click();
    EXPECT_EQ(blurLabel->text(), "untouched");  // TrackBar1Change did not run
    EXPECT_EQ(thresholdLabel->text(), "1");
    EXPECT_EQ(buttons[1]->text(), "(251,1)");
}

TEST_F(PanelTest, StoredPresetsBeyondTheRangesAreLimitedBySliders) {
    StartUp([this] {
        panel->Presets().PresetBlur1 = 500;
        panel->Presets().PresetThreshold1 = -20;
    });
    // The sliders cut (500, -20) to (300, -10); because they moved, the change handlers wrote the
    // cut values back into preset 1.
    ExpectParameters(300, -10);
    // The sliders moved, so the preset took the limited positions.
    EXPECT_EQ(panel->Presets().PresetBlur1, 300);
    EXPECT_EQ(panel->Presets().PresetThreshold1, -10);
    EXPECT_EQ(buttons[0]->text(), "(300,-10)");

    // Already at the limit: the slider does not move and the preset keeps its value
    // until the slider next moves.
    panel->Presets().PresetBlur2 = 300;
    buttons[1]->click();
    panel->Presets().PresetBlur1 = 700;
    buttons[0]->click();
    EXPECT_EQ(panel->Presets().PresetBlur1, 700);
    // A real move to 299 runs the handler, which overwrites the stored 700.
    blur->setValue(299);
    EXPECT_EQ(panel->Presets().PresetBlur1, 299);
}

TEST_F(PanelTest, StoredSelectionIsAppliedAsAClick) {
    const struct {
        int stored;
        int button;
        int blur, threshold;
    } cases[] = {{0, 0, 251, 2}, {1, 1, 20, 1}, {2, 2, 100, 3}, {3, 3, 251, 2}, {9, 3, 251, 2}, {-1, 3, 251, 2}};
    for (const auto& c : cases) {
        Build();
        StartUp([&] {
            panel->Presets().RadioButtonIdx = c.stored;
            // The stored blur 17 disagrees with every preset; the selected preset's pair wins on
            // the sliders.
            panel->Parameters().GaussianBlurIdx = 17;  // a stored parameter that disagrees with the selection
        });
        EXPECT_TRUE(buttons[c.button]->isChecked()) << c.stored;
        EXPECT_EQ(panel->Presets().RadioButtonIdx, c.button) << c.stored;
        EXPECT_EQ(blur->value(), c.blur) << c.stored;
        EXPECT_EQ(threshold->value(), c.threshold) << c.stored;
    }
}

TEST_F(PanelTest, StoredParametersOutOfStepTakeWhatTheSlidersShow) {
    // Preset 1 says (251, 2) and the sliders already stand there, so applying it moves
    // no slider and runs no handler: the stored values must not stay in force anyway.
    StartUp([this] {
        panel->Presets().RadioButtonIdx = 0;
        panel->Parameters().GaussianBlurIdx = 9;
        panel->Parameters().ThresholdValue = -10;
    });
    // Although no slider moved, the parameters and labels are taken from the sliders' positions,
    // (251, 2), not from the stored (9, -10).
    EXPECT_EQ(panel->Parameters().GaussianBlurIdx, 251);
    EXPECT_EQ(panel->Parameters().ThresholdValue, 2);
    EXPECT_EQ(blurLabel->text(), "251");
    EXPECT_EQ(thresholdLabel->text(), "2");
    // The threshold handler still runs afterwards, so the panel is still wired to the sliders.
    threshold->setValue(4);
    EXPECT_EQ(panel->Parameters().ThresholdValue, 4);
}

TEST_F(PanelTest, StoredPresetsBeyondTheSlidersAreLimitedWhenApplied) {
    StartUp([this] {
        panel->Presets().RadioButtonIdx = 2;
        panel->Presets().PresetBlur1 = 500;
        panel->Presets().PresetThreshold1 = -20;
        panel->Presets().PresetBlur2 = -1;
        panel->Presets().PresetThreshold2 = 11;
        panel->Presets().PresetBlur3 = 301;
        panel->Presets().PresetThreshold3 = -11;
    });
    // All three presets are cut when applied, not only the selected one: -1 becomes 0 and 11
    // becomes 10 for preset 2, 301 and -11 become 300 and -10 for preset 3.
    EXPECT_EQ(QList<int>({panel->Presets().PresetBlur1, panel->Presets().PresetThreshold1, panel->Presets().PresetBlur2, panel->Presets().PresetThreshold2, panel->Presets().PresetBlur3, panel->Presets().PresetThreshold3}),
              QList<int>({300, -10, 0, 10, 300, -10}));
    // Preset 3 is selected, so its cut pair (300, -10) is on the sliders.
    EXPECT_EQ(QList<int>({panel->Parameters().GaussianBlurIdx, panel->Parameters().ThresholdValue}), QList<int>({300, -10}));
}

TEST_F(PanelTest, AnySequenceKeepsTheInvariant) {
    StartUp();
    // A fixed seed makes every run replay the same 2000 steps; blur values from -50 to 399 also
    // exercise the range limits.
    QRandomGenerator random(4711);
    for (int step = 0; step < 2000; ++step) {
        switch (random.bounded(4)) {
            case 0: blur->setValue(random.bounded(-50, 400)); break;
            case 1: threshold->setValue(random.bounded(-30, 30)); break;
            case 2: buttons[random.bounded(4)]->click(); break;
            default: blur->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
        }
        ASSERT_EQ(panel->Parameters().GaussianBlurIdx, blur->value());
        ASSERT_EQ(panel->Parameters().ThresholdValue, threshold->value());
        ASSERT_EQ(blurLabel->text(), QString::number(panel->Parameters().GaussianBlurIdx));
        ASSERT_EQ(thresholdLabel->text(), QString::number(panel->Parameters().ThresholdValue));
        ASSERT_TRUE(panel->Presets().RadioButtonIdx >= 0 && panel->Presets().RadioButtonIdx <= 3);
        ASSERT_TRUE(buttons[panel->Presets().RadioButtonIdx]->isChecked());
        // The fourth entry is the default pair, which no preset field holds.
        const int blurs[] = {panel->Presets().PresetBlur1, panel->Presets().PresetBlur2, panel->Presets().PresetBlur3, 251};
        const int thresholds[] = {panel->Presets().PresetThreshold1, panel->Presets().PresetThreshold2, panel->Presets().PresetThreshold3, 2};
        ASSERT_EQ(blurs[panel->Presets().RadioButtonIdx], panel->Parameters().GaussianBlurIdx);
        ASSERT_EQ(thresholds[panel->Presets().RadioButtonIdx], panel->Parameters().ThresholdValue);
        // Only the first three captions follow their presets; the fourth keeps its design text.
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(buttons[i]->text(), ParameterPanel::PresetCaption(blurs[i], thresholds[i]));
    }
}

TEST_F(PanelTest, MissingControlIsNamed) {
    // Deleting the button removes it from the box's children, so FindControls can no longer find
    // "RadioButton3".
    delete buttons[2];
    buttons[2] = nullptr;
    try {
        ParameterPanel::FindControls(box.get());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("RadioButton3"), std::string::npos);
    }
}

}  // namespace
}  // namespace vistrel
