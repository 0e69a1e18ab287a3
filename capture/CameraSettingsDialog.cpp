/*
 * Shows the keeper's camera controls as a grid of rows, each a label, a slider and a spin box,
 * plus an automatic check box where a switch is given, and sends the operator's choices back to
 * the keeper. The constructor builds six rows, then the two explanatory sentences and the lock
 * button, and runs Refresh once. From then on the keeper's ControlsChanged and every choice the
 * operator makes lead to Refresh, which rebuilds ranges, values and enabled states from the
 * keeper's controls. The refreshing_ flag keeps Refresh's own value changes from being sent back
 * as choices.
 */
#include "CameraSettingsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstring>

#include "CameraSettingsKeeper.h"
#include "CaptionTables.h"
#include "LanguageSwitch.h"

namespace vistrel {

namespace {

// The menu item's caption without its trailing "...": the dialog's title.
QString DialogTitle(int language) {
    // Searches the caption table for the row whose item is "CameraSettings1"; if there is none,
    // the title is empty.
    const auto& rows = CaptionRows();
    for (int row = 0; row < kCaptionRowCount; ++row)
        if (std::strcmp(rows[std::size_t(row)].item, "CameraSettings1") == 0) {
            QString title = CaptionText(language, row);
            // For example, "Camera settings..." becomes "Camera settings"; a caption without the
            // dots is kept whole.
            if (title.endsWith(QStringLiteral("..."))) title.chop(3);
            return title;
        }
    return {};
}

}  // namespace

CameraSettingsDialog::CameraSettingsDialog(CameraSettingsKeeper& keeper, QWidget* parent)
    : QDialog(parent), keeper_(keeper) {
    setObjectName(QStringLiteral("CameraSettingsDialog"));
    setWindowTitle(DialogTitle(LanguageIdxOf(this)));
    auto* layout = new QVBoxLayout(this);

    controls_ = new QWidget(this);
    controls_->setObjectName(QStringLiteral("CameraSettingsControls"));
    auto* grid = new QGridLayout(controls_);
    grid->setContentsMargins(0, 0, 0, 0);
    // Only the slider column stretches, so the label, number and check box columns stay at their
    // natural width.
    grid->setColumnStretch(1, 1);
    layout->addWidget(controls_);
    // Each row goes on the next grid line, so the order of these calls is the top-to-bottom order
    // on screen.
    AddRow("Exposure", CameraSetting::Exposure, CameraSetting::ExposureAuto);
    AddRow("Gain", CameraSetting::Gain, std::nullopt);
    AddRow("WhiteBalance", CameraSetting::WhiteBalanceTemperature, CameraSetting::WhiteBalanceAuto);
    AddRow("Brightness", CameraSetting::Brightness, std::nullopt);
    AddRow("Contrast", CameraSetting::Contrast, std::nullopt);
    AddRow("Focus", CameraSetting::Focus, CameraSetting::FocusAuto);

    // The sentence labels are made without text; ApplyCaptions below fills them by object name
    // together with the rows and the button.
    auto sentence = [&](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setWordWrap(true);
        layout->addWidget(label);
        return label;
    };
    noCamera_ = sentence("CameraSettingsNoCamera");
    noNode_ = sentence("CameraSettingsNoNode");

    lock_ = new QPushButton(this);
    lock_->setObjectName(QStringLiteral("CameraSettingsLock"));
    // Without this, the button would become the dialog's default and Enter in a spin box would
    // lock the camera.
    lock_->setAutoDefault(false);
    layout->addWidget(lock_, 0, Qt::AlignRight);
    connect(lock_, &QPushButton::clicked, this, [this] { keeper_.LockForInspection(); });

    ApplyCaptions(this, LanguageIdxOf(this));
    setMinimumWidth(460);
    // Connected before the first Refresh, so the dialog shows the keeper's state from the start
    // and follows every camera start, stop or lock.
    connect(&keeper_, &CameraSettingsKeeper::ControlsChanged, this, &CameraSettingsDialog::Refresh);
    Refresh();
}

void CameraSettingsDialog::showEvent(QShowEvent* event) {
    setWindowTitle(DialogTitle(LanguageIdxOf(this)));  // the language may have changed since
    QDialog::showEvent(event);
}

void CameraSettingsDialog::AddRow(const char* name, CameraSetting value, std::optional<CameraSetting> automatic) {
    auto* grid = static_cast<QGridLayout*>(controls_->layout());
    // The row's grid line is its index in rows_, taken before push_back.
    const int line = int(rows_.size());
    const QString stem = QStringLiteral("Camera") + QString::fromLatin1(name);
    Row row{value, automatic};
    row.label = new QLabel(controls_);
    row.label->setObjectName(stem + QStringLiteral("Label"));
    row.slider = new QSlider(Qt::Horizontal, controls_);
    row.slider->setObjectName(stem + QStringLiteral("Slider"));
    row.number = new QSpinBox(controls_);
    row.number->setObjectName(stem + QStringLiteral("Value"));
    // The spin box then reports a typed value only on Enter or focus loss, so typing 125 does not
    // send 1 and 12 to the camera first.
    row.number->setKeyboardTracking(false);
    grid->addWidget(row.label, line, 0);
    grid->addWidget(row.slider, line, 1);
    grid->addWidget(row.number, line, 2);
    if (automatic) {
        row.automaticBox = new QCheckBox(controls_);
        row.automaticBox->setObjectName(stem + QStringLiteral("Auto"));
        grid->addWidget(row.automaticBox, line, 3);
    }
    // The stored copy and the lambdas' copies share the same widget pointers, so any copy reaches
    // the same widgets.
    rows_.push_back(row);

    // The slider and the number show one value; the slider's moves go to the camera.
    connect(row.number, &QSpinBox::valueChanged, row.slider, &QSlider::setValue);
    connect(row.slider, &QSlider::valueChanged, row.number, &QSpinBox::setValue);
    connect(row.slider, &QSlider::valueChanged, this, [this, row](int v) { ValueChosen(row, v); });
    if (row.automaticBox)
        connect(row.automaticBox, &QCheckBox::toggled, this, [this, row](bool on) { AutomaticChosen(row, on); });
}

void CameraSettingsDialog::ValueChosen(const Row& row, int value) {
    // Refresh's setValue calls emit valueChanged; this keeps them from being taken as the
    // operator's choice.
    if (refreshing_) return;
    keeper_.Change(row.value, value);
    Refresh();  // the value as the camera holds it (rounded to its step)
}

void CameraSettingsDialog::AutomaticChosen(const Row& row, bool automatic) {
    // The automatic check, besides refreshing_, keeps a row without a switch from dereferencing an
    // empty optional.
    if (refreshing_ || !row.automatic) return;
    keeper_.Change(*row.automatic, automatic ? 1 : 0);
    Refresh();
}

void CameraSettingsDialog::Refresh() {
    refreshing_ = true;
    CameraControlAccess* access = keeper_.Controls();
    noCamera_->setVisible(!keeper_.HasCamera());
    // The no-node sentence appears only when a camera runs but its controls cannot be reached;
    // without a camera only the no-camera sentence shows.
    noNode_->setVisible(keeper_.HasCamera() && access == nullptr);
    controls_->setVisible(access != nullptr);
    lock_->setVisible(access != nullptr);
    bool anyControl = false;
    for (const Row& row : rows_) {
        // No range means either no controls at all or a camera without this control.
        const std::optional<CameraSettingRange> range = access ? access->Range(row.value) : std::nullopt;
        const bool hasAutomatic = access && row.automatic && access->Has(*row.automatic);
        // A switch that cannot be read counts as off.
        const bool automatic = hasAutomatic && access->Get(*row.automatic).value_or(0) != 0;
        anyControl = anyControl || range || hasAutomatic;
        if (range) {
            // The range is set before the value, so a value outside the old range is not clamped.
            row.slider->setRange(range->minimum, range->maximum);
            row.slider->setSingleStep(range->step);
            // The page step is a tenth of the span but never below one step: for 0..255 with step
            // 1 it is 25.
            row.slider->setPageStep(std::max(range->step, (range->maximum - range->minimum) / 10));
            row.number->setRange(range->minimum, range->maximum);
            row.number->setSingleStep(range->step);
            // A value that cannot be read shows as the control's default.
            const int value = access->Get(row.value).value_or(range->defaultValue);
            row.slider->setValue(value);
            row.number->setValue(value);
        }
        row.label->setEnabled(range.has_value());
        // While the automatic mode is on, the camera sets the value itself, so the slider and
        // number are shown but cannot be changed.
        row.slider->setEnabled(range && !automatic);
        row.number->setEnabled(range && !automatic);
        if (row.automaticBox) {
            row.automaticBox->setEnabled(hasAutomatic);
            row.automaticBox->setChecked(automatic);
        }
    }
    // The lock button is disabled when no row has either a value control or an automatic switch.
    lock_->setEnabled(anyControl);
    refreshing_ = false;
}

}  // namespace vistrel
