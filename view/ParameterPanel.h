#pragma once
// The parameter panel: two sliders set the detector's blur and threshold, three preset
// buttons remember every slider move made while they are selected, and the fourth holds
// the sliders at the default pair (251, 2).
//
// The panel connects the controls' signals itself, so that the handlers below run
// exactly when the panel's rules say: a slider's change handler whenever its position
// changes, by the operator or by code (a position set from code is first limited to
// the slider's range, and nothing runs when it does not change); a preset button's
// handler when the button becomes checked, by a click or by code, and never for a
// click on the button that is already checked. The handlers are public so that the
// window can also run them as plain methods.

#include <QObject>
#include <QString>
#include <array>
#include <optional>

#include "DetectorParameters.h"
#include "PresetParameters.h"

class QButtonGroup;
class QLabel;
class QRadioButton;
class QSlider;
class QWidget;

namespace vistrel {

class ParameterPanel final : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QSlider* blurSlider = nullptr;       // TrackBar1, 0..300
        QSlider* thresholdSlider = nullptr;  // TrackBar2, -10..10
        QLabel* blurLabel = nullptr;         // Label5
        QLabel* thresholdLabel = nullptr;    // Label6
        std::array<QRadioButton*, 4> presetButtons{};  // RadioButton1..RadioButton4
    };

    // The controls of `window` found by their objectNames; throws std::runtime_error
    // naming the first one missing.
    static Controls FindControls(QWidget* window);

    // Sets the sliders' ranges and tracking and connects the controls. The controls
    // must outlive the panel (make the window its parent).
    explicit ParameterPanel(const Controls& controls, QObject* parent = nullptr);

    // The parameters in force, which the detection view passes to the detector, and the
    // presets with the selection. The window's settings read and write them through
    // these; after a read, ApplyStoredPreset() makes the sliders agree.
    DetectorParameters& Parameters() { return parameters_; }
    const DetectorParameters& Parameters() const { return parameters_; }
    PresetParameters& Presets() { return presets_; }
    const PresetParameters& Presets() const { return presets_; }

    // Handlers.
    void TrackBar1Change();
    void TrackBar2Change();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();

    // Start-up, in the window's creation order: after SetDefaultParameters() on
    // Parameters() and Presets(), check
    // RadioButton1 (applies preset 1 as a click does) ...
    void CheckPreset1();
    // ... after the settings read, limit the three stored presets to the sliders'
    // ranges and apply the stored RadioButtonIdx (0..2, any other value the default
    // pair) exactly as a click on that button does, also when the button is already
    // checked; the parameters then equal what the sliders show ...
    void ApplyStoredPreset();
    // ... and write the captions of RadioButton1..3 from the three presets.
    void WritePresetCaptions();

    // Moves the sliders to `blur` and `threshold` (each when given) as the operator would,
    // so that the selected preset takes them. False, with nothing moved, while the default
    // pair is selected: it holds the sliders.
    bool MoveSliders(std::optional<int> blur, std::optional<int> threshold);

    // "(" blur "," threshold ")", no blanks: "(251,2)", "(100,-3)".
    static QString PresetCaption(int blur, int threshold);

private:
    // A slider moved: the parameter of `slider` takes its position (and its label shows
    // it); a user preset selected takes it too, the default pair sends the slider back.
    struct SliderBinding;
    void SliderChange(const SliderBinding& binding);
    void SelectPreset(int index);
    // GaussianBlurIdx, ThresholdValue and their labels from the sliders' positions.
    void TakeParametersFromSliders();
    void RunClickHandler(int buttonIndex);
    // The stored preset `index` (0..2) took a new value: renew its button's caption.
    void RenewCaption(int index);

    Controls controls_;
    QButtonGroup* group_;
    DetectorParameters parameters_;
    PresetParameters presets_;
};

}  // namespace vistrel
