#include "ParameterPanel.h"

#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <algorithm>
#include <stdexcept>

namespace vistrel {

namespace {

struct Preset {
    int* blur;
    int* threshold;
};

Preset PresetAt(PresetParameters& presets, int index) {
    switch (index) {
        case 0: return {&presets.PresetBlur1, &presets.PresetThreshold1};
        case 1: return {&presets.PresetBlur2, &presets.PresetThreshold2};
        default: return {&presets.PresetBlur3, &presets.PresetThreshold3};
    }
}

bool IsUserPreset(int index) { return index >= 0 && index <= 2; }

template <typename T>
T* Require(QWidget* window, const char* name) {
    auto* widget = window->findChild<T*>(QString::fromLatin1(name));
    if (!widget) throw std::runtime_error(std::string("parameter panel: no control named ") + name);
    return widget;
}

}  // namespace

ParameterPanel::Controls ParameterPanel::FindControls(QWidget* window) {
    Controls controls;
    controls.blurSlider = Require<QSlider>(window, "TrackBar1");
    controls.thresholdSlider = Require<QSlider>(window, "TrackBar2");
    controls.blurLabel = Require<QLabel>(window, "Label5");
    controls.thresholdLabel = Require<QLabel>(window, "Label6");
    controls.presetButtons = {Require<QRadioButton>(window, "RadioButton1"),
                              Require<QRadioButton>(window, "RadioButton2"),
                              Require<QRadioButton>(window, "RadioButton3"),
                              Require<QRadioButton>(window, "RadioButton4")};
    return controls;
}

ParameterPanel::ParameterPanel(const Controls& controls, QObject* parent)
    : QObject(parent), controls_(controls), group_(new QButtonGroup(this)) {
    // Ranges first, while nothing is connected: a range may move a position.
    controls_.blurSlider->setRange(kMinGaussianBlurIdx, kMaxGaussianBlurIdx);
    controls_.thresholdSlider->setRange(kMinThresholdValue, kMaxThresholdValue);
    // Every position the operator drags through is a change, as with the keyboard.
    controls_.blurSlider->setTracking(true);
    controls_.thresholdSlider->setTracking(true);
    connect(controls_.blurSlider, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
    connect(controls_.thresholdSlider, &QSlider::valueChanged, this, [this] { TrackBar2Change(); });

    // One exclusive group, whatever the buttons' parents: exactly one button is checked
    // once one has been, and a click on the checked one changes nothing.
    group_->setExclusive(true);
    for (int i = 0; i < 4; ++i) {
        QRadioButton* button = controls_.presetButtons[std::size_t(i)];
        group_->addButton(button, i);
        connect(button, &QAbstractButton::toggled, this, [this, i](bool checked) {
            if (checked) RunClickHandler(i);
        });
    }
}

QString ParameterPanel::PresetCaption(int blur, int threshold) {
    return QStringLiteral("(%1,%2)").arg(blur).arg(threshold);
}

void ParameterPanel::RenewCaption(int index) {
    const Preset preset = PresetAt(presets_, index);
    controls_.presetButtons[std::size_t(index)]->setText(PresetCaption(*preset.blur, *preset.threshold));
}

// What tells the two sliders apart: the slider and its label, the parameter it sets,
// the preset value it is stored in, and the default pair's value.
struct ParameterPanel::SliderBinding {
    QSlider* slider;
    QLabel* label;
    int DetectorParameters::*parameter;
    int* Preset::*presetValue;
    int defaultValue;
};

void ParameterPanel::SliderChange(const SliderBinding& binding) {
    int& parameter = parameters_.*binding.parameter;
    parameter = binding.slider->value();
    binding.label->setText(QString::number(parameter));
    if (IsUserPreset(presets_.RadioButtonIdx)) {
        *(PresetAt(presets_, presets_.RadioButtonIdx).*binding.presetValue) = parameter;
        RenewCaption(presets_.RadioButtonIdx);
    } else {
        // The default pair holds the slider: a move elsewhere comes straight back, which
        // runs this handler once more with the default value.
        binding.slider->setValue(binding.defaultValue);
    }
}

void ParameterPanel::TrackBar1Change() {
    SliderChange({controls_.blurSlider, controls_.blurLabel, &DetectorParameters::GaussianBlurIdx, &Preset::blur,
                  kDefaultBlur});
}

void ParameterPanel::TrackBar2Change() {
    SliderChange({controls_.thresholdSlider, controls_.thresholdLabel, &DetectorParameters::ThresholdValue,
                  &Preset::threshold, kDefaultThreshold});
}

void ParameterPanel::SelectPreset(int index) {
    presets_.RadioButtonIdx = index;
    const Preset preset = PresetAt(presets_, index);
    // Copies: the change handlers write the (limited) positions back into the preset.
    const int blur = *preset.blur;
    const int threshold = *preset.threshold;
    controls_.blurSlider->setValue(blur);
    controls_.thresholdSlider->setValue(threshold);
}

void ParameterPanel::RadioButton1Click() { SelectPreset(0); }
void ParameterPanel::RadioButton2Click() { SelectPreset(1); }
void ParameterPanel::RadioButton3Click() { SelectPreset(2); }

void ParameterPanel::RadioButton4Click() {
    presets_.RadioButtonIdx = kDefaultPresetIdx;
    controls_.blurSlider->setValue(kDefaultBlur);
    controls_.thresholdSlider->setValue(kDefaultThreshold);
}

bool ParameterPanel::MoveSliders(std::optional<int> blur, std::optional<int> threshold) {
    if (!IsUserPreset(presets_.RadioButtonIdx)) return false;
    if (blur) controls_.blurSlider->setValue(*blur);
    if (threshold) controls_.thresholdSlider->setValue(*threshold);
    return true;
}

void ParameterPanel::CheckPreset1() { controls_.presetButtons[0]->setChecked(true); }

void ParameterPanel::ApplyStoredPreset() {
    // Stored presets beyond the sliders are limited as the sliders would limit them, so
    // that the buttons' captions and the next settings write show what applies.
    for (int preset = 0; preset < 3; ++preset) {
        const Preset stored = PresetAt(presets_, preset);
        *stored.blur = std::clamp(*stored.blur, kMinGaussianBlurIdx, kMaxGaussianBlurIdx);
        *stored.threshold = std::clamp(*stored.threshold, kMinThresholdValue, kMaxThresholdValue);
    }
    const int index = IsUserPreset(presets_.RadioButtonIdx) ? presets_.RadioButtonIdx : kDefaultPresetIdx;
    QRadioButton* button = controls_.presetButtons[std::size_t(index)];
    if (!button->isChecked())
        button->setChecked(true);  // runs its handler
    else
        RunClickHandler(index);
    // A slider whose position did not change ran no handler, so the parameters may
    // still hold values read from the file: they take what the sliders show.
    TakeParametersFromSliders();
}

void ParameterPanel::TakeParametersFromSliders() {
    parameters_.GaussianBlurIdx = controls_.blurSlider->value();
    parameters_.ThresholdValue = controls_.thresholdSlider->value();
    controls_.blurLabel->setText(QString::number(parameters_.GaussianBlurIdx));
    controls_.thresholdLabel->setText(QString::number(parameters_.ThresholdValue));
}

void ParameterPanel::RunClickHandler(int index) {
    switch (index) {
        case 0: return RadioButton1Click();
        case 1: return RadioButton2Click();
        case 2: return RadioButton3Click();
        default: return RadioButton4Click();
    }
}

void ParameterPanel::WritePresetCaptions() {
    for (int index = 0; index < 3; ++index) RenewCaption(index);
}

}  // namespace vistrel
