#include "CameraSettingsKeeper.h"

#include "V4l2ControlAccess.h"

namespace vistrel {

CameraSettingsKeeper::CameraSettingsKeeper(QObject* parent)
    : QObject(parent), opener_([](const QByteArray& node) -> std::unique_ptr<CameraControlAccess> {
          return V4l2ControlAccess::Open(node);
      }) {
    readBack_.setInterval(kReadBackMs);
    connect(&readBack_, &QTimer::timeout, this, &CameraSettingsKeeper::CheckNow);
}

CameraSettingsKeeper::~CameraSettingsKeeper() = default;

CameraSettingValues& CameraSettingsKeeper::ChosenForCamera() {
    const QByteArray key = camera_.Key();
    auto found = choices_.find(key);
    if (found == choices_.end())
        found = choices_.emplace(key, Choice{camera_, ReadCameraSettings(settingsPath_, camera_), false}).first;
    return found->second.values;
}

CameraSettingValues CameraSettingsKeeper::Chosen() const {
    const auto found = choices_.find(camera_.Key());
    return found == choices_.end() ? CameraSettingValues{} : found->second.values;
}

CameraSettingValues CameraSettingsKeeper::Effective() const {
    CameraSettingValues values = Chosen();
    for (CameraSetting setting : kCameraSettings) {
        if (!access_ || !access_->Has(setting)) ValueOf(values, setting).reset();
        // A governed value counts only while its automatic mode is chosen to be off.
        const std::optional<CameraSetting> governing = GoverningSwitch(setting);
        if (governing && access_ && access_->Has(*governing) && ValueOf(values, *governing) != 0)
            ValueOf(values, setting).reset();
    }
    return values;
}

void CameraSettingsKeeper::CameraStarted(const CameraIdentity& camera) {
    CameraStopped();
    camera_ = camera;
    if (!camera_.NodePath.isEmpty()) access_ = opener_(camera_.NodePath);
    ChosenForCamera();  // read once from the settings file
    ApplyChosen(/*adopt=*/true);
    CheckNow();
    if (access_) readBack_.start(held_ ? kReadBackMs : kRecheckMs);
    emit ControlsChanged();
}

void CameraSettingsKeeper::CameraStopped() {
    readBack_.stop();
    const bool hadCamera = HasCamera();
    access_.reset();
    camera_ = CameraIdentity();
    SetHeld(true);  // nothing to hold
    if (hadCamera) emit ControlsChanged();
}

bool CameraSettingsKeeper::ApplyChosen(bool adopt) {
    if (!access_) return false;
    const CameraSettingValues values = Effective();
    bool allTaken = true;
    // Switches before the values they govern: kCameraSettings is in that order.
    for (CameraSetting setting : kCameraSettings) {
        const std::optional<int>& value = ValueOf(values, setting);
        if (!value) continue;
        if (!access_->Set(setting, *value)) {
            allTaken = false;
            continue;
        }
        // Some cameras hold a value only in coarser steps than they report (exposure in
        // particular): what the camera made of a value it took is the value from then on,
        // or the read-back would never find it held.
        if (!adopt || IsAutomaticSwitch(setting)) continue;
        const std::optional<int> held = access_->Get(setting);
        if (held && *held != access_->Range(setting)->Normalize(*value)) ValueOf(ChosenForCamera(), setting) = *held;
    }
    return allTaken;
}

void CameraSettingsKeeper::CheckNow() {
    if (!access_) return SetHeld(true);
    const CameraSettingValues values = Effective();
    bool holds = true;
    for (CameraSetting setting : kCameraSettings) {
        const std::optional<int>& wanted = ValueOf(values, setting);
        if (!wanted) continue;
        const int expected = IsAutomaticSwitch(setting) ? (*wanted != 0) : access_->Range(setting)->Normalize(*wanted);
        if (access_->Get(setting) != expected) holds = false;
    }
    // Set again, as chosen: what is read now may be another program's doing.
    if (!holds) ApplyChosen(/*adopt=*/false);  // holds only once a later read-back says so
    SetHeld(holds);
    if (readBack_.isActive()) readBack_.setInterval(holds ? kReadBackMs : kRecheckMs);
}

void CameraSettingsKeeper::SetHeld(bool held) {
    if (held == held_) return;
    held_ = held;
    emit HeldChanged(held_);
}

bool CameraSettingsKeeper::Change(CameraSetting setting, int value) {
    if (!access_ || !access_->Has(setting)) return false;
    CameraSettingValues& chosen = ChosenForCamera();
    if (IsAutomaticSwitch(setting)) {
        value = value != 0;
        const CameraSetting governed = *GovernedValue(setting);
        // Leaving the automatic mode keeps the value the camera has reached.
        if (value == 0 && access_->Has(governed)) ValueOf(chosen, governed) = access_->Get(governed);
    } else {
        value = access_->Range(setting)->Normalize(value);
        // A value of its own means its automatic mode off.
        const std::optional<CameraSetting> governing = GoverningSwitch(setting);
        if (governing && access_->Has(*governing) && ValueOf(chosen, *governing) != 0) {
            ValueOf(chosen, *governing) = 0;
            access_->Set(*governing, 0);
        }
    }
    ValueOf(chosen, setting) = value;
    choices_[camera_.Key()].changed = true;
    const bool accepted = ApplyChosen(/*adopt=*/true);
    CheckNow();
    return accepted;
}

void CameraSettingsKeeper::LockForInspection() {
    if (!access_) return;
    CameraSettingValues& chosen = ChosenForCamera();
    // The values first, as the automatic modes have brought them; then the modes off.
    for (CameraSetting setting : kCameraSettings)
        if (!IsAutomaticSwitch(setting) && access_->Has(setting)) ValueOf(chosen, setting) = access_->Get(setting);
    for (CameraSetting setting : kCameraSettings)
        if (IsAutomaticSwitch(setting) && access_->Has(setting)) ValueOf(chosen, setting) = 0;
    choices_[camera_.Key()].changed = true;
    ApplyChosen(/*adopt=*/true);
    CheckNow();
    emit ControlsChanged();
}

void CameraSettingsKeeper::Store(ProfileDocument& document) const {
    // Only the cameras whose settings were chosen here: another camera's section stays
    // as the file has it.
    for (const auto& [key, choice] : choices_)
        if (choice.changed) StoreCameraSettings(document, choice.camera, choice.values);
}

}  // namespace vistrel
